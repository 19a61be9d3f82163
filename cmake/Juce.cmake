# The framework: Debian's JUCE 7 package.
find_package(JUCE CONFIG REQUIRED)

# The modules our code uses. The plug-in compiles them inside its own shared-code target; the
# tests and tools compile them once, in vardle_juce_runtime below.
set(VARDLE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors juce_audio_formats)

# Settings every JUCE-using target is built with, so the plug-in, our static libraries and the
# test runtime agree on the framework's configuration (and so on its class layouts).
add_library(vardle_juce_config INTERFACE)
target_compile_definitions(vardle_juce_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # Debian removed the bundled codecs and links nothing in their place.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_link_libraries(vardle_juce_config INTERFACE juce::juce_recommended_config_flags)

# The framework's headers and module defines without its sources: our static libraries compile
# against this, so each of them is compiled once and linked by the plug-in and the tests alike.
add_library(vardle_juce_headers INTERFACE)
foreach(module IN LISTS VARDLE_JUCE_MODULES)
    target_include_directories(vardle_juce_headers INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(vardle_juce_headers INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
target_link_libraries(vardle_juce_headers INTERFACE vardle_juce_config)

# The framework compiled once for test binaries and command-line tools, with plug-in hosting on
# so that host tests load our built plug-in files through JUCE's own hosting code.
add_library(vardle_juce_runtime STATIC)
target_link_libraries(vardle_juce_runtime PUBLIC vardle_juce_headers)
# juce_audio_processors comes with its LV2 hosting mended (cmake/Lv2Hosting.cmake).
set(_vardle_juce_targets ${VARDLE_JUCE_MODULES})
list(REMOVE_ITEM _vardle_juce_targets juce_audio_processors)
list(TRANSFORM _vardle_juce_targets PREPEND juce::)
target_link_libraries(vardle_juce_runtime PRIVATE ${_vardle_juce_targets})
include(${CMAKE_CURRENT_LIST_DIR}/Lv2Hosting.cmake)
vardle_mended_lv2_hosting(vardle_juce_runtime)
# Debian's JUCE decodes images with the system's libpng and libjpeg; juce_add_* targets get them
# from JUCE itself, a plain library has to ask.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(vardle_juce_runtime PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
target_compile_definitions(vardle_juce_runtime PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1)

# The Windows cross build (cmake/toolchains/mingw-w64.cmake): what the framework needs there.
if(WIN32)
    include(cmake/toolchains/WindowsFramework.cmake)
endif()
