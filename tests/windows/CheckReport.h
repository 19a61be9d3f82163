/*
 * Prints the plug-in checker's results and counts its failures. Every check goes through expect,
 * which prints one line tagged with the format's name and adds to the public failures field. The
 * caller reads that field once all checks have run. expectEqual and expectNear build their message
 * from the actual and expected values, then pass it to expect.
 */
#pragma once
// The plug-in checker's report: one line per check, "ok" or "FAIL", and a count of the failures.
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>

// Counts and prints failures; every check goes through here.
class Report
{
public:
    explicit Report (juce::String formatName) : format (std::move (formatName)) {}

    bool expect (bool ok, const juce::String& what)
    {
        // "ok" is padded to the width of "FAIL" so the lines stay aligned, and the flush puts each
        // line out before any later check can stall or end the process.
        std::printf ("[%s] %s: %s\n", format.toRawUTF8(), ok ? "ok  " : "FAIL", what.toRawUTF8());
        std::fflush (stdout);
        if (!ok)
            ++failures;
        return ok;
    }

    template <typename T> bool expectEqual (const T& actual, const T& expected, const juce::String& what)
    {
        return expect (actual == expected,
                       what + " is " + describe (actual) + " (expected " + describe (expected) + ")");
    }

    bool expectNear (double actual, double expected, double tolerance, const juce::String& what)
    {
        return expect (std::abs (actual - expected) <= tolerance,
                       what + " is " + juce::String (actual, 8) + " (expected " + juce::String (expected, 8) +
                           " within " + juce::String (tolerance) + ")");
    }

    int failures = 0;

private:
    static juce::String describe (const juce::String& s) { return s.quoted(); }
    static juce::String describe (const char* s) { return juce::String (s).quoted(); }
    static juce::String describe (bool b) { return b ? "true" : "false"; }
    // Used for any other type that juce::String can be built from, such as numbers. Strings and
    // bools take the overloads above, so text is quoted and a bool reads as true or false.
    template <typename T> static juce::String describe (const T& v) { return juce::String (v); }

    juce::String format;
};
