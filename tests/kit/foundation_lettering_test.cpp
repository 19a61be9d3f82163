// Lettering: a line of text drawn cell by cell from the glyph strip, or in the plain font.
#include "foundation_fixtures.h"

#include "Lettering.h"

namespace
{
using namespace orv::test;

// Fourteen characters whose positions match the cells the tests expect when no order is set: '1'
// is cell 1, '.' cell 10, '+' cell 12 and the space cell 13.
const char* const defaultOrder = "0123456789.-+ ";
// Forty-one characters, the most cells any strip here holds, which is why cellAt searches colours
// 0 to 40; in it '%' is cell 13, 'B' cell 16 and 'D' cell 18.
const char* const sharedOrder = "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// An art set with only a glyph strip (cell i painted cellColour (i)) and, optionally, an order.
class Lettering : public ::testing::Test
{
protected:
    // Encodes the strip as PNG, adds those bytes to the glyph image set and points the art set at
    // it. With an order it also adds a design layer shaped {"glyphs": {"order": ...}}, so a null
    // order leaves the key out, while an empty string sets an empty order.
    void useStrip (const juce::Image& strip, const char* order = nullptr)
    {
        // The encoded bytes are held in the fixture's member rather than a local, so they last as
        // long as glyphs and art.
        bytes = pngBytes (strip);
        glyphs.add (1, bytes.getData(), (int)bytes.getSize());
        art.glyphs = &glyphs;
        if (order != nullptr)
        {
            juce::DynamicObject::Ptr glyphsObject (new juce::DynamicObject());
            glyphsObject->setProperty ("order", juce::String::fromUTF8 (order));
            juce::DynamicObject::Ptr top (new juce::DynamicObject());
            top->setProperty ("glyphs", juce::var (glyphsObject.get()));
            const auto text = juce::JSON::toString (juce::var (top.get())).toStdString();
            art.design.addJson (text.data(), (int)text.size());
        }
    }

    // Each call opens a fresh Graphics on the shared canvas, so drawings pile up until a test
    // replaces the canvas. The returned value is what the tests read as the width the line took.
    float draw (const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification = juce::Justification::left)
    {
        juce::Graphics g (canvas);
        return orv::drawLettering (g, art, text, area, justification, 1.0f, juce::Colours::magenta);
    }

    // The cell drawn in the 5 x 10 box whose left edge is x (rows 5..15), or -1 for nothing.
    int cellAt (float x) const
    {
        // Samples the middle of a 5-wide cell on row 10, inside the rows 5..15 that the areas here
        // cover; for example, cellAt (15) reads pixel (17, 10).
        const auto pixel = canvas.getPixelAt ((int)x + 2, 10);
        // An untouched pixel means no cell was drawn there: a gap, or a point past the end of the
        // line.
        if (pixel.getAlpha() == 0)
            return -1;
        for (int i = 0; i < 41; ++i)
            if (pixel == cellColour (i))
                return i;
        // Painted, but matching no cell colour, such as plain-font text or a white spare column.
        return -2;
    }

