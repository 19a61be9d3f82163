// Resource names: "panel2x_png" -> art name, density and extension.
#include "ArtStore.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    const char* name;
    const char* base;
    int scale;
    const char* extension;
    bool result;
};

void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class ResourceNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (ResourceNames, SplitIntoBaseScaleAndExtension)
{
    const auto& c = GetParam();
    juce::String base ("untouched"), extension ("untouched");
    int scale = -7;

    EXPECT_EQ (orv::parseResourceName (c.name, base, scale, extension), c.result);
    EXPECT_EQ (base, juce::String (c.base));
    EXPECT_EQ (scale, c.scale);
    EXPECT_EQ (extension, juce::String (c.extension));
}

INSTANTIATE_TEST_SUITE_P (
    Table, ResourceNames,
    ::testing::Values (
        NameCase{"art_json", "art", 1, "json", true}, NameCase{"common_json", "common", 1, "json", true},
        NameCase{"charset_json", "charset", 1, "json", true},
        NameCase{"vardle1x_png", "vardle", 1, "png", true},
        NameCase{"vardle2x_png", "vardle", 2, "png", true},
        NameCase{"vardle3x_png", "vardle", 3, "png", true}, NameCase{"panel1x_png", "panel", 1, "png", true},
        NameCase{"tab3x_png", "tab", 3, "png", true}, NameCase{"logo2x_png", "logo", 2, "png", true},
        NameCase{"panel_2x_png", "panel", 2, "png", true},
        // A stem of only two characters keeps its "2x".
        NameCase{"2x_png", "2x", 1, "png", true}, NameCase{"a2x_png", "a", 2, "png", true},
        // Nothing left of the base: false, but scale and extension are set.
        NameCase{"_2x_png", "", 2, "png", false},
        // Only 1x..3x with a lower-case x are densities.
        NameCase{"knob4x_png", "knob4x", 1, "png", true}, NameCase{"knob0x_png", "knob0x", 1, "png", true},
        NameCase{"knob2X_png", "knob2X", 1, "png", true}, NameCase{"knob_4x_png", "knob_4x", 1, "png", true},
        // Only the extension is lower-cased.
        NameCase{"art_JSON", "art", 1, "json", true}, NameCase{"Logo1x_PNG", "Logo", 1, "png", true},
        NameCase{"notes_", "notes", 1, "", true},
        // The last underscore splits.
        NameCase{"my_art_2x_png", "my_art", 2, "png", true},
        // No usable underscore: outputs untouched.
        NameCase{"artjson", "untouched", -7, "untouched", false},
        NameCase{"_png", "untouched", -7, "untouched", false},
        NameCase{"", "untouched", -7, "untouched", false}));

TEST (ResourceNamesUnicode, PositionsCountCharactersNotBytes)
{
    juce::String base, extension;
    int scale = 0;
    ASSERT_TRUE (
        orv::parseResourceName (juce::String::fromUTF8 ("b\xc3\xa4r3x_png"), base, scale, extension));
    EXPECT_EQ (base, juce::String::fromUTF8 ("b\xc3\xa4r"));
    EXPECT_EQ (scale, 3);
    EXPECT_EQ (extension, "png");
}
} // namespace
