#pragma once

#include "ArtSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** The look-and-feel of every kit editor: the kit palette on the framework's controls, knobs,
    buttons and toggles drawn from the product's art when the art set holds it (strips with one
    frame per state, or one knob image that turns) and a flat drawn style otherwise, and popup
    menus kept inside the plug-in window rather than opened as desktop windows.

    The owner points `art` at its art set right after construction, keeps that art set alive while
    anything can draw with this look-and-feel, and detaches it from its components before it goes. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    /** The art set to draw from; null draws everything in the drawn style. Not owned. */
    ArtSet* art = nullptr;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                             juce::Label& label) override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    /** The slider property that names a knob's art (default "knob"); orv::Knob writes it. */
    static const juce::Identifier knobArtProperty;

private:
    // Art knob: a strip frame or the single image turned to the value angle. False when nothing
    // was drawn, so the caller falls back to the drawn style.
    bool drawKnobArt (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos, float angle,
                      juce::Slider& slider);
    void drawKnobVector (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos, float startAngle,
                         float endAngle, float angle, bool enabled);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace orv
