#pragma once

#include "Design.h"
#include "ImageSet.h"

namespace orv
{

class ArtStore;

/** One editor's view of the shared art: the image sets the kit's own widgets draw from, a copy
    of the design layers, the store for any other art name and the editor's zoom.

    Everything pointed to belongs to the shared art cache and stays valid while the owning editor
    holds its reference to the cache. A default-constructed art set has no art at all. */
class ArtSet
{
public:
    // Fixed slots, null when the store has no set of that art name holding an image.
    ImageSet* knob = nullptr;
    ImageSet* toggle = nullptr;
    ImageSet* button = nullptr;
    ImageSet* lamp = nullptr;
    ImageSet* bezel = nullptr;
    ImageSet* glyphs = nullptr;    // the lettering glyph sheet
    ImageSet* panel = nullptr;     // fills the design area
    ImageSet* lettering = nullptr; // drawn over the panel
    ImageSet* selector = nullptr;

    Design design;             // shares the store's parsed layers
    ArtStore* store = nullptr; // null only in a default-constructed art set
    float zoom = 1.0f;         // design pixels to logical pixels; the editor frame keeps it current

    /** The store's image set of that exact (case-sensitive) art name when it holds an image,
        else null; null without a store. */
    ImageSet* find (const juce::String& artName) const;

    /** Device pixels per design pixel for this context: its physical pixel scale times `zoom`.
        Hand this to every ImageSet drawing call. */
    float pixelScale (juce::Graphics& g) const;
};

} // namespace orv
