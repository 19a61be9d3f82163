#pragma once

#include "ArtSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** A status lamp with four looks: state 0 (off), 1, 2 and any other state.

    Draws a frame of the "lamp" strip when the art set holds one, else a disc in the palette
    (edge, amber, green, accent) with a halo while lit and a thin ink rim. Clicks pass through it.
    Screen readers hear it as static text: its title, then ": " and the spoken word of its state. */
class Lamp : public juce::Component
{
public:
    explicit Lamp (const juce::String& name);

    /** Shows a state; `spokenText` is what a screen reader says for it ("off" when empty).
        Nothing happens when neither the state nor the description changes. */
    void setState (int newState, const juce::String& spokenText);

    int getState() const noexcept { return state; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The editor's art; null draws the vector look. Not owned: the owner keeps it alive. */
    ArtSet* art = nullptr;

private:
    int state = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lamp)
};

} // namespace orv
