// The button group, bound to real choice parameters in a parameter tree: its buttons, radio-group
// ids, layout, what a click sends to the parameter and the undo manager, and how parameter changes
// light the buttons.
#include "widgets_fixtures.h"

#include "ButtonGroup.h"

#include <thread>

using namespace widgets_test;

namespace
{

using TinyProcessor = orv::kittest::MinimalProcessor;

// Builds three choice parameters with three, four and one value strings plus one float; "mode"
// starts at index 2, so a fresh "mode" group lights its third button, which the click tests rely
// on.
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"mode", 1}, "Mode",
                                                              juce::StringArray{"Low", "Mid", "High"}, 2));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{"shape", 1}, "Shape", juce::StringArray{"Sine", "Tri", "Saw", "Square"}, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"solo", 1}, "Solo",
                                                              juce::StringArray{"Only"}, 0));
    // Continuous: no value strings, so a group on it has no buttons.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{"gain", 1}, "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    return layout;
}

// Members initialise in declaration order, so the processor and undo manager exist before the
// state that takes them.
struct Tree
{
    TinyProcessor processor;
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState state{processor, &undo, "STATE", makeLayout()};

    // Dereferences without a check, so only ids added in makeLayout may be passed; "missing" would
    // give null.
    juce::RangedAudioParameter& parameter (const char* id) { return *state.getParameter (id); }

    // Maps the normalised value back to a choice index and rounds it; for "mode", 1.0 becomes 2.
    int index (const char* id)
    {
        auto& p = parameter (id);
        return juce::roundToInt (p.convertFrom0to1 (p.getValue()));
    }

    // Sets the value without a begin or end gesture, so a watch counts a change but no gesture.
    void setIndex (const char* id, int i)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 ((float)i));
    }
};

// Everything a host would hear from one parameter.
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and removes itself on destruction, so it must not outlive the
    // parameter.
    explicit ParameterWatch (juce::AudioProcessorParameter& p) : parameter (p)
    {
        parameter.addListener (this);
    }
    ~ParameterWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, begins = 0, ends = 0;
};

// perform() returns true so the undo manager keeps the action, which gives its transaction a
// countable entry.
struct NoAction : juce::UndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

std::vector<bool> lit (const orv::ButtonGroup& group)
{
    std::vector<bool> states;
    for (int i = 0; i < group.getNumButtons(); ++i)
        states.push_back (group.getButton (i)->getToggleState());
    return states;
}

// triggerClick() posts its click as a message, so the parameter only changes once the queue has
// run.
void click (orv::ButtonGroup& group, int index)
{
    group.getButton (index)->triggerClick();
    runMessages();
}

