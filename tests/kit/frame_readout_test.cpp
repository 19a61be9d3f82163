// The developer read-out is inert: hidden, click-through, unseen by accessibility, draws nothing.
#include "DevReadout.h"
#include "frame_demo.h"

namespace
{

TEST (DevReadout, BuiltHiddenClickThroughAndOutOfTheAccessibilityTree)
{
    orv::DevReadout readout;
    // Both flags start true, so reading false afterwards shows the call wrote them.
    bool self = true, children = true;
    readout.getInterceptsMouseClicks (self, children);

    EXPECT_FALSE (readout.isVisible());
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (readout.isAccessible());
}

TEST (DevReadout, ShownOverControlsItLeavesThemDrawnAndClickable)
{
    juce::Component face;
    juce::TextButton button ("under");
    orv::DevReadout readout;
    face.setBounds (0, 0, 120, 60);
    face.setVisible (true);
    face.addAndMakeVisible (button);
    face.addChildComponent (readout);
    button.setBounds (face.getLocalBounds());

    // Snapshots taken before and after the read-out is shown over the button must match pixel for
    // pixel.
    const auto before = face.createComponentSnapshot (face.getLocalBounds());
    readout.setBounds (face.getLocalBounds());
    readout.setVisible (true);
    const auto after = face.createComponentSnapshot (face.getLocalBounds());

    EXPECT_EQ (face.getComponentAt (60, 30), &button);
    // ASSERT stops at the first differing pixel instead of reporting up to 7200.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (before.getPixelAt (x, y), after.getPixelAt (x, y)) << x << ", " << y;
}

TEST (DevReadout, SetterKeepsNothingAndRepaintsNothing)
{
    orv::DevReadout readout;
    readout.setBounds (0, 0, 50, 20);
    readout.setVisible (true);
    // The component takes ownership of the counter, so it is never deleted here.
    auto* counter = new orv::frametest::RepaintCounter();
    readout.setCachedComponentImage (counter);
    // Reset after setBounds and setVisible, so only repaints caused by setText are counted.
    counter->count = 0;

    for (int i = 0; i < 3; ++i)
        readout.setText ("peak " + juce::String (i));

    EXPECT_TRUE (readout.getText().isEmpty());
    EXPECT_EQ (counter->count, 0);
}

} // namespace
