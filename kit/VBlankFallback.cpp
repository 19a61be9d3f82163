#include "VBlankFallback.h"

namespace orv
{

VBlankFallback::~VBlankFallback()
{
    detach();
}

void VBlankFallback::detach()
{
    // The window may have gone before its editor; only a live peer still holds the listener.
    if (peer != nullptr && juce::ComponentPeer::isValidPeer (peer))
        peer->removeVBlankListener (this);
    peer = nullptr;
}

void VBlankFallback::tick (juce::Component& component)
{
    auto* current = component.getPeer();
    if (current != peer)
    {
        detach();
        peer = current;
        ticksWithoutBlank = 0;
    }
    if (peer == nullptr)
        return;
    // Adding is idempotent, and also covers a new window that was given the old one's address.
    peer->addVBlankListener (this);

    // Once blanks have stayed away this long, paint at every tick until one arrives.
    ticksWithoutBlank = juce::jmin (ticksWithoutBlank + 1, patience);
    if (ticksWithoutBlank < patience)
        return;

    ++flushes;
    peer->performAnyPendingRepaintsNow();
}

} // namespace orv
