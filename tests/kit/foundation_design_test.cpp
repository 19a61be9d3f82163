// Design layers: dotted-path lookups, per-path overrides and the typed accessors' fallbacks.
#include "BuildPaths.h"
#include "Design.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using orv::Design;

// Passes the text's bytes and its length without the terminator; addJson reads at most that many
// bytes.
void addLayer (Design& design, const std::string& json)
{
    design.addJson (json.data(), (int)json.size());
}

// The older layer. _comment is an array, so paths into it test indexing, and knob gives the angle
// defaults.
const char* const sharedLayer = R"({
    "_comment": ["shared"],
    "frames": { "toggle": 2, "button": 2, "lamp": 3, "selector": 3 },
    "glyphs": { "order": "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ" },
    "knob": { "startDegrees": -150, "endDegrees": 150 }
})";

// The newer layer overrides lamp, nulls toggle and adds a knob count of 0. Its layout holds both
// well-formed and malformed rects: three numbers, a string, five numbers, and mixed types.
const char* const productLayer = R"({
    "design": { "width": 720, "height": 540 },
    "frames": { "lamp": 4, "toggle": null, "knob": 0 },
    "layout": { "content": [0, 0, 720, 540], "logo": [670, 490, 44, 44], "feet": [433.04, 347.07, 0, 0],
                "short": [1, 2, 3], "flat": "1, 2, 3, 4", "long": [1, 2, 3, 4, 5], "odd": ["7", 2.5, -3, 0] }
})";

class DesignLayers : public ::testing::Test
{
protected:
    // Layers are added oldest first, so productLayer, added second, answers lookups first.
    void SetUp() override
    {
        addLayer (design, sharedLayer);
        addLayer (design, productLayer);
    }

    Design design;
};

TEST_F (DesignLayers, LookupsFollowDottedPathsFromTheNewestLayer)
{
    // The product layer's 4 wins over the shared layer's 3.
    EXPECT_EQ ((int)design.get ("frames.lamp"), 4);
    EXPECT_EQ ((int)design.get ("frames.button"), 2) << "an override is per complete path, not per object";
    EXPECT_EQ ((int)design.get ("frames.toggle"), 2) << "a null falls through to the shared layer";
    EXPECT_EQ ((int)design.get ("knob.startDegrees"), -150);
    EXPECT_EQ ((int)design.get ("design.width"), 720);

    // Whole objects come from one layer, never merged.
    const auto frames = design.get ("frames");
    ASSERT_TRUE (frames.isObject());
    EXPECT_TRUE (frames.hasProperty ("knob"));
    EXPECT_FALSE (frames.hasProperty ("button"));

    // The empty path is the newest layer itself.
    EXPECT_TRUE (design.get ("").hasProperty ("layout"));
}

TEST_F (DesignLayers, PathsThatLeadNowhereGiveVoid)
{
    // Each path leads nowhere. It may name a missing key, go through a number or string
    // (layout.logo.x, glyphs.order.0) or into an array, have empty segments from doubled, leading
    // or trailing dots, or use the wrong case.
    for (auto* path :
         {"frames.missing", "missing", "missing.lamp", "layout.logo.x", "frames..lamp", "frames.", ".frames",
          "frames.lamp.", "Frames.lamp", "frames.Lamp", "glyphs.order.0", "_comment.0"})
        EXPECT_TRUE (design.get (path).isVoid()) << path;
}

TEST_F (DesignLayers, RectanglesAreReadAsTheyStand)
{
    // Every fallback field is distinct and negative, so any use of the fallback shows up.
    const juce::Rectangle<float> fallback (-1, -2, -3, -4);
    EXPECT_EQ (design.rect ("logo", fallback), juce::Rectangle<float> (670, 490, 44, 44));
    EXPECT_EQ (design.rect ("content", fallback), juce::Rectangle<float> (0, 0, 720, 540));
    EXPECT_EQ (design.rect ("feet", fallback), juce::Rectangle<float> (433.04f, 347.07f, 0, 0));
    // A list of five uses its first four numbers.
    EXPECT_EQ (design.rect ("long", fallback), juce::Rectangle<float> (1, 2, 3, 4));
    // Numbers in strings convert; negative sizes are kept.
    const auto odd = design.rect ("odd", fallback);
    EXPECT_EQ (odd.getX(), 7.0f);
    EXPECT_EQ (odd.getY(), 2.5f);
    EXPECT_EQ (odd.getWidth(), -3.0f);

    // Three numbers, a comma-separated string, a missing name and the empty name each give the
    // fallback and count as no rect.
    for (auto* name : {"short", "flat", "missing", ""})
    {
        EXPECT_EQ (design.rect (name, fallback), fallback) << name;
        EXPECT_FALSE (design.hasRect (name)) << name;
    }
    EXPECT_TRUE (design.hasRect ("logo"));
    EXPECT_TRUE (design.hasRect ("feet"));
}

