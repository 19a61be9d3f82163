/*
 * Paints the button from art when the "button" strip has an image. The face frame comes from the
 * toggle state, pressing and hovering, and then either one frame of the "words" strip or glyph
 * lettering goes on top. Without that art, painting goes back to TextButton.
 */
#include "ArtButton.h"

#include "Lettering.h"
#include "Palette.h"

namespace orv
{

ArtButton::ArtButton (const juce::String& name) : juce::TextButton (name)
{
    setTitle (name);
    setDescription (name);
}

void ArtButton::setWords (int index, int count)
{
    wordsIndex = index;
    wordsCount = count;
    repaint();
}

void ArtButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown)
{
    if (art == nullptr || art->button == nullptr || !art->button->hasImage())
    {
        juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto bounds = getLocalBounds().toFloat();
    const float scale = art->pixelScale (g);
    const bool toggledOn = getToggleState();

    // No separate pressed frame: held down shows the on face.
    const int frames = art->design.frames ("button", 2);
    const bool on = shouldDrawButtonAsDown || toggledOn;
    // Frame 0 is off and frame 1 is on. Hover gets frame 2 only when the button is off and the
    // strip has three or more frames, so with two frames hovering shows no change.
    int frame = on ? 1 : 0;
    if (frames > 2 && shouldDrawButtonAsHighlighted && !on)
        frame = 2;
    // A strip declared with fewer than two frames counts as 1, so an on button then clamps to
    // frame 0.
    frame = juce::jmin (frame, frames - 1);

    // Whatever happens to the face, the words still go on top.
    art->button->drawFrame (g, bounds, scale, frame, frames);

    if (auto* words = art->find ("words");
        wordsIndex >= 0 && wordsCount > 0 && words != nullptr && words->hasImage())
    {
        words->drawFrame (g, bounds, scale, wordsIndex, wordsCount);
        return;
    }

    // Lettering fills the middle 80% by 40% of the face: a 100 x 40 button gets the box (10, 12,
    // 80, 16) from its origin.
    const auto colour = toggledOn ? Palette::ink : Palette::paper;
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    drawLettering (g, *art, getButtonText(),
                   {x + 0.1f * w, y + 0.3f * h, juce::jmax (0.8f * w, 0.0f), juce::jmax (0.4f * h, 0.0f)},
                   juce::Justification::centred, scale, colour);
}

} // namespace orv
