#pragma once

#include "ArtSet.h"
#include "DragSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** A small box that shows one line of text in the kit's lettering, on a bezel image or a drawn
    rounded box, and reads it to accessibility clients as static text ("title: text"). */
class ValueWindow : public juce::Component
{
public:
    explicit ValueWindow (const juce::String& title);
    ~ValueWindow() override;

    /** Shows `text`; the accessible description becomes "title: " + spoken text (or the shown text
        when the spoken text is empty). Does nothing at all when neither changes. */
    void setText (const juce::String& newText, const juce::String& spokenText);

    /** Draws the text in the muted colour instead of paper. */
    void setDim (bool shouldBeDim);

    const juce::String& getText() const noexcept { return text; }
    bool isDim() const noexcept { return dim; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Art for the bezel and the lettering; null draws a box and fonts. Not owned. */
    ArtSet* art = nullptr;

private:
    juce::String text;
    float textHeight = 0.62f; // share of the window's height given to the text
    bool dim = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueWindow)
};

/** A rotary knob bound to one parameter, with the parameter's name on top.

    Without knob art it is a plain framework knob with an editable text box, drawn by the kit
    look-and-feel. After setArt with an art set that holds the knob's art, the text box goes, the
    label hides on faces with panel art, the sweep comes from the design's knob angles and a value
    window shows the parameter's text while a pointer is over the knob. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
          const juce::String& name);
    ~Knob() override;

    /** Chooses the art (null: none) and the art name to draw with, and with it the knob's mode. */
    void setArt (ArtSet* artSet, const juce::String& artName);

    void setLabelVisible (bool shouldBeVisible);

    /** Whether the value window may show on hover; it only ever shows in the art mode. */
    void setShowValueOnHover (bool shouldShow);

    /** Refreshes the value window's text from the slider while the window is armed. */
    void updateValueWindow();

    /** True when the art set holds an image set for the slider's knob art name. */
    bool hasKnobArt() const;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void resized() override;
    void parentHierarchyChanged() override;

    DragSlider slider;

    const juce::Label& getLabel() const noexcept { return label; }
    const ValueWindow& getValueWindow() const noexcept { return valueWindow; }
    bool isValueWindowActive() const noexcept { return valueWindowActive; }

private:
    juce::Label label;
    ValueWindow valueWindow;
    ArtSet* art = nullptr;
    // The look-and-feel in effect when the slider last made its text box; compared, never used.
    const juce::LookAndFeel* textBoxLook = nullptr;
    bool valueWindowActive = false;
    bool showValueOnHover = true;
    // Built last so that it is destroyed first: the slider is unbound before anything goes.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

    void showTextBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace orv
