#include "DragSlider.h"

namespace orv
{

DragSlider::DragSlider() = default;

DragSlider::~DragSlider()
{
    // Ended while the framework's slider is whole: its own teardown would end the drag half
    // destroyed, and only to listeners that are gone by then.
    endDrag();
}

void DragSlider::mouseDown (const juce::MouseEvent& e)
{
    // The framework ends a drag still open before it starts the next one.
    juce::Slider::mouseDown (e);

    // A press that started a drag leaves the dragged thumb set until the drag's end.
    dragOpen = getThumbBeingDragged() >= 0;
    watched = dragOpen && isShowing();
    pressedByMouse = e.source.isMouse();
    releaseSeen = false;
    if (watched)
        startTimer (checkIntervalMs);
    else
        stopTimer();
}

void DragSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragOpen)
        juce::Slider::mouseDrag (e);
}

void DragSlider::mouseUp (const juce::MouseEvent& e)
{
    closeDrag();
    juce::Slider::mouseUp (e);
}

void DragSlider::endDrag()
{
    if (!dragOpen)
        return;

    closeDrag();
    // The framework's slider ends its drag in its mouse-up, which reads nothing of the event.
    const auto centre = getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    juce::Slider::mouseUp (
        juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                          juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                          juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                          juce::MouseInputSource::defaultTiltY, this, this, now, centre, now, 1, true));
}

void DragSlider::closeDrag()
{
    dragOpen = false;
    watched = false;
    stopTimer();
}

void DragSlider::visibilityChanged()
{
    juce::Slider::visibilityChanged();
    endIfUnseen();
}

void DragSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    endIfUnseen();
}

void DragSlider::endIfUnseen()
{
    if (watched && !isShowing())
        endDrag();
}

void DragSlider::timerCallback()
{
    endIfUnseen();
    if (!dragOpen)
        return;

#if JUCE_LINUX || JUCE_BSD
    // On X11 a pointer grab taken over by another client sends the release there, and the
    // framework goes on believing the button held. Asked directly, the window system knows. A
    // release seen only once may be one whose event is still on its way, so it takes two checks.
    if (pressedByMouse)
    {
        const bool held = juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        if (!held && releaseSeen)
            endDrag();
        else
            releaseSeen = !held;
    }
#endif
}

} // namespace orv