// The threadsafe style re-runs the test binary for the child, so the static id counter starts
// fresh; the child reports through std::_Exit because its EXPECTs would not reach this process;
// the unbound group shows that a missing parameter takes no id.
TEST (ButtonGroup, TheFirstBoundGroupOfAProcessTakesId39680)
{
    // A fresh process, whatever ran before this test in ours.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            Tree tree;
            orv::ButtonGroup unbound (tree.state, "missing", "Nothing");
            orv::ButtonGroup group (tree.state, "mode", "Mode");
            const int id = group.getButton (0)->getRadioGroupId();
            std::_Exit (id == 39680 && orv::ButtonGroup::nextRadioGroupId() == 39681 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (ButtonGroup, BuildsOneRadioButtonPerValueString)
{
    Tree tree;
    orv::ButtonGroup group (tree.state, "mode", "Mode");

    EXPECT_EQ (group.getName(), "");
    EXPECT_EQ (group.getTitle(), "Mode");
    EXPECT_EQ (group.getDescription(), "Mode");
    EXPECT_TRUE (group.isFocusContainer());
    EXPECT_FALSE (group.isKeyboardFocusContainer());
    EXPECT_EQ (group.getParameter(), tree.state.getParameter ("mode"));
    EXPECT_FALSE (group.isVertical());

    const juce::StringArray texts{"Low", "Mid", "High"};
    // The first button joins only on its right, the middle one on both sides and the last only on
    // its left.
    const int edges[] = {juce::Button::ConnectedOnRight,
                         juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                         juce::Button::ConnectedOnLeft};
    ASSERT_EQ (group.getNumButtons(), 3);
    ASSERT_EQ (group.getNumChildComponents(), 3);
    const int id = group.getButton (0)->getRadioGroupId();
    // Only a lower bound holds, since groups made by earlier tests in this process have already
    // advanced the counter.
    EXPECT_GE (id, 39680);

    for (int i = 0; i < 3; ++i)
    {
        auto* b = group.getButton (i);
        EXPECT_EQ (group.getChildComponent (i), b);
        EXPECT_TRUE (b->isVisible());
        EXPECT_EQ (b->getName(), texts[i]);
        EXPECT_EQ (b->getButtonText(), texts[i]);
        EXPECT_EQ (b->getTitle(), texts[i]);
        EXPECT_EQ (b->getDescription(), "Mode: " + texts[i]);
        EXPECT_TRUE (b->getClickingTogglesState());
        EXPECT_EQ (b->getRadioGroupId(), id);
        EXPECT_EQ (b->getConnectedEdgeFlags(), edges[i]) << i;
        EXPECT_EQ (b->art, nullptr);
    }

    // The parameter's default (index 2) shows before the constructor returns.
    EXPECT_EQ (lit (group), (std::vector<bool>{false, false, true}));

    // A single choice is connected on neither side.
    orv::ButtonGroup solo (tree.state, "solo", "Solo");
    ASSERT_EQ (solo.getNumButtons(), 1);
    EXPECT_EQ (solo.getButton (0)->getConnectedEdgeFlags(), 0);
}

TEST (ButtonGroup, EachBoundGroupTakesTheNextRadioGroupId)
{
    Tree tree;
    orv::ButtonGroup first (tree.state, "mode", "Mode");
    orv::ButtonGroup unbound (tree.state, "missing", "Nothing"); // takes no id
    orv::ButtonGroup second (tree.state, "shape", "Shape");
    // This group takes a + 2 even though it has no button to show it; each nextRadioGroupId() call
    // hands out the next id and advances, giving a + 4 then a + 5.
    orv::ButtonGroup noStrings (tree.state, "gain", "Gain"); // bound, no buttons: still takes one
    orv::ButtonGroup third (tree.state, "mode", "Mode again");

    const int a = first.getButton (0)->getRadioGroupId();
    EXPECT_GE (a, 39680);
    EXPECT_EQ (second.getButton (0)->getRadioGroupId(), a + 1);
    EXPECT_EQ (third.getButton (0)->getRadioGroupId(), a + 3);
    EXPECT_EQ (orv::ButtonGroup::nextRadioGroupId(), a + 4);
    EXPECT_EQ (orv::ButtonGroup::nextRadioGroupId(), a + 5);

    EXPECT_EQ (noStrings.getNumButtons(), 0);
    EXPECT_EQ (noStrings.getParameter(), tree.state.getParameter ("gain"));
}

struct LayoutCase
{
    int width, height;
    bool vertical;
    std::vector<juce::Rectangle<int>> bounds;
};

TEST (ButtonGroup, SharesItsAreaEquallyInARowOrAColumn)
{
    // The expected edges sit at floor(i * length / 3), so the later buttons take the remainder: 50
    // wide gives edges 0, 16, 33 and widths 16, 17, 17, and 2 wide gives widths 0, 1, 1. An area
    // taller than wide lays out as a column even when vertical is false, and a square one lays out
    // as a row.
    const std::vector<LayoutCase> cases = {
        {100, 30, false, {{0, 0, 33, 30}, {33, 0, 33, 30}, {66, 0, 34, 30}}},
        {30, 100, false, {{0, 0, 30, 33}, {0, 33, 30, 33}, {0, 66, 30, 34}}}, // taller than wide: a column
        {100, 30, true, {{0, 0, 100, 10}, {0, 10, 100, 10}, {0, 20, 100, 10}}},
        {100, 31, true, {{0, 0, 100, 10}, {0, 10, 100, 10}, {0, 20, 100, 11}}},
        {50, 50, false, {{0, 0, 16, 50}, {16, 0, 17, 50}, {33, 0, 17, 50}}}, // square: a row
        {2, 1, false, {{0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}}},
    };

    for (const auto& c : cases)
    {
        Tree tree;
        orv::ButtonGroup group (tree.state, "mode", "Mode");
        group.setVertical (c.vertical);
        group.setSize (c.width, c.height);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (group.getButton (i)->getBounds(), c.bounds[(size_t)i])
                << c.width << " x " << c.height << (c.vertical ? " vertical" : "") << ", button " << i;
    }
}

// Switching orientation re-lays the buttons at once without a resize: 90 / 3 = 30 wide in a row,
// 30 / 3 = 10 high in a column.
TEST (ButtonGroup, SetVerticalLaysOutAtOnce)
{
    Tree tree;
    orv::ButtonGroup group (tree.state, "mode", "Mode");
    group.setSize (90, 30);
    EXPECT_EQ (group.getButton (2)->getBounds(), juce::Rectangle<int> (60, 0, 30, 30));

    group.setVertical (true);
    EXPECT_TRUE (group.isVertical());
    EXPECT_EQ (group.getButton (2)->getBounds(), juce::Rectangle<int> (0, 20, 90, 10));

    group.setVertical (false);
    EXPECT_EQ (group.getButton (2)->getBounds(), juce::Rectangle<int> (60, 0, 30, 30));
}

TEST (ButtonGroup, ShowsTheRoundedParameterValueWithoutClicking)
{
    Tree tree;
    orv::ButtonGroup mode (tree.state, "mode", "Mode");
    orv::ButtonGroup shape (tree.state, "shape", "Shape");
    ParameterWatch modeWatch (tree.parameter ("mode")), shapeWatch (tree.parameter ("shape"));

    // Values round to the nearest index: 1.4 gives 1, 1.6 gives 2 and -0.4 gives 0; 2.6 rounds to
    // 3, which "mode" lacks, so every button goes off.
    const std::vector<std::tuple<orv::ButtonGroup*, float, std::vector<bool>>> cases = {
        {&mode, 1.4f, {false, true, false}},
        {&mode, 1.6f, {false, false, true}},
        {&mode, -0.4f, {true, false, false}},
        {&mode, 2.6f, {false, false, false}}, // no button 3: all off
        {&mode, -1.0f, {false, false, false}},
        {&shape, 2.6f, {false, false, false, true}},
        {&shape, 0.0f, {true, false, false, false}},
    };

    for (const auto& [group, value, expected] : cases)
    {
        group->showValue (value);
        EXPECT_EQ (lit (*group), expected) << group->getTitle() << " " << value;
    }

    // Showing a value is not a click: nothing reaches the parameters.
    EXPECT_EQ (modeWatch.changes + modeWatch.begins + shapeWatch.changes + shapeWatch.begins, 0);
    EXPECT_EQ (tree.index ("mode"), 2);
    EXPECT_EQ (tree.index ("shape"), 0);
}

TEST (ButtonGroup, FollowsTheParameterFromAnyThread)
{
    Tree tree;
    orv::ButtonGroup group (tree.state, "shape", "Shape");
    ASSERT_EQ (lit (group), (std::vector<bool>{true, false, false, false}));

    // A change made on the message thread is shown before setIndex returns, while one made on
    // another thread is only shown after runMessages().
    tree.setIndex ("shape", 3); // the message thread: shown at once
    EXPECT_EQ (lit (group), (std::vector<bool>{false, false, false, true}));

    std::thread automation ([&tree] { tree.setIndex ("shape", 1); });
    automation.join();
    runMessages(); // handed over to the message thread
    EXPECT_EQ (lit (group), (std::vector<bool>{false, true, false, false}));
}

class ButtonGroupClicks : public ::testing::Test
{
protected:
    // Runs after the members are built; pending messages run first, then the history is reduced to
    // one "before" transaction holding one NoAction.
    void SetUp() override
    {
        runMessages(); // let the tree settle, then start from an empty history
        tree.undo.clearUndoHistory();
        tree.undo.beginNewTransaction ("before");
        tree.undo.perform (new NoAction());
    }

    /** Transactions in the history after one more action: a click that opened a transaction adds one. */
    int transactionsAfterNextAction()
    {
        // If the click opened a transaction, this action lands in it and the count is 2; otherwise
        // it joins "before" and the count stays 1.
        tree.undo.perform (new NoAction());
        return tree.undo.getUndoDescriptions().size();
    }

    Tree tree;
    orv::ButtonGroup group{tree.state, "mode", "Mode"};
    // Made after the group, so nothing the group sends while it is built is counted.
    ParameterWatch watch{tree.parameter ("mode")};
};

TEST_F (ButtonGroupClicks, AClickSetsTheParameterInOneGestureAndOpensAnUndoTransaction)
{
    // Moving from the default index 2 to 0 should produce exactly one begin, one change and one
    // end.
    click (group, 0);

    EXPECT_EQ (tree.index ("mode"), 0);
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);
    EXPECT_EQ (watch.changes, 1);
    EXPECT_EQ (lit (group), (std::vector<bool>{true, false, false}));
    EXPECT_EQ (transactionsAfterNextAction(), 2);
}

TEST_F (ButtonGroupClicks, AClickOnTheCurrentValueSendsNothingAndOpensNoTransaction)
{
    ASSERT_EQ (tree.index ("mode"), 2);
    // Clicking the button that is already lit sends nothing and opens no transaction.
    click (group, 2);

    EXPECT_EQ (tree.index ("mode"), 2);
    EXPECT_EQ (watch.begins, 0);
    EXPECT_EQ (watch.ends, 0);
    EXPECT_EQ (watch.changes, 0);
    EXPECT_EQ (lit (group), (std::vector<bool>{false, false, true}));
    EXPECT_EQ (transactionsAfterNextAction(), 1);
}

TEST_F (ButtonGroupClicks, AfterTheGroupIsGoneTheParameterStillWorks)
{
    {
        // Destroying a second group on the same parameter must leave the surviving group still
        // following it.
        orv::ButtonGroup shortLived (tree.state, "mode", "Mode");
    }
    tree.setIndex ("mode", 1);
    runMessages();
    EXPECT_EQ (lit (group), (std::vector<bool>{false, true, false}));
}

TEST (ButtonGroup, AnUnknownParameterGivesAnEmptyUnboundGroup)
{
    Tree tree;
    // An unknown id gives a null parameter and no buttons; the setters below still work and add no
    // children.
    orv::ButtonGroup group (tree.state, "missing", "Nothing");

    EXPECT_EQ (group.getParameter(), nullptr);
    EXPECT_EQ (group.getNumButtons(), 0);
    EXPECT_EQ (group.getNumChildComponents(), 0);
    EXPECT_EQ (group.getTitle(), "Nothing");
    EXPECT_TRUE (group.isFocusContainer());

    group.setSize (100, 30);
    group.setVertical (true);
    TestArt art;
    group.setArt (&art.build());
    group.setGroupHelpText ("help");
    EXPECT_EQ (group.getHelpText(), "help");
    EXPECT_EQ (group.getNumChildComponents(), 0);
}

TEST (ButtonGroup, HandsArtAndHelpTextToEveryButton)
{
    Tree tree;
    orv::ButtonGroup group (tree.state, "shape", "Shape");
    TestArt art;
    auto* set = &art.build();

    // The art and the help text pass to every button, and setArt (nullptr) clears the art on each
    // of them again.
    group.setArt (set);
    group.setGroupHelpText ("Pick a shape");

    EXPECT_EQ (group.getHelpText(), "Pick a shape");
    for (int i = 0; i < group.getNumButtons(); ++i)
    {
        EXPECT_EQ (group.getButton (i)->art, set);
        EXPECT_EQ (group.getButton (i)->getHelpText(), "Pick a shape");
    }

    group.setArt (nullptr);
    for (int i = 0; i < group.getNumButtons(); ++i)
        EXPECT_EQ (group.getButton (i)->art, nullptr);
}

} // namespace
