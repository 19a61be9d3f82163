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

# The Windows cross build gives each plug-in DLL its version resource.
if(COMMAND vardle_windows_version_resource)
    vardle_windows_version_resource(Vardle Vardle_VST3 Vardle_LV2)
endif()
