/*
 * Shows a status as one of four looks, picked from the state in paint: a frame of the art set's
 * lamp strip when it draws, otherwise a palette disc. setState updates the accessible description,
 * notifies screen readers and repaints, but only when the state or description actually changed.
 */
#include "Lamp.h"

#include "Palette.h"

namespace orv
{

Lamp::Lamp (const juce::String& name)
{
    setTitle (name);
    // Matches what setState builds for state 0 with empty spoken text, so that first call changes
    // nothing.
    setDescription (name + ": off");
    // A lamp only shows; whatever lies under it takes the clicks.
    setInterceptsMouseClicks (false, false);
}

void Lamp::setState (int newState, const juce::String& spokenText)
{
    const auto word = spokenText.isNotEmpty() ? spokenText : juce::String ("off");
    const auto newDescription = getTitle() + ": " + word;

    if (newState == state && newDescription == getDescription())
        return;

    state = newState;
    setDescription (newDescription);

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    repaint();
}

void Lamp::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Every state outside 0..2, negative ones included, shares look 3.
    const int look = (state >= 0 && state <= 2) ? state : 3;

    if (art != nullptr && art->lamp != nullptr && art->lamp->hasImage())
    {
        const int frames = art->design.frames ("lamp", 3);
        // A shorter strip reuses its last frame: two frames and look 3 give frame 1.
        const int frame = juce::jmin (look, frames - 1);

        // A failed strip draw falls through to the vector disc.
        if (art->lamp->drawFrame (g, bounds, art->pixelScale (g), frame, frames))
            return;
    }

    static const juce::Colour looks[] = {Palette::edge, Palette::amber, Palette::green, Palette::accent};
    const auto colour = looks[look];

    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float d = juce::jmin (w, h);
    const float side = juce::jmax (d - 0.24f * d, 0.0f);
    // Centred square of the shorter side, inset 12% per edge: 50 x 40 gives d 40, side 30.4.
    const juce::Rectangle<float> disc (x + (w - d) / 2.0f + 0.12f * d, y + (h - d) / 2.0f + 0.12f * d, side,
                                       side);

    g.setColour (colour);
    g.fillEllipse (disc);

    // Any non-zero state is lit, including those shown with look 3.
    if (state != 0)
    {
        const float grow = 0.14f * d;
        const float haloSide = juce::jmax (side + 0.28f * d, 0.0f);
        g.setColour (colour.withAlpha (0.25f));
        g.fillEllipse ({disc.getX() - grow, disc.getY() - grow, haloSide, haloSide});
    }

    g.setColour (Palette::ink.withAlpha (0.6f));
    g.drawEllipse (disc, juce::jmax (0.06f * d, 1.0f));
}

std::unique_ptr<juce::AccessibilityHandler> Lamp::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

} // namespace orv