TEST_F (DesignLayers, TextAndSizes)
{
    // The shared order has 10 digits, 4 signs, a space and 26 letters: 41 characters.
    EXPECT_EQ (design.glyphOrder ("fallback"), "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ (design.glyphOrder ("fallback").length(), 41);
    EXPECT_EQ (design.designSize ({1, 2}), std::make_pair (720, 540));
    // An empty design answers with the fallback size.
    EXPECT_EQ (Design().designSize ({1, 2}), std::make_pair (1, 2));
}

TEST (DesignSize, NumbersBeyondIntsRangeSaturate)
{
    Design design;
    // 1e300 saturates at INT_MAX and -4e9 at INT_MIN.
    addLayer (design, R"({ "design": { "width": 1e300, "height": -4e9 } })");
    EXPECT_EQ (design.designSize ({1, 2}),
               std::make_pair (std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));

    // Fractions truncate toward zero, so 719.9 gives 719 and -2.5 gives -2. The newer layer also
    // replaces the saturated values.
    addLayer (design, R"({ "design": { "width": 719.9, "height": -2.5 } })");
    EXPECT_EQ (design.designSize ({1, 2}), std::make_pair (719, -2));
}

// One row of the frames table: a value for frames.lamp is written into a new layer over the shared
// one, where lamp is 3.
struct FramesCase
{
    const char* lampValue; // JSON text; null leaves the key out
    int fallback;
    int expected;
};

void PrintTo (const FramesCase& c, std::ostream* os)
{
    *os << "lamp " << (c.lampValue != nullptr ? c.lampValue : "absent") << ", fallback " << c.fallback;
}

class DesignFrames : public ::testing::TestWithParam<FramesCase>
{
};

TEST_P (DesignFrames, CountsBelowTwoGiveOneAndAbsentGivesTheFallback)
{
    const auto& c = GetParam();
    Design design;
    addLayer (design, sharedLayer);
    // For the absent case the layer holds only other, and the lookup asks for absent, which no
    // layer has.
    if (c.lampValue != nullptr)
        addLayer (design, std::string (R"({ "frames": { "lamp": )") + c.lampValue + " } }");
    else
        addLayer (design, R"({ "frames": { "other": 9 } })");
    EXPECT_EQ (design.frames (c.lampValue == nullptr ? "absent" : "lamp", c.fallback), c.expected);
}

// Rows trace the rule. 2.9 truncates to 2. 0, -3, -1e300, a non-numeric string and an array each
// give 1. The text "6" gives 6, and null falls through to the shared 3. The fallback is returned
// only when no layer has the key.
INSTANTIATE_TEST_SUITE_P (Table, DesignFrames,
                          ::testing::Values (FramesCase{"5", 0, 5}, FramesCase{"2", 7, 2},
                                             FramesCase{"2.9", 0, 2}, FramesCase{"1", 0, 1},
                                             FramesCase{"0", 5, 1}, FramesCase{"-3", 5, 1},
                                             FramesCase{"\"four\"", 5, 1}, FramesCase{"\"6\"", 0, 6},
                                             FramesCase{"null", 0, 3}, FramesCase{"[4]", 9, 1},
                                             // Numbers beyond int's range saturate.
                                             FramesCase{"1e300", 0, std::numeric_limits<int>::max()},
                                             FramesCase{"3e9", 0, std::numeric_limits<int>::max()},
                                             FramesCase{"-1e300", 5, 1},
                                             // Absent: the fallback, not limited.
                                             FramesCase{nullptr, 0, 0}, FramesCase{nullptr, -4, -4}),
                          // 2p9_fallback0, text_four_fallback5, list_4_fallback9, absent_fallbackminus4
                          [] (const auto& info)
                          {
                              // Marks strings with text_ and arrays with list_ by their first
                              // character, and passes the whole value to testnames::identifier.
                              const char* value = info.param.lampValue;
                              std::string name = "absent";
                              if (value != nullptr)
                                  name = std::string (value[0] == '"'   ? "text_"
                                                      : value[0] == '[' ? "list_"
                                                                        : "") +
                                         testnames::identifier (value);
                              return name + "_fallback" + testnames::number (info.param.fallback);
                          });

TEST (DesignKnobAngles, DegreesClockwiseBecomeRadians)
{
    Design design;
    const std::pair<float, float> fallback{0.25f, 0.5f};
    EXPECT_EQ (design.knobAngles (fallback), fallback);

    addLayer (design, sharedLayer);
    const auto shared = design.knobAngles (fallback);
    // ±150 degrees times π/180 is ±2.6179938 radians.
    EXPECT_FLOAT_EQ (shared.first, -2.6179938f);
    EXPECT_FLOAT_EQ (shared.second, 2.6179938f);

    // A null start and a missing end both fall through to the shared layer.
    addLayer (design, R"({ "knob": { "startDegrees": null } })");
    EXPECT_EQ (design.knobAngles (fallback), shared);

    // An end before the start is raised to it.
    addLayer (design, R"({ "knob": { "startDegrees": 100, "endDegrees": 40 } })");
    const auto raised = design.knobAngles (fallback);
    // 100 degrees is 1.7453293 radians. The end of 40 degrees lies below it and is raised to
    // match.
    EXPECT_FLOAT_EQ (raised.first, 1.7453293f);
    EXPECT_EQ (raised.second, raised.first);
}

TEST (DesignKnobAngles, EitherKeyMissingGivesTheFallbackUnchanged)
{
    Design design;
    // No layer has endDegrees, so the fallback comes back as it is, even though its end lies below
    // its start.
    addLayer (design, R"({ "knob": { "startDegrees": 10 } })");
    const std::pair<float, float> fallback{3.0f, -1.0f};
    EXPECT_EQ (design.knobAngles (fallback), fallback);
}

TEST (DesignAddJson, OnlyObjectsBecomeLayers)
{
    Design design;
    // Each text is invalid JSON, not an object, blank, or an object with an empty key; none may
    // become a layer.
    for (const std::string bad :
         {"[1, 2]", "{", "42", "\"text\"", "null", "", "   ", "{ \"\": 1 }", "{ \"a\": }"})
        addLayer (design, bad);
    // A null pointer, a zero size and a negative size are each ignored.
    design.addJson (nullptr, 10);
    design.addJson ("{ \"a\": 1 }", 0);
    design.addJson ("{ \"a\": 1 }", -1);
    EXPECT_TRUE (design.getLayers().isEmpty());

    // An empty object is still a layer.
    addLayer (design, "{}");
    addLayer (design, R"({ "a": { "b": true } })");
    EXPECT_EQ (design.getLayers().size(), 2);
}

TEST (DesignAddJson, ReadsUpToSizeOrTheFirstZeroByte)
{
    // A design resource ends in a zero byte that its size does not count.
    const char text[] = "{ \"a\": 1 }\0{ trailing garbage";
    Design design;
    // sizeof counts the array's own terminator, hence the minus 1. The embedded zero after the
    // object stops reading before the garbage.
    design.addJson (text, (int)sizeof (text) - 1);
    ASSERT_EQ (design.getLayers().size(), 1);
    EXPECT_EQ ((int)design.get ("a"), 1);

    // Only size bytes are read: a cut-off file does not parse.
    Design cut;
    // The first five bytes end inside the first key, so the text cannot parse.
    cut.addJson (text, 5);
    EXPECT_TRUE (cut.getLayers().isEmpty());

    // UTF-8 text comes through.
    Design utf8;
    // Multibyte UTF-8 must come back unchanged as a juce::String.
    addLayer (utf8, "{ \"glyphs\": { \"order\": \"\xc3\xa4\xc3\xb6\" } }");
    EXPECT_EQ (utf8.glyphOrder ({}), juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6"));
}

// The framework's parser recurses once per level: nesting beyond the limit is refused before parsing,
// counting only brackets outside strings.
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// An object holding levels - 1 nested arrays, so levels deep in all.
std::string nested (int levels)
{
    // For example, nested(3) gives { "a": [[1]] }: the object is one level and the two arrays make
    // three.
    return R"({ "a": )" + repeated ("[", levels - 1) + "1" + repeated ("]", levels - 1) + " }";
}

TEST (DesignAddJson, RefusesNestingDeeperThanTheLimitWithoutParsing)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };
    // Design::maxNesting is the deepest level accepted. The brackets string holds 70,000 opening
    // brackets, far past the limit, for the string cases.
    const int limit = Design::maxNesting;
    const auto brackets = repeated ("[{", 35000);
    const Case cases[] = {
        {"nested exactly to the limit", nested (limit), true},
        {"one level past the limit", nested (limit + 1), false},
        {"50,000 nested arrays", nested (50000), false},
        {"50,000 nested objects", repeated (R"({"a":)", 50000) + "1" + repeated ("}", 50000), false},
        {"50,000 opening brackets that never close", R"({ "a": )" + repeated ("[", 50000), false},
        {"brackets inside a string", R"({ "a": ")" + brackets + R"(" })", true},
        {"brackets after an escaped quote", R"({ "a": "\")" + brackets + R"(" })", true},
        {"brackets inside a single-quoted string", R"({ "a": '")" + brackets + "' }", true},
        // The string holds one escaped backslash, so its second quote closes it and the arrays count.
        {"arrays after a string ending in an escaped backslash",
         R"({ "s": "\\", "b": )" + repeated ("[", limit) + repeated ("]", limit) + " }", false},
    };
    for (const auto& c : cases)
    {
        Design design;
        addLayer (design, c.text);
        // A refused text adds no layer, and an accepted one adds exactly one.
        EXPECT_EQ (design.getLayers().size(), c.accepted ? 1 : 0) << c.what;
    }
}

