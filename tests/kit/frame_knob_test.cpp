// The kit knob and its value window: the two modes, layout, the sweep taken from the design, the
// hover window, and the window's texts, repaints and pictures.
#include "Knob.h"
#include "Palette.h"
#include "TestNames.h"
#include "frame_demo.h"

namespace
{
using orv::Palette;
using orv::frametest::DemoProcessor;
using orv::frametest::LoadedArt;
using orv::frametest::near;
using orv::frametest::RepaintCounter;

// pi is used only for the fallback sweep further down, 1.2π to 2.8π radians.
constexpr float pi = juce::MathConstants<float>::pi;

// Builds a pointer event that can be passed straight to mouseEnter or mouseExit without a window.
// It uses the main mouse source, lies at c's origin, has zero pressure and one click, and names c
// as both the event and originating component.
juce::MouseEvent pointerEvent (juce::Component& c)
{
    // The same instant serves as the event time and the mouse-down time, so the event never looks
    // like a delayed or held press.
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            {},
            {},
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &c,
            &c,
            now,
            {},
            now,
            1,
            false};
}

// Each test gets a fresh processor, art set and knob bound to the "amount" parameter.
class KnobTest : public ::testing::Test
{
protected:
    // Knob art; panel art on request; the design's knob section as given (JSON members or empty).
    void loadArt (bool withPanel,
                  const std::string& knobSection = R"("startDegrees": -150, "endDegrees": 150)")
    {
        // With the default section the design reads { "knob": { "startDegrees": -150,
        // "endDegrees": 150 } }, and an 8×8 red knob picture is added alongside it.
        art.resources.addText ("common_json", R"({ "knob": { )" + knobSection + " } }")
            .addPng ("knob1x_png", orv::test::solidImage (8, 8, juce::Colours::red));
        // Whether panel art exists decides if art mode hides the label, as the two art-mode tests
        // below show.
        if (withPanel)
            art.resources.addPng ("panel1x_png", orv::test::solidImage (8, 8, juce::Colours::green));
        // load comes after every resource is added, so the set sees the panel picture too.
        art.load();
    }

    DemoProcessor processor;
    LoadedArt art;
    // Declared after processor because members are built in order: processor.state must exist
    // before the knob attaches to it.
    orv::Knob knob{processor.state, "amount", "Amount"};
};

TEST_F (KnobTest, StartsAsAPlainKnobBoundToItsParameter)
{
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 72);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 18);
    EXPECT_EQ (knob.slider.getTitle(), "Amount");
    EXPECT_EQ (knob.slider.getDescription(), "Amount");
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 2.5) << "the attachment gave the parameter's value";
    EXPECT_EQ (knob.slider.getTextFromValue (7.0), "7.0 u");

    EXPECT_TRUE (knob.getLabel().isVisible());
    EXPECT_EQ (knob.getLabel().getText(), "Amount");
    EXPECT_EQ (knob.getValueWindow().getTitle(), "Amount");
    EXPECT_FALSE (knob.getValueWindow().isVisible());
    EXPECT_FALSE (knob.isValueWindowActive());
    // No art name is stored before setArt; setArt keeps the name under "orvKnobArt" on the slider,
    // even when the name is unknown.
    EXPECT_FALSE (knob.getProperties().contains ("orvKnobArt"));
    EXPECT_FALSE (knob.slider.getProperties().contains ("orvKnobArt"));

    // The value window lies above the slider and the label.
    EXPECT_EQ (knob.getIndexOfChildComponent (&knob.getValueWindow()), knob.getNumChildComponents() - 1);
}

