// The resource table as the plug-in expects it, and small helpers shared by the resource tests.
#pragma once

#include "BuildPaths.h"

#include <BinaryData.h>
#include <juce_core/juce_core.h>

#include <array>
#include <ostream>
#include <string>

namespace vardle_test
{
// One row of the embedded table: its resource name, its file, and for images the size in design pixels
// (1x), the density, and whether it carries an alpha channel.
struct ResourceRow
{
    const char* name;
    const char* file;
    int designWidth = 0;
    int designHeight = 0;
    int scale = 0;
    bool hasAlpha = false;

    bool isImage() const { return scale > 0; }
};

// The test log names a row by its file, not by a dump of its bytes.
inline void PrintTo (const ResourceRow& row, std::ostream* os)
{
    *os << row.file;
}

inline const std::array<ResourceRow, 15>& resourceTable()
{
    static const std::array<ResourceRow, 15> rows{{
        {"art_json", "art.json"},
        {"vardle1x_png", "vardle@1x.png", 104, 167, 1, true},
        {"vardle2x_png", "vardle@2x.png", 104, 167, 2, true},
        {"vardle3x_png", "vardle@3x.png", 104, 167, 3, true},
        {"panel1x_png", "panel@1x.png", 720, 540, 1, false},
        {"panel2x_png", "panel@2x.png", 720, 540, 2, false},
        {"panel3x_png", "panel@3x.png", 720, 540, 3, false},
        {"tab1x_png", "tab@1x.png", 131, 151, 1, true},
        {"tab2x_png", "tab@2x.png", 131, 151, 2, true},
        {"tab3x_png", "tab@3x.png", 131, 151, 3, true},
        {"charset_json", "charset.json"},
        {"common_json", "common.json"},
        {"logo1x_png", "logo@1x.png", 44, 44, 1, true},
        {"logo2x_png", "logo@2x.png", 44, 44, 2, true},
        {"logo3x_png", "logo@3x.png", 44, 44, 3, true},
    }};
    return rows;
}

// The checked-in file behind a resource.
inline juce::File resourceFile (const char* fileName)
{
    return buildpaths::file (VARDLE_RESOURCES_DIR).getChildFile (fileName);
}

// The embedded bytes of a resource, as the plug-in's lookup returns them.
struct Embedded
{
    const char* data = nullptr;
    int size = -1;
};

inline Embedded lookup (const char* name)
{
    Embedded e;
    e.data = BinaryData::getNamedResource (name, e.size);
    return e;
}

inline juce::String embeddedText (const char* name)
{
    const auto e = lookup (name);
    return e.data == nullptr ? juce::String() : juce::String::fromUTF8 (e.data, e.size);
}
} // namespace vardle_test
