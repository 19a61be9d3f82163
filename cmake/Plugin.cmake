# The plug-in: one set of sources, a VST3 and an LV2 file.
if(NOT TARGET vardle_processor)
    return()
endif()

juce_add_plugin(Vardle
    PRODUCT_NAME "${VARDLE_PRODUCT_NAME}"
    COMPANY_NAME "${VARDLE_MAKER_NAME}"
    COMPANY_WEBSITE "${VARDLE_MAKER_URL}"
    VERSION "${VARDLE_VERSION_STRING}"
    PLUGIN_MANUFACTURER_CODE ${VARDLE_MAKER_CODE}
    PLUGIN_CODE ${VARDLE_PLUGIN_CODE}
    FORMATS VST3 LV2
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    VST3_CATEGORIES Fx
    LV2URI "${VARDLE_LV2_URI}"
    DESCRIPTION "The track from across the street. One knob: how far away."
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Debian's JUCE replaces the LV2 URI above with the product name; define it ourselves.
target_compile_definitions(Vardle PUBLIC JucePlugin_LV2URI="${VARDLE_LV2_URI}")

set(_vardle_plugin_libs vardle_processor)
foreach(lib vardle_editor orv_kit vardle_resources)
    if(TARGET ${lib})
        list(APPEND _vardle_plugin_libs ${lib})
    endif()
endforeach()
list(TRANSFORM VARDLE_JUCE_MODULES PREPEND juce:: OUTPUT_VARIABLE _vardle_plugin_juce)
target_link_libraries(Vardle
    PRIVATE ${_vardle_plugin_libs} ${_vardle_plugin_juce}
    PUBLIC vardle_juce_config juce::juce_recommended_lto_flags)
# The framework's plain -flto links serially; let the link-time optimiser use the machine's cores.
if(NOT MSVC)
    target_link_libraries(Vardle PUBLIC $<$<CONFIG:Release>:-flto=auto>)
endif()

# The LV2 description as the framework's helper writes it, mended where that is safe (see the script).
add_custom_command(TARGET Vardle_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DBUNDLE=$<TARGET_FILE_DIR:Vardle_LV2>" -P ${PROJECT_SOURCE_DIR}/cmake/Lv2Description.cmake
    VERBATIM)

# Each plug-in file exports its format's entry points and nothing else. Hidden visibility covers our
# code; the C++ runtime's templates and type information that the framework instantiates would still
# be exported (LV2 checkers fail a plug-in for that, and two plug-ins could bind to each other's
# copies), so a version script names the entry points on ELF platforms. The Windows DLLs export only
# what the framework marks for export.
if(NOT WIN32 AND NOT APPLE)
    set(_vardle_export_dir ${CMAKE_CURRENT_BINARY_DIR}/exports)
    file(WRITE ${_vardle_export_dir}/LV2.map
        "{\n  global: lv2_descriptor; lv2ui_descriptor;\n  local: *;\n};\n")
    file(WRITE ${_vardle_export_dir}/VST3.map
        "{\n  global: GetPluginFactory; ModuleEntry; ModuleExit;\n  local: *;\n};\n")
    foreach(format LV2 VST3)
        target_link_options(Vardle_${format} PRIVATE "-Wl,--version-script=${_vardle_export_dir}/${format}.map")
        set_property(TARGET Vardle_${format} APPEND PROPERTY LINK_DEPENDS ${_vardle_export_dir}/${format}.map)
    endforeach()
endif()

# The Windows cross build gives each plug-in DLL its version resource.
if(COMMAND vardle_windows_version_resource)
    vardle_windows_version_resource(Vardle Vardle_VST3 Vardle_LV2)
endif()

# The framework's message thread in the Linux files sleeps until it has work, instead of waking
# every millisecond in an idle host (see the script).
include(${PROJECT_SOURCE_DIR}/cmake/LinuxMessageThread.cmake)
vardle_mend_linux_message_thread(Vardle)

# The LV2 file's entry point is ours, around the framework's, so that hosts which size their integer
# options 8 bytes get an instance too (see the script). Linux and Windows alike.
include(${PROJECT_SOURCE_DIR}/cmake/Lv2Entry.cmake)
vardle_wrap_lv2_entry(Vardle)