// The slider makes its text box when its style is set, long before an owner adopts the knob; once
// the knob sits under a kit face, the box must be the kit's.
TEST_F (KnobTest, TextBoxTakesTheLookOfTheFaceItJoins)
{
    // The look is declared before the face, so the face is destroyed first while the look is still
    // alive.
    orv::LookAndFeel look;
    juce::Component face;
    face.setLookAndFeel (&look);
    face.addAndMakeVisible (knob);

    // Finds the text box among the slider's children. If several labels were found, the last one
    // would win.
    juce::Label* box = nullptr;
    for (auto* child : knob.slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), Palette::paper);
    // The box shows the parameter's starting 2.5 through the same " u" text as getTextFromValue.
    EXPECT_EQ (box->getText(), "2.5 u");

    // Removes the knob and clears the look before these locals die, because the fixture's knob
    // outlives both of them.
    face.removeChildComponent (&knob);
    face.setLookAndFeel (nullptr);
}

TEST_F (KnobTest, SliderMovesTheParameter)
{
    // A synchronous notification lets the attachment write the parameter before the check reads
    // it.
    knob.slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.state.getRawParameterValue ("amount")->load(), 7.0f);
}

TEST_F (KnobTest, UnknownParameterLeavesAFreeSlider)
{
    // "nothing" names no parameter in processor.state, so the slider moves freely and "amount"
    // keeps its 2.5.
    orv::Knob loose (processor.state, "nothing", "Loose");
    loose.slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (loose.slider.getValue(), 0.5);
    EXPECT_FLOAT_EQ (processor.state.getRawParameterValue ("amount")->load(), 2.5f);
}

// Expected child bounds for one knob size. The label rectangle is only checked when the label is
// shown.
struct LayoutCase
{
    juce::Rectangle<int> size;
    bool labelVisible;
    juce::Rectangle<int> label, slider, window;
};

// Lets gtest print a case as its size and label state instead of raw bytes.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.size.getWidth() << " x " << c.size.getHeight()
        << (c.labelVisible ? ", label shown" : ", label hidden");
}

class KnobLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (KnobLayout, LabelStripSliderAndValueWindow)
{
    // This suite does not use KnobTest, so each case builds its own processor and knob.
    const auto c = GetParam();
    DemoProcessor processor;
    orv::Knob knob (processor.state, "amount", "Amount");
    knob.setLabelVisible (c.labelVisible);
    knob.setBounds (c.size);

    if (c.labelVisible)
    {
        EXPECT_EQ (knob.getLabel().getBounds(), c.label);
    }
    EXPECT_EQ (knob.slider.getBounds(), c.slider);
    EXPECT_EQ (knob.getValueWindow().getBounds(), c.window);
}

// The expected windows are 62% of the slider's width and 24% of its height, centred across it,
// with their top 60% down it. A 100×100 slider at y 18 gives 62×24 at (19, 78). With the label
// hidden, a 100×118 slider gives 62×28 at (19, 71). A zero-height slider gives a zero-height
// window at the slider's top.
INSTANTIATE_TEST_SUITE_P (
    Knob, KnobLayout,
    ::testing::Values (
        LayoutCase{{0, 0, 100, 118}, true, {0, 0, 100, 18}, {0, 18, 100, 100}, {19, 78, 62, 24}},
        // Hidden label: its strip goes to the slider and the window moves with it.
        LayoutCase{{0, 0, 100, 118}, false, {}, {0, 0, 100, 118}, {19, 71, 62, 28}},
        // Shorter than the strip: the label takes it all.
        LayoutCase{{5, 5, 60, 12}, true, {0, 0, 60, 12}, {0, 12, 60, 0}, {11, 12, 37, 0}}),
    [] (const auto& info)
    {
        // For example "100x118_label", so each case gets a readable name.
        const auto& c = info.param;
        return std::to_string (c.size.getWidth()) + "x" + std::to_string (c.size.getHeight()) +
               (c.labelVisible ? "_label" : "_noLabel");
    });

