// However a drag of the pull tab ends, the host hears one end for each begin: the release, the
// editor deleted or put out of sight while the button is held, the button released where the
// window never hears of it, a second press. What the host hears is counted on the parameter.

#include "EditorFixtures.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

using namespace vardle::test;

namespace
{
/** What the parameter tells its listeners: gesture begins and ends, and value changes made while
    no gesture was open. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0, changesOutside = 0;

    void parameterValueChanged (int, float) override
    {
        if (begins == ends)
            ++changesOutside;
    }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};

/** Stands in for the window system's answer to "which buttons are held now?" while it lives. */
class HeldButtons : private orv::kittest::HeadlessPeer
{
public:
    HeldButtons() = delete;

    static std::function<juce::ModifierKeys()> swap (std::function<juce::ModifierKeys()> answer)
    {
        return std::exchange (getNativeRealtimeModifiers, std::move (answer));
    }
};

void settle (int milliseconds)
{
    if (milliseconds > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Long enough for the tab's own checks to run at least twice.
constexpr int checksRun = 3 * orv::DragSlider::checkIntervalMs + 100;

class DragEnding;

/** Something that happens while the tab is held, and what it must do to the open gesture. */
struct Ending
{
    std::string name;
    std::function<void (DragEnding&)> happen;
    bool endsTheGesture;
    int waitMs; // 0: the end must be heard at once
};

void PrintTo (const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class DragEnding : public ::testing::TestWithParam<Ending>
{
public:
    void SetUp() override
    {
        savedAnswer = HeldButtons::swap ([this] { return held; });
        rig.setMetres (20.0f);
        window = std::make_unique<RecordingWindow> (editor);
        rig.distance().addListener (&count);
    }

    void TearDown() override
    {
        rig.distance().removeListener (&count);
        window.reset();
        HeldButtons::swap (savedAnswer);
    }

    VardleEditor::PullTab& tab() { return editor.getPullTab(); }

    /** Presses the tab's centre and drags it down by `dy` in three moves, the button held. */
    void pressAndDrag (float dy)
    {
        tab().mouseDown (mouse.event (at, button, at));
        dragTo (dy);
    }

    void dragTo (float dy)
    {
        for (int i = 1; i <= 3; ++i)
            tab().mouseDrag (mouse.event (at.translated (0.0f, dy * (float)i / 3.0f), button, at, 1, true));
    }

    void release() { tab().mouseUp (mouse.event (at.translated (0.0f, 60.0f), {}, at, 1, true)); }

    EditorRig rig;
    VardleEditor& editor = rig.open();
    std::unique_ptr<RecordingWindow> window;
    GestureCount count;
    Mouse mouse{editor.getPullTab()};
    const juce::Point<float> at = editor.getPullTab().getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys button{juce::ModifierKeys::leftButtonModifier};
    juce::ModifierKeys held = button;
    std::function<juce::ModifierKeys()> savedAnswer;
};

std::string endingName (const ::testing::TestParamInfo<Ending>& info)
{
    return testnames::identifier (info.param.name);
}
} // namespace

TEST_P (DragEnding, EveryBeginGetsOneEnd)
{
    const auto& ending = GetParam();
    pressAndDrag (30.0f);
    ASSERT_EQ (count.begins, 1);
    ASSERT_EQ (count.ends, 0);
    ASSERT_NE (rig.metres(), 20.0f);

    ending.happen (*this);
    settle (ending.waitMs);
    EXPECT_EQ (count.begins - count.ends, ending.endsTheGesture ? 0 : 1)
        << count.begins << " begins, " << count.ends << " ends";

    // The rest of the drag as the framework may still deliver it: more moves, then the release.
    const float afterwards = rig.distance().getValue();
    if (rig.editor != nullptr)
    {
        dragTo (60.0f);
        release();
    }
    settle (ending.waitMs);

    EXPECT_EQ (count.begins, count.ends);
    EXPECT_EQ (count.changesOutside, 0);
    if (ending.endsTheGesture)
    {
        EXPECT_EQ (rig.distance().getValue(), afterwards) << "a drag that ended moved the distance";
    }
}

namespace
{
std::vector<Ending> endings()
{
    std::vector<Ending> all{
        {"released", [] (DragEnding& t) { t.release(); }, true, 0},
        {"editor deleted", [] (DragEnding& t) { t.rig.editor.reset(); }, true, 0},
        {"editor taken out of its window", [] (DragEnding& t) { t.window->removeChildComponent (&t.editor); },
         true, 0},
        {"pull tab hidden", [] (DragEnding& t) { t.tab().setVisible (false); }, true, 0},
        {"editor hidden", [] (DragEnding& t) { t.editor.setVisible (false); }, true, checksRun},
        {"window taken off the desktop", [] (DragEnding& t) { t.window->removeFromDesktop(); }, true,
         checksRun},
        // The framework ends the first drag before it begins the next.
        {"pressed again", [] (DragEnding& t) { t.pressAndDrag (10.0f); }, false, 0},
        // A host's automation moves the distance: the user's gesture goes on.
        {"host moves the distance", [] (DragEnding& t) { t.rig.setMetres (40.0f); }, false, 0},
        {"arrow key", [] (DragEnding& t) { t.tab().keyPressed (juce::KeyPress (juce::KeyPress::upKey)); },
         false, 0},
        // Still held and still showing after two of the tab's checks: the drag goes on.
        {"held a while", [] (DragEnding&) {}, false, checksRun},
    };
#if JUCE_LINUX
    // The window lost the pointer's grab and the button went up elsewhere: the framework on X11
    // hears no release, the window system knows the button is up.
    all.push_back ({"button released unheard", [] (DragEnding& t) { t.held = {}; }, true, checksRun});
#endif
    return all;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (PullTab, DragEnding, ::testing::ValuesIn (endings()), endingName);

TEST (FallbackKnobDrag, EndsForTheHostWhenTheEditorIsDeletedMidDrag)
{
    EditorRig rig;
    auto& editor = rig.open (productArtWithout ({"tab"}));
    RecordingWindow window{editor};
    GestureCount count;
    rig.distance().addListener (&count);

    auto& knob = editor.getFallbackKnob().slider;
    ASSERT_TRUE (knob.isShowing());
    Mouse mouse{knob};
    const auto at = knob.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys button{juce::ModifierKeys::leftButtonModifier};
    knob.mouseDown (mouse.event (at, button, at));
    knob.mouseDrag (mouse.event (at.translated (0.0f, -40.0f), button, at, 1, true));
    ASSERT_EQ (count.begins, 1);

    rig.editor.reset();
    EXPECT_EQ (count.ends, 1);
    rig.distance().removeListener (&count);
}
