// The selector: clicking to cycle or to open the list, which art frame it shows, and its fallback to
// the framework's combo box.
#include "widgets_fixtures.h"

#include "Palette.h"
#include "Selector.h"

using namespace widgets_test;

namespace
{

// Records the list being opened instead of opening a real menu window.
class CountingSelector : public orv::Selector
{
public:
    using orv::Selector::Selector;
    // Counts list openings instead of opening a real menu window; click reads the count after
    // queued messages run, so deferred openings are counted too.
    int listsShown = 0;
    void showPopup() override { ++listsShown; }
};

// Modifier sets that mouseEventFor turns into left and right button presses.
const juce::ModifierKeys kLeft (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight (juce::ModifierKeys::rightButtonModifier);

// Item ids start at 1, because a combo box uses id 0 for no selection.
void addItems (juce::ComboBox& box, int count)
{
    for (int i = 0; i < count; ++i)
        box.addItem ("Item " + juce::String (i), i + 1);
}

struct Clicked
{
    int selectedAfterClick;
    int changesDuringClick;
    int listsShown;
};

/** Clicks the selector, noting the selection and notifications before any queued message runs,
    then lets queued messages (a deferred list opening) run. */
Clicked click (CountingSelector& selector, juce::ModifierKeys mods)
{
    int changes = 0;
    selector.onChange = [&changes] { ++changes; };
    selector.mouseDown (mouseEventFor (selector, mods));
    Clicked result{selector.getSelectedItemIndex(), changes, 0};
    runMessages();
    result.listsShown = selector.listsShown;
    selector.onChange = nullptr;
    return result;
}

// The title is also the description, the name stays empty, mode 1 is kept as given, and no art is
// set until setArt.
TEST (Selector, IsANamelessComboBoxWithTitleDescriptionAndDefaultArtName)
{
    orv::Selector selector ("Shape", 1);
    EXPECT_EQ (selector.getName(), "");
    EXPECT_EQ (selector.getTitle(), "Shape");
    EXPECT_EQ (selector.getDescription(), "Shape");
    EXPECT_EQ (selector.getMode(), 1);
    EXPECT_EQ (selector.getArtName(), "selector");
    EXPECT_FALSE (selector.hasArt());
}

// In mode 1 a left click steps to the next item and wraps: index 3 of 4 becomes 0, then 1, with
// onChange called inside mouseDown.
TEST (Selector, CyclingModeStepsOnALeftClickAndNotifiesAtOnce)
{
    CountingSelector selector ("Shape", 1);
    selector.setSize (80, 20);
    addItems (selector, 4);
    selector.setSelectedItemIndex (3, juce::dontSendNotification);

    const auto wrapped = click (selector, kLeft);
    EXPECT_EQ (wrapped.selectedAfterClick, 0);
    EXPECT_EQ (wrapped.changesDuringClick, 1) << "listeners hear of the change before the click returns";
    EXPECT_EQ (wrapped.listsShown, 0);

    const auto stepped = click (selector, kLeft);
    EXPECT_EQ (stepped.selectedAfterClick, 1);
    EXPECT_EQ (stepped.changesDuringClick, 1);
    EXPECT_EQ (stepped.listsShown, 0);
}

// With no selection (index -1) a left click selects index 0.
TEST (Selector, CyclingModeWithNothingSelectedStartsAtTheFirstItem)
{
    CountingSelector selector ("Shape", 1);
    addItems (selector, 3);
    ASSERT_EQ (selector.getSelectedItemIndex(), -1);

    const auto clicked = click (selector, kLeft);
    EXPECT_EQ (clicked.selectedAfterClick, 0);
    EXPECT_EQ (clicked.changesDuringClick, 1);
    EXPECT_EQ (clicked.listsShown, 0);
}

// A right click in cycling mode opens the list and leaves the selection unchanged.
TEST (Selector, CyclingModeOpensTheListOnARightClick)
{
    CountingSelector selector ("Shape", 1);
    selector.setSize (80, 20);
    addItems (selector, 4);
    selector.setSelectedItemIndex (2, juce::dontSendNotification);

    const auto clicked = click (selector, kRight);
    EXPECT_EQ (clicked.selectedAfterClick, 2);
    EXPECT_EQ (clicked.changesDuringClick, 0);
    EXPECT_EQ (clicked.listsShown, 1);
}

// With no items the cycling selector does not handle the left click; the combo box's own handling
// opens the list.
TEST (Selector, CyclingModeWithoutItemsLeavesTheClickToTheComboBox)
{
    CountingSelector selector ("Shape", 1);
    selector.setSize (80, 20);

    const auto clicked = click (selector, kLeft);
    EXPECT_EQ (clicked.selectedAfterClick, -1);
    EXPECT_EQ (clicked.listsShown, 1) << "the combo box opens its (empty) list";
}

TEST (Selector, ADisabledSelectorNeitherCyclesNorOpensItsList)
{
    // The framework hands clicks to disabled components as well, so the selector has to refuse them.
    for (bool disableParent : {false, true})
    {
        juce::Component parent;
        CountingSelector selector ("Shape", 1);
        parent.addAndMakeVisible (selector);
        selector.setSize (80, 20);
        addItems (selector, 4);
        selector.setSelectedItemIndex (1, juce::dontSendNotification);
        (disableParent ? static_cast<juce::Component&> (parent) : selector).setEnabled (false);

        for (auto mods : {kLeft, kRight})
        {
            const auto clicked = click (selector, mods);
            const auto label = juce::String (disableParent ? "parent disabled, " : "disabled, ") +
                               (mods == kLeft ? "left" : "right");
            EXPECT_EQ (clicked.selectedAfterClick, 1) << label;
            EXPECT_EQ (clicked.changesDuringClick, 0) << label;
            EXPECT_EQ (clicked.listsShown, 0) << label;
        }
    }
}

// Modes 0, 2 and -1 do not cycle: a left click only opens the list.
TEST (Selector, OtherModesArePlainComboBoxes)
{
    for (int mode : {0, 2, -1})
    {
        CountingSelector selector ("Shape", mode);
        selector.setSize (80, 20);
        addItems (selector, 4);
        selector.setSelectedItemIndex (1, juce::dontSendNotification);

        const auto clicked = click (selector, kLeft);
        EXPECT_EQ (clicked.selectedAfterClick, 1) << "mode " << mode;
        EXPECT_EQ (clicked.changesDuringClick, 0) << "mode " << mode;
        EXPECT_EQ (clicked.listsShown, 1) << "mode " << mode;
    }
}

struct FrameCase
{
    const char* design; // null: no frame count in the design
    const char* artName;
    int stripFrames, items;
    std::vector<std::pair<int, int>> selectedToFrame; // -1: nothing selected
};

TEST (Selector, ShowsTheFrameOfTheSelectedItem)
{
    // The frame count is the design's count for the art name, or the item count without one, or 1
    // with no items; the frame shown is the selected index capped at count - 1, and 0 with nothing
    // selected. Design 3 with index 4 gives frame 2; "mode" with count 2 and index 3 gives 1.
    const std::vector<FrameCase> cases = {
        // Without a design count the strip has one frame per item.
        {nullptr, "selector", 5, 5, {{-1, 0}, {0, 0}, {3, 3}, {4, 4}}},
        // The design's count wins over the item count; higher items show the last frame.
        {R"({"frames": {"selector": 3}})", "selector", 3, 5, {{-1, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        // Another art name reads its own count.
        {R"({"frames": {"mode": 2, "selector": 5}})", "mode", 2, 4, {{0, 0}, {1, 1}, {3, 1}}},
        // No items: one frame.
        {nullptr, "selector", 1, 0, {{-1, 0}}},
    };

    for (const auto& c : cases)
    {
        TestArt art;
        art.image (c.artName, makeStrip (c.stripFrames));
        if (c.design != nullptr)
            art.design (c.design);

        orv::Selector selector ("Shape", 0);
        selector.setSize (60, 20);
        addItems (selector, c.items);
        selector.setArt (&art.build(), c.artName);
        ASSERT_TRUE (selector.hasArt());

        for (const auto& [selected, frame] : c.selectedToFrame)
        {
            // Selecting id 0 clears the selection, leaving index -1.
            if (selected < 0)
                selector.setSelectedId (0, juce::dontSendNotification);
            else
                selector.setSelectedItemIndex (selected, juce::dontSendNotification);

            const auto image = paintComponent (selector);
            const auto label =
                juce::String (c.design ? c.design : "no design") + " selected " + juce::String (selected);
            // The centre and the points near opposite corners of the 60 x 20 box must show the
            // same frame, so the frame is stretched over the whole box.
            EXPECT_EQ (frameOf (image.getPixelAt (30, 10)), frame) << label;
            EXPECT_EQ (frameOf (image.getPixelAt (1, 1)), frame) << label << ": the frame fills the box";
            EXPECT_EQ (frameOf (image.getPixelAt (58, 18)), frame) << label;
        }
    }
}

// While the named image exists the text colour is transparent, otherwise paper; a null set or a
// name differing only in case counts as no art.
TEST (Selector, TextIsHiddenOnlyWhileThereIsArtToShow)
{
    TestArt art;
    art.image ("selector", makeStrip (3)).image ("mode", makeStrip (2));
    orv::Selector selector ("Shape", 0);

    const std::vector<std::tuple<orv::ArtSet*, const char*, bool>> steps = {
        {&art.build(), "selector", true}, {&art.build(), "nothing", false},  {&art.build(), "mode", true},
        {nullptr, "selector", false},     {&art.build(), "Selector", false}, // names are case-sensitive
    };

    for (const auto& [set, name, withArt] : steps)
    {
        selector.setArt (set, name);
        const auto expected = withArt ? juce::Colours::transparentBlack : orv::Palette::paper;
        EXPECT_EQ (selector.hasArt(), withArt) << name;
        EXPECT_EQ (selector.getArtName(), name);
        EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), expected) << name;
    }
}

/** Paints a plain framework combo box set up like the selector, to compare against. */
juce::Image plainComboBox (int items, int selected, juce::Colour text)
{
    juce::ComboBox box;
    box.setSize (60, 20);
    addItems (box, items);
    box.setSelectedItemIndex (selected, juce::dontSendNotification);
    box.setColour (juce::ComboBox::textColourId, text);
    return paintComponent (box);
}

// Counts pixels that differ exactly; any difference fails, after the sizes have matched.
void expectSameImage (const juce::Image& a, const juce::Image& b, const char* what)
{
    ASSERT_EQ (a.getBounds(), b.getBounds());
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << what;
}

// Unrelated art leaves hasArt false and paper text; a strip too narrow for its three frames keeps
// hasArt true and the text hidden, yet paints nothing over the combo box.
TEST (Selector, WithoutDrawableArtItIsTheFrameworksComboBox)
{
    TestArt unrelated;
    unrelated.image ("knob", makeStrip (2));
    TestArt tooNarrow; // two pixels cannot hold three frames
    tooNarrow.image ("selector", solidImage (kFrameColours[0], 2, 10))
        .design (R"({"frames": {"selector": 3}})");

    {
        orv::Selector selector ("Shape", 1);
        selector.setSize (60, 20);
        addItems (selector, 3);
        selector.setSelectedItemIndex (1, juce::dontSendNotification);
        selector.setArt (&unrelated.build(), "selector");
        expectSameImage (paintComponent (selector), plainComboBox (3, 1, orv::Palette::paper), "no images");
    }
    {
        orv::Selector selector ("Shape", 1);
        selector.setSize (60, 20);
        addItems (selector, 3);
        selector.setSelectedItemIndex (1, juce::dontSendNotification);
        selector.setArt (&tooNarrow.build(), "selector");
        ASSERT_TRUE (selector.hasArt());
        expectSameImage (paintComponent (selector), plainComboBox (3, 1, juce::Colours::transparentBlack),
                         "a frame that cannot be drawn");
    }
}

} // namespace
