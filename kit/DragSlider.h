#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** A slider whose mouse drag always comes to an end, so that each gesture it begins for a host
    (through an attachment listening to its drag) is ended exactly once.

    The framework's slider ends a drag only in its mouse-up. That never comes when the slider is
    deleted with the button held (the owner has usually taken its attachment away first), it comes
    late or never when the slider goes out of sight, and on X11 it never comes when the window loses
    the pointer's grab and the button goes up in another client. Here a drag also ends:
    - when the owner calls endDrag(), which it does before it destroys the attachment;
    - at once when the slider itself is hidden or taken out of the window it was pressed in;
    - at the next check (ten times a second, only while a drag is open) when it is no longer
      showing for any other reason (an ancestor hidden, the window gone or minimised), or, on X11,
      when the window system has reported the button up at two checks running and no release came.
    A drag that ended so moves nothing more; its later release does nothing. Every other drag goes
    exactly as the framework's slider has it. */
class DragSlider : public juce::Slider, private juce::Timer
{
public:
    DragSlider();
    ~DragSlider() override;

    /** Ends a mouse drag in progress as its release would, telling the slider's listeners; does
        nothing when none is in progress. */
    void endDrag();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** How often an open drag checks that it can still be finished. */
    static constexpr int checkIntervalMs = 100;

private:
    void timerCallback() override;
    void endIfUnseen();
    void closeDrag();

    // From a press that started a drag until the drag ends, however it ends.
    bool dragOpen = false;
    // Only a drag pressed on a showing slider is watched: one driven by hand off the screen is not.
    bool watched = false;
    // A drag the real mouse pressed; the window system can say whether its button is still down.
    bool pressedByMouse = false;
    bool releaseSeen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragSlider)
};

} // namespace orv
