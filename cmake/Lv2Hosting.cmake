# The framework's LV2 hosting, as our hosts compile it (vardle_juce_runtime: vardle-host, the plug-in
# checker, the idle host, the host tests), with the paths that lilv hands it read as UTF-8.
#
# JUCE 7.0.5's LV2 hosting (juce_LV2PluginFormat.cpp) makes a File or a String of three paths it gets
# from lilv (the folder of the UI's bundle, the UI's library, the plug-in's bundle) by the framework's
# constructor from a char pointer, which reads Latin-1. A bundle in a folder named "jösé" then loads
# and runs, but its editor does not open: the UI's library is looked for in ".../jÃ¶sÃ©/". Every path
# is UTF-8, so the copy compiled here reads these three as UTF-8.
#
# The framework's juce_audio_processors.cpp includes its LV2 hosting; our hosts compile a copy of it
# (made at build time, from the installed framework, into the build folder) that includes the mended
# copy of the hosting and everything else from the framework's folder. The plug-in files compile the
# framework's own unit, without hosting. The build fails when the framework's text is not found as
# expected.
#
# Run as a script by the build:
#   cmake -DMODULES=<JUCE modules folder> -DOUT=<folder> -P cmake/Lv2Hosting.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    include(${CMAKE_CURRENT_LIST_DIR}/FrameworkMend.cmake)

    set(module "${MODULES}/juce_audio_processors")
    set(unit_file juce_audio_processors/juce_audio_processors.cpp)
    set(hosting_file juce_audio_processors/format_types/juce_LV2PluginFormat.cpp)
    file(READ "${MODULES}/${unit_file}" unit)
    file(READ "${MODULES}/${hosting_file}" hosting)
    # The framework's files end their lines with CR LF; the texts below are matched with LF alone.
    string(REPLACE "\r\n" "\n" unit "${unit}")
    string(REPLACE "\r\n" "\n" hosting "${hosting}")

    vardle_mend(hosting ${hosting_file}
        "return File { std::unique_ptr<char, FreeString> { lilv_file_uri_parse (uri, nullptr) }.get() };"
        "return File { String::fromUTF8 (std::unique_ptr<char, FreeString> { lilv_file_uri_parse (uri, nullptr) }.get()) };")
    vardle_mend(hosting ${hosting_file}
        ".withLibraryPath (libraryFile.get())"
        ".withLibraryPath (String::fromUTF8 (libraryFile.get()))")
    vardle_mend(hosting ${hosting_file}
        "File { StringPtr { lilv_file_uri_parse (bundle, nullptr) }.get() }"
        "File { String::fromUTF8 (StringPtr { lilv_file_uri_parse (bundle, nullptr) }.get()) }")

    # The copies live outside the framework's folder: their relative includes name the framework's
    # files by their full paths, except the unit's include of the hosting, which takes the copy.
    string(REGEX REPLACE "#include \"([^\"]+)\"" "#include \"${module}/format_types/\\1\"" hosting "${hosting}")
    string(REGEX REPLACE "#include \"([^\"]+)\"" "#include \"${module}/\\1\"" unit "${unit}")
    vardle_mend(unit ${unit_file}
        "#include \"${module}/format_types/juce_LV2PluginFormat.cpp\"\n"
        "#include \"format_types/juce_LV2PluginFormat.cpp\" // the mended copy beside this one\n")

    set(note "// Copied at build time by Vardle's cmake/Lv2Hosting.cmake: ")
    string(PREPEND unit "${note}the framework's unit, including the mended LV2 hosting.\n")
    string(PREPEND hosting "${note}the framework's LV2 hosting, lilv's paths read as UTF-8.\n")
    file(WRITE "${OUT}/${unit_file}" "${unit}")
    file(WRITE "${OUT}/${hosting_file}" "${hosting}")
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/FrameworkMend.cmake)

# Included from cmake/Juce.cmake: `target` compiles the framework's juce_audio_processors module with
# the mended hosting. It must not link juce::juce_audio_processors itself, which would add the
# framework's unit.
function(vardle_mended_lv2_hosting target)
    get_target_property(modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    get_target_property(sources juce::juce_audio_processors INTERFACE_JUCE_MODULE_SOURCES)
    set(framework_unit "${modules}/juce_audio_processors/juce_audio_processors.cpp")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/mended-juce-hosting")
    set(unit "${out}/juce_audio_processors/juce_audio_processors.cpp")
    set(hosting "${out}/juce_audio_processors/format_types/juce_LV2PluginFormat.cpp")
    set(script "${PROJECT_SOURCE_DIR}/cmake/Lv2Hosting.cmake")

    add_custom_command(OUTPUT "${unit}" "${hosting}"
        COMMAND ${CMAKE_COMMAND} "-DMODULES=${modules}" "-DOUT=${out}" -P "${script}"
        DEPENDS "${script}" "${PROJECT_SOURCE_DIR}/cmake/FrameworkMend.cmake" "${framework_unit}"
                "${modules}/juce_audio_processors/format_types/juce_LV2PluginFormat.cpp"
        COMMENT "Mending the framework's LV2 hosting"
        VERBATIM)

    list(FIND sources "${framework_unit}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "Lv2Hosting.cmake: the framework's juce_audio_processors module no longer "
                            "builds ${framework_unit}; check the mended copy against the new framework.")
    endif()
    list(REMOVE_ITEM sources "${framework_unit}")
    target_sources(${target} PRIVATE "${unit}" ${sources})
    # What the module brings besides its sources: the hosted formats' headers, its dependencies.
    target_link_libraries(${target} PRIVATE juce::juce_vst3_headers juce::juce_lilv_headers
        juce::juce_ara_headers juce::juce_gui_extra juce::juce_audio_basics)
endfunction()
