// The paper pull tab: its hit area and sensitivity at each size, drags in both directions, clicks,
// keys, what it tells accessibility clients, and the gestures a host sees.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

using namespace vardle::test;

namespace
{
/** Everything a host hears from the processor about its parameter, in order. */
struct HostLog : juce::AudioProcessorListener
{
    // Notifications in the order the processor sends them: "begin", "change" or "end", so a test
    // can check that a drag is bracketed by exactly one begin and one end.
    std::vector<std::string> events;
    // One entry per "change" only, so values[i] matches the i-th "change" and not events[i].
    std::vector<float> values;

    // The parameter index is ignored: any parameter change is logged.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
    {
        events.push_back ("change");
        values.push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        events.push_back ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        events.push_back ("end");
    }
};

// The rig must be declared before the editor, since the editor reference is bound to what
// rig.open() returns while the fixture is constructed.
class PullTab : public ::testing::Test
{
protected:
    void SetUp() override { rig.setMetres (8.0f); }

    // Local coordinates of the tab, the point each drag in these tests starts from.
    juce::Point<float> tabCentre() { return tab().getLocalBounds().getCentre().toFloat(); }
    VardleEditor::PullTab& tab() { return editor.getPullTab(); }
    // Normalised 0 to 1; the drag cases show 8 m at 0 and 80 m at 1.
    float normalised() { return rig.distance().getValue(); }

    EditorRig rig;
    VardleEditor& editor = rig.open();
};
} // namespace

TEST_F (PullTab, LiesOverTheHitAreaWithItsSensitivityAtEverySize)
{
    EXPECT_TRUE (tab().isVisible());
    EXPECT_EQ (tab().getParentComponent(), &editor);
    EXPECT_TRUE (editor.hasTabAttachment());
    EXPECT_EQ (editor.getFallbackKnob().getParentComponent(), nullptr);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> bounds;
        int sensitivity;
    };
    // At 1440 x 1080 the design area doubles, so the bounds and the sensitivity (180 to 360)
    // double. At 1440 x 1200 the letterbox adds 60 to y (721 + 60 = 781). At 900 x 540 the scale
    // stays 1, so only x moves by 90 (451 + 90 = 541) and the sensitivity stays 180.
    const std::vector<Case> cases{
        {720, 540, {451, 360, 143, 159}, 180},
        {1440, 1080, {903, 721, 285, 317}, 360},
        {1440, 1200, {903, 781, 285, 317}, 360}, // letterboxed: 60 pixels above the design area
        {900, 540, {541, 360, 143, 159}, 180},   // 90 pixels to the left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor.setSize (c.width, c.height);
        EXPECT_EQ (tab().getBounds(), c.bounds);
        EXPECT_EQ (tab().getMouseDragSensitivity(), c.sensitivity);
    }
}

TEST_F (PullTab, SensitivityNeverFallsBelowFortyPixels)
{
    // The frame allows nothing below the design size; a host may still force a tiny view.
    editor.setResizeLimits (10, 10, 6000, 6000);
    // 144 / 720 = 0.2 and 180 × 0.2 = 36, so the 40-pixel floor decides.
    editor.setSize (144, 108); // design scale 0.2: 36 pixels by the formula
    EXPECT_EQ (tab().getMouseDragSensitivity(), 40);
}

TEST_F (PullTab, DraggingDownSendsHimFurtherAway)
{
    struct Case
    {
        float startMetres, dy, expected;
    };
    // The normalised change is dy divided by the sensitivity: 90 / 180 = 0.5, clamped to 0 and 1
    // at the ends. 25.3 m is about 8 × √10, the geometric rather than the arithmetic middle of 8
    // and 80.
    const std::vector<Case> cases{
        {8.0f, 90.0f, 0.5f},   // half the sensitivity: about 25.3 m
        {8.0f, 180.0f, 1.0f},  // the whole sweep
        {8.0f, 400.0f, 1.0f},  // beyond it: clamped at 80 m
        {8.0f, -90.0f, 0.0f},  // pushing in from 8 m stays at 8 m
        {80.0f, -90.0f, 0.5f}, // pushing in brings him nearer
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.startMetres) + " m, dy " + juce::String (c.dy));
        // Each case restarts from its own distance, because the previous drag moved the parameter.
        rig.setMetres (c.startMetres);
        Mouse{tab()}.drag (tabCentre(), c.dy);
        EXPECT_NEAR (normalised(), c.expected, 1e-4f);
    }
    rig.setMetres (8.0f);
    Mouse{tab()}.drag (tabCentre(), 90.0f);
    EXPECT_NEAR (rig.metres(), 25.3f, 0.05f);
}

