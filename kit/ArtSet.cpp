#include "ArtSet.h"

#include "ArtStore.h"

namespace orv
{

ImageSet* ArtSet::find (const juce::String& artName) const
{
    return store != nullptr ? store->find (artName) : nullptr;
}

float ArtSet::pixelScale (juce::Graphics& g) const
{
    // The context's factor already holds the display's scale and the transforms in force.
    return g.getInternalContext().getPhysicalPixelScaleFactor() * zoom;
}

} // namespace orv