    juce::MemoryBlock bytes;
    orv::ImageSet glyphs;
    orv::ArtSet art;
    juce::Image canvas = blankCanvas (200, 20);
};

// Order of 14 characters over a 140 x 20 strip: cells 10 x 20; an area 10 high draws them 5 wide.
TEST_F (Lettering, CellsAreDrawnAtTheAreasHeightAndThePenAdvancesOneCellEach)
{
    // Cells 20 high scaled into an area 10 high become 5 x 10, so the four characters of "12.5"
    // take 4 x 5 = 20. '1', '2', '.' and '5' land at x 10, 15, 20 and 25 as cells 1, 2, 10 and 5.
    useStrip (cellStrip (14, 10, 20));
    EXPECT_FLOAT_EQ (draw ("12.5", {10, 5, 100, 10}), 20.0f);

    EXPECT_EQ (cellAt (10), 1);
    EXPECT_EQ (cellAt (15), 2);
    EXPECT_EQ (cellAt (20), 10);
    EXPECT_EQ (cellAt (25), 5);
    EXPECT_EQ (cellAt (30), -1);
    // Column 9 is left of the area, and rows 3 and 16 lie outside rows 5..14, while rows 6 and 14
    // hold cell 1, so the cell fills exactly the area's height.
    EXPECT_TRUE (isTransparent (canvas, 9, 10));
    EXPECT_TRUE (isTransparent (canvas, 12, 3)) << "drawn above the area";
    EXPECT_TRUE (isTransparent (canvas, 12, 16)) << "drawn below the area";
    EXPECT_EQ (canvas.getPixelAt (12, 6), cellColour (1));
    EXPECT_EQ (canvas.getPixelAt (12, 14), cellColour (1));
}

// One justification, and the x where the first character of the 20-pixel-wide "12.5" must start.
struct JustifyCase
{
    int flags;
    float firstX;
};

// The justification's flags by name, joined by the separator: centredRight is right and verticallyCentred.
std::string flagNames (int flags, const char* separator)
{
    // Single flags only: a combined flag such as centred prints as both of its parts, which is why
    // the table's centred case is named horizontallyCentred_verticallyCentred.
    const std::pair<int, const char*> names[] = {
        {juce::Justification::left, "left"},
        {juce::Justification::right, "right"},
        {juce::Justification::horizontallyCentred, "horizontallyCentred"},
        {juce::Justification::top, "top"},
        {juce::Justification::bottom, "bottom"},
        {juce::Justification::verticallyCentred, "verticallyCentred"},
        {juce::Justification::horizontallyJustified, "horizontallyJustified"}};
    std::string text;
    for (const auto& [flag, name] : names)
        if ((flags & flag) != 0)
            text += (text.empty() ? "" : separator) + std::string (name);
    return text;
}

void PrintTo (const JustifyCase& c, std::ostream* os)
{
    *os << flagNames (c.flags, " + ");
}

class LetteringJustified : public Lettering, public ::testing::WithParamInterface<JustifyCase>
{
};

// A 20-wide line in an area from 10 to 110 starts at 10 when left, at 10 + (100 - 20) / 2 = 50
// when centred and at 110 - 20 = 90 when right; vertical flags leave x alone. Each case checks for
// nothing just before the start, '1' at the start, '5' 15 further on and nothing after.
TEST_P (LetteringJustified, OnlyHorizontalCentringAndRightMoveTheLine)
{
    useStrip (cellStrip (14, 10, 20));
    EXPECT_FLOAT_EQ (draw ("12.5", {10, 5, 100, 10}, juce::Justification (GetParam().flags)), 20.0f);
    const float x = GetParam().firstX;
    EXPECT_EQ (cellAt (x - 5), -1);
    EXPECT_EQ (cellAt (x), 1);
    EXPECT_EQ (cellAt (x + 15), 5);
    EXPECT_EQ (cellAt (x + 20), -1);
}

INSTANTIATE_TEST_SUITE_P (
    Table, LetteringJustified,
    ::testing::Values (
        JustifyCase{juce::Justification::left, 10}, JustifyCase{juce::Justification::centred, 50},
        JustifyCase{juce::Justification::horizontallyCentred, 50},
        JustifyCase{juce::Justification::centredRight, 90}, JustifyCase{juce::Justification::right, 90},
        JustifyCase{juce::Justification::top, 10}, JustifyCase{juce::Justification::centredLeft, 10},
        // Centring is tested before right.
        JustifyCase{juce::Justification::horizontallyCentred | juce::Justification::right, 50}),
    [] (const auto& info) { return flagNames (info.param.flags, "_"); });

TEST_F (Lettering, ALineWiderThanTheAreaOverhangsIt)
{
    useStrip (cellStrip (14, 10, 20));
    // Four characters, 20 wide, in an area 10 wide at x 60: centred they start at 55.
    EXPECT_FLOAT_EQ (draw ("1234", {60, 5, 10, 10}, juce::Justification::centred), 20.0f);
    // The line is not clipped: '1' lands at 55, left of the area, '4' at 70, past its right edge,
    // and the full 20 still comes back.
    EXPECT_EQ (cellAt (55), 1);
    EXPECT_EQ (cellAt (70), 4);
}

TEST_F (Lettering, LowerCaseBorrowsTheCapitalsCell)
{
    // The order holds capitals only, so 'd' and 'b' take the cells of 'D' (18) and 'B' (16)
    // whatever the case of the text, and '%' keeps its own cell 13.
    useStrip (cellStrip (41, 10, 20), sharedOrder);
    const int D = 18, B = 16, percent = 13;
    for (auto* text : {"db", "dB", "DB"})
    {
        // A fresh canvas for each string, since draw paints over whatever the previous one left.
        canvas = blankCanvas (200, 20);
        draw (text, {10, 5, 100, 10});
        EXPECT_EQ (cellAt (10), D) << text;
        EXPECT_EQ (cellAt (15), B) << text;
    }
    canvas = blankCanvas (200, 20);
    draw ("d%", {10, 5, 100, 10});
    EXPECT_EQ (cellAt (10), D);
    EXPECT_EQ (cellAt (15), percent);
}

TEST_F (Lettering, ExactCaseWinsAndUpperCaseNeverFallsToLower)
{
    // Exact matches come first: 'a' takes cell 0, 'A' cell 1 and 'b' cell 2, while 'B' is not
    // mapped down to 'b' and leaves a gap.
    useStrip (cellStrip (3, 10, 20), "aAb");
    draw ("aAbB", {10, 5, 100, 10});
    EXPECT_EQ (cellAt (10), 0);
    EXPECT_EQ (cellAt (15), 1);
    EXPECT_EQ (cellAt (20), 2);
    EXPECT_EQ (cellAt (25), -1) << "B has no cell of its own";
}

TEST_F (Lettering, CharactersOutsideTheOrderLeaveAGapAndStillAdvance)
{
    useStrip (cellStrip (14, 10, 20));
    // 'x' is not in the default order, so it draws nothing but still moves the pen one cell; three
    // characters return 15.
    EXPECT_FLOAT_EQ (draw ("1x2", {10, 5, 100, 10}), 15.0f);
    EXPECT_EQ (cellAt (10), 1);
    EXPECT_EQ (cellAt (15), -1);
    EXPECT_EQ (cellAt (20), 2);

    // A character beyond one UTF-16 unit or with no upper case in the order counts the same.
    canvas = blankCanvas (200, 20);
    // The escaped multi-byte character counts as one character: four characters return 20, and the
    // space after it lands at 20 as cell 13.
    EXPECT_FLOAT_EQ (draw (juce::String::fromUTF8 ("1\xc3\xa9 2"), {10, 5, 100, 10}), 20.0f);
    EXPECT_EQ (cellAt (10), 1);
    EXPECT_EQ (cellAt (15), -1);
    EXPECT_EQ (cellAt (20), 13) << "the default order holds a space";
    EXPECT_EQ (cellAt (25), 2);
}

TEST_F (Lettering, LeftOverStripColumnsAreNeverDrawn)
{
    // 14 cells of 10 plus 9 spare columns painted white: cells stay 10 wide.
    auto strip = cellStrip (14, 10, 20, 9);
    strip.clear ({140, 0, 9, 20}, juce::Colours::white);
    useStrip (strip);
    // Two spaces are two cells of 5 each, so 10 comes back.
    EXPECT_FLOAT_EQ (draw ("  ", {10, 5, 100, 10}), 10.0f);
    EXPECT_EQ (cellAt (10), 13);
    EXPECT_EQ (cellAt (15), 13);
}

TEST_F (Lettering, AnAreaWithoutHeightDrawsNothingAndTakesNoWidth)
{
    useStrip (cellStrip (14, 10, 20));
    // Zero height gives zero width and an untouched canvas, with no fallback text either.
    EXPECT_FLOAT_EQ (draw ("12", {10, 5, 100, 0}), 0.0f);
    EXPECT_TRUE (isBlank (canvas));
}

TEST_F (Lettering, TheGraphicsStateSurvivesTheGlyphPath)
{
    useStrip (cellStrip (14, 10, 20));
    // The caller's colour and font are set before the glyph path runs. Afterwards the font is
    // still 7 high and a fill still comes out green, so that path leaves the Graphics state as it
    // found it.
    juce::Graphics g (canvas);
    g.setColour (juce::Colours::green);
    g.setFont (juce::Font (7.0f));
    orv::drawLettering (g, art, "1", {10, 5, 100, 10}, juce::Justification::left, 1.0f,
                        juce::Colours::magenta);
    EXPECT_EQ (g.getCurrentFont().getHeight(), 7.0f);
    g.fillRect (0, 0, 1, 1);
    EXPECT_TRUE (pixelIs (canvas, 0, 0, juce::Colours::green));
}

// Every way of having no usable strip ends in the plain font: the area's width comes back, the
// font of the area's height stays set, and no glyph cell is drawn.
struct FallbackCase
{
    const char* what;
    int cells;         // strip cells of 10 x 20 (0: no strip at all)
    int extra;         // extra columns
    const char* order; // null: no glyphs.order key
    const char* text;
    // Puts bytes that are not a picture into the glyph set in place of a strip.
    bool garbageStrip;
};

void PrintTo (const FallbackCase& c, std::ostream* os)
{
    *os << c.what;
}

class LetteringFallback : public Lettering, public ::testing::WithParamInterface<FallbackCase>
{
};

// Each case picks one of four set-ups: undecodable bytes in the glyph set; a strip or, with no
// cells, a blank image of the extra columns; a design order with the glyph set taken away again;
// or nothing at all.
TEST_P (LetteringFallback, UsesThePlainFontOfTheAreasHeight)
{
    const auto& c = GetParam();
    if (c.garbageStrip)
    {
        static const char garbage[] = "no picture here";
        // sizeof counts the closing zero too, so the data is the text plus one byte.
        glyphs.add (1, garbage, (int)sizeof (garbage));
        art.glyphs = &glyphs;
    }
    else if (c.cells > 0 || c.extra > 0)
    {
        // With no cells, the 13-column blank image is narrower than the 14 characters of the
        // default order.
        useStrip (c.cells > 0 ? cellStrip (c.cells, 10, 20, c.extra) : blankCanvas (c.extra, 20), c.order);
    }
    else if (c.order != nullptr)
    {
        useStrip (cellStrip (14, 10, 20), c.order);
        // The design keeps its order layer, but the art set no longer points at any strip.
        art.glyphs = nullptr;
    }

    juce::Graphics g (canvas);
    // Starting at 7 shows that the 12-high font seen afterwards was set by drawLettering for the
    // 12-high area.
    g.setFont (juce::Font (7.0f));
    const float width = orv::drawLettering (g, art, c.text, {10, 5, 100, 12}, juce::Justification::centred,
                                            1.0f, juce::Colours::magenta);
    // The fallback reports the area's full width, 100, not a measured text width.
    EXPECT_FLOAT_EQ (width, 100.0f);
    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 12.0f);
    EXPECT_FALSE (g.getCurrentFont().isBold());
    // No pixel may equal any of the 14 cell colours of a default-order strip.
    for (int x = 0; x < canvas.getWidth(); ++x)
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int i = 0; i < 14; ++i)
                ASSERT_NE (canvas.getPixelAt (x, y), cellColour (i))
                    << "a glyph cell was drawn at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P (
    Table, LetteringFallback,
    ::testing::Values (FallbackCase{"no strip", 0, 0, nullptr, "12", false},
                       FallbackCase{"strip not in the art set", 0, 0, defaultOrder, "12", false},
                       FallbackCase{"empty text", 14, 0, nullptr, "", false},
                       FallbackCase{"strip too narrow for one pixel per cell", 0, 13, nullptr, "12", false},
                       FallbackCase{"empty order in the design", 14, 0, "", "12", false},
                       FallbackCase{"strip that does not decode", 0, 0, nullptr, "12", true}));

TEST_F (Lettering, TheFallbackDrawsInTheCallersColour)
{
    // Text pixels depend on the installed fonts, so only their colour is checked, and only when
    // the machine drew any.
    juce::Graphics g (canvas);
    // The art set is empty here, so the call goes straight to the plain font.
    orv::drawLettering (g, art, "888", {0, 0, 200, 20}, juce::Justification::centred, 1.0f,
                        juce::Colours::blue);
    for (int x = 0; x < canvas.getWidth(); ++x)
        for (int y = 0; y < canvas.getHeight(); ++y)
        {
            const auto p = canvas.getPixelAt (x, y);
            // Only strongly covered pixels are checked; faint anti-aliased edges blend with the
            // transparent canvas and are skipped.
            if (p.getAlpha() > 128)
            {
                ASSERT_TRUE (p.getRed() < 8 && p.getGreen() < 8 && p.getBlue() > 240) << x << ", " << y;
            }
        }
}
} // namespace
