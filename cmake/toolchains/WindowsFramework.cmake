# What the framework needs in the Windows cross build.

# Debian's package has the bundled zlib, libpng and libjpeg removed. The image decoders link static
# builds for the target, so that a plug-in DLL needs nothing beside itself: zlib from
# libz-mingw-w64-dev, libpng and libjpeg from the prefix that scripts/lib/windows.sh builds from
# Debian's sources (VARDLE_MINGW_DEPS).
find_library(VARDLE_MINGW_ZLIB NAMES libz.a REQUIRED)
find_library(VARDLE_MINGW_PNG NAMES libpng16.a libpng.a REQUIRED)
find_library(VARDLE_MINGW_JPEG NAMES libjpeg.a REQUIRED)
find_path(VARDLE_MINGW_PNG_INCLUDE png.h REQUIRED)
find_path(VARDLE_MINGW_JPEG_INCLUDE NAMES jpeglib.h jpegint.h REQUIRED)

add_library(vardle_windows_image_libs INTERFACE)
target_include_directories(vardle_windows_image_libs SYSTEM INTERFACE
    ${VARDLE_MINGW_PNG_INCLUDE} ${VARDLE_MINGW_JPEG_INCLUDE})
target_link_libraries(vardle_windows_image_libs INTERFACE
    ${VARDLE_MINGW_PNG} ${VARDLE_MINGW_JPEG} ${VARDLE_MINGW_ZLIB})

# Every target that compiles the framework's sources (the plug-in's shared code, the test runtime)
# gets them through the modules themselves.
target_link_libraries(juce_graphics INTERFACE vardle_windows_image_libs)
target_link_libraries(juce_core INTERFACE ${VARDLE_MINGW_ZLIB})

# JUCE 7 cannot use DirectWrite when built with mingw and falls back to GDI text; say so instead of
# letting every build print the framework's warning about it.
target_compile_definitions(vardle_juce_config INTERFACE JUCE_USE_DIRECTWRITE=0)
