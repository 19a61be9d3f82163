// The processor's answers to a host: identity, layouts, the channel guard, bypass, the output meter
// and the distance that reaches the engine.
#include "BufferChecks.h"
#include "TestNames.h"
#include "VardleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Most tests prepare at this rate; the 1 kHz sine in the bypass test is computed for the same 48
// kHz.
constexpr double rate = 48000.0;

void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f)
{
    // A fixed seed makes the noise repeatable, so two renders fed from one seed get identical
    // input and can be compared exactly; samples fall in [-amplitude, amplitude).
    juce::Random random (seed);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

bool allZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return false;
    return true;
}

// Compares only the first `channels` channels, reading b for every sample index of a; returns the
// largest absolute difference, 0 when the buffers match.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels = 2)
{
    float worst = 0.0f;
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return worst;
}

// Returns whether the processor took the layout; callers assert on it before preparing.
bool setLayout (VardleProcessor& processor, const juce::AudioChannelSet& input)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return processor.setBusesLayout (layout);
}

// Renders `input` through a fresh processor prepared at `rate`, with the raw distance set to `metres`
// directly (as a corrupted state or a misbehaving host could leave it).
juce::AudioBuffer<float> renderAtRawDistance (float metres, const juce::AudioBuffer<float>& input)
{
    VardleProcessor processor;
    // Storing into the raw atomic skips the parameter's range, so 5, 100, infinity or NaN reach
    // the processor as they are.
    processor.apvts.getRawParameterValue ("distance")->store (metres);
    // Prepared for the input's full length, so the whole input renders in one block.
    processor.prepareToPlay (rate, input.getNumSamples());
    juce::AudioBuffer<float> buffer (input);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

TEST (Processor, AnswersWhatHostsAsk)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 512);
    EXPECT_EQ (processor.getName(), "Vardle");
    EXPECT_EQ (processor.getTailLengthSeconds(), 3.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // With no bypass parameter, bypassing goes through processBlockBypassed, which the tests below
    // exercise.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    // The single input and output buses are fixed: none can be added or removed.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (Processor, EditorIsCreatedAndDeleted)
{
    VardleProcessor processor;
    // Declared after processor, so the editor is destroyed first, before the processor it belongs
    // to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}

struct LayoutCase
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

// The framework calls an empty set "Discrete #0": it is the disabled bus.
juce::String describe (const juce::AudioChannelSet& set)
{
    // Also strips '#', so the text can become part of a test name.
    return set == juce::AudioChannelSet::disabled() ? "Disabled"
                                                    : set.getDescription().removeCharacters ("#");
}

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << describe (c.input) << " into " << describe (c.output);
}

class Layouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (Layouts, OnlyMonoOrStereoIntoStereo)
{
    VardleProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (GetParam().input);
    layout.outputBuses.add (GetParam().output);
    // The layout is only checked, not applied, so every case asks a fresh processor.
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), GetParam().accepted)
        << GetParam().input.getDescription() << " -> " << GetParam().output.getDescription();
}

INSTANTIATE_TEST_SUITE_P (
    Proposed, Layouts,
    ::testing::Values (
        LayoutCase{juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true},
        LayoutCase{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true},
        LayoutCase{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false},
        LayoutCase{juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false},
        LayoutCase{juce::AudioChannelSet::discreteChannels (1), juce::AudioChannelSet::stereo(), false},
        LayoutCase{juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::stereo(), false},
        LayoutCase{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), false},
        LayoutCase{juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false}),
    [] (const auto& info)
    {
        // testnames::identifier turns the readable description into a name gtest accepts.
        return testnames::identifier (
            (describe (info.param.input) + " into " + describe (info.param.output)).toStdString());
    });

// Each BlockPath test runs once through processBlock and once through processBlockBypassed, so
// both paths are held to the same channel guard, block counter and meter rules.
class BlockPath : public ::testing::TestWithParam<bool>
{
protected:
    void process (VardleProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        if (GetParam())
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }
};

TEST_P (BlockPath, OneChannelBufferComesOutSilentAndUncounted)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 256);
    // One channel is fewer than the stereo output needs: the block is silenced and neither
    // blockCounter nor outputPeak moves.
    juce::AudioBuffer<float> buffer (1, 256);
    fillNoise (buffer, 1);
    process (processor, buffer);
    EXPECT_TRUE (allZero (buffer, 0));
    EXPECT_EQ (processor.blockCounter.load(), 0);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
}

