#pragma once

// A product-less demonstration of the kit frame for the tests: a processor with one parameter, an
// editor built on orv::EditorBase with one knob, art tables made in memory, and pixel helpers.

#include "EditorBase.h"
#include "Knob.h"
#include "foundation_fixtures.h"
#include "headless_window.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace orv::frametest
{

inline const ProductInfo demoProduct{"Demo", "1.2.3", "Maker", "https://maker.example"};

/** The smallest processor an editor can sit on: one float parameter "amount", no audio work. */
class DemoProcessor : public kittest::MinimalProcessor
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

using kittest::HeadlessPeer;
using kittest::HeadlessWindow;

} // namespace orv::frametest
