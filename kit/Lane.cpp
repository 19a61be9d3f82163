#include "Lane.h"

#include <cmath>

namespace orv
{

namespace
{
// Limits a reading or a marker position to 0..1. One that is not a number would slip through a
// plain clamp, so it shows as 0 instead.
float toUnitRange (float v)
{
    return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
}
} // namespace

Lane::Lane (const juce::String& name)
{
    setTitle (name);
    // Clicks stop here (nothing behind the bar reacts) but the lane handles none of them.
    setInterceptsMouseClicks (true, false);
}

void Lane::setValue (float newValue, const juce::String& spokenText)
{
    newValue = toUnitRange (newValue);

    // Meters update often: skip repaints for changes nobody can see, unless there is news to speak.
    if (std::abs (newValue - value) < 0.002f && spokenText.isEmpty())
        return;

    value = newValue;

    if (spokenText.isNotEmpty())
        setDescription (getTitle() + ": " + spokenText);

    repaint();
}

void Lane::setMarker (int index, float position, juce::Colour colour, const juce::String& label)
{
    if (index < 0 || index >= numMarkers)
        return;

    markers[(size_t)index] = {toUnitRange (position), colour, label, true};
    repaint();
}

void Lane::clearMarkers()
{
    markers.fill (Marker{});
    repaint();
}

void Lane::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float scale = art != nullptr ? art->pixelScale (g) : 1.0f;

    const juce::Image* bezel = nullptr;
    if (art != nullptr && art->bezel != nullptr && w > 0.0f && h > 0.0f)
        if (const auto& image = art->bezel->imageFor (scale); image.isValid())
            bezel = &image;

    if (bezel != nullptr)
    {
        g.drawImage (*bezel, bounds, juce::RectanglePlacement::stretchToFit, false);
    }
    else if (art != nullptr && art->panel != nullptr && art->panel->hasImage())
    {
        // The lane sits on the painted panel: no box of its own.
    }
    else
    {
        g.setColour (Palette::ink.darker (0.4f));
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (Palette::edge);
        g.drawRoundedRectangle (
            {x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f)}, 3.0f, 1.0f);
    }

    const float inset = 0.22f * h;
    const float bx = x + inset, by = y + inset;
    const float bw = juce::jmax (w - 2.0f * inset, 0.0f), bh = juce::jmax (h - 2.0f * inset, 0.0f);

    if (bw <= 0.0f || bh <= 0.0f)
        return;

    g.setColour (fillColour);

    if (bipolar)
    {
        const float mid = bx + bw / 2.0f;
        const float dv = (value - 0.5f) * bw;
        g.fillRect (juce::Rectangle<float> (juce::jmin (mid + dv, mid), by, std::abs (dv), bh));
    }
    else
    {
        g.fillRect (juce::Rectangle<float> (bx, by, juce::jmax (value * bw, 0.0f), bh));
    }

    // Markers span the whole lane, not only the bar, so they stay readable over a thin fill.
    for (const auto& marker : markers)
    {
        if (!marker.visible)
            continue;

        g.setColour (marker.colour);
        g.fillRect (juce::Rectangle<float> (bx + bw * marker.position - 1.0f, y, 2.0f, h));
    }
}

std::unique_ptr<juce::AccessibilityHandler> Lane::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

} // namespace orv