TEST_P (BlockPath, EmptyBlockIsCountedButLeavesThePeak)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 256);
    // A zero-length block still counts as a block but has no samples to measure, so this earlier
    // peak must survive it.
    processor.outputPeak = 0.25f;
    juce::AudioBuffer<float> buffer (2, 0);
    process (processor, buffer);
    EXPECT_EQ (processor.blockCounter.load(), 1);
    EXPECT_EQ (processor.outputPeak.load(), 0.25f);
}

TEST_P (BlockPath, SurplusChannelsAreCleared)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 256);
    // Four channels against a stereo layout: channels 2 and 3 must be cleared while channel 0
    // still carries audio.
    juce::AudioBuffer<float> buffer (4, 256);
    fillNoise (buffer, 2);
    process (processor, buffer);
    EXPECT_TRUE (allZero (buffer, 2));
    EXPECT_TRUE (allZero (buffer, 3));
    EXPECT_FALSE (allZero (buffer, 0));
    EXPECT_EQ (processor.blockCounter.load(), 1);
}

TEST_P (BlockPath, MeterTakesTheLouderChannelAfterTheEditorsExchange)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 3);
    process (processor, buffer);
    // The expected meter is the larger of the two channels' RMS over the whole block, measured on
    // the output.
    const auto level = std::max (buffer.getRMSLevel (0, 0, 512), buffer.getRMSLevel (1, 0, 512));
    EXPECT_FLOAT_EQ (processor.outputPeak.load(), level);

    // The editor takes the peak; a quieter block then sets it to its own level.
    EXPECT_FLOAT_EQ (processor.outputPeak.exchange (0.0f), level);
    // At amplitude 0.01 this block is far quieter than the first, showing that once the editor has
    // zeroed the value the next block sets it afresh rather than keeping the old level.
    fillNoise (buffer, 4, 0.01f);
    process (processor, buffer);
    const auto quieter = std::max (buffer.getRMSLevel (0, 0, 512), buffer.getRMSLevel (1, 0, 512));
    EXPECT_GT (quieter, 0.0f);
    EXPECT_FLOAT_EQ (processor.outputPeak.load(), quieter);

    // A louder value the editor has not taken yet is never lowered.
    processor.outputPeak = 10.0f;
    // With 10 already stored the block's lower level does not replace it, so the editor still sees
    // the loud reading.
    process (processor, buffer);
    EXPECT_EQ (processor.outputPeak.load(), 10.0f);
    // Three blocks went through, each counted once.
    EXPECT_EQ (processor.blockCounter.load(), 3);
}

// false names the processed run, true the bypassed run.
INSTANTIATE_TEST_SUITE_P (ProcessedAndBypassed, BlockPath, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Bypassed" : "Processed"; });

TEST (Bypass, StereoPassesUnchangedAndFeedsTheMeter)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    // Only channel 0 carries the sine; channel 1 stays silent after the clear.
    for (int i = 0; i < 480; ++i)
        buffer.setSample (0, i,
                          std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float)i / 48000.0f));
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (maxDifference (buffer, input), 0.0f);
    // 480 samples at 48 kHz hold exactly ten 1 kHz cycles, so channel 0's RMS is 1/sqrt(2), about
    // 0.70711, and the silent channel 1 loses the comparison.
    EXPECT_NEAR (processor.outputPeak.load(), 0.70710678f, 1e-4f);
    EXPECT_EQ (processor.blockCounter.load(), 1);
}

TEST (Bypass, MonoInputComesOutOnBothChannels)
{
    VardleProcessor processor;
    ASSERT_TRUE (setLayout (processor, juce::AudioChannelSet::mono()));
    processor.prepareToPlay (rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    fillNoise (buffer, 5);
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    // With a mono input bus, bypass copies channel 0 into channel 1 rather than passing channel 1
    // through.
    processor.processBlockBypassed (buffer, midi);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i));
    }
}

TEST (Processing, MonoInputIgnoresWhateverChannelOneHolds)
{
    // Renders differ only in channel 1's noise seed; with a mono input bus only channel 0 is read,
    // so the outputs must match bit for bit.
    auto renderMono = [] (int seedForChannelOne)
    {
        VardleProcessor processor;
        EXPECT_TRUE (setLayout (processor, juce::AudioChannelSet::mono()));
        processor.prepareToPlay (rate, 1024);
        juce::AudioBuffer<float> buffer (2, 1024);
        fillNoise (buffer, 6);
        juce::AudioBuffer<float> garbage (1, 1024);
        fillNoise (garbage, seedForChannelOne);
        buffer.copyFrom (1, 0, garbage, 0, 0, 1024);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    };
    const auto a = renderMono (7);
    const auto b = renderMono (8);
    EXPECT_EQ (maxDifference (a, b), 0.0f);
    // Channel 1 still carries sound, so the equality above is not two silent outputs.
    EXPECT_FALSE (allZero (a, 1));
}

