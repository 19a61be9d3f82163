/*
 * Builds plain and bold default-typeface fonts at an exact height.
 */
#include "Fonts.h"

namespace orv
{

juce::Font plainFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

} // namespace orv
