#pragma once

#include "ArtSet.h"

namespace orv
{

/** Draws one line of text from the glyph strip (`art.glyphs`, cells in the order of the design key
    "glyphs.order") at the area's height, justified left, centred or right; returns the width the
    line takes. Characters missing from the order (also after upper-casing) leave a one-cell gap.

    Without a usable strip it draws the text in plainFont of the area's height and
    `fallbackColour` (leaving that colour and font set on g) and returns the area's width.
    `scale` chooses the strip's density: pass art.pixelScale (g). */
float drawLettering (juce::Graphics& g, const ArtSet& art, const juce::String& text,
                     juce::Rectangle<float> area, juce::Justification justification, float scale,
                     juce::Colour fallbackColour);

} // namespace orv
