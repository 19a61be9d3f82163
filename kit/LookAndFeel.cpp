/*
 * Draws the kit's buttons, toggles and rotary knobs from frames in the art set that `art` points
 * at, and falls back to flat shapes in the palette's colours whenever that art is absent or a
 * frame fails to draw. Each art path returns as soon as something is drawn, so the drawn style
 * runs only as the fallback. The toggle fallback reuses drawButtonBackground, and drawRotarySlider
 * hands one inset area and one value angle to either drawKnobArt or drawKnobVector. Popup menus
 * are parented to the plug-in editor, and the constructor maps the framework's colour IDs onto the
 * palette.
 */
#include "LookAndFeel.h"

#include "Fonts.h"
#include "Lettering.h"
#include "Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orv
{

const juce::Identifier LookAndFeel::knobArtProperty{"orvKnobArt"};

namespace
{
// A rectangle shrunk on every side, never to a negative size.
juce::Rectangle<float> insetClamped (juce::Rectangle<float> r, float dx, float dy)
{
    // The origin still moves by dx and dy. For example, a 10×4 rectangle inset by 1 and 3 ends up
    // 8 wide and 0 high rather than -2 high.
    return {r.getX() + dx, r.getY() + dy, juce::jmax (0.0f, r.getWidth() - 2.0f * dx),
            juce::jmax (0.0f, r.getHeight() - 2.0f * dy)};
}
} // namespace

LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::ink);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, Palette::accentDim);
    setColour (juce::Slider::thumbColourId, Palette::paper);
    setColour (juce::Slider::textBoxTextColourId, Palette::paper);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, Palette::paper);
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::paper);
    // Ink text on the accent fill that a toggled-on button gets in the drawn style.
    setColour (juce::TextButton::textColourOnId, Palette::ink);
    setColour (juce::ToggleButton::textColourId, Palette::paper);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::textColourId, Palette::paper);
    setColour (juce::ComboBox::outlineColourId, Palette::edge);
    setColour (juce::PopupMenu::backgroundColourId, Palette::surface);
    setColour (juce::PopupMenu::textColourId, Palette::paper);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::ink);
}

LookAndFeel::~LookAndFeel() = default;

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The 1 px inset keeps the 1 px outline, which is stroked centred on r's edge, inside the
    // component.
    const auto r = insetClamped (button.getLocalBounds().toFloat(), 1.0f, 1.0f);
    const bool toggledOn = button.getToggleState();

    if (art != nullptr && art->button != nullptr && art->button->hasImage())
    {
        // Two frames are assumed: 0 for off and 1 for pressed or toggled on. A third frame, when
        // the design has one, shows hover while off. With n=3, a hovered button that is off draws
        // frame 2. With n=2 it stays on frame 0. With n=1 the clamp keeps every state on frame 0.
        const int n = art->design.frames ("button", 2);
        const bool on = shouldDrawButtonAsDown || toggledOn;
        int frame = on ? 1 : 0;
        if (n > 2 && shouldDrawButtonAsHighlighted && !on)
            frame = 2;
        frame = juce::jmin (frame, n - 1);

        // A failed draw falls through to the drawn style below.
        if (art->button->drawFrame (g, r, art->pixelScale (g), frame, n))
            return;
    }

    // The drawn style ignores the button's own colour, so every kit button looks alike.
    auto colour = toggledOn ? Palette::accent : Palette::surface;
    // Pressed wins over hover: a pressed, hovered button is darkened and never brightened.
    if (shouldDrawButtonAsDown)
        colour = colour.darker (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.brighter (0.08f);

    g.setColour (colour);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (Palette::edge);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto b = button.getLocalBounds().toFloat();
    const bool on = button.getToggleState();

    if (art != nullptr && art->toggle != nullptr && art->toggle->hasImage())
    {
        // Toggle strips have no hover frame, so hover is shown by a faint paper overlay, and only
        // while the toggle is not pressed.
        const int n = art->design.frames ("toggle", 2);
        const int frame = juce::jmin (on ? 1 : 0, n - 1);
        const float scale = art->pixelScale (g);

        if (art->toggle->drawFrame (g, b, scale, frame, n))
        {
            if (shouldDrawButtonAsHighlighted && !shouldDrawButtonAsDown)
            {
                g.setColour (Palette::paper.withAlpha (0.08f));
                g.fillRoundedRectangle (b, 4.0f);
            }

            // A face with panel art carries the toggle's words in the panel.
            if (art->panel != nullptr && art->panel->hasImage())
                return;

            // Insetting 30% of the height from the top and from the bottom leaves 40% for the
            // letters. A 20 px toggle gets 8 px lettering, with 2 px kept clear at each side.
            drawLettering (g, *art, button.getButtonText(), insetClamped (b, 2.0f, 0.3f * b.getHeight()),
                           juce::Justification::centred, scale, Palette::paper);
            return;
        }
    }

    // Without art a toggle looks like a text button that turns accent while on; no tick box.
    drawButtonBackground (g, button, juce::Colours::transparentBlack, shouldDrawButtonAsHighlighted,
                          shouldDrawButtonAsDown);
    // Ink on the accent fill while on, paper on the surface fill while off.
    g.setColour (on ? Palette::ink : Palette::paper);
    g.setFont (plainFont (14.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
juce::Component* LookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Plug-in hosts handle separate desktop windows poorly: open menus inside the editor.
    if (auto* parent = options.getParentComponent())
        return parent;

    // The target may itself be the editor, or it may sit somewhere inside one.
    if (auto* target = options.getTargetComponent())
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (target))
            return editor;
        if (auto* editor = target->findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor;
    }

    // Outside any editor, the framework chooses the parent.
    return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto o = juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);

    auto* editor = box.findParentComponentOfClass<juce::AudioProcessorEditor>();
    // A box outside an editor keeps the framework's options unchanged.
    if (editor == nullptr)
        return o;

    // The needed height is rows × label height (at least 1 px per row), plus 8, plus both borders.
    // With 10 items, 20 px labels and a 4 px border, that is 200 + 8 + 8 = 216. This fits an
    // editor at least 248 px tall.
    const int need =
        box.getNumItems() * juce::jmax (label.getHeight(), 1) + 8 + 2 * getPopupMenuBorderSizeWithOptions (o);

    // When the whole list fits inside the window, show it from the top instead of scrolling
    // to the selected item.
    if (need <= editor->getHeight() - 32)
        o = o.withItemThatMustBeVisible (0);

    return o;
}

