# Loaded after CMake's own platform rules for mingw (see the toolchain file).
set(CMAKE_SHARED_MODULE_PREFIX "")
