#pragma once

// A product-less demonstration of the kit frame for the tests: a processor with one parameter, an
// editor built on orv::EditorBase with one knob, art tables made in memory, and pixel helpers.

#include "EditorBase.h"
#include "Knob.h"
#include "foundation_fixtures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace orv::frametest
{

inline const ProductInfo demoProduct{"Demo", "1.2.3", "Maker", "https://maker.example"};

/** The smallest processor an editor can sit on: one float parameter "amount", no audio work. */
class DemoProcessor : public juce::AudioProcessor
{
public:
    DemoProcessor() : state (*this, nullptr, "STATE", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"amount", 1}, "Amount", juce::NormalisableRange<float> (0.0f, 10.0f), 2.5f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [] (float v, int) { return juce::String (v, 1) + " u"; })));
        return layout;
    }

    const juce::String getName() const override { return "Demo"; }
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

    juce::AudioProcessorValueTreeState state;
};

/** A product editor in miniature: the frame, one knob in the content rectangle, and a record of
    every content rectangle the frame handed to layoutContent. */
class DemoEditor : public EditorBase
{
public:
    DemoEditor (DemoProcessor& p, const ArtSource& source)
        : EditorBase (p, source, 720, 540, demoProduct), knob (p.state, "amount", "Amount")
    {
        addAndMakeVisible (knob);
        applyDesignSize();
    }

    void layoutContent (juce::Rectangle<int> content) override
    {
        contents.push_back (content);
        knob.setBounds (content.withSizeKeepingCentre (juce::jmin (100, content.getWidth()),
                                                       juce::jmin (118, content.getHeight())));
    }

    using EditorBase::artSet;
    using EditorBase::paintBackdrop;

    Knob knob;
    std::vector<juce::Rectangle<int>> contents;
};

/** Art made in memory and loaded through the shared cache, the way a frame loads its own. Keep it
    alive for as long as anything draws with its art set. */
struct LoadedArt
{
    test::Resources resources;
    std::shared_ptr<ArtStoreCache> cache;
    ArtSet set;

    ArtSource load()
    {
        const auto source = resources.source();
        cache = ArtStoreCache::getShared();
        set = cache->storeFor (source)->makeArtSet();
        return source;
    }
};

/** Colour equality within a per-channel tolerance (anti-aliased edges, resampling). */
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int)a - (int)b); };
    if (diff (actual.getAlpha(), expected.getAlpha()) <= tolerance &&
        diff (actual.getRed(), expected.getRed()) <= tolerance &&
        diff (actual.getGreen(), expected.getGreen()) <= tolerance &&
        diff (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.toDisplayString (true) << " is not near " << expected.toDisplayString (true);
}

/** Saves a picture into the working directory when a check on it failed, so it can be looked at. */
inline void keepForInspection (const juce::Image& image, const juce::String& name)
{
    if (!::testing::Test::HasFailure())
        return;
    juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile ("frame_" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Counts repaints of a component without a window: repaint() invalidates its cached image. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

    int count = 0;
};

/** A window that opens nothing: a component on it is showing and reachable by pointer events
    that the test sends through the peer, as the operating system would. Keep the pointer over
    components with the normal cursor: showing any other addresses a window that does not exist,
    which ends the process when a display is connected. */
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
    void repaint (const juce::Rectangle<int>&) override {}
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

    /** Whether the window counts as the focused one, so that a component in it can take the
        keyboard focus. */
    bool focused = false;

private:
    juce::Rectangle<int> bounds;
};

/** A top-level component on a HeadlessPeer, holding the component under test. */
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Component& content)
    {
        setSize (content.getRight() + 20, content.getBottom() + 20);
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
        removeAllChildren(); // the content belongs to the test
    }

    HeadlessPeer& peer() { return *static_cast<HeadlessPeer*> (getPeer()); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new HeadlessPeer (*this, styleFlags);
    }
};

} // namespace orv::frametest
