# Shared by the scripts that mend framework files at build time (cmake/LinuxMessageThread.cmake,
# cmake/Lv2Entry.cmake, cmake/Lv2Hosting.cmake): each reads the installed framework's text, replaces
# what it must and writes the result into the build folder. A replaced text that is not found exactly
# once fails the build, so a changed framework is noticed rather than silently left unmended.

# Replaces `old` by `new` in the variable `var` (the text of the framework's `file`); `old` must
# occur exactly once.
function(vardle_mend var file old new)
    string(FIND "${${var}}" "${old}" first)
    string(FIND "${${var}}" "${old}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        get_filename_component(script "${CMAKE_SCRIPT_MODE_FILE}" NAME)
        message(FATAL_ERROR "${script}: the framework's ${file} has changed: "
                            "expected this text exactly once and did not find it so:\n${old}\n"
                            "Check the mend in cmake/${script} against the new framework.")
    endif()
    string(REPLACE "${old}" "${new}" mended "${${var}}")
    set(${var} "${mended}" PARENT_SCOPE)
endfunction()

# Fails the configuration unless the framework's translation unit `unit` does nothing but include
# `included` (its comment block aside): a mended copy of `included` then stands in for all of it.
function(vardle_expect_include_only unit included)
    file(READ "${unit}" text)
    string(REGEX REPLACE "/\\*.*\\*/" "" code "${text}")
    string(STRIP "${code}" code)
    if(NOT code STREQUAL "#include \"${included}\"")
        message(FATAL_ERROR "${unit} does more than include ${included} now; "
                            "check the mended copy against the new framework.")
    endif()
endfunction()