// With panel art present, art mode hides the label, removes the text box and arms the hover window
// without showing it.
TEST_F (KnobTest, ArtModeOnAPanelFaceDropsLabelAndTextBox)
{
    loadArt (true);
    knob.setBounds (0, 0, 100, 118);
    // setArt comes after setBounds, so the expected slider rectangle proves setArt lays the knob
    // out again. With the label gone, the slider takes the full 100×118.
    knob.setArt (&art.set, "knob");

    EXPECT_TRUE (knob.hasKnobArt());
    EXPECT_FALSE (knob.getLabel().isVisible());
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (knob.isValueWindowActive());
    EXPECT_FALSE (knob.getValueWindow().isVisible()) << "armed, not shown";
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 100, 118)) << "laid out again";
    EXPECT_EQ (knob.getValueWindow().art, &art.set);
}

// Without panel art, the label strip survives art mode; only the text box goes.
TEST_F (KnobTest, ArtModeWithoutPanelKeepsTheLabel)
{
    loadArt (false);
    knob.setArt (&art.set, "knob");
    EXPECT_TRUE (knob.getLabel().isVisible());
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
}

// Switching to a name the art set lacks restores everything plain mode had: label, editable
// 72-wide box below, and a disarmed window.
TEST_F (KnobTest, NoArtOrUnknownArtNameSelectsThePlainMode)
{
    loadArt (true);
    knob.setArt (&art.set, "knob");

    knob.setArt (&art.set, "dial");
    EXPECT_FALSE (knob.hasKnobArt());
    EXPECT_EQ (knob.slider.getProperties()["orvKnobArt"].toString(), "dial")
        << "the name is kept all the same";
    EXPECT_TRUE (knob.getLabel().isVisible());
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 72);
    EXPECT_FALSE (knob.isValueWindowActive());

    // A null art set also means plain mode, and it clears the window's art pointer.
    knob.setArt (nullptr, "knob");
    EXPECT_FALSE (knob.hasKnobArt());
    EXPECT_EQ (knob.getValueWindow().art, nullptr);
}

// knobSection is pasted into the design's knob object by loadArt.
struct SweepCase
{
    std::string knobSection;
    float start, end; // the slider's rotary angles afterwards, in radians
};

// The design's keys without their quotes: startDegrees: -150, endDegrees: 150.
void PrintTo (const SweepCase& c, std::ostream* os)
{
    // Dropping the quotes keeps the printed parameter short and free of escapes.
    for (const char ch : c.knobSection)
        if (ch != '"')
            *os << ch;
}

// Takes the KnobTest fixture so each case can call loadArt with its own knob section.
class KnobSweep : public KnobTest, public ::testing::WithParamInterface<SweepCase>
{
};

TEST_P (KnobSweep, RotaryAnglesFromTheDesign)
{
    const auto c = GetParam();
    // No panel is loaded because only the rotary angles matter here.
    loadArt (false, c.knobSection);
    knob.setArt (&art.set, "knob");

    const auto angles = knob.slider.getRotaryParameters();
    EXPECT_FLOAT_EQ (angles.startAngleRadians, c.start);
    EXPECT_FLOAT_EQ (angles.endAngleRadians, c.end);
    // Every case expects stopAtEnd, including those that keep the fallback angles.
    EXPECT_TRUE (angles.stopAtEnd);
}

// The framework's own sweep, kept when the design gives none that works.
constexpr float defaultStart = pi * 1.2f, defaultEnd = pi * 2.8f;