TEST (DesignAddJson, TheProductsDesignFilesStayWellInsideTheLimit)
{
    for (const auto* name : {"common.json", "art.json"})
    {
        // Reads the real common.json and art.json from KIT_TEST_RESOURCES_DIR; an empty text fails
        // the test before parsing.
        const auto text =
            buildpaths::file (KIT_TEST_RESOURCES_DIR).getChildFile (name).loadFileAsString().toStdString();
        ASSERT_FALSE (text.empty()) << name;
        Design design;
        addLayer (design, text);
        EXPECT_EQ (design.getLayers().size(), 1) << name;
    }
}

TEST (DesignAddJson, NumbersAskedForAsTextGiveTheirDecimalText)
{
    Design design;
    addLayer (design, R"({ "glyphs": { "order": 12 } })");
    // A number where text is expected becomes its decimal text rather than the fallback.
    EXPECT_EQ (design.glyphOrder ("x"), "12");
}

TEST (DesignCopies, ShareTheParsedLayers)
{
    Design design;
    addLayer (design, sharedLayer);
    const Design copy = design;
    ASSERT_EQ (copy.getLayers().size(), 1);
    // The copy holds the same DynamicObject as the original, not a second parse.
    EXPECT_EQ (copy.getLayers()[0].getDynamicObject(), design.getLayers()[0].getDynamicObject());
    EXPECT_EQ (copy.frames ("lamp", 0), 3);
}

TEST (DesignEmpty, AnswersWithVoidAndFallbacks)
{
    const Design design;
    // With no layers, every path, the empty one included, gives void, and each typed accessor
    // returns its fallback.
    EXPECT_TRUE (design.get ("").isVoid());
    EXPECT_TRUE (design.get ("frames.lamp").isVoid());
    EXPECT_EQ (design.frames ("lamp", 7), 7);
    EXPECT_EQ (design.glyphOrder ("abc"), "abc");
    EXPECT_EQ (design.rect ("logo", {1, 2, 3, 4}), juce::Rectangle<float> (1, 2, 3, 4));
    EXPECT_FALSE (design.hasRect ("logo"));
}
} // namespace
