#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orv
{

/** The PNG variants of one art name at pixel densities 1, 2 and 3.

    The bytes stay where the caller keeps them (embedded resources); a variant is decoded only
    the first time a drawing scale chooses it, so a window drawn at scale 1 never pays for the
    large high-density files. Not thread-safe: decoding writes the slot, so use one thread
    (the message thread) for everything but `add` during loading.

    A strip is one image of n equal-width frames side by side, frame 0 at the left; the frame
    count is the caller's (normally the design key "frames." + art name). */
class ImageSet
{
public:
    ImageSet() = default;
    ImageSet (const ImageSet&) = delete;
    ImageSet& operator= (const ImageSet&) = delete;

    /** Records the PNG bytes of one density (1..3), used in place. Ignored for any other scale,
        null data or a size of 0 or less; a later call for the same scale replaces the earlier. */
    void add (int scale, const void* data, int size);

    /** The variant chosen for a drawing scale (device pixels per design pixel), decoded on first
        use. Prefers the smallest density at or above the scale, else the largest below. A chosen
        variant that does not decode gives an invalid image: no other density is tried. */
    const juce::Image& imageFor (float scale) const;

    /** One density's image (decoded on first use); invalid when absent or undecodable, and the
        empty image for a scale outside 1..3. */
    const juce::Image& imageAt (int scale) const;

    /** The art's size in design pixels: the highest density's size divided by that density
        (0 x 0 without a decodable image). Returned at the origin. */
    juce::Rectangle<int> logicalSize() const;

    /** The highest density recorded; 0 while the set holds no image. */
    int getHighestScale() const noexcept { return highestScale; }

    /** True when at least one density has been recorded. */
    bool hasImage() const noexcept { return highestScale > 0; }

    /** Draws the chosen variant into the area with the placement. False (nothing drawn) for an
        empty area or no valid image. */
    bool draw (juce::Graphics& g, juce::Rectangle<float> area, float scale,
               juce::RectanglePlacement placement) const;

    /** Draws frame `index` (clamped to 0..count-1) of a `count`-frame strip, stretched into the
        area. False for an empty area, count < 1, no valid image or a frame narrower than 1 px. */
    bool drawFrame (juce::Graphics& g, juce::Rectangle<float> area, float scale, int index, int count) const;

    /** Draws the image as wide as the area (aspect kept), centred on the area's centre and turned
        clockwise by `angle` radians, with high-quality resampling. False for an empty area or no
        valid image. */
    bool drawRotated (juce::Graphics& g, juce::Rectangle<float> area, float scale, float angle) const;

    /** One pixel density. */
    struct Slot
    {
        const void* data = nullptr; // PNG bytes, not owned; null while this density is absent
        int size = 0;               // byte count of data; 0 while absent
        juce::Image image;          // null until first decoded
    };

private:
    // Decodes the slot when it holds bytes but no valid image yet (a failed decode is retried).
    const juce::Image& decoded (int scale) const;

    // Indexed directly by scale; element 0 is unused.
    mutable Slot slots[4];
    int highestScale = 0;
};

} // namespace orv
