// The painted street: what the first paint shows, where the tab shows at 8 m, and that the
// musician's region changes with the distance.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

using namespace vardle::test;

namespace
{
// The street painted by the frame alone, so the pixels the scene adds can be told apart.
juce::Image streetWithoutScene (VardleEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.orv::EditorBase::paint (g);
    return image;
}
} // namespace

TEST (ScenePicture, FirstPaintAlreadyShowsTheCurrentDistance)
{
    EditorRig at40;
    at40.setMetres (40.0f);
    auto& editor = at40.open();
    EXPECT_FLOAT_EQ (editor.getShownValue(), at40.distance().getValue());
    const auto first = picture (editor);

    // An editor that starts at 8 m and is then set to 40 m without any glide paints the same.
    EditorRig moved;
    auto& other = moved.open();
    moved.setMetres (40.0f);
    for (int i = 0; i < 60; ++i)
        other.advanceAnimation (1.0f / 30.0f);
    ASSERT_FLOAT_EQ (other.getShownValue(), moved.distance().getValue());
    const auto settled = picture (other);

    EXPECT_EQ (differingPixels (first, settled, first.getBounds()), 0)
        << savePicture (first, "first-paint-40m") << " " << savePicture (settled, "settled-40m");
}

TEST (ScenePicture, MusiciansRegionDiffersBetweenNearAndFar)
{
    EditorRig nearRig, farRig;
    nearRig.setMetres (8.0f);
    farRig.setMetres (80.0f);
    const auto nearPicture = picture (nearRig.open());
    const auto farPicture = picture (farRig.open());

    const auto region = nearRig.editor->toComponentRect (
        nearRig.editor->musicianBounds (0.0f, 0.0f).getUnion (nearRig.editor->musicianBounds (1.0f, 0.0f)));
    EXPECT_GT (differingPixels (nearPicture, farPicture, region), region.getWidth() * region.getHeight() / 10)
        << savePicture (nearPicture, "near") << " " << savePicture (farPicture, "far");

    // The far musician is smaller: fewer of his pixels differ from the empty street.
    const auto street = streetWithoutScene (*nearRig.editor);
    const auto musicianArea = region.getIntersection ({0, 0, 720, 355}); // above the tab
    EXPECT_LT (differingPixels (farPicture, street, musicianArea),
               differingPixels (nearPicture, street, musicianArea));
}

TEST (ScenePicture, AtEightMetresTheTabShowsOnlyBelowTheSlit)
{
    EditorRig rig;
    rig.setMetres (8.0f);
    auto& editor = rig.open();
    const auto painted = picture (editor);
    const auto street = streetWithoutScene (editor);

    // Every pixel the tab adds lies on the viewer's side of the slit line.
    const auto a = editor.layoutPoint ("slitA");
    const auto b = editor.layoutPoint ("slitB");
    const auto tabArea = editor.toComponentRect (editor.tabBounds (0.0f));
    const auto musicianArea = editor.toComponentRect (editor.musicianBounds (0.0f, 0.0f));
    int shown = 0, beyond = 0;
    for (int y = tabArea.getY(); y < tabArea.getBottom(); ++y)
        for (int x = tabArea.getX(); x < tabArea.getRight(); ++x)
        {
            if (musicianArea.contains (x, y) || painted.getPixelAt (x, y) == street.getPixelAt (x, y))
                continue;
            const juce::Point<float> p ((float)x + 0.5f, (float)y + 0.5f);
            // Signed distance from the slit line; the tab's side is below it (positive y).
            const auto d = b - a;
            const float side = (d.x * (p.y - a.y) - d.y * (p.x - a.x)) / a.getDistanceFrom (b);
            if (side < -1.0f)
                ++beyond;
            else
                ++shown;
        }
    EXPECT_GT (shown, 500) << savePicture (painted, "tab-8m");
    EXPECT_EQ (beyond, 0) << savePicture (painted, "tab-8m");

    // More than half of the shrunken tab lies above the slit line, hidden.
    const auto shrunk =
        juce::Rectangle<float> (461, 366, 131, 151).transformedBy (editor.tabTransform (0.0f));
    const float slitYAtCentre = a.y + (b.y - a.y) * (shrunk.getCentreX() - a.x) / (b.x - a.x);
    EXPECT_GT (slitYAtCentre - shrunk.getY(), shrunk.getHeight() / 2.0f);
}