TEST (Processing, RawDistanceOutsideTheRangeIsHeldAtItsEnds)
{
    juce::AudioBuffer<float> input (2, 4096);
    fillNoise (input, 9);
    struct Case
    {
        float raw;
        float heldAt;
    };
    // Below 8 m or negative holds at 8, above 80 or infinite holds at 80, and NaN falls back to
    // the 16 m default; each output must equal the render at its held value exactly.
    for (auto c : {Case{5.0f, 8.0f}, Case{100.0f, 80.0f}, Case{-1.0f, 8.0f},
                   Case{std::numeric_limits<float>::infinity(), 80.0f},
                   Case{std::numeric_limits<float>::quiet_NaN(), 16.0f}})
    {
        const auto out = renderAtRawDistance (c.raw, input);
        EXPECT_TRUE (allFinite (out)) << c.raw;
        EXPECT_EQ (maxDifference (out, renderAtRawDistance (c.heldAt, input)), 0.0f) << c.raw;
    }
    // And the distance does matter, so the comparisons above are not vacuous.
    EXPECT_GT (maxDifference (renderAtRawDistance (8.0f, input), renderAtRawDistance (80.0f, input)), 1e-3f);
}

TEST (Processing, NonFiniteInputSilencesOnlyItsOwnBlock)
{
    struct Case
    {
        float poison;
        int channel;
    };
    // Both channels and NaN as well as both infinities are tried.
    for (auto c :
         {Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{std::numeric_limits<float>::quiet_NaN(), 1},
          Case{std::numeric_limits<float>::infinity(), 0}, Case{-std::numeric_limits<float>::infinity(), 1}})
    {
        SCOPED_TRACE (c.channel);
        VardleProcessor processor;
        // clean never sees the poisoned sample and serves as the reference for recovery.
        VardleProcessor clean;
        processor.prepareToPlay (rate, 512);
        clean.prepareToPlay (rate, 512);
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> buffer (2, 512);
        fillNoise (buffer, 10);
        // A single non-finite sample at index 100 of one channel must silence both channels and
        // keep the meter at 0, while the block is still counted.
        buffer.setSample (c.channel, 100, c.poison);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (allZero (buffer, 0));
        EXPECT_TRUE (allZero (buffer, 1));
        EXPECT_TRUE (std::isfinite (processor.outputPeak.load()));
        EXPECT_EQ (processor.outputPeak.load(), 0.0f);
        EXPECT_EQ (processor.blockCounter.load(), 1);

        // The next clean block plays as from a freshly prepared processor.
        juce::AudioBuffer<float> next (2, 512);
        fillNoise (next, 11);
        juce::AudioBuffer<float> reference (next);
        processor.processBlock (next, midi);
        clean.processBlock (reference, midi);
        EXPECT_TRUE (allFinite (next));
        EXPECT_FALSE (allZero (next, 0));
        // After the poisoned block the processor must behave like one that only saw clean input,
        // so no non-finite value lingers in its state.
        EXPECT_LT (maxDifference (next, reference), 1e-5f);
        EXPECT_GT (processor.outputPeak.load(), 0.0f);
    }
}

TEST (Bypass, NonFiniteInputPassesButStaysOffTheMeter)
{
    VardleProcessor processor;
    processor.prepareToPlay (rate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    fillNoise (buffer, 12);
    buffer.setSample (1, 3, std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    // Bypass passes the infinity through untouched, but the meter ignores the whole block.
    EXPECT_TRUE (std::isinf (buffer.getSample (1, 3)));
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_EQ (processor.blockCounter.load(), 1);

    fillNoise (buffer, 13);
    buffer.setSample (1, 5, std::numeric_limits<float>::quiet_NaN());
    processor.processBlockBypassed (buffer, midi);
    // The NaN block likewise leaves the meter at 0 while adding to the count.
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_EQ (processor.blockCounter.load(), 2);
}

TEST (Processing, BypassDoesNotAdvanceTheEngine)
{
    // A processed stream interrupted by bypassed blocks carries on exactly where it left off.
    juce::AudioBuffer<float> input (2, 2048);
    fillNoise (input, 13);
    // run(true) slips a 300-sample bypassed block of unrelated noise before each processed block;
    // if bypass moved any engine state the two outputs would differ.
    auto run = [&] (bool withBypassedBlocks)
    {
        VardleProcessor processor;
        processor.prepareToPlay (rate, 512);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> output (2, 2048);
        // Four processed blocks of 512 cover the 2048-sample input.
        for (int start = 0; start < 2048; start += 512)
        {
            if (withBypassedBlocks)
            {
                juce::AudioBuffer<float> other (2, 300);
                fillNoise (other, start);
                processor.processBlockBypassed (other, midi);
            }
            juce::AudioBuffer<float> block (2, 512);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, 512);
            processor.processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, 512);
        }
        return output;
    };
    EXPECT_EQ (maxDifference (run (false), run (true)), 0.0f);
}

