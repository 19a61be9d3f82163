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

# A Windows DLL names its product, maker and version in a version resource, which Windows shows in
# the file's properties. The framework writes one for applications only; this gives the plug-in
# files the same, made by the framework's own juceaide from the plug-in's settings.
function(vardle_windows_version_resource shared_target)
    get_target_property(code_dir ${shared_target} JUCE_GENERATED_SOURCES_DIRECTORY)
    set(info_file "$<TARGET_PROPERTY:${shared_target},JUCE_INFO_FILE>")
    set(rc_file "${code_dir}/VersionInfo.rc")
    add_custom_command(OUTPUT "${rc_file}"
        COMMAND juce::juceaide rcfile "${info_file}" "${rc_file}"
        DEPENDS "${info_file}"
        VERBATIM)
    foreach(format_target IN LISTS ARGN)
        target_sources(${format_target} PRIVATE "${rc_file}")
    endforeach()
endfunction()