// Returns whatever font was set on the label, so labels keep their own font under this
// look-and-feel.
juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

//==============================================================================
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A 6 px margin on every side, with width and height clamped to 0 for controls narrower or
    // shorter than 12 px.
    const juce::Rectangle<float> area ((float)(x + 6), (float)(y + 6), (float)juce::jmax (width - 12, 0),
                                       (float)juce::jmax (height - 12, 0));
    // A linear mapping: sliderPos 0.5 gives the angle halfway between the start and end angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Without an art set, or when drawKnobArt draws nothing, the vector knob is drawn.
    if (art != nullptr && drawKnobArt (g, area, sliderPos, angle, slider))
        return;

    drawKnobVector (g, area, sliderPos, rotaryStartAngle, rotaryEndAngle, angle, slider.isEnabled());
}

bool LookAndFeel::drawKnobArt (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos, float angle,
                               juce::Slider& slider)
{
    const auto artName = slider.getProperties().getWithDefault (knobArtProperty, "knob").toString();
    auto* knobArt = art->find (artName);
    if (knobArt == nullptr)
        return false;

    const float scale = art->pixelScale (g);
    // A count of 1, which is also the default, selects the single turning image instead of a
    // strip.
    const int n = art->design.frames (artName, 1);
    juce::Rectangle<float> drawnArea;

    if (n > 1)
    {
        // roundToInt sends halves to the even neighbour.
        const int frame = juce::roundToInt ((float)(n - 1) * sliderPos);
        if (!knobArt->drawFrame (g, area, scale, frame, n))
            return false;
        drawnArea = area;
    }
    else
    {
        // d is the shorter side of the area, so the turned image is a square centred in the area.
        const float d = 2.0f * (0.5f * juce::jmin (area.getWidth(), area.getHeight()));
        if (d <= 0.0f)
            return false;

        const auto& image = knobArt->imageFor (scale);
        // An invalid image, or one with no width, returns false so the vector knob is drawn
        // instead, and avoids dividing by a zero width below.
        if (!image.isValid() || image.getWidth() < 1)
            return false;

        drawnArea = {area.getX() + (area.getWidth() - d) * 0.5f, area.getY() + (area.getHeight() - d) * 0.5f,
                     d, d};
        const auto w = (float)image.getWidth();
        const auto h = (float)image.getHeight();
        // The image is centred on the origin and scaled so its width becomes d; its height scales
        // by the same factor. It is then rotated to the value angle and moved to the square's
        // centre.
        const auto transform = juce::AffineTransform::translation (-0.5f * w, -0.5f * h)
                                   .scaled (d / w)
                                   .rotated (angle)
                                   .translated (drawnArea.getCentreX(), drawnArea.getCentreY());

        // The saved state keeps the high resampling quality from leaking into later drawing on g.
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (image, transform, false);
    }

    // A disabled knob is dimmed by a 55% ink veil over the whole drawn area, for strip frames as
    // well as the turned image.
    if (!slider.isEnabled())
    {
        g.setColour (Palette::ink.withAlpha (0.55f));
        g.fillRect (drawnArea);
    }
    return true;
}

void LookAndFeel::drawKnobVector (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos,
                                  float startAngle, float endAngle, float angle, bool enabled)
{
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();
    const float radius = 0.5f * juce::jmin (area.getWidth(), area.getHeight());

    // Tiny knobs get no special case: the minimum thickness wins and the radii may go negative.
    const float thickness = juce::jmax (0.14f * radius, 3.0f);
    // Pulling the arc in by half the stroke keeps the stroke within the radius.
    const float arcRadius = radius - 0.5f * thickness;
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (enabled ? Palette::accentDim : Palette::edge);
    g.strokePath (track, stroke);

    // The value arc is drawn only above the minimum position.
    if (sliderPos > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour (enabled ? Palette::accent : Palette::muted);
        g.strokePath (value, stroke);
    }

    // The body sits inside the arc with a gap. With radius 40: arcRadius 37.2, and body 37.2 −
    // 7.84 = 29.36.
    const float body = arcRadius - 1.4f * thickness;
    g.setColour (Palette::surface);
    g.fillEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body);
    g.setColour (Palette::edge);
    g.drawEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body, 1.5f);

    // Upright at angle 0: from 4 px below the body's top edge, 0.45 of the radius toward the centre.
    const float pointerWidth = juce::jmax (0.12f * body, 3.0f);
    juce::Path pointer;
    // The pointer is built around the origin, pointing toward negative y. The rotation and
    // translation below then turn it to the value angle about the knob's centre.
    pointer.addRoundedRectangle (-0.5f * pointerWidth, 4.0f - body, pointerWidth, 0.45f * body,
                                 0.5f * pointerWidth);
    g.setColour (Palette::paper);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The framework builds the box. Only its font and its centred justification are changed here.
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    box->setFont (plainFont (14.0f));
    box->setJustificationType (juce::Justification::centred);
    return box;
}

} // namespace orv
