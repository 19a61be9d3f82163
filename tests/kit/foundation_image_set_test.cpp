// Image sets: choosing a density, decoding lazily, and drawing whole, as a strip frame or turned.
#include "foundation_fixtures.h"

#include <limits>

namespace
{
using orv::ImageSet;
using namespace orv::test;

// One row of the density table: the densities added, the scale asked for, and the density expected
// back, where 0 means imageFor gave no valid image.
struct ChoiceCase
{
    std::vector<int> present;
    float scale;
    int expected;
};

// gtest calls this to print a parameter, so a failing row is named by its scale and densities
// rather than shown as the struct's raw bytes.
void PrintTo (const ChoiceCase& c, std::ostream* os)
{
    *os << "scale " << c.scale << " with densities";
    for (int s : c.present)
        *os << ' ' << s;
}

class ImageSetChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P (ImageSetChoice, PicksTheDensityForTheScale)
{
    // Density N is N * 10 pixels wide, so the chosen one reads off the width.
    const auto& c = GetParam();
    // Indexed by density, so densities 1 to 3 each get their own block and index 0 stays unused.
    // The blocks must stay alive while the set is used, because the set decodes from the caller's
    // bytes when an image is first asked for.
    juce::MemoryBlock bytes[4];
    ImageSet set;
    for (int s : c.present)
    {
        // Density s is a 10s x 10s square, so density 3 is 30 pixels wide, and width / 10 in the
        // check below names the density that was chosen.
        bytes[s] = pngBytes (solidImage (10 * s, 10 * s, juce::Colours::red));
        set.add (s, bytes[s].getData(), (int)bytes[s].getSize());
    }
    const auto& image = set.imageFor (c.scale);
    // An invalid image maps to 0, which matches the row with no densities at all.
    EXPECT_EQ (image.isValid() ? image.getWidth() / 10 : 0, c.expected);
}

// Worked rows with 1, 2 and 3 present: 1.001 still picks 1 but 1.0011 picks 2, so a scale may
// exceed a density by a small margin before the next one up is used. With gaps, 1 and 3 at scale 2
// gives 3 (upward first), and 1 and 2 at 2.5 gives 2 (downward only when nothing is higher).
// Infinity and 1e30 give 3; negative infinity and NaN give 1.
INSTANTIATE_TEST_SUITE_P (
    Table, ImageSetChoice,
    ::testing::Values (
        ChoiceCase{{1, 2, 3}, -1.0f, 1}, ChoiceCase{{1, 2, 3}, 0.0f, 1}, ChoiceCase{{1, 2, 3}, 0.5f, 1},
        ChoiceCase{{1, 2, 3}, 1.0f, 1}, ChoiceCase{{1, 2, 3}, 1.001f, 1}, ChoiceCase{{1, 2, 3}, 1.0011f, 2},
        ChoiceCase{{1, 2, 3}, 1.25f, 2}, ChoiceCase{{1, 2, 3}, 1.5f, 2}, ChoiceCase{{1, 2, 3}, 2.0f, 2},
        ChoiceCase{{1, 2, 3}, 2.001f, 2}, ChoiceCase{{1, 2, 3}, 2.0011f, 3}, ChoiceCase{{1, 2, 3}, 2.25f, 3},
        ChoiceCase{{1, 2, 3}, 3.0f, 3}, ChoiceCase{{1, 2, 3}, 4.0f, 3}, ChoiceCase{{1, 2, 3}, 7.0f, 3},
        // Gaps: upward first, then downward.
        ChoiceCase{{1, 3}, 2.0f, 3}, ChoiceCase{{1, 3}, 1.0f, 1}, ChoiceCase{{2}, 1.0f, 2},
        ChoiceCase{{2}, 0.25f, 2}, ChoiceCase{{2}, 3.0f, 2}, ChoiceCase{{1, 2}, 3.0f, 2},
        ChoiceCase{{1, 2}, 2.5f, 2}, ChoiceCase{{3}, 1.0f, 3}, ChoiceCase{{1}, 3.0f, 1},
        ChoiceCase{{}, 1.0f, 0},
        // Scales no display gives still choose a density, without an undefined cast.
        ChoiceCase{{1, 2, 3}, 1.0e30f, 3}, ChoiceCase{{1, 2, 3}, std::numeric_limits<float>::infinity(), 3},
        ChoiceCase{{1, 2, 3}, -std::numeric_limits<float>::infinity(), 1},
        ChoiceCase{{1, 2, 3}, std::numeric_limits<float>::quiet_NaN(), 1}));

TEST (ImageSetAdd, RefusesBadCallsAndKeepsTheLaterData)
{
    const auto first = pngBytes (solidImage (20, 20, juce::Colours::red));
    const auto second = pngBytes (solidImage (24, 24, juce::Colours::blue));
    ImageSet set;

    // Densities 0, 4 and -1 are refused, as are a null pointer and sizes of 0 or -5, so after
    // these six calls the set has no image and its highest scale is 0.
    set.add (0, first.getData(), (int)first.getSize());
    set.add (4, first.getData(), (int)first.getSize());
    set.add (-1, first.getData(), (int)first.getSize());
    set.add (2, nullptr, 100);
    set.add (2, first.getData(), 0);
    set.add (2, first.getData(), -5);
    EXPECT_FALSE (set.hasImage());
    EXPECT_EQ (set.getHighestScale(), 0);
    EXPECT_FALSE (set.imageFor (2.0f).isValid());

    // Adding density 2 twice keeps the later data, so the 24-pixel blue image replaces the
    // 20-pixel red one.
    set.add (2, first.getData(), (int)first.getSize());
    set.add (2, second.getData(), (int)second.getSize());
    EXPECT_EQ (set.getHighestScale(), 2);
    EXPECT_EQ (set.imageAt (2).getWidth(), 24);

    // A lower density never lowers the highest.
    set.add (1, first.getData(), (int)first.getSize());
    EXPECT_EQ (set.getHighestScale(), 2);
}

TEST (ImageSetEmpty, GivesNothingAndDrawsNothing)
{
    // An empty set answers every query with an invalid image or an empty rectangle, and every draw
    // method returns false without touching the canvas.
    ImageSet set;
    auto canvas = blankCanvas (20, 20);
    juce::Graphics g (canvas);
    const juce::Rectangle<float> area (0, 0, 20, 20);

    EXPECT_FALSE (set.imageFor (1.0f).isValid());
    EXPECT_FALSE (set.imageAt (1).isValid());
    EXPECT_EQ (set.logicalSize(), juce::Rectangle<int>());
    EXPECT_FALSE (set.draw (g, area, 1.0f, juce::RectanglePlacement::stretchToFit));
    EXPECT_FALSE (set.drawFrame (g, area, 1.0f, 0, 1));
    EXPECT_FALSE (set.drawRotated (g, area, 1.0f, 0.0f));
    EXPECT_TRUE (isBlank (canvas));
}

TEST (ImageSetDecoding, GarbageHighDensitiesStillDrawAtScaleOne)
{
    const auto good = pngBytes (solidImage (4, 4, juce::Colours::red));
    const juce::MemoryBlock garbage ("definitely not a picture", 24);
    ImageSet set;
    // Only density 1 holds a real PNG. Scale 1 chooses density 1, so the garbage at densities 2
    // and 3 is never decoded and the draw still succeeds.
    set.add (1, good.getData(), (int)good.getSize());
    set.add (2, garbage.getData(), (int)garbage.getSize());
    set.add (3, garbage.getData(), (int)garbage.getSize());

    auto canvas = blankCanvas (8, 8);
    juce::Graphics g (canvas);
    EXPECT_TRUE (set.draw (g, {0, 0, 8, 8}, 1.0f, juce::RectanglePlacement::stretchToFit));
    EXPECT_TRUE (pixelIs (canvas, 4, 4, juce::Colours::red));
}

TEST (ImageSetDecoding, AnUndecodableChosenDensityHasNoFallback)
{
    const auto good = pngBytes (solidImage (4, 4, juce::Colours::red));
    const juce::MemoryBlock garbage ("definitely not a picture", 24);
    // Scales 1.5 and 2 both choose density 2, whose bytes are garbage. The set does not fall back
    // to density 1 or 3, so every call in the loop fails and the canvas stays blank, while 1 and 3
    // still decode when asked for directly.
    ImageSet set;
    set.add (1, good.getData(), (int)good.getSize());
    set.add (2, garbage.getData(), (int)garbage.getSize());
    set.add (3, good.getData(), (int)good.getSize());

    auto canvas = blankCanvas (8, 8);
    juce::Graphics g (canvas);
    for (float scale : {1.5f, 2.0f})
    {
        EXPECT_FALSE (set.imageFor (scale).isValid()) << scale;
        EXPECT_FALSE (set.draw (g, {0, 0, 8, 8}, scale, juce::RectanglePlacement::stretchToFit));
        EXPECT_FALSE (set.drawFrame (g, {0, 0, 8, 8}, scale, 0, 1));
        EXPECT_FALSE (set.drawRotated (g, {0, 0, 8, 8}, scale, 0.0f));
    }
    EXPECT_TRUE (isBlank (canvas));
    EXPECT_TRUE (set.imageFor (1.0f).isValid());
    EXPECT_TRUE (set.imageFor (3.0f).isValid());
    // imageAt asks for density 2 exactly, so it fails on the same garbage.
    EXPECT_FALSE (set.imageAt (2).isValid());
}

// The bytes stay in the caller's hands, so spoiling them after a call shows whether that call
// decoded them (a decoded image is kept, a failed decode is retried).
TEST (ImageSetDecoding, OnlyTheChosenDensityIsDecodedAndThenKept)
{
    // Not const, because the test zeroes these blocks in place once the first draw is done.
    auto one = pngBytes (solidImage (4, 4, juce::Colours::red));
    auto two = pngBytes (solidImage (8, 8, juce::Colours::green));
    auto three = pngBytes (solidImage (12, 12, juce::Colours::blue));
    ImageSet set;
    set.add (1, one.getData(), (int)one.getSize());
    set.add (2, two.getData(), (int)two.getSize());
    set.add (3, three.getData(), (int)three.getSize());

    auto canvas = blankCanvas (4, 4);
    juce::Graphics g (canvas);
    // Decodes density 1 only. The zero-width draw that follows chooses density 3 but must return
    // before decoding it.
    ASSERT_TRUE (set.draw (g, {0, 0, 4, 4}, 1.0f, juce::RectanglePlacement::stretchToFit));
    // Empty areas decode nothing either.
    EXPECT_FALSE (set.draw (g, {0, 0, 0, 4}, 3.0f, juce::RectanglePlacement::stretchToFit));

    // Zeroes the bytes the set still points at. A density that was already decoded keeps its
    // image; one that was never decoded now meets zeros and fails, which is what the three checks
    // below tell apart.
    one.fillWith (0);
    two.fillWith (0);
    three.fillWith (0);

    EXPECT_TRUE (set.imageFor (1.0f).isValid()) << "the drawn density was not kept";
    EXPECT_FALSE (set.imageFor (2.0f).isValid()) << "density 2 was decoded without being drawn";
    EXPECT_FALSE (set.imageFor (3.0f).isValid()) << "density 3 was decoded without being drawn";
}

TEST (ImageSetDecoding, AFailedDecodeIsTriedAgain)
{
    const auto good = pngBytes (solidImage (4, 4, juce::Colours::red));
    // Starts as zeros the length of the PNG, so the first decode fails. Copying the real PNG into
    // the same block then lets the next imageFor succeed, which shows a failed decode is not
    // remembered.
    juce::MemoryBlock bytes (good.getSize(), true);
    ImageSet set;
    set.add (1, bytes.getData(), (int)bytes.getSize());

    EXPECT_FALSE (set.imageFor (1.0f).isValid());
    bytes.copyFrom (good.getData(), 0, good.getSize());
    EXPECT_TRUE (set.imageFor (1.0f).isValid());
}

TEST (ImageSetLogicalSize, IsTheHighestDensityDividedByItsScale)
{
    const auto three = pngBytes (solidImage (313, 32, juce::Colours::red));
    const auto one = pngBytes (solidImage (7, 7, juce::Colours::red));
    ImageSet set;
    set.add (1, one.getData(), (int)one.getSize());
    set.add (3, three.getData(), (int)three.getSize());
    // The highest density is 3 at 313 x 32 pixels. 313 / 3 and 32 / 3 give 104 x 10, so the
    // fractions are dropped; the 7 x 7 image at density 1 plays no part.
    EXPECT_EQ (set.logicalSize(), juce::Rectangle<int> (104, 10));

    const juce::MemoryBlock garbage ("nope", 4);
    ImageSet broken;
    // Its only density cannot be decoded, so the logical size is the empty rectangle.
    broken.add (2, garbage.getData(), 4);
    EXPECT_EQ (broken.logicalSize(), juce::Rectangle<int>());
}

TEST (ImageSetDraw, FillsTheAreaWithThePlacement)
{
    const auto bytes = pngBytes (solidImage (10, 5, juce::Colours::red));
    ImageSet set;
    set.add (1, bytes.getData(), (int)bytes.getSize());

    auto stretched = blankCanvas (40, 40);
    {
        juce::Graphics g (stretched);
        // stretchToFit spreads the 10 x 5 image over the whole 20 x 20 area at (10, 10), so pixels
        // just inside it are red and pixels just outside stay transparent.
        EXPECT_TRUE (set.draw (g, {10, 10, 20, 20}, 1.0f, juce::RectanglePlacement::stretchToFit));
    }
    EXPECT_TRUE (pixelIs (stretched, 12, 12, juce::Colours::red));
    EXPECT_TRUE (pixelIs (stretched, 27, 27, juce::Colours::red));
    EXPECT_TRUE (isTransparent (stretched, 8, 20));
    EXPECT_TRUE (isTransparent (stretched, 20, 31));

    // Centred and kept in proportion: 20 x 10 in the middle of the 20 x 20 area.
    auto centred = blankCanvas (40, 40);
    {
        juce::Graphics g (centred);
        // centred keeps the 2:1 shape, so the image fills y 15 to 25 of the area; rows 12 and 27
        // fall outside it.
        EXPECT_TRUE (set.draw (g, {10, 10, 20, 20}, 1.0f, juce::RectanglePlacement::centred));
    }
    EXPECT_TRUE (isTransparent (centred, 20, 12));
    EXPECT_TRUE (pixelIs (centred, 20, 20, juce::Colours::red));
    EXPECT_TRUE (isTransparent (centred, 20, 27));
}

TEST (ImageSetDraw, EmptyAreasDrawNothing)
{
    const auto bytes = pngBytes (solidImage (4, 4, juce::Colours::red));
    ImageSet set;
    set.add (1, bytes.getData(), (int)bytes.getSize());
    auto canvas = blankCanvas (20, 20);
    juce::Graphics g (canvas);

    // Zero and negative widths and heights all count as empty, and each of the three draw methods
    // must return false for every one of them.
    for (auto area : {juce::Rectangle<float> (5, 5, 0, 10), juce::Rectangle<float> (5, 5, 10, 0),
                      juce::Rectangle<float> (5, 5, -3, 10), juce::Rectangle<float> (5, 5, 10, -3)})
    {
        EXPECT_FALSE (set.draw (g, area, 1.0f, juce::RectanglePlacement::stretchToFit));
        EXPECT_FALSE (set.drawFrame (g, area, 1.0f, 0, 1));
        EXPECT_FALSE (set.drawRotated (g, area, 1.0f, 0.5f));
    }
    EXPECT_TRUE (isBlank (canvas));
}

// A 100-pixel-wide strip whose every column has its own colour; frames are drawn at their own
// size, so target column c shows source column (start + c).
class ImageSetFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The red channel of column x is x, so the red read back from a drawn pixel gives the
        // source column.
        bytes = pngBytes (columnImage (100, 6));
        set.add (1, bytes.getData(), (int)bytes.getSize());
    }

    // Draws one frame into a 33 x 6 area; returns the first and last source columns shown.
    std::pair<int, int> drawnColumns (int index, int count)
    {
        auto canvas = blankCanvas (33, 6);
        juce::Graphics g (canvas);
        // A false from drawFrame becomes (-1, -1), which the count tests read as nothing drawn.
        if (!set.drawFrame (g, {0, 0, 33, 6}, 1.0f, index, count))
            return {-1, -1};
        // Row 3 is mid-height. At the 33-pixel frame's own size, target columns 0 and 32 show the
        // frame's first and last source columns.
        return {canvas.getPixelAt (0, 3).getRed(), canvas.getPixelAt (32, 3).getRed()};
    }

    juce::MemoryBlock bytes;
    ImageSet set;
};

