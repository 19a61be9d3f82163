#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orv
{

/** Keeps an editor's repaints reaching the screen where the display's vertical blank never comes.

    The framework's Windows windows hold every repaint back until the next vertical blank, which a
    thread waits for through DXGI. Under Wine that wait is not implemented, so no blank ever arrives
    and a plug-in's window stops changing after its first paint (a resized window keeps its old
    picture; an animation stands still). Called from an editor's own clock, this watches for blanks
    on the editor's window and, when a few ticks have passed without one, has the window paint what
    is pending. Where blanks arrive (Linux, Windows itself) it never does anything. */
class VBlankFallback : private juce::ComponentPeer::VBlankListener
{
public:
    VBlankFallback() = default;
    ~VBlankFallback() override;

    /** One tick of the owner's clock for the window that holds `component`. */
    void tick (juce::Component& component);

    /** Ticks without a blank after which pending repaints are painted, at every tick from then on. */
    static constexpr int patience = 3;

    /** How often the pending repaints have been painted here. */
    int getFlushes() const noexcept { return flushes; }

private:
    void onVBlank() override { ticksWithoutBlank = 0; }
    void detach();

    juce::ComponentPeer* peer = nullptr;
    int ticksWithoutBlank = 0;
    int flushes = 0;

    JUCE_DECLARE_NON_COPYABLE (VBlankFallback)
};

} // namespace orv
