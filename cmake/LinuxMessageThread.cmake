# The framework's plug-in message thread on Linux, mended so that an idle host stays asleep.
#
# Both Linux plug-in files start the framework's message thread (juce_LinuxMessageThread.h, from
# juce_audio_plugin_client). Whenever no message is pending, its loop sleeps one millisecond and
# looks again: about a thousand wake-ups a second and a few per cent of a core, in every host that
# holds the plug-in, for as long as the host runs, even with no window and no audio.
#
# The mended loop sleeps in poll() on the descriptors the framework's event loop dispatches from
# (its message queue, which every posted message writes a byte into, and the X display), plus a
# pipe of its own that stop() writes into, so the thread wakes for a message, for display input
# or to end, and at no other time. What it dispatches, and how, is unchanged: it still calls the
# framework's dispatchNextMessageOnSystemQueue (true) exactly as before. The framework's own
# blocking wait (dispatchNextMessageOnSystemQueue (false)) is not used: it holds the event loop's
# lock while it sleeps, and a VST3 host's thread takes that lock when it opens the editor
# (getRegisteredFds) or dispatches the display's events itself, so it would stall the host.
#
# The mend is made at build time, from the installed framework, into the build folder; nothing of
# the framework is copied into this repository. It fails the build when the framework's text is
# not found as expected, so a changed framework is noticed rather than silently left unmended.
# The Windows files do not use this thread and are built as they are.
#
# Two files are written under <build>/mended-juce/juce_audio_plugin_client/:
# - utility/juce_LinuxMessageThread.h, the mended thread. The LV2 client includes it as
#   <juce_audio_plugin_client/utility/...>, so putting this folder first on the include path is
#   enough for the LV2 file.
# - VST3/juce_VST3_Wrapper.cpp, the framework's VST3 client, which includes its utility headers
#   relative to itself ("../utility/..."); the copy includes them through the include path as the
#   LV2 client does, and leaves the event loop's internal header to the mended thread, which needs
#   it first (that header has no include guard). The VST3 file compiles this copy in place of the
#   framework's juce_audio_plugin_client_VST3.cpp, which only includes the wrapper.
#
# Run as a script by the build:
#   cmake -DMODULES=<JUCE modules folder> -DOUT=<folder> -P cmake/LinuxMessageThread.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    include(${CMAKE_CURRENT_LIST_DIR}/FrameworkMend.cmake)

    set(header_file juce_audio_plugin_client/utility/juce_LinuxMessageThread.h)
    set(wrapper_file juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp)
    file(READ "${MODULES}/${header_file}" header)
    file(READ "${MODULES}/${wrapper_file}" wrapper)
    # The framework's files end their lines with CR LF; the texts below are matched with LF alone.
    string(REPLACE "\r\n" "\n" header "${header}")
    string(REPLACE "\r\n" "\n" wrapper "${wrapper}")

    string(CONCAT note
        "// Mended at build time by Vardle's cmake/LinuxMessageThread.cmake: the message thread sleeps\n"
        "// until a message, display input or stop() wakes it, instead of waking every millisecond.\n")

    vardle_mend(header ${header_file}
        "#if JUCE_LINUX || JUCE_BSD\n"
        "${note}\n#if JUCE_LINUX || JUCE_BSD\n\n#include <juce_events/native/juce_linux_EventLoopInternal.h>\n#include <fcntl.h>\n#include <poll.h>\n#include <unistd.h>\n")
    vardle_mend(header ${header_file}
        "        signalThreadShouldExit();\n        stopThread (-1);\n"
        "        signalThreadShouldExit();\n        wakeUp.notify();\n        stopThread (-1);\n")
    vardle_mend(header ${header_file}
        "            if (! dispatchNextMessageOnSystemQueue (true))\n                Thread::sleep (1);\n"
        "            if (! dispatchNextMessageOnSystemQueue (true))\n                waitForMessages();\n")
    vardle_mend(header ${header_file}
        "private:\n    WaitableEvent threadInitialised;\n"
        [=[private:
    // Sleeps until one of the event loop's descriptors has input or stop() is called. The loop's
    // descriptors are read afresh at every wake-up; in a plug-in they are the message queue and the
    // display, both registered before the loop first waits. Without a pipe (no descriptors left) it
    // waits a millisecond at a time, as the framework's loop does.
    void waitForMessages()
    {
        pollFds.clear();

        for (auto fd : LinuxEventLoopInternal::getRegisteredFds())
            pollFds.push_back ({ fd, POLLIN, 0 });

        pollFds.push_back ({ wakeUp.readEnd(), POLLIN, 0 });
        ::poll (pollFds.data(), static_cast<nfds_t> (pollFds.size()), wakeUp.isOpen() ? -1 : 1);
        wakeUp.drain();
    }

    // stop() writes a byte here after asking the thread to exit, so a thread asleep in poll()
    // returns, sees the request and ends; a byte left over only costs one more look.
    struct WakeUpPipe
    {
        WakeUpPipe()
        {
            if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
                fds[0] = fds[1] = -1;
        }

        ~WakeUpPipe()
        {
            for (auto fd : fds)
                if (fd >= 0)
                    ::close (fd);
        }

        bool isOpen() const noexcept  { return fds[0] >= 0; }
        int readEnd() const noexcept  { return fds[0]; }

        void notify() const noexcept
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = fds[1] >= 0 ? ::write (fds[1], &byte, 1) : 0;
        }

        void drain() const noexcept
        {
            char bytes[64];

            if (fds[0] >= 0)
                while (::read (fds[0], bytes, sizeof (bytes)) > 0) {}
        }

        int fds[2] { -1, -1 };
    };

    WakeUpPipe wakeUp;
    std::vector<pollfd> pollFds;
    WaitableEvent threadInitialised;
]=])

    string(REGEX MATCHALL "#include \"\\.\\./utility/[A-Za-z0-9_]+\\.h\"" relative "${wrapper}")
    if(NOT relative MATCHES "juce_LinuxMessageThread")
        message(FATAL_ERROR "LinuxMessageThread.cmake: the framework's ${wrapper_file} no longer "
                            "includes ../utility/juce_LinuxMessageThread.h; check the mend.")
    endif()
    foreach(line IN LISTS relative)
        string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z0-9_]+\\.h)\""
                             "#include <juce_audio_plugin_client/utility/\\1>" through_path "${line}")
        vardle_mend(wrapper ${wrapper_file} "${line}\n" "${through_path}\n")
    endforeach()
    vardle_mend(wrapper ${wrapper_file}
        " #include \"juce_events/native/juce_linux_EventLoopInternal.h\"\n"
        " // juce_linux_EventLoopInternal.h: included by the mended juce_LinuxMessageThread.h above.\n")
    string(PREPEND wrapper "${note}")

    file(WRITE "${OUT}/${header_file}" "${header}")
    file(WRITE "${OUT}/${wrapper_file}" "${wrapper}")
    return()
