#include "ImageSet.h"

#include <cmath>

namespace orv
{

namespace
{
// What imageFor and imageAt hand out when there is nothing to return.
const juce::Image& emptyImage()
{
    static const juce::Image empty;
    return empty;
}
} // namespace

void ImageSet::add (int scale, const void* data, int size)
{
    if (scale < 1 || scale > 3 || data == nullptr || size <= 0)
        return;

    // The decoded image (still null while loading) is left alone.
    slots[scale].data = data;
    slots[scale].size = size;
    highestScale = juce::jmax (highestScale, scale);
}

const juce::Image& ImageSet::decoded (int scale) const
{
    auto& slot = slots[scale];

    if (!slot.image.isValid() && slot.data != nullptr)
        slot.image = juce::ImageFileFormat::loadFrom (slot.data, (size_t)slot.size);

    return slot.image;
}

const juce::Image& ImageSet::imageFor (float scale) const
{
    if (highestScale == 0)
        return emptyImage();

    // A hair above a whole number still uses that number's density.
    // Limited before the conversion to int, so an infinite or NaN scale is no undefined cast
    // (NaN fails the first test and gets density 1).
    const float ceiling = std::ceil (scale - 0.001f);
    const int wanted = !(ceiling > 1.0f) ? 1 : (ceiling > 3.0f ? 3 : (int)ceiling);

    for (int s = wanted; s <= 3; ++s)
        if (slots[s].data != nullptr)
            return decoded (s);

    for (int s = wanted - 1; s >= 1; --s)
        if (slots[s].data != nullptr)
            return decoded (s);

    return emptyImage();
}

const juce::Image& ImageSet::imageAt (int scale) const
{
    if (scale < 1 || scale > 3)
        return emptyImage();

    return decoded (scale);
}

juce::Rectangle<int> ImageSet::logicalSize() const
{
    if (highestScale == 0)
        return {};

    const auto& image = decoded (highestScale);

    if (!image.isValid())
        return {};

    return {image.getWidth() / highestScale, image.getHeight() / highestScale};
}

bool ImageSet::draw (juce::Graphics& g, juce::Rectangle<float> area, float scale,
                     juce::RectanglePlacement placement) const
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return false;

    const auto& image = imageFor (scale);

    if (!image.isValid())
        return false;

    g.drawImage (image, area, placement, false);
    return true;
}

bool ImageSet::drawFrame (juce::Graphics& g, juce::Rectangle<float> area, float scale, int index,
                          int count) const
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || count < 1)
        return false;

    const auto& image = imageFor (scale);

    if (!image.isValid())
        return false;

    // Worked out on the chosen variant, so every density shows the same frame.
    const int frameWidth = image.getWidth() / count;

    if (frameWidth <= 0)
        return false;

    index = juce::jlimit (0, count - 1, index);
    const auto frame = image.getClippedImage ({index * frameWidth, 0, frameWidth, image.getHeight()});
    g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit, false);
    return true;
}

bool ImageSet::drawRotated (juce::Graphics& g, juce::Rectangle<float> area, float scale, float angle) const
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return false;

    const auto& image = imageFor (scale);

    if (!image.isValid() || image.getWidth() <= 0)
        return false;

    const float w = (float)image.getWidth();
    const float h = (float)image.getHeight();
    // One factor for both axes: as wide as the area, aspect ratio kept.
    const float s = area.getWidth() / w;

    const auto transform =
        juce::AffineTransform::translation (-w * 0.5f, -h * 0.5f)
            .scaled (s)
            .rotated (angle)
            .translated (area.getX() + area.getWidth() * 0.5f, area.getY() + area.getHeight() * 0.5f);

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (image, transform, false);
    return true;
}

} // namespace orv
