// The design files as the kit reads them: art.json and common.json hold exactly the keys and values the
// editor and the kit are built around, in order; charset.json describes the glyph sheet.
#include "ResourceTestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

using vardle_test::embeddedText;

namespace
{
// Parses an embedded design file. A parse error is recorded as a non-fatal failure that names the
// resource and gives the parser's message. The test then carries on with whatever the parser left
// in the result, so the later checks fail on their own.
juce::var parseResource (const char* name)
{
    juce::var result;
    const auto parsed = juce::JSON::parse (embeddedText (name), result);
    EXPECT_TRUE (parsed.wasOk()) << name << ": " << parsed.getErrorMessage();
    return result;
}

// Returns the property names in the order the object holds them, which for parsed JSON is the
// file's order, so comparing with a list checks order as well as membership. Anything that is not
// an object gives an empty list instead of failing here.
std::vector<juce::String> keysOf (const juce::var& object)
{
    std::vector<juce::String> keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.push_back (p.name.toString());
    return keys;
}

// One expected layout value. Every entry in art.json is a four-number array, and a point keeps
// zero in its last two slots, as feet does with [433.04, 347.07, 0, 0].
struct LayoutEntry
{
    const char* key;
    double x, y, w, h;
};

// Listed in the file's order, because the key test compares the whole sequence. A lone number such
// as tabScale8 sits in the second slot, where the tab test in ResourceImagesTest.cpp reads it.
const std::vector<LayoutEntry> expectedLayout{
    {"content", 0, 0, 720, 540},
    {"vardle", 403, 190, 104, 167},
    {"tab", 461, 366, 131, 151},
    {"feet", 433.04, 347.07, 0, 0},
    {"railEnd", 422.13, 287.9, 0, 0},
    {"horizon", 0, 240.61, 0, 0},
    {"bob", 0, 1.5, 0, 0},
    {"vp", 405.35, 240.61, 0, 0},
    {"tabScale8", 0, 0.6085, 0, 0},
    {"slitA", 455.25, 374.08, 0, 0},
    {"slitB", 518.25, 366.8, 0, 0},
    {"tabHit", 451.99, 360.5, 141.71, 158.12},
    {"logo", 670, 490, 44, 44},
};

// Only a non-empty string counts; an empty string, a number or an array does not.
bool isText (const juce::var& v)
{
    return v.isString() && v.toString().isNotEmpty();
}

// "_comment" is free text: a string or an array of strings.
bool isComment (const juce::var& v)
{
    if (isText (v))
        return true;
    // An empty array is not a comment, though each of its strings may be empty. A single element
    // that is not a string rejects the whole array.
    if (!v.isArray() || v.size() == 0)
        return false;
    for (const auto& line : *v.getArray())
        if (!line.isString())
            return false;
    return true;
}
} // namespace

TEST (ArtJson, HoldsCommentDesignAndLayoutInThatOrder)
{
    const auto art = parseResource ("art_json");
    ASSERT_TRUE (art.isObject());
    EXPECT_EQ (keysOf (art), (std::vector<juce::String>{"_comment", "design", "layout"}));
    EXPECT_TRUE (isComment (art["_comment"]));

    EXPECT_EQ (keysOf (art["design"]), (std::vector<juce::String>{"width", "height"}));
    // isInt also rejects 720 written as a double such as 720.0, not only a wrong value.
    EXPECT_TRUE (art["design"]["width"].isInt());
    EXPECT_EQ ((int)art["design"]["width"], 720);
    EXPECT_TRUE (art["design"]["height"].isInt());
    EXPECT_EQ ((int)art["design"]["height"], 540);
}

TEST (ArtJson, LayoutHoldsEveryRectangleAndPointInOrder)
{
    const auto layout = parseResource ("art_json")["layout"];
    std::vector<juce::String> expectedKeys;
    for (const auto& entry : expectedLayout)
        expectedKeys.push_back (entry.key);
    // No "tabTravel" and no "slot": the editor uses the scaling tab and the slit clip.
    EXPECT_EQ (keysOf (layout), expectedKeys);

    for (const auto& entry : expectedLayout)
    {
        SCOPED_TRACE (entry.key);
        // A missing key reads as void, so the array check ends this test at the first absent
        // entry.
        const auto& v = layout[entry.key];
        ASSERT_TRUE (v.isArray());
        ASSERT_EQ (v.size(), 4);
        // These values must match to within four units in the last place, so the file's numbers
        // must be written as they are listed here.
        EXPECT_DOUBLE_EQ ((double)v[0], entry.x);
        EXPECT_DOUBLE_EQ ((double)v[1], entry.y);
        EXPECT_DOUBLE_EQ ((double)v[2], entry.w);
        EXPECT_DOUBLE_EQ ((double)v[3], entry.h);
    }
}