TEST_F (ImageSetFrames, FramesAreEqualCellsFromTheLeft)
{
    // 100 / 3 gives 33 pixels per frame, so frame 1 starts at 33 and frame 2 covers 66 to 98.
    EXPECT_EQ (drawnColumns (0, 3), std::make_pair (0, 32));
    EXPECT_EQ (drawnColumns (1, 3), std::make_pair (33, 65));
    EXPECT_EQ (drawnColumns (2, 3), std::make_pair (66, 98)) << "column 99 is left over and never shown";
}

TEST_F (ImageSetFrames, IndexIsClampedIntoTheStrip)
{
    // The index is clamped to the range 0 to count - 1: -1 and -100 give frame 0, and 9 gives
    // frame 2.
    EXPECT_EQ (drawnColumns (-1, 3), std::make_pair (0, 32));
    EXPECT_EQ (drawnColumns (-100, 3), std::make_pair (0, 32));
    EXPECT_EQ (drawnColumns (9, 3), std::make_pair (66, 98));
}

TEST_F (ImageSetFrames, CountsThatLeaveNoFrameDrawNothing)
{
    // A count of 0 or below gives no frame. 101 frames would each be under one pixel of the
    // 100-pixel strip, while 100 frames of one pixel each still draw.
    EXPECT_EQ (drawnColumns (0, 0), std::make_pair (-1, -1));
    EXPECT_EQ (drawnColumns (0, -2), std::make_pair (-1, -1));
    EXPECT_EQ (drawnColumns (0, 101), std::make_pair (-1, -1)) << "more frames than pixels";
    EXPECT_NE (drawnColumns (0, 100), std::make_pair (-1, -1));
}

