#pragma once

#include "ArtButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orv
{

/** A row or column of art buttons, one per value string of a parameter (for a choice parameter,
    one per choice), acting as radio buttons bound to that parameter.

    Clicking a button sets the parameter to its index as one complete gesture; changes from the
    host or automation light the matching button. A parameter ID the tree does not hold gives an
    empty, unbound group. */
class ButtonGroup : public juce::Component
{
public:
    ButtonGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                 const juce::String& name);
    ~ButtonGroup() override;

    /** Stacks the buttons top to bottom even when the group is wider than tall. */
    void setVertical (bool shouldBeVertical);

    /** Gives every button the editor's art (not owned); the group itself draws nothing. */
    void setArt (ArtSet* art);

    /** Sets the help text of the group and of each of its buttons. */
    void setGroupHelpText (const juce::String& text);

    /** Lights button round(value) and turns the others off without notification; the value is
        in the parameter's own range. Called by the attachment on the message thread. */
    void showValue (float value);

    void resized() override;

    int getNumButtons() const noexcept { return buttons.size(); }
    ArtButton* getButton (int index) const noexcept { return buttons[index]; }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    bool isVertical() const noexcept { return vertical; }

    /** Hands out radio-group ids, one per bound group, from 39680 upwards; never returned. Safe
        from any thread. */
    static int nextRadioGroupId();

private:
    juce::RangedAudioParameter* parameter = nullptr;
    juce::OwnedArray<ArtButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool vertical = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonGroup)
};

} // namespace orv
