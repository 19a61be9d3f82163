// The two faces: the street scene when all of its art is there, the plain knob when any piece is
// missing; and what each missing design key does to the scene.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

using namespace vardle::test;

namespace
{
class KnobFace : public ::testing::TestWithParam<std::string>
{
};

std::string missingName (const ::testing::TestParamInfo<std::string>& info)
{
    return "without_" + info.param;
}

// A design file with only these layout entries (and the content rectangle).
std::string designWith (const std::string& layoutEntries)
{
    return R"({ "design": { "width": 720, "height": 540 }, "layout": { "content": [0, 0, 720, 540])" +
           (layoutEntries.empty() ? std::string() : ", " + layoutEntries) + " } }";
}
} // namespace

TEST_P (KnobFace, AnyMissingPieceOfSceneArtGivesTheCentredKnob)
{
    EditorRig rig;
    rig.processor.outputPeak.store (0.5f);
    auto& editor = rig.open (productArtWithout ({GetParam()}));

    EXPECT_FALSE (editor.hasSceneArt());
    EXPECT_EQ (editor.getFallbackKnob().getParentComponent(), &editor);
    EXPECT_TRUE (editor.getFallbackKnob().isVisible());
    EXPECT_EQ (editor.getPullTab().getParentComponent(), nullptr);
    EXPECT_FALSE (editor.hasTabAttachment());

    // The knob drives the parameter.
    editor.getFallbackKnob().slider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.metres(), 40.0f, 1e-3f);

    // The output peak is still taken at every step, though nothing else moves.
    RecordingWindow window{editor};
    for (int i = 0; i < 5; ++i)
    {
        rig.processor.outputPeak.store (0.5f);
        rig.processor.blockCounter.fetch_add (1);
        editor.advanceAnimation (1.0f / 30.0f);
        EXPECT_EQ (rig.processor.outputPeak.load(), 0.0f);
    }
    EXPECT_EQ (editor.getShownBob(), 0.0f);
    EXPECT_EQ (editor.getActivity(), 0.0f);
    EXPECT_EQ (editor.getStaleTicks(), 1000);
    EXPECT_FLOAT_EQ ((float)editor.getElapsed(), 5.0f / 30.0f);

    // No musician and no tab: the painted window is the frame's alone, the knob apart.
    auto withScene = picture (editor);
    juce::Image frameOnly (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (frameOnly);
        editor.orv::EditorBase::paint (g);
    }
    juce::Image editorOnly (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (editorOnly);
        editor.paint (g);
    }
    EXPECT_EQ (differingPixels (frameOnly, editorOnly, frameOnly.getBounds()), 0);
    const auto tabArea = editor.toComponentRect (editor.tabBounds (1.0f)).getIntersection ({0, 0, 720, 540});
    EXPECT_EQ (differingPixels (withScene, frameOnly, tabArea.withTrimmedTop (20)), 0)
        << savePicture (withScene, "knob-face");
}

INSTANTIATE_TEST_SUITE_P (Editor, KnobFace, ::testing::Values ("vardle", "tab", "panel"), missingName);

TEST (KnobFaceLayout, KnobIsASquareCentredInsideTheMargin)
{
    EditorRig rig;
    auto& editor = rig.open (productArtWithout ({"tab"}));
    struct Case
    {
        juce::Rectangle<int> content, knob;
    };
    const std::vector<Case> cases{
        {{0, 0, 300, 200}, {66, 16, 168, 168}},     // 268 x 168 inside the margin
        {{10, 20, 600, 500}, {190, 150, 240, 240}}, // at most 240
        {{5, 5, 31, 100}, {21, 21 + 34, 0, 0}},     // narrower than 32: nothing
        {{0, 0, 33, 33}, {16, 16, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content.toString());
        editor.layoutContent (c.content);
        EXPECT_EQ (editor.getFallbackKnob().getBounds(), c.knob);
    }
}

TEST (SceneFace, WithAllTheArtTheSceneShowsAndTheKnobStaysAway)
{
    EditorRig rig;
    auto& editor = rig.open();
    EXPECT_TRUE (editor.hasSceneArt());
    EXPECT_EQ (editor.getFallbackKnob().getParentComponent(), nullptr);
    EXPECT_EQ (editor.getReadout().getParentComponent(), &editor);
    EXPECT_FALSE (editor.getReadout().isVisible());
    EXPECT_EQ (editor.getWidth(), 720);
    EXPECT_EQ (editor.getHeight(), 540);
    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMaximumHeight(), 6000);
    // The kit's About panel shows the build's identity.
    EXPECT_EQ (editor.getProductInfo().name, VARDLE_PRODUCT_NAME);
    EXPECT_EQ (editor.getProductInfo().version, VARDLE_VERSION_STRING);
    EXPECT_EQ (editor.getProductInfo().maker, VARDLE_MAKER_NAME);
    EXPECT_EQ (editor.getProductInfo().makerUrl, VARDLE_MAKER_URL);
}