TEST_F (ImageSetFrames, AFrameIsStretchedOverTheWholeArea)
{
    // Frame 1 of 4 (columns 25..49) into an area twice its width and a different height.
    auto canvas = blankCanvas (60, 20);
    juce::Graphics g (canvas);
    // Frame 1 of 4 covers source columns 25 to 49 and is stretched over 50 pixels from x 5. Target
    // x 6, 30 and 53 land near columns 25, 37 and 49, and the tolerance of 1 absorbs resampling.
    ASSERT_TRUE (set.drawFrame (g, {5, 2, 50, 16}, 1.0f, 1, 4));
    EXPECT_TRUE (isTransparent (canvas, 3, 10));
    EXPECT_TRUE (isTransparent (canvas, 57, 10));
    EXPECT_TRUE (isTransparent (canvas, 30, 0));
    EXPECT_NEAR (canvas.getPixelAt (6, 10).getRed(), 25, 1);
    EXPECT_NEAR (canvas.getPixelAt (30, 10).getRed(), 37, 1);
    EXPECT_NEAR (canvas.getPixelAt (53, 10).getRed(), 49, 1);
}

// A 50 x 50 image, top half red and bottom half blue, drawn turned into a 100 x 40 area whose
// centre is (100, 100): it is drawn 100 x 100 around that centre whatever the area's height.
class ImageSetRotated : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Red on top and blue below, so where the red half ends up shows which way the image was
        // turned.
        auto image = solidImage (50, 50, juce::Colours::blue);
        image.clear ({0, 0, 50, 25}, juce::Colours::red);
        bytes = pngBytes (image);
        set.add (1, bytes.getData(), (int)bytes.getSize());
    }

    juce::Image drawTurned (float angle)
    {
        auto canvas = blankCanvas (200, 200);
        juce::Graphics g (canvas);
        // The area (50, 80, 100, 40) has its centre at (100, 100); the upright test expects the
        // image to cover 50 to 150 on both axes.
        EXPECT_TRUE (set.drawRotated (g, {50, 80, 100, 40}, 1.0f, angle));
        return canvas;
    }

    juce::MemoryBlock bytes;
    ImageSet set;
};

