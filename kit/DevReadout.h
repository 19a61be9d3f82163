#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** A place on an editor's face for a developer's read-out. Inert in release builds: hidden,
    click-through, outside the accessibility tree, draws nothing, and its setter drops its text. */
class DevReadout : public juce::Component
{
public:
    DevReadout();
    ~DevReadout() override;

    /** Dropped: the read-out keeps no text and does not repaint. */
    void setText (const juce::String& newText);

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevReadout)
};

} // namespace orv