// Tracing the first case: −150° is −2.618 rad, and one full turn of 6.283 raises it to 3.665. The
// end, 150° or 2.618 rad, gets the same turn and becomes 8.901. So the end moves by exactly the
// turns the start needed. For −400°, two turns lift −6.981 to 5.585 and −5.236 to 7.330. At −1e30
// degrees, adding a turn no longer changes the float, so raising it cannot reach zero.
INSTANTIATE_TEST_SUITE_P (
    Knob, KnobSweep,
    ::testing::Values (
        // The shared design's -150 .. 150 degrees: seven o'clock clockwise to five o'clock.
        SweepCase{R"("startDegrees": -150, "endDegrees": 150)", 3.6651917f, 8.901179f},
        // An end below the start becomes the start: no sweep, so the slider keeps its angles.
        SweepCase{R"("startDegrees": 90, "endDegrees": 45)", defaultStart, defaultEnd},
        // Far below zero: raised by whole turns until the start is not negative.
        SweepCase{R"("startDegrees": -400, "endDegrees": -300)", -400.0f * 0.017453292f + 2.0f * 6.2831855f,
                  -300.0f * 0.017453292f + 2.0f * 6.2831855f},
        SweepCase{R"("startDegrees": 0, "endDegrees": 270)", 0.0f, 270.0f * 0.017453292f},
        // Only one of the two keys: the slider's own angles.
        SweepCase{R"("startDegrees": -150)", defaultStart, defaultEnd},
        // So far below zero that a turn no longer raises it, or not finite: no usable sweep, and
        // setArt must come back rather than turn forever.
        SweepCase{R"("startDegrees": -1e30, "endDegrees": 150)", defaultStart, defaultEnd},
        SweepCase{R"("startDegrees": -1e999, "endDegrees": 150)", defaultStart, defaultEnd},
        SweepCase{R"("startDegrees": 0, "endDegrees": 1e999)", defaultStart, defaultEnd}),
    // start_minus150_end_150
    [] (const auto& info)
    {
        return testnames::identifier (
            juce::String (info.param.knobSection).replace ("Degrees", "").toStdString());
    });

// Art mode with a panel, so the hover window is armed from the start.
TEST_F (KnobTest, ValueWindowShowsOnHoverAndFollowsTheValue)
{
    loadArt (true);
    knob.setArt (&art.set, "knob");

    // A value change while the pointer is away updates the text without showing the window.
    knob.slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getValueWindow().getText(), "7.0 u");
    EXPECT_FALSE (knob.getValueWindow().isVisible());

    // Calls the handler directly with an event from the slider; no window or peer is involved.
    knob.mouseEnter (pointerEvent (knob.slider));
    EXPECT_TRUE (knob.getValueWindow().isVisible());
    knob.slider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getValueWindow().getText(), "4.0 u");
    // The description joins the title and the shown text with ": ".
    EXPECT_EQ (knob.getValueWindow().getDescription(), "Amount: 4.0 u");

    knob.mouseExit (pointerEvent (knob.slider));
    EXPECT_FALSE (knob.getValueWindow().isVisible()) << "no pointer is over the knob any more";
}

// Hover here comes from real pointer moves through a headless peer, not direct handler calls. The
// knob spans x 10–110 and y 10–128, with its label strip at y 10–28. So (60, 15) is on the label,
// (60, 60) is on the slider, and (150, 150) and (125, 60) are outside.
TEST_F (KnobTest, WindowStaysUpWhileThePointerMovesBetweenLabelAndSlider)
{
    loadArt (false); // no panel art: the label strip stays
    knob.setArt (&art.set, "knob");
    knob.setBounds (10, 10, 100, 118);
    orv::frametest::HeadlessWindow window (knob);
    auto& peer = window.peer();

    peer.movePointer ({150.0f, 150.0f});
    EXPECT_FALSE (knob.getValueWindow().isVisible());

    peer.movePointer ({60.0f, 15.0f}); // the label strip, which takes no clicks: the knob itself
    EXPECT_TRUE (knob.getValueWindow().isVisible());
    EXPECT_EQ (knob.getValueWindow().getText(), "2.5 u");

    // Leaving the label for the slider and back stays inside the knob: the window never blinks.
    struct VisibilityCounter : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component&) override { ++changes; }
        int changes = 0;
    } counter;
    // getValueWindow returns a const reference, while adding a listener needs a mutable window.
    auto& valueWindow = const_cast<orv::ValueWindow&> (knob.getValueWindow());
    valueWindow.addComponentListener (&counter);
    peer.movePointer ({60.0f, 60.0f});
    peer.movePointer ({60.0f, 15.0f});
    peer.movePointer ({60.0f, 60.0f});
    valueWindow.removeComponentListener (&counter);
    EXPECT_TRUE (knob.getValueWindow().isVisible());
    // Zero changes means moving between the knob's children never hid the window and showed it
    // again.
    EXPECT_EQ (counter.changes, 0);

    peer.movePointer ({125.0f, 60.0f}); // out of the knob
    EXPECT_FALSE (knob.getValueWindow().isVisible());
}

