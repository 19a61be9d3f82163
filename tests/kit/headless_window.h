#pragma once

// Test stand-ins shared by the kit suites: a window that opens nothing, and the smallest processor
// a parameter tree can belong to.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orv::kittest
{

/** A window peer that opens no window. Its component is showing and has a native handle (so
    accessibility handlers exist), pointer events can be sent through it as the operating system
    would, and the repaints that reach it are counted. Keep the pointer over components with the
    normal cursor: showing any other addresses a window that does not exist, which ends the process
    when a display is connected. */
class HeadlessPeer : public juce::ComponentPeer
{
public:
    using juce::ComponentPeer::ComponentPeer;

    void* getNativeHandle() const override { return (void*)this; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal (juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return focused; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override { ++repaints; }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    /** Moves the mouse pointer to a point in the window. */
    void movePointer (juce::Point<float> p)
    {
        handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f,
                          juce::Time::currentTimeMillis());
    }

    /** Repaint requests that reached the window. */
    int repaints = 0;

    /** Whether the window counts as the focused one, so that a component in it can take the
        keyboard focus. */
    bool focused = false;

private:
    juce::Rectangle<int> bounds;
};

/** A top-level component on a HeadlessPeer, holding the component under test (which stays the
    test's own). */
class HeadlessWindow : public juce::Component
{
public:
    /** A window 20 pixels larger than the content's bottom-right corner. */
    explicit HeadlessWindow (juce::Component& content)
        : HeadlessWindow (content, content.getRight() + 20, content.getBottom() + 20)
    {
    }

    HeadlessWindow (juce::Component& content, int width, int height)
    {
        setSize (width, height);
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    HeadlessPeer& peer() const { return *static_cast<HeadlessPeer*> (getPeer()); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new HeadlessPeer (*this, styleFlags);
    }
};

/** The smallest processor a parameter tree can belong to: no buses, no audio work. */
class MinimalProcessor : public juce::AudioProcessor
{
public:
    MinimalProcessor() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "Minimal"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

} // namespace orv::kittest