TEST_F (ImageSetRotated, UprightIsAsWideAsTheAreaAndCentredOnIt)
{
    const auto canvas = drawTurned (0.0f);
    // Pixels 3 inside each corner of that square show red above and blue below. Points just
    // outside each edge, at 46 and 153, stay transparent, even though the area itself is only 40
    // high.
    EXPECT_TRUE (pixelIs (canvas, 53, 53, juce::Colours::red));
    EXPECT_TRUE (pixelIs (canvas, 146, 53, juce::Colours::red));
    EXPECT_TRUE (pixelIs (canvas, 53, 146, juce::Colours::blue));
    EXPECT_TRUE (pixelIs (canvas, 146, 146, juce::Colours::blue));
    for (auto [x, y] : {std::pair{46, 100}, {153, 100}, {100, 46}, {100, 153}})
        EXPECT_TRUE (isTransparent (canvas, x, y)) << x << ", " << y;
}

TEST_F (ImageSetRotated, PositiveAnglesTurnClockwise)
{
    // A quarter turn clockwise moves the red top to the right of the centre (x 140) and the blue
    // bottom to its left (x 60).
    const auto quarter = drawTurned (juce::MathConstants<float>::halfPi);
    EXPECT_TRUE (pixelIs (quarter, 140, 100, juce::Colours::red)) << "the top should face right";
    EXPECT_TRUE (pixelIs (quarter, 60, 100, juce::Colours::blue));

    // A half turn puts red below the centre and blue above it.
    const auto half = drawTurned (juce::MathConstants<float>::pi);
    EXPECT_TRUE (pixelIs (half, 100, 140, juce::Colours::red));
    EXPECT_TRUE (pixelIs (half, 100, 60, juce::Colours::blue));
}

TEST_F (ImageSetRotated, LeavesTheGraphicsStateAsItWas)
{
    auto canvas = blankCanvas (200, 200);
    juce::Graphics g (canvas);
    // Sets a non-default quality and origin before the turned draw. Afterwards a 1 x 1 fill at (0,
    // 0) must land at (1, 2), which shows the origin set before the call still applies and the
    // turn does not.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOrigin (1, 2);
    ASSERT_TRUE (set.drawRotated (g, {50, 80, 100, 40}, 1.0f, 0.3f));
    g.setColour (juce::Colours::green);
    g.fillRect (0, 0, 1, 1);
    EXPECT_TRUE (pixelIs (canvas, 1, 2, juce::Colours::green));
}
} // namespace