TEST_F (KnobTest, HoverDoesNothingWithoutKnobArt)
{
    // The wish is recorded, but without knob art the window stays disarmed.
    knob.setShowValueOnHover (true); // before any art: stays disarmed
    EXPECT_FALSE (knob.isValueWindowActive());
    knob.mouseEnter (pointerEvent (knob));
    knob.slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_FALSE (knob.getValueWindow().isVisible());
    EXPECT_TRUE (knob.getValueWindow().getText().isEmpty()) << "no text is made while disarmed";

    // A later setArt with knob art arms it.
    loadArt (false);
    knob.setArt (&art.set, "knob");
    EXPECT_TRUE (knob.isValueWindowActive());
}

TEST_F (KnobTest, TurningHoverOffHidesTheWindowAtOnceAndSetArtRearmsFromTheWish)
{
    loadArt (true);
    knob.setArt (&art.set, "knob");
    knob.mouseEnter (pointerEvent (knob));
    ASSERT_TRUE (knob.getValueWindow().isVisible());

    // Turning the wish off hides a window already shown and disarms it. Later enters then do
    // nothing.
    knob.setShowValueOnHover (false);
    EXPECT_FALSE (knob.getValueWindow().isVisible());
    EXPECT_FALSE (knob.isValueWindowActive());
    knob.mouseEnter (pointerEvent (knob));
    EXPECT_FALSE (knob.getValueWindow().isVisible());

    // setArt arms only when the wish is on, so re-setting the same art leaves the window disarmed
    // until the wish returns.
    knob.setArt (&art.set, "knob");
    EXPECT_FALSE (knob.isValueWindowActive()) << "the wish is still off";
    knob.setShowValueOnHover (true);
    EXPECT_TRUE (knob.isValueWindowActive());
}

//==============================================================================
class ValueWindowTest : public ::testing::Test
{
protected:
    // The window is sized and visible so that repaint requests reach the counter installed as its
    // cached image.
    void SetUp() override
    {
        window.setBounds (0, 0, 100, 50);
        window.setVisible (true);
        counter = new RepaintCounter();
        window.setCachedComponentImage (counter); // owned by the window
        // Starts from zero so the counts below reflect only the test's own calls.
        counter->count = 0;
    }

    // Paints straight into a cleared 100×50 ARGB image, the window's own size, without going
    // through the counter.
    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, 100, 50, true);
        juce::Graphics g (image);
        window.paint (g);
        return image;
    }

    orv::ValueWindow window{"Distance"};
    // Raw pointer only; the window owns and deletes the counter.
    RepaintCounter* counter = nullptr;
};

TEST_F (ValueWindowTest, SameTextTwiceRepaintsOnce)
{
    // setText repaints only when the shown text or description changes, so the repeat adds
    // nothing.
    window.setText ("12 m", {});
    window.setText ("12 m", {});
    EXPECT_EQ (counter->count, 1);
    EXPECT_EQ (window.getText(), "12 m");
    EXPECT_EQ (window.getDescription(), "Distance: 12 m");

    window.setText ("13 m", {});
    EXPECT_EQ (counter->count, 2);
}

TEST_F (ValueWindowTest, SpokenTextChangesOnlyTheDescription)
{
    window.setText ("12 m", {});
    // An empty spoken text falls back to the shown text. Giving one changes the description, which
    // counts as a change even though "12 m" stays.
    window.setText ("12 m", "twelve metres");
    EXPECT_EQ (counter->count, 2) << "a new description is a change";
    EXPECT_EQ (window.getText(), "12 m");
    EXPECT_EQ (window.getDescription(), "Distance: twelve metres");
}

