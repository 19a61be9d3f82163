#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace orv
{

/** Layered JSON design files, read by dotted path ("layout.logo", "frames.lamp").

    Layers are searched from the newest, so a product's file overrides the shared one key by
    complete path; a JSON null counts as absent and falls through to older layers. Copies share
    the parsed objects. Read-only once loaded, so any thread may read it.

    Values are design pixels; rectangles are [x, y, width, height], points [x, y, 0, 0];
    angles are degrees clockwise from 12 o'clock. */
class Design
{
public:
    /** Deepest nesting of objects and arrays that a design file may have (the top-level object
        counts as one); a deeper text is refused as malformed before it is parsed. */
    static constexpr int maxNesting = 64;

    /** Parses UTF-8 text (size bytes, or up to the first zero byte) and appends it as the newest
        layer when its top level is an object; anything else, or nesting deeper than maxNesting,
        adds nothing. */
    void addJson (const char* text, int size);

    /** The value at a dotted path in the newest layer that has a non-null one, else void.
        The empty path gives the newest layer's whole object. */
    juce::var get (const juce::String& path) const;

    /** "layout." + name as a rectangle when it is an array of at least four elements, else the
        fallback. Values are used as they are: not rounded, not limited. */
    juce::Rectangle<float> rect (const juce::String& name, juce::Rectangle<float> fallback) const;

    /** True when "layout." + name is an array of at least four elements. */
    bool hasRect (const juce::String& name) const;

    /** "frames." + art name as an int (truncated toward zero), 1 when that is below 2;
        the fallback (unchanged) when absent. */
    int frames (const juce::String& artName, int fallback) const;

    /** "glyphs.order" as text, or the fallback when absent. */
    juce::String glyphOrder (const juce::String& fallback) const;

    /** "knob.startDegrees" and "knob.endDegrees" in radians (end raised to start), or the
        fallback (start, end) unchanged when either is absent. */
    std::pair<float, float> knobAngles (std::pair<float, float> fallback) const;

    /** "design.width" and "design.height" as ints, or the fallback when either is absent. */
    std::pair<int, int> designSize (std::pair<int, int> fallback) const;

    /** The parsed layers, oldest first. */
    const juce::Array<juce::var>& getLayers() const noexcept { return layers; }

private:
    juce::Array<juce::var> layers;
};

} // namespace orv
