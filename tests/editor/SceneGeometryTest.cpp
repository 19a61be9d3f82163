// Where the musician and the tab are placed, what each missing design key does, and what the
// painted scene shows at the near and far ends of the street.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

using namespace vardle::test;

namespace
{
constexpr float near = 0.0f;
constexpr float far = 1.0f;

void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 0.01f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << actual.toString();
}

juce::Point<float> feetAt (VardleEditor& e, float t, float bob = 0.0f)
{
    return e.layoutPoint ("feet").transformedBy (e.musicianTransform (t, bob));
}

// The scale a placement applies (the length of a transformed unit vector).
float scaleOf (juce::AffineTransform t)
{
    return std::sqrt (std::abs (t.getDeterminant()));
}

class SceneGeometry : public ::testing::Test
{
protected:
    EditorRig rig;
    VardleEditor& editor = rig.open();
};
} // namespace

TEST_F (SceneGeometry, MusicianRecedesAlongTheRailInPerspective)
{
    const float sFar = (287.9f - 240.61f) / (347.07f - 240.61f);
    EXPECT_NEAR (sFar, 0.4442f, 1e-4f);
    EXPECT_NEAR (scaleOf (editor.musicianTransform (near, 0.0f)), 1.0f, 1e-6f);
    EXPECT_NEAR (scaleOf (editor.musicianTransform (0.5f, 0.0f)), 0.6152f, 1e-4f);
    EXPECT_NEAR (scaleOf (editor.musicianTransform (far, 0.0f)), sFar, 1e-4f);

    const auto half = feetAt (editor, 0.5f);
    EXPECT_NEAR (half.x, 425.49f, 0.01f);
    EXPECT_NEAR (half.y, 306.10f, 0.01f);
    const auto end = feetAt (editor, far);
    EXPECT_NEAR (end.x, 422.13f, 0.01f);
    EXPECT_NEAR (end.y, 287.9f, 0.01f);

    expectRect (editor.musicianBounds (near, 0.0f), {401.5f, 188.5f, 107.0f, 170.0f});
}

TEST_F (SceneGeometry, TabGrowsOutOfTheSlitTowardsTheViewer)
{
    ASSERT_TRUE (editor.usesTabScale());
    expectRect (juce::Rectangle<float> (461, 366, 131, 151).transformedBy (editor.tabTransform (near)),
                {439.21f, 316.91f, 79.71f, 91.88f});
    expectRect (juce::Rectangle<float> (461, 366, 131, 151).transformedBy (editor.tabTransform (far)),
                {461.0f, 366.0f, 131.0f, 151.0f}, 1e-3f);
    expectRect (editor.tabBounds (far), {460.0f, 365.0f, 133.0f, 153.0f}, 1e-3f);
}

TEST_F (SceneGeometry, TabShowsOnlyOnTheSideOfTheSlitFacingTheViewer)
{
    const auto clip = editor.tabClipPath();
    const auto a = editor.layoutPoint ("slitA");
    const auto b = editor.layoutPoint ("slitB");
    const auto mid = (a + b) / 2.0f;
    EXPECT_TRUE (clip.contains (mid.translated (0.0f, 5.0f)));   // below the slit: shown
    EXPECT_FALSE (clip.contains (mid.translated (0.0f, -5.0f))); // above it: hidden
    // The band reaches far beyond the slit's ends, and stays on its side.
    EXPECT_TRUE (clip.contains (a.translated (-300.0f, 200.0f)));
    EXPECT_TRUE (clip.contains (b.translated (300.0f, 100.0f)));
    EXPECT_FALSE (clip.contains ({500.0f, 300.0f}));
}

TEST_F (SceneGeometry, DistancesOutsideTheRangeDrawAtItsEnds)
{
    const std::vector<std::pair<float, float>> cases{{-0.5f, near}, {-1e9f, near}, {1.5f, far}, {1e9f, far}};
    for (auto [outside, end] : cases)
    {
        SCOPED_TRACE (outside);
        expectRect (editor.musicianBounds (outside, 0.0f), editor.musicianBounds (end, 0.0f), 0.0f);
        expectRect (editor.tabBounds (outside), editor.tabBounds (end), 0.0f);
    }
}

TEST_F (SceneGeometry, SwayTurnsHimClockwiseAboutHisFeet)
{
    for (float t : {near, 0.5f, far})
    {
        SCOPED_TRACE (t);
        const auto upright = editor.musicianTransform (t, 0.0f);
        const auto leaning = editor.musicianTransform (t, 1.5f);
        // The feet stay where the distance puts them.
        const auto feet = feetAt (editor, t, 1.5f);
        EXPECT_NEAR (feet.x, feetAt (editor, t).x, 1e-3f);
        EXPECT_NEAR (feet.y, feetAt (editor, t).y, 1e-3f);
        // Clockwise on screen (y down): the head, above the feet, moves right.
        const juce::Point<float> head (455.0f, 190.0f);
        EXPECT_GT (head.transformedBy (leaning).x, head.transformedBy (upright).x + 1.0f);
        EXPECT_LT (head.transformedBy (editor.musicianTransform (t, -1.5f)).x,
                   head.transformedBy (upright).x - 1.0f);
    }
}

TEST_F (SceneGeometry, DesignPixelsMapIntoTheLetterboxedArea)
{
    EXPECT_EQ (editor.toComponentRect ({451.99f, 360.5f, 141.71f, 158.12f}),
               juce::Rectangle<int> (451, 360, 143, 159));

    editor.setSize (1440, 1200); // 1440 x 1080 design area, 60 pixels above and below
    EXPECT_EQ (editor.designArea(), juce::Rectangle<int> (0, 60, 1440, 1080));
    EXPECT_EQ (editor.toComponentRect ({10.0f, 20.0f, 30.5f, 40.0f}), juce::Rectangle<int> (20, 100, 61, 80));
    // Far beyond int's range the edges saturate instead of wrapping.
    const auto huge = editor.toComponentRect ({-1e30f, -1e30f, 3e30f, 3e30f});
    EXPECT_EQ (huge.getX(), std::numeric_limits<int>::min());
    EXPECT_EQ (huge.getWidth(), std::numeric_limits<int>::max());
}