TEST_F (ValueWindowTest, DimRepaintsOnlyOnChange)
{
    // A fresh window is not dim, so setting false changes nothing and requests no repaint.
    window.setDim (false);
    EXPECT_EQ (counter->count, 0);
    window.setDim (true);
    window.setDim (true);
    EXPECT_EQ (counter->count, 1);
    EXPECT_TRUE (window.isDim());
}

TEST_F (ValueWindowTest, ReadsAsStaticTextWithTitleAndDescription)
{
    window.setText ("12 m", {});
    auto handler = window.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (handler->getTitle(), "Distance");
    EXPECT_EQ (handler->getDescription(), "Distance: 12 m");
    // The window is read out but offers no press, value or text editing.
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::press));
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getTextInterface(), nullptr);
}

TEST_F (ValueWindowTest, WithoutArtADarkRoundedBox)
{
    const auto image = paint();
    // Without art the middle is the ink colour darkened by 0.4. The top edge matches the edge
    // colour within 40, and the corner stays transparent.
    EXPECT_TRUE (near (image.getPixelAt (50, 25), Palette::ink.darker (0.4f), 0));
    EXPECT_TRUE (near (image.getPixelAt (50, 0), Palette::edge, 40)) << "outline";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
}

TEST_F (ValueWindowTest, BezelArtReplacesTheBoxAndPanelArtLeavesOnlyText)
{
    LoadedArt art;
    art.resources.addPng ("bezel1x_png", orv::test::solidImage (10, 5, juce::Colours::magenta))
        .addPng ("panel1x_png", orv::test::solidImage (8, 8, juce::Colours::green));
    art.load();
    window.art = &art.set;
    auto image = paint();
    EXPECT_TRUE (near (image.getPixelAt (50, 25), juce::Colours::magenta, 0));
    EXPECT_TRUE (near (image.getPixelAt (0, 0), juce::Colours::magenta, 0))
        << "stretched over the whole window";

    LoadedArt panelOnly;
    // Empties the first set and drops the pointer before switching to the panel-only set.
    art.set = {};
    window.art = nullptr;
    panelOnly.resources.addPng ("panel1x_png", orv::test::solidImage (8, 8, juce::Colours::green));
    panelOnly.load();
    window.art = &panelOnly.set;
    EXPECT_TRUE (orv::test::isBlank (paint())) << "an empty text over panel art draws nothing";
}

TEST_F (ValueWindowTest, LetteringFillsTheMiddleOfTheWindow)
{
    LoadedArt art;
    art.resources.addText ("common_json", R"({ "glyphs": { "order": "0123456789" } })")
        .addPng ("glyphs1x_png", orv::test::cellStrip (10, 10, 20));
    art.load();
    window.art = &art.set;
    // The order maps '1' and '2' to cells 1 and 2 of the strip, which the pixel colours below
    // check.
    window.setText ("12", {});
    const auto image = paint();

    // Text area (6, 9.5, 88, 31); glyphs 15.5 wide, the two of them centred from x 34.5.
    EXPECT_TRUE (near (image.getPixelAt (42, 25), orv::test::cellColour (1), 0));
    // From the text area above, '1' covers x 34.5 to 50 and '2' covers 50 to 65.5. So x 42 and x
    // 58 each fall inside one glyph.
    EXPECT_TRUE (near (image.getPixelAt (58, 25), orv::test::cellColour (2), 0));
    // The text area runs from y 9.5 to 40.5 (9.5 + 31), so y 8 and y 41 show the box fill.
    EXPECT_TRUE (near (image.getPixelAt (42, 8), Palette::ink.darker (0.4f), 0)) << "above the text area";
    EXPECT_TRUE (near (image.getPixelAt (42, 41), Palette::ink.darker (0.4f), 0)) << "below the text area";
    // x 30 lies before the line's start at 34.5, so only the box fill shows there.
    EXPECT_TRUE (near (image.getPixelAt (30, 25), Palette::ink.darker (0.4f), 0)) << "left of the line";
    orv::frametest::keepForInspection (image, "value_window_lettering");
}

} // namespace