TEST (ArtJson, MusicianAndTabRectanglesMatchTheirImages)
{
    const auto layout = parseResource ("art_json")["layout"];
    // Each rectangle's width and height are compared with the pixel size of its 1x image; vardle,
    // for example, must be 104 by 167.
    for (const auto& [key, name] : {std::pair{"vardle", "vardle1x_png"}, std::pair{"tab", "tab1x_png"}})
    {
        SCOPED_TRACE (key);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr);
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t)size);
        EXPECT_EQ (image.getWidth(), (int)layout[key][2]);
        EXPECT_EQ (image.getHeight(), (int)layout[key][3]);
    }
}

TEST (CommonJson, HoldsTheKitsSharedDefaults)
{
    const auto common = parseResource ("common_json");
    ASSERT_TRUE (common.isObject());
    EXPECT_EQ (keysOf (common), (std::vector<juce::String>{"_comment", "frames", "glyphs", "knob"}));

    const auto& comment = common["_comment"];
    ASSERT_TRUE (comment.isArray());
    // Exactly five lines are required. This is checked before isComment, which would accept any
    // non-empty array of strings.
    EXPECT_EQ (comment.size(), 5);
    EXPECT_TRUE (isComment (comment));

    EXPECT_EQ (keysOf (common["frames"]),
               (std::vector<juce::String>{"toggle", "button", "lamp", "selector"}));
    for (const auto& [key, frames] :
         {std::pair{"toggle", 2}, std::pair{"button", 2}, std::pair{"lamp", 3}, std::pair{"selector", 3}})
    {
        SCOPED_TRACE (key);
        EXPECT_TRUE (common["frames"][key].isInt());
        EXPECT_EQ ((int)common["frames"][key], frames);
    }

    EXPECT_EQ (keysOf (common["glyphs"]), (std::vector<juce::String>{"order"}));
    const auto order = common["glyphs"]["order"].toString();
    EXPECT_EQ (order, "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The order string is 41 characters long, counting the space between '%' and 'A', and
    // charset.json's frame count must match it.
    EXPECT_EQ (order.length(), 41);

    EXPECT_EQ (keysOf (common["knob"]), (std::vector<juce::String>{"startDegrees", "endDegrees"}));
    EXPECT_TRUE (common["knob"]["startDegrees"].isInt());
    EXPECT_EQ ((int)common["knob"]["startDegrees"], -150);
    EXPECT_TRUE (common["knob"]["endDegrees"].isInt());
    EXPECT_EQ ((int)common["knob"]["endDegrees"], 150);

    // Layout and the design size come from the product's file only.
    EXPECT_TRUE (common["layout"].isVoid());
    EXPECT_TRUE (common["design"].isVoid());
}

TEST (CharsetJson, DescribesTheGlyphSheetOfCommonJson)
{
    const auto charset = parseResource ("charset_json");
    ASSERT_TRUE (charset.isObject());
    EXPECT_EQ (keysOf (charset), (std::vector<juce::String>{"_comment", "sheet"}));
    EXPECT_TRUE (isComment (charset["_comment"]));

    const auto& sheet = charset["sheet"];
    EXPECT_TRUE (isText (sheet["title"]));
    ASSERT_TRUE (sheet["pieces"].isArray());
    ASSERT_EQ (sheet["pieces"].size(), 1);

    const auto& piece = sheet["pieces"][0];
    EXPECT_EQ (piece["name"].toString(), "glyphs");
    EXPECT_DOUBLE_EQ ((double)piece["aspect"], 0.62);
    EXPECT_EQ ((int)piece["mm"], 18);
    EXPECT_EQ ((int)piece["frames"], 41);
    EXPECT_EQ (piece["chars"].toString(), parseResource ("common_json")["glyphs"]["order"].toString());
    // Ties the sheet's frame count to the length of the glyph order, so adding a glyph means
    // changing order, chars and frames together.
    EXPECT_EQ (piece["chars"].toString().length(), (int)piece["frames"]);
    EXPECT_TRUE (isText (piece["note"]));
}
