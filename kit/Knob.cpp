#include "Knob.h"

#include "Fonts.h"
#include "Lettering.h"
#include "LookAndFeel.h"
#include "Palette.h"

#include <cmath>

namespace orv
{

//==============================================================================
ValueWindow::ValueWindow (const juce::String& title)
{
    setTitle (title);
    setInterceptsMouseClicks (true, false);
}

ValueWindow::~ValueWindow() = default;

void ValueWindow::setText (const juce::String& newText, const juce::String& spokenText)
{
    const auto description = getTitle() + ": " + (spokenText.isNotEmpty() ? spokenText : newText);

    // Values often change without changing their text: those changes cost nothing.
    if (newText == text && description == getDescription())
        return;

    text = newText;
    setDescription (description);

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    repaint();
}

void ValueWindow::setDim (bool shouldBeDim)
{
    if (shouldBeDim == dim)
        return;

    dim = shouldBeDim;
    repaint();
}

void ValueWindow::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float w = b.getWidth();
    const float h = b.getHeight();
    const float scale = art != nullptr ? art->pixelScale (g) : 1.0f;

    bool drewBezel = false;
    if (art != nullptr && art->bezel != nullptr && w > 0.0f && h > 0.0f)
    {
        const auto& image = art->bezel->imageFor (scale);
        if (image.isValid())
        {
            g.drawImage (image, b, juce::RectanglePlacement::stretchToFit, false);
            drewBezel = true;
        }
    }

    // Over panel art the window is only its text.
    const bool onPanel = art != nullptr && art->panel != nullptr && art->panel->hasImage();

    if (!drewBezel && !onPanel)
    {
        g.setColour (Palette::ink.darker (0.4f));
        g.fillRoundedRectangle (b, 4.0f);
        g.setColour (Palette::edge);
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, w - 1.0f),
                                juce::jmax (0.0f, h - 1.0f), 4.0f, 1.0f);
    }

    if (text.isEmpty())
        return;

    const float insetY = (1.0f - textHeight) * h * 0.5f;
    const juce::Rectangle<float> textArea (b.getX() + 0.06f * w, b.getY() + insetY,
                                           juce::jmax (0.0f, w - 2.0f * 0.06f * w),
                                           juce::jmax (0.0f, h - 2.0f * insetY));
    const auto colour = dim ? Palette::muted : Palette::paper;
    if (art != nullptr)
    {
        drawLettering (g, *art, text, textArea, juce::Justification::centred, scale, colour);
    }
    else
    {
        const ArtSet noArt; // no glyphs: the lettering falls back to the plain font
        drawLettering (g, noArt, text, textArea, juce::Justification::centred, scale, colour);
    }
}

std::unique_ptr<juce::AccessibilityHandler> ValueWindow::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

//==============================================================================
Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
            const juce::String& name)
    : label ({}, {}), valueWindow ("Value"), attachment (state, parameterID, slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
    slider.setTitle (name);
    slider.setDescription (name);
    addAndMakeVisible (slider);

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (plainFont (14.0f));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // Added last, so it lies above the slider and the label.
    valueWindow.setTitle (name);
    valueWindow.setInterceptsMouseClicks (false, false);
    valueWindow.setVisible (false);
    addChildComponent (valueWindow);

    // The slider and its text box take the pointer; hear their enter and exit events too.
    slider.addMouseListener (this, true);

    // Set after the attachment gave the slider its first value, so construction does not call it.
    slider.onValueChange = [this] { updateValueWindow(); };
    textBoxLook = &slider.getLookAndFeel();
}

Knob::~Knob()
{
    // A drag still held ends while the attachment can still tell the host.
    slider.endDrag();
    slider.removeMouseListener (this);
}

void Knob::setArt (ArtSet* artSet, const juce::String& artName)
{
    art = artSet;
    slider.getProperties().set (LookAndFeel::knobArtProperty, artName);

    valueWindow.art = artSet;
    valueWindow.repaint();

    if (hasKnobArt())
    {
        label.setVisible (!(art->panel != nullptr && art->panel->hasImage()));
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        valueWindowActive = showValueOnHover;

        const auto current = slider.getRotaryParameters();
        const float s0 = current.startAngleRadians;
        const float e0 = current.endAngleRadians;
        auto [start, end] = art->design.knobAngles ({s0, juce::jmax (e0, s0)});

        // Angles that are not finite, or a start so far below zero that a whole turn no longer
        // raises it, give no usable sweep (and would never leave the loop): keep the slider's own.
        bool usable = std::isfinite (start) && std::isfinite (end);

        // The framework wants a non-negative start; whole turns keep the knob's look.
        while (usable && start < 0.0f)
        {
            const float raised = start + juce::MathConstants<float>::twoPi;
            usable = raised > start;
            start = raised;
            end += juce::MathConstants<float>::twoPi;
        }

        if (usable && end > start)
            slider.setRotaryParameters (start, end, true);
    }
    else
    {
        label.setVisible (true);
        showTextBox();
        valueWindowActive = false;
        valueWindow.setVisible (false);
    }

    resized();
    repaint();
}

void Knob::showTextBox()
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
}

void Knob::setLabelVisible (bool shouldBeVisible)
{
    label.setVisible (shouldBeVisible);
    resized();
}

void Knob::setShowValueOnHover (bool shouldShow)
{
    showValueOnHover = shouldShow;

    if (shouldShow && hasKnobArt())
    {
        valueWindowActive = true;
    }
    else
    {
        valueWindowActive = false;
        valueWindow.setVisible (false);
    }
}

bool Knob::hasKnobArt() const
{
    if (art == nullptr)
        return false;

    const auto artName =
        slider.getProperties().getWithDefault (LookAndFeel::knobArtProperty, "knob").toString();
    auto* set = art->find (artName);
    return set != nullptr && set->hasImage();
}

void Knob::updateValueWindow()
{
    if (!valueWindowActive)
        return;

    valueWindow.setText (slider.getTextFromValue (slider.getValue()), {});
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (!valueWindowActive)
        return;

    updateValueWindow();
    valueWindow.setVisible (true);
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    // Moving between the label strip and the slider stays inside the knob: keep the window up.
    if (!isMouseOverOrDragging (true))
        valueWindow.setVisible (false);
}

void Knob::parentHierarchyChanged()
{
    // The slider copies its text box's font and colours from the look-and-feel in effect when the
    // box is made, which for a knob built before its owner adopts it is the framework's default.
    // Remake it once the knob sits under a different look-and-feel, such as the kit face's.
    const auto* look = &getLookAndFeel();
    if (look == textBoxLook)
        return;

    textBoxLook = look;
    sendLookAndFeelChange();
}

void Knob::resized()
{
    auto r = getLocalBounds();
    if (label.isVisible())
        label.setBounds (r.removeFromTop (18));
    slider.setBounds (r);

    const auto x = (float)r.getX();
    const auto y = (float)r.getY();
    const auto w = (float)r.getWidth();
    const auto h = (float)r.getHeight();
    valueWindow.setBounds (juce::roundToInt (x + (w - 0.62f * w) / 2.0f),
                           juce::roundToInt (y + (h - 0.24f * h) / 2.0f + 0.22f * h),
                           juce::roundToInt (0.62f * w), juce::roundToInt (0.24f * h));
}

} // namespace orv