endif()

# Included from cmake/Plugin.cmake: the Linux plug-in files compile the mended thread.
include(${CMAKE_CURRENT_LIST_DIR}/FrameworkMend.cmake)
function(vardle_mend_linux_message_thread shared_code_target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client "${modules}/juce_audio_plugin_client")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/mended-juce")
    set(header "${out}/juce_audio_plugin_client/utility/juce_LinuxMessageThread.h")
    set(wrapper "${out}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    set(script "${PROJECT_SOURCE_DIR}/cmake/LinuxMessageThread.cmake")

    add_custom_command(OUTPUT "${header}" "${wrapper}"
        COMMAND ${CMAKE_COMMAND} "-DMODULES=${modules}" "-DOUT=${out}" -P "${script}"
        DEPENDS "${script}" "${PROJECT_SOURCE_DIR}/cmake/FrameworkMend.cmake"
                "${client}/utility/juce_LinuxMessageThread.h" "${client}/VST3/juce_VST3_Wrapper.cpp"
        COMMENT "Mending the framework's Linux plug-in message thread"
        VERBATIM)

    # The framework's VST3 translation unit only includes its wrapper: compile the copy instead.
    set(framework_vst3 "${client}/juce_audio_plugin_client_VST3.cpp")
    vardle_expect_include_only("${framework_vst3}" "VST3/juce_VST3_Wrapper.cpp")
    set_source_files_properties("${framework_vst3}" PROPERTIES HEADER_FILE_ONLY ON)

    foreach(format VST3 LV2)
        set(target ${shared_code_target}_${format})
        target_include_directories(${target} BEFORE PRIVATE "${out}")
        target_sources(${target} PRIVATE "${header}")
    endforeach()
    target_sources(${shared_code_target}_VST3 PRIVATE "${wrapper}")
endfunction()
