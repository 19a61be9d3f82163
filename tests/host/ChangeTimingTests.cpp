// Where the hosting code's renders apply a parameter change: at the change's own sample, splitting the
// block that holds it, both in the whole-buffer render and in the streamed one. A stand-in instance
// records the blocks it is given and the parameter's value during each, so the test sees exactly
// what a plug-in is handed; what our own plug-in files make of it is tested in HostTests.cpp and
// VardleHostTests.cpp.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{
// One block as the instance was given it: where it starts in the render, how long it is, and the
// parameter's value during it (in hundredths, the same units as the change texts).
struct Block
{
    juce::int64 start;
    int length;
    int value;

    bool operator== (const Block& other) const
    {
        return start == other.start && length == other.length && value == other.value;
    }
};

[[maybe_unused]] void PrintTo (const Block& block, std::ostream* out)
{
    *out << "{" << block.start << ", " << block.length << ", " << block.value << "}";
}

class PlainParameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "Distance"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue() / 100.0f; }
    juce::String getParameterID() const override { return "distance"; }

private:
    float value = 0.0f;
};

// Writes the parameter's value into the left output and passes the left input to the right output,
// and records every block.
class RecordingInstance final : public juce::AudioPluginInstance
{
public:
    RecordingInstance()
        : juce::AudioPluginInstance (BusesProperties()
                                         .withInput ("In", juce::AudioChannelSet::stereo())
                                         .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        auto owned = std::make_unique<PlainParameter>();
        parameter = owned.get();
        addHostedParameter (std::move (owned));
        setPlayConfigDetails (2, 2, 48000.0, 1024);
    }

    std::vector<Block> blocks;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto value = parameter->getValue();
        const int length = buffer.getNumSamples();
        blocks.push_back ({rendered, length, juce::roundToInt (value * 100.0f)});
        rendered += length;
        buffer.copyFrom (1, 0, buffer, 0, 0, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, value);
    }

    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        description.name = getName();
    }
    const juce::String getName() const override { return "Recorder"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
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

private:
    PlainParameter* parameter = nullptr;
    juce::int64 rendered = 0;
};

juce::AudioBuffer<float> ramp (int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, (float)i);
    return buffer;
}

struct Render
{
    std::vector<Block> blocks;
    juce::AudioBuffer<float> output;
};

Render whole (const juce::AudioBuffer<float>& input, const pluginhost::RenderOptions& options)
{
    RecordingInstance plugin;
    auto output = pluginhost::render (plugin, input, options);
    return {plugin.blocks, output};
}

Render streamed (const juce::AudioBuffer<float>& input, const pluginhost::RenderOptions& options)
{
    RecordingInstance plugin;
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    int written = 0;
    const auto read = [&] (juce::AudioBuffer<float>& into, juce::int64 start)
    {
        for (int channel = 0; channel < into.getNumChannels(); ++channel)
            into.copyFrom (channel, 0, input, channel, (int)start, into.getNumSamples());
        return true;
    };
    const auto write = [&] (const juce::AudioBuffer<float>& stretch)
    {
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, written, stretch, channel, 0, stretch.getNumSamples());
        written += stretch.getNumSamples();
        return true;
    };
    EXPECT_TRUE (pluginhost::renderStreamed (plugin, 2, input.getNumSamples(), options, read, write));
    EXPECT_EQ (written, input.getNumSamples());
    return {plugin.blocks, output};
}

struct SplitCase
{
    const char* name;
    int total;
    std::vector<int> sizes;
    std::vector<pluginhost::ParameterChange> changes;
    std::vector<Block> expected; // the blocks from the first expected one's start on
};

[[maybe_unused]] void PrintTo (const SplitCase& splitCase, std::ostream* out)
{
    *out << splitCase.name;
}

class ChangeTiming : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (ChangeTiming, EachChangeTakesEffectAtItsOwnSample)
{
    const auto& c = GetParam();
    pluginhost::RenderOptions options;
    options.blockSizes = c.sizes;
    options.changes = c.changes;
    const auto input = ramp (c.total);

    for (const auto& [how, render] :
         {std::pair{"whole", whole (input, options)}, std::pair{"streamed", streamed (input, options)}})
    {
        SCOPED_TRACE (how);
        std::vector<Block> from;
        for (const auto& block : render.blocks)
            if (block.start >= c.expected.front().start)
                from.push_back (block);
        EXPECT_EQ (from, c.expected);

        // Each sample is rendered once, in order, from its own input, with the value of the last
        // change at or before it.
        size_t nextChange = 0;
        int value = 0;
        for (int i = 0; i < c.total; ++i)
        {
            while (nextChange < c.changes.size() && c.changes[nextChange].sample <= i)
                value = c.changes[nextChange++].text.getIntValue();
            ASSERT_EQ (juce::roundToInt (render.output.getSample (0, i) * 100.0f), value) << "sample " << i;
            ASSERT_EQ (render.output.getSample (1, i), (float)i) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ChangeTiming,
    ::testing::Values (
        SplitCase{
            "NoChangesNoSplit", 1600, {512}, {}, {{0, 512, 0}, {512, 512, 0}, {1024, 512, 0}, {1536, 64, 0}}},
        // On block starts (the first sample too) nothing is split: the blocks of a render without them.
        SplitCase{"OnBlockStarts",
                  1600,
                  {512},
                  {{0, "40"}, {512, "8"}, {1536, "80"}},
                  {{0, 512, 40}, {512, 512, 8}, {1024, 512, 8}, {1536, 64, 80}}},
        SplitCase{"InsideABlock",
                  1600,
                  {512},
                  {{700, "40"}},
                  {{0, 512, 0}, {512, 188, 0}, {700, 324, 40}, {1024, 512, 40}, {1536, 64, 40}}},
        // No block starts after 1536: once, a change here was accepted and never applied.
        SplitCase{"InsideTheLastBlock",
                  1600,
                  {512},
                  {{1550, "80"}},
                  {{0, 512, 0}, {512, 512, 0}, {1024, 512, 0}, {1536, 14, 0}, {1550, 50, 80}}},
        SplitCase{"OnTheLastSample", 1600, {512}, {{1599, "80"}}, {{1536, 63, 0}, {1599, 1, 80}}},
        // Two at one sample: the later one holds from there.
        SplitCase{"SeveralInsideOneBlock",
                  1600,
                  {512},
                  {{600, "8"}, {700, "40"}, {700, "80"}, {1000, "12"}},
                  {{0, 512, 0},
                   {512, 88, 0},
                   {600, 100, 8},
                   {700, 300, 80},
                   {1000, 24, 12},
                   {1024, 512, 12},
                   {1536, 64, 12}}},
        // A split block's parts are together one block of the cycle of sizes.
        SplitCase{"SplitBlockIsOneOfTheCycle",
                  1600,
                  {512, 100},
                  {{300, "40"}, {560, "8"}},
                  {{0, 300, 0},
                   {300, 212, 40},
                   {512, 48, 40},
                   {560, 52, 8},
                   {612, 512, 8},
                   {1124, 100, 8},
                   {1224, 376, 8}}},
        // The streamed render reads a stretch of 65536 samples at a time and never lets a block span
        // its end: the block from 65000 is read into the next stretch whole, then split.
        SplitCase{"InsideABlockAcrossAStretchEdge",
                  70000,
                  {1000},
                  {{65700, "40"}},
                  {{64000, 1000, 0},
                   {65000, 700, 0},
                   {65700, 300, 40},
                   {66000, 1000, 40},
                   {67000, 1000, 40},
                   {68000, 1000, 40},
                   {69000, 1000, 40}}}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
