// The kit's colours and fonts.
#include "Fonts.h"
#include "Palette.h"
#include "TestNames.h"

#include <gtest/gtest.h>

namespace
{
using orv::Palette;

TEST (Palette, HoldsTheNineOpaqueColours)
{
    // Each colour is paired with the ARGB word it must hold. Every word begins with 0xff, which
    // isOpaque then confirms.
    const std::pair<juce::Colour, juce::uint32> colours[] = {
        {Palette::ink, 0xff1f1d1b},       {Palette::surface, 0xff2a2724}, {Palette::edge, 0xff4a453f},
        {Palette::paper, 0xfff2e9dc},     {Palette::muted, 0xff9a918a},   {Palette::accent, 0xffff7a3d},
        {Palette::accentDim, 0xff8a4a2a}, {Palette::green, 0xff7ed07e},   {Palette::amber, 0xffffc857},
    };
    for (const auto& [colour, argb] : colours)
    {
        // std::hex prints the expected word in hex when the check fails.
        EXPECT_EQ (colour.getARGB(), argb) << std::hex << argb;
        EXPECT_TRUE (colour.isOpaque());
    }
    // The channel accessors must split the word byte by byte: ink's red is the 0x1f inside
    // 0xff1f1d1b.
    EXPECT_EQ (Palette::ink.getRed(), 0x1f);
    EXPECT_EQ (Palette::ink.getGreen(), 0x1d);
    EXPECT_EQ (Palette::ink.getBlue(), 0x1b);
    EXPECT_EQ (Palette::accentDim.getRed(), 0x8a);
    EXPECT_EQ (Palette::accentDim.getGreen(), 0x4a);
    EXPECT_EQ (Palette::accentDim.getBlue(), 0x2a);
}

class Fonts : public ::testing::TestWithParam<float>
{
};

TEST_P (Fonts, KeepTheExactHeightInTheDefaultTypeface)
{
    const float height = GetParam();
    // Heights are compared with EXPECT_EQ rather than a tolerance, so neither font may round its
    // height. Both must share the typeface of a default 12-high Font, which is the default
    // sans-serif.
    const auto plain = orv::plainFont (height);
    const auto bold = orv::boldFont (height);
    const juce::Font reference (12.0f);

    EXPECT_EQ (plain.getHeight(), height);
    EXPECT_EQ (bold.getHeight(), height);
    EXPECT_EQ (plain.getTypefaceName(), reference.getTypefaceName());
    EXPECT_EQ (bold.getTypefaceName(), reference.getTypefaceName());
    EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    EXPECT_FALSE (plain.isBold());
    EXPECT_FALSE (plain.isItalic());
    EXPECT_EQ (plain.getTypefaceStyle(), reference.getTypefaceStyle());
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    // Bold is told apart by its style name as well as by its flag.
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
}

// 21.92 is a 16-pixel header at a design scale of 1.37: never rounded.
INSTANTIATE_TEST_SUITE_P (Heights, Fonts,
                          ::testing::Values (26.0f, 14.0f, 16.0f * 1.37f, 21.92f, 0.75f, 12.5f),
                          // 16 x 1.37 and 21.92 are the same float: the case's index keeps their names apart.
                          [] (const auto& info) {
                              // 16 x 1.37 and 21.92 print the same, and gtest rejects two
                              // parameters with one name, so the index leads each name.
                              return "case" + std::to_string (info.index) + "_" +
                                     testnames::number (info.param) + "px";
                          });
} // namespace
