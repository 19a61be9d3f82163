#pragma once
// Texts that come from outside a program (its arguments, paths, environment variables) are UTF-8:
// a Linux file name is bytes that every tool reads as UTF-8. The framework's String constructor from
// a char pointer reads Latin-1 instead, which turns a folder named "jösé" into "jÃ¶sÃ©", a path that
// does not exist. Every such text goes through here.

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// (after windows.h, which it needs)
#include <shellapi.h>
#endif

namespace vardle
{

/** A text from outside the program, read as UTF-8 (null gives an empty string). */
inline juce::String fromUtf8 (const char* text)
{
    return text == nullptr ? juce::String() : juce::String (juce::CharPointer_UTF8 (text));
}

/** The program's arguments after its name, as the user gave them. On Windows they come from the wide
    command line: main's argv there is in the ANSI code page, which cannot hold every file name. */
inline juce::StringArray commandLineArguments (int argc, char** argv)
{
    juce::StringArray arguments;
#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;
    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (juce::CharPointer_UTF16 (
                reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (wide[i]))));
        LocalFree (wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments.add (fromUtf8 (argv[i]));
#endif
    return arguments;
}

} // namespace vardle
