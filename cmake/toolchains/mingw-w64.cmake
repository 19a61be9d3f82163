# Cross build for Windows x64 with Debian's mingw-w64 (GCC, posix-threads variant).
#
#   cmake -S . -B build/win64 -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake \
#       -DVARDLE_MINGW_DEPS=<prefix of the static libpng and libjpeg built by scripts/lib/windows.sh>
#
# The win32-threads variant of the compilers lacks std::mutex and std::thread, which the framework
# uses, so the posix variant is named explicitly. Build-time tools of the framework (juceaide) stay
# the native Linux ones; programs that we cross-build and must run during the build (the LV2
# helper that writes the bundle's .ttl files) run under wine through the emulator below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VARDLE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARDLE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARDLE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARDLE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VARDLE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VARDLE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# Where the static libraries for the target live: mingw's own tree (zlib comes from
# libz-mingw-w64-dev) and the prefix holding the libpng and libjpeg we build from Debian's sources.
set(VARDLE_MINGW_DEPS "" CACHE PATH "Prefix of the static libpng and libjpeg built for mingw")
set(CMAKE_FIND_ROOT_PATH /usr/${VARDLE_MINGW_TRIPLE})
if(VARDLE_MINGW_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${VARDLE_MINGW_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package is the build machine's, under its multiarch folder, which a cross
# build does not search by itself.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT JUCE_DIR)
    file(GLOB _vardle_juce_dirs /usr/lib/*-linux-gnu/cmake/JUCE-*)
    if(_vardle_juce_dirs)
        list(GET _vardle_juce_dirs 0 _vardle_juce_dir)
        set(JUCE_DIR ${_vardle_juce_dir} CACHE PATH "The framework's CMake package" FORCE)
    endif()
endif()

# A plug-in DLL must not depend on the compiler's runtime DLLs, which no host ships: link libgcc,
# libstdc++ and winpthread statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Cross-built programs that the build itself runs go through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# Name loadable modules as Windows compilers do (Vardle.dll, not libVardle.dll): the LV2 bundle's
# binary is a plug-in, not a library to link against.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-rules.cmake)