TEST (SceneFace, MissingDesignKeysFallBackQuietly)
{
    EditorRig rig;
    auto& editor = rig.open (DesignVariant<0>::source (designWith ("")));
    ASSERT_TRUE (editor.hasSceneArt());

    // No tabHit: an empty hit area that takes no drags.
    EXPECT_TRUE (editor.getPullTab().getBounds().isEmpty());
    // No perspective, no sway, no vp, no tab rectangle.
    EXPECT_TRUE (editor.musicianTransform (0.7f, 1.5f).isIdentity());
    EXPECT_EQ (editor.musicianBounds (0.7f, 0.0f), juce::Rectangle<float> (-1.5f, -1.5f, 3.0f, 3.0f));
    EXPECT_FALSE (editor.usesTabScale());
    EXPECT_TRUE (editor.tabTransform (0.0f).isIdentity());
    EXPECT_EQ (editor.tabBounds (0.0f), juce::Rectangle<float> (-1.0f, -1.0f, 2.0f, 2.0f));
    EXPECT_EQ (editor.tabClipPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 720.0f, 540.0f));
    // The street still paints, with neither piece on it.
    const auto painted = picture (editor);
    EXPECT_NE (painted.getPixelAt (360, 270).getAlpha(), 0);

    // The scaling tab without its slit is clipped away entirely.
    EditorRig scaling;
    auto& noSlit = scaling.open (DesignVariant<1>::source (designWith (
        R"("tab": [461, 366, 131, 151], "vp": [405.35, 240.61, 0, 0], "tabScale8": [0, 0.6085, 0, 0])")));
    ASSERT_TRUE (noSlit.usesTabScale());
    EXPECT_TRUE (noSlit.tabClipPath().getBounds().isEmpty());
}

TEST (SceneFace, SlidingTabShowsBelowItsSlotAndDarkenedInside)
{
    EditorRig rig;
    rig.setMetres (8.0f);
    auto& editor = rig.open (DesignVariant<2>::source (designWith (
        R"("vardle": [403, 190, 104, 167], "tab": [461, 366, 131, 151], "tabTravel": [0, 40, 0, 0], )"
        R"("slot": [500, 380, 60, 10])")));
    ASSERT_FALSE (editor.usesTabScale());

    // 40 pixels higher at 8 m than at 80 m; its bounds start at the slot at the highest.
    EXPECT_EQ (juce::Rectangle<float> (461, 366, 131, 151).transformedBy (editor.tabTransform (0.0f)).getY(),
               326.0f);
    EXPECT_EQ (juce::Rectangle<float> (461, 366, 131, 151).transformedBy (editor.tabTransform (1.0f)).getY(),
               366.0f);
    EXPECT_EQ (editor.tabBounds (0.0f), juce::Rectangle<float> (460.0f, 379.0f, 133.0f, 99.0f));
    EXPECT_EQ (editor.tabBounds (1.0f), juce::Rectangle<float> (460.0f, 379.0f, 133.0f, 139.0f));
    EXPECT_EQ (editor.tabClipPath().getBounds(), juce::Rectangle<float> (0.0f, 390.0f, 720.0f, 150.0f));
    EXPECT_EQ (VardleEditor::slotShadeColour, juce::Colour (0xff0f1012));

    const auto painted = picture (editor);
    juce::Image street (juce::Image::ARGB, 720, 540, true);
    {
        juce::Graphics g (street);
        editor.orv::EditorBase::paint (g);
    }
    // Above the slot nothing of the tab shows; below it the tab shows plainly.
    // (The musician stands left of x = 507.)
    EXPECT_EQ (differingPixels (painted, street, {510, 300, 82, 80}), 0)
        << savePicture (painted, "sliding-tab");
    EXPECT_GT (differingPixels (painted, street, {461, 391, 131, 40}), 1000)
        << savePicture (painted, "sliding-tab");
    // The shade covers the whole slot, darkest at its top edge, whether or not the tab reaches it.
    const auto shadeAt = [&] (int x, int y) { return painted.getPixelAt (x, y).getBrightness(); };
    EXPECT_LT (shadeAt (502, 380), shadeAt (502, 389));
    EXPECT_LT (shadeAt (502, 380), 0.1f);
    EXPECT_NE (painted.getPixelAt (558, 381), street.getPixelAt (558, 381));
    EXPECT_EQ (painted.getPixelAt (565, 381), street.getPixelAt (565, 381)); // right of the slot: untouched
}