TEST_F (PullTab, AtTwiceTheSizeTheSameDragMovesHalfAsFar)
{
    editor.setSize (1440, 1080);
    Mouse{tab()}.drag (tabCentre(), 90.0f);
    // Same 90 pixels, but the sensitivity is now 360: 90 / 360 = 0.25.
    EXPECT_NEAR (normalised(), 0.25f, 1e-4f);
}

TEST_F (PullTab, PressingWithoutMovingChangesNothing)
{
    rig.setMetres (30.0f);
    const float before = normalised();
    Mouse mouse{tab()};
    const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Anywhere in the hit area, top or bottom: the press does not jump to the pointer.
    for (auto at : {juce::Point<float> (5.0f, 3.0f), tabCentre(), juce::Point<float> (100.0f, 150.0f)})
    {
        tab().mouseDown (mouse.event (at, button, at));
        EXPECT_EQ (normalised(), before);
        tab().mouseUp (mouse.event (at, {}, at));
        EXPECT_EQ (normalised(), before);
    }
}

TEST_F (PullTab, DoubleClickAndAltClickReturnToSixteenMetres)
{
    Mouse mouse{tab()};
    const auto at = tabCentre();

    rig.setMetres (60.0f);
    tab().mouseDoubleClick (mouse.event (at, {}, at, 2));
    EXPECT_NEAR (rig.metres(), 16.0f, 1e-3f);

    rig.setMetres (60.0f);
    // The release reports only alt, with the button already up, as a real click would.
    const auto altClick =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    tab().mouseDown (mouse.event (at, altClick, at));
    tab().mouseUp (mouse.event (at, juce::ModifierKeys (juce::ModifierKeys::altModifier), at));
    EXPECT_NEAR (rig.metres(), 16.0f, 1e-3f);
}

TEST_F (PullTab, UpArrowRaisesTheDistanceAndDownLowersIt)
{
    rig.setMetres (20.0f);
    const float before = normalised();
    EXPECT_TRUE (tab().getWantsKeyboardFocus());
    EXPECT_TRUE (tab().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_GT (normalised(), before);
    // One step up and then two down leave the value one step below where it started.
    EXPECT_TRUE (tab().keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (tab().keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_LT (normalised(), before);
}

TEST_F (PullTab, TellsAccessibilityClientsWhatItIs)
{
    const juce::String knobHelp =
        "How far along the street the vardle is, from 8 metres (straight across) to 80. Further away the "
        "pavement's "
        "notch climbs, the echoes off the walls close in on him, the image narrows and the flutter between "
        "the "
        "buildings takes over. The loudness stays where it was. Double-click to reset.";
    EXPECT_EQ (tab().getTitle(), "Distance");
    EXPECT_EQ (tab().getDescription(),
               "Distance to the vardle across the street, 8 to 80 metres, with the loudness matched.");
    EXPECT_EQ (editor.getFallbackKnob().slider.getHelpText(), knobHelp);
    // The tab's help is the fallback knob's text with sentences about the face appended, so the
    // two stay worded alike.
    EXPECT_EQ (
        tab().getHelpText(),
        knobHelp +
            " On the face it is the paper pull tab coming out of a slit in the pavement: pull it out towards "
            "you to send him back along the street, push it in to bring him nearer. With the tab focused, "
            "the arrow keys move him too.");
    EXPECT_EQ (tab().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_EQ (tab().getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (tab().getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST_F (PullTab, DrawsNothingOfItsOwn)
{
    editor.setSize (720, 540);
    // The image starts fully transparent, so any pixel the tab painted would show a nonzero alpha.
    juce::Image image (juce::Image::ARGB, tab().getWidth(), tab().getHeight(), true);
    juce::Graphics g (image);
    // Children are painted too, so nothing inside the tab may draw either.
    tab().paintEntireComponent (g, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (PullTab, ADragIsOneGestureForTheHost)
{
    HostLog log;
    // The listener is removed straight after the drag, so nothing later in the fixture's lifetime
    // calls into the local log once it is gone.
    rig.processor.addListener (&log);
    // Five steps of movement should each produce at least one "change".
    Mouse{tab()}.drag (tabCentre(), 90.0f, 5);
    rig.processor.removeListener (&log);

    ASSERT_GE (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin");
    EXPECT_EQ (log.events.back(), "end");
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "begin"), 1);
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "end"), 1);
    EXPECT_GE (std::count (log.events.begin(), log.events.end(), "change"), 5);
    // A downward drag only pulls the tab out, so every reported value is at least the one before
    // it.
    EXPECT_TRUE (std::is_sorted (log.values.begin(), log.values.end()));
    EXPECT_NEAR (log.values.back(), 0.5f, 1e-4f);
}
