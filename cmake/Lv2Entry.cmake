# The LV2 file's entry point: the framework's LV2 client behind a thin entry point of ours.
#
# The framework's LV2 client (juce_LV2_Client.cpp, from juce_audio_plugin_client) reads the host's
# block lengths only from options whose atom:Int value is exactly 4 bytes, and refuses to
# instantiate without the largest block length. Some hosts size that value 8 bytes (Debian's
# Audacity 3.2.4 passes its block lengths so), and then never get an instance. Our entry point,
# plugin/Lv2Entry.cpp, hands the framework's instantiate such options converted to 4-byte ints
# (plugin/Lv2OptionSizes.h), without a largest block length the client cannot prepare for (it
# checks none), and lets no exception out of it; every other field of the descriptor is the
# framework's own.
#
# For that the framework's client is compiled with its entry point renamed: a copy made at build
# time, from the installed framework, into the build folder (nothing of the framework is copied
# into this repository), in which `lv2_descriptor` becomes the plain function
# juce::lv2_client::frameworkLv2Descriptor, hidden like the rest of the framework. The build fails
# when the framework's text is not found as expected. The Linux and the Windows files alike are
# built so; on Linux the copy includes the mended message thread (cmake/LinuxMessageThread.cmake)
# through the include path, as the framework's client does.
#
# Run as a script by the build:
#   cmake -DMODULES=<JUCE modules folder> -DOUT=<folder> -P cmake/Lv2Entry.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    include(${CMAKE_CURRENT_LIST_DIR}/FrameworkMend.cmake)

    set(client_file juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)
    file(READ "${MODULES}/${client_file}" client)
    # The framework's files end their lines with CR LF; the texts below are matched with LF alone.
    string(REPLACE "\r\n" "\n" client "${client}")

    vardle_mend(client ${client_file}
        "LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)\n{\n"
        "const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index)\n{\n")
    string(REGEX MATCHALL "lv2_descriptor" remaining "${client}")
    if(remaining)
        message(FATAL_ERROR "Lv2Entry.cmake: the framework's ${client_file} names lv2_descriptor "
                            "elsewhere too; check the renamed entry point against the new framework.")
    endif()
    # The copy lives outside the framework's folder: its own includes must not be relative.
    string(REGEX MATCH "#include \"\\.\\./[^\"]*\"" relative "${client}")
    if(relative)
        message(FATAL_ERROR "Lv2Entry.cmake: the framework's ${client_file} now has ${relative}; "
                            "the copy in the build folder cannot include it so.")
    endif()

    string(PREPEND client
        "// Copied at build time by Vardle's cmake/Lv2Entry.cmake: the framework's LV2 client with its\n"
        "// entry point renamed frameworkLv2Descriptor; the file's lv2_descriptor is plugin/Lv2Entry.cpp.\n")
    file(WRITE "${OUT}/${client_file}" "${client}")
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/FrameworkMend.cmake)

# Included from cmake/Plugin.cmake: the LV2 file compiles the renamed client and our entry point.
function(vardle_wrap_lv2_entry shared_code_target)
    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client "${modules}/juce_audio_plugin_client")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/mended-juce")
    set(copy "${out}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
    set(script "${PROJECT_SOURCE_DIR}/cmake/Lv2Entry.cmake")

    add_custom_command(OUTPUT "${copy}"
        COMMAND ${CMAKE_COMMAND} "-DMODULES=${modules}" "-DOUT=${out}" -P "${script}"
        DEPENDS "${script}" "${PROJECT_SOURCE_DIR}/cmake/FrameworkMend.cmake"
                "${client}/LV2/juce_LV2_Client.cpp"
        COMMENT "Renaming the framework's LV2 entry point"
        VERBATIM)

    # The framework's LV2 translation unit only includes its client: compile the copy instead. Every
    # plug-in file's target lists that unit (empty outside the LV2 file), so none compiles it now.
    set(framework_lv2 "${client}/juce_audio_plugin_client_LV2.cpp")
    vardle_expect_include_only("${framework_lv2}" "LV2/juce_LV2_Client.cpp")
    set_source_files_properties("${framework_lv2}" PROPERTIES HEADER_FILE_ONLY ON)

    set(entry "${PROJECT_SOURCE_DIR}/plugin/Lv2Entry.cpp")
    target_sources(${shared_code_target}_LV2 PRIVATE "${copy}" "${entry}")
    set_source_files_properties("${entry}" PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
endfunction()
