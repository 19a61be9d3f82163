#pragma once
// Paths that the build compiles into the tests (where the plug-in files were built, the checked-in
// resources) are UTF-8 like every Linux path: a clone in a folder named "jösé" must find its files.
// The framework's String constructor from a char pointer reads Latin-1 and would not.

#include <juce_core/juce_core.h>

namespace buildpaths
{
/** The file or folder at a path compiled in by the build. */
inline juce::File file (const char* utf8Path)
{
    return juce::File (juce::String::fromUTF8 (utf8Path));
}
} // namespace buildpaths
