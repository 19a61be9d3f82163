/*
 * Keeps the read-out inert: hidden, click-through, outside accessibility, with a setter and
 * painter that do nothing.
 */
#include "DevReadout.h"

namespace orv
{

DevReadout::DevReadout()
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setVisible (false);
}

DevReadout::~DevReadout() = default;

void DevReadout::setText (const juce::String&) {}

void DevReadout::paint (juce::Graphics&) {}

} // namespace orv