TEST (Processing, PrepareSnapsToTheCurrentDistance)
{
    // Preparing again discards history and any glide: the output equals a fresh processor's.
    juce::AudioBuffer<float> input (2, 2048);
    fillNoise (input, 14);
    juce::MidiBuffer midi;

    VardleProcessor reused;
    reused.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> warmUp (input);
    reused.processBlock (warmUp, midi);
    // Changing the distance after a block has played leaves the processor partway through a glide
    // when it is prepared again.
    reused.apvts.getParameter ("distance")->setValueNotifyingHost (0.8f);
    reused.processBlock (warmUp, midi);
    // Re-preparing at a new rate and block size must drop history and glide, keeping only the
    // current distance.
    reused.prepareToPlay (rate, 2048);

    VardleProcessor fresh;
    // fresh sets the same distance before its only prepare, so it starts there without a glide.
    fresh.apvts.getParameter ("distance")->setValueNotifyingHost (0.8f);
    fresh.prepareToPlay (rate, 2048);

    juce::AudioBuffer<float> a (input), b (input);
    reused.processBlock (a, midi);
    fresh.processBlock (b, midi);
    EXPECT_EQ (maxDifference (a, b), 0.0f);
}
TEST (Processing, FirstBlockAfterPrepareStartsAtTheDistanceItIsGiven)
{
    // Hosts set the distance between preparing and the first block (an LV2 host restores its state
    // after creating the plug-in; a VST3 host hands parameter changes over with the first block).
    // Nothing has been heard yet, so the render starts at that distance, as if prepared there;
    // later changes glide as before, and a bypassed block in between changes nothing.
    juce::AudioBuffer<float> input (2, 4096);
    fillNoise (input, 15);
    juce::MidiBuffer midi;
    const auto render = [&] (float preparedAt, float playedAt, bool bypassFirst)
    {
        VardleProcessor processor;
        auto* distance = processor.apvts.getParameter ("distance");
        // preparedAt is set before prepareToPlay and playedAt after it, before any processed
        // block.
        distance->setValueNotifyingHost (distance->convertTo0to1 (preparedAt));
        processor.prepareToPlay (rate, 4096);
        distance->setValueNotifyingHost (distance->convertTo0to1 (playedAt));
        if (bypassFirst)
        {
            juce::AudioBuffer<float> other (2, 256);
            fillNoise (other, 3);
            processor.processBlockBypassed (other, midi);
        }
        juce::AudioBuffer<float> output (input);
        processor.processBlock (output, midi);
        return output;
    };
    // Reference render: prepared and played at 40 m.
    const auto atForty = render (40.0f, 40.0f, false);
    // Moving from 16 m to 40 m before the first block must give exactly the 40 m render.
    EXPECT_EQ (maxDifference (render (16.0f, 40.0f, false), atForty), 0.0f);
    // The same from 80 m, with a bypassed block in between that must not count as the first block.
    EXPECT_EQ (maxDifference (render (80.0f, 40.0f, true), atForty), 0.0f);

    // A change after the first block glides: the second block differs from a render prepared there.
    VardleProcessor gliding, prepared;
    for (auto* p : {&gliding, &prepared})
        p->prepareToPlay (rate, 4096);
    juce::AudioBuffer<float> first (input), ignored (input);
    // Both play one block first, so the change that follows does not land before the first block.
    gliding.processBlock (first, midi);
    prepared.processBlock (ignored, midi);
    gliding.apvts.getParameter ("distance")->setValueNotifyingHost (0.9f);
    prepared.apvts.getParameter ("distance")->setValueNotifyingHost (0.9f);
    // prepared is prepared again after the change and starts at the new distance, while gliding
    // has to move there during its second block; a difference above 1e-3 shows the glide.
    prepared.prepareToPlay (rate, 4096);
    juce::AudioBuffer<float> a (input), b (input);
    gliding.processBlock (a, midi);
    prepared.processBlock (b, midi);
    EXPECT_GT (maxDifference (a, b), 1e-3f);
}
} // namespace
