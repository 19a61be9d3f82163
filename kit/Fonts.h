#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orv
{

/** A font of exactly this height (not a point size, never rounded) in the default typeface. */
juce::Font plainFont (float height);

/** The bold style of the default typeface at exactly this height. */
juce::Font boldFont (float height);

} // namespace orv
