#include "Lettering.h"

#include "Fonts.h"

namespace orv
{

namespace
{
// The digits, point, minus, plus and a space: enough for values when the design names no order.
const char* const defaultGlyphOrder = "0123456789.-+ ";

float drawWithFont (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, juce::Colour colour)
{
    // Colour and font stay set on the context: callers draw their fallback text in them.
    g.setColour (colour);
    g.setFont (plainFont (area.getHeight()));
    g.drawText (text, area, justification, false);
    return area.getWidth();
}
} // namespace

float drawLettering (juce::Graphics& g, const ArtSet& art, const juce::String& text,
                     juce::Rectangle<float> area, juce::Justification justification, float scale,
                     juce::Colour fallbackColour)
{
    if (art.glyphs == nullptr || !art.glyphs->hasImage() || text.isEmpty())
        return drawWithFont (g, text, area, justification, fallbackColour);

    const auto order = art.design.glyphOrder (defaultGlyphOrder);
    const auto& image = art.glyphs->imageFor (scale);

    if (!image.isValid() || order.isEmpty())
        return drawWithFont (g, text, area, justification, fallbackColour);

    // Pixels left over at the strip's right end belong to no cell.
    const int cellW = image.getWidth() / order.length();
    const int cellH = image.getHeight();

    if (cellW <= 0 || cellH <= 0)
        return drawWithFont (g, text, area, justification, fallbackColour);

    const float drawH = area.getHeight();
    const float drawW = drawH / (float)cellH * (float)cellW;
    // Every character takes a cell's width, drawn or not.
    const float total = (float)text.length() * drawW;

    float x = area.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x += (area.getWidth() - total) * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x += area.getWidth() - total;

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        int cell = order.indexOfChar (c);

        // Lower case may borrow the capital's cell; never the other way round.
        if (cell < 0)
            cell = order.indexOfChar (juce::CharacterFunctions::toUpperCase (c));

        if (cell >= 0)
            g.drawImage (image.getClippedImage ({cellW * cell, 0, cellW, cellH}),
                         {x, area.getY(), drawW, drawH}, juce::RectanglePlacement::stretchToFit, false);

        x += drawW;
    }

    return total;
}

} // namespace orv
