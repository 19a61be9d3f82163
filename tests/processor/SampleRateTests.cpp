// Sample rates from the usual ones to the absurd: the processor renders at the supported rates and, at any
// other (NaN, 0, negative, tiny, 1 GHz, 1e300), prepares at once without allocating for it, never throws
// into the host and passes its input through as when bypassed; so it does when preparing runs out of memory.
#include "AllocationHooks.h"
#include "BufferChecks.h"
#include "TestNames.h"
#include "VardleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{
void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return worst;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                         sizeof (float) * (size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}

// Renders `blocks` blocks of noise of 512 samples through a processor already prepared, one after the other.
juce::AudioBuffer<float> renderNoise (VardleProcessor& processor, int blocks, int seed)
{
    juce::AudioBuffer<float> output (2, 512 * blocks);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> block (2, 512);
        fillNoise (block, seed + b);
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, 512 * b, block, channel, 0, 512);
    }
    return output;
}

struct RateCase
{
    double rate;
    bool rendered;
};

std::string describe (double rate)
{
    std::ostringstream text;
    text << rate << " Hz";
    return text.str();
}

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << describe (c.rate) << (c.rendered ? ", rendered" : ", passed through");
}

class AtRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (AtRate, PreparesAtOnceAndRendersOrPassesThrough)
{
    const auto [rate, rendered] = GetParam();
    VardleProcessor processor;

    hooks::startCounting();
    EXPECT_NO_THROW (processor.prepareToPlay (rate, 512));
    const auto prepared = hooks::stopCounting();
    // What the supported rates need is at most the engine's lines at 768 kHz (8.3 MB); at any other rate
    // nothing is sized at all.
    EXPECT_LT (prepared.bytes, rendered ? 10u << 20 : 4096u);

    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        juce::AudioBuffer<float> buffer (2, 512);
        fillNoise (buffer, 20 + block);
        const juce::AudioBuffer<float> input (buffer);
        processor.outputPeak = 0.0f;
        processor.processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer));
        EXPECT_EQ (processor.blockCounter.load(), block + 1);
        if (rendered)
        {
            EXPECT_GT (maxDifference (buffer, input), 1e-3f) << "not processed";
            EXPECT_GT (processor.outputPeak.load(), 0.0f);
        }
        else
        {
            EXPECT_TRUE (identical (buffer, input)) << "not passed through unchanged";
            // The meter shows what passes, as for a bypassed block.
            EXPECT_FLOAT_EQ (processor.outputPeak.load(),
                             std::max (input.getRMSLevel (0, 0, 512), input.getRMSLevel (1, 0, 512)));
        }
    }
}

constexpr auto inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P (
    Rates, AtRate,
    ::testing::Values (RateCase{0.0, false}, RateCase{-48000.0, false},
                       RateCase{std::numeric_limits<double>::quiet_NaN(), false}, RateCase{inf, false},
                       RateCase{-inf, false}, RateCase{0.05, false}, RateCase{7999.0, false},
                       RateCase{8000.0, true}, RateCase{44100.0, true}, RateCase{768000.0, true},
                       RateCase{768001.0, false}, RateCase{1e9, false}, RateCase{5e9, false},
                       RateCase{1e300, false}),
    [] (const auto& info) { return testnames::identifier (describe (info.param.rate)); });

// At an unsupported rate every block does what a bypassed block does, whatever the layout and the buffer
// hold: a mono input on both outputs, surplus channels cleared, a non-finite sample passed on but kept off
// the meter, a buffer of one channel silenced and uncounted.
TEST (UnsupportedRate, EveryBlockIsWhatBypassMakesOfIt)
{
    for (const bool mono : {false, true})
    {
        SCOPED_TRACE (mono ? "mono input" : "stereo input");
        VardleProcessor passing, bypassed;
        for (auto* p : {&passing, &bypassed})
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (p->setBusesLayout (layout));
        }
        passing.prepareToPlay (1e9, 512);
        bypassed.prepareToPlay (48000.0, 512);

        juce::MidiBuffer midi;
        int round = 0;
        for (const int channels : {2, 4, 1})
            for (const bool poisoned : {false, true})
            {
                SCOPED_TRACE (std::to_string (channels) + " channels" + (poisoned ? ", poisoned" : ""));
                juce::AudioBuffer<float> a (channels, 300);
                fillNoise (a, 40 + round++);
                if (poisoned)
                    a.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
                juce::AudioBuffer<float> b (a);
                passing.processBlock (a, midi);
                bypassed.processBlockBypassed (b, midi);
                EXPECT_TRUE (identical (a, b));
                EXPECT_EQ (passing.outputPeak.load(), bypassed.outputPeak.load());
                EXPECT_EQ (passing.blockCounter.load(), bypassed.blockCounter.load());
            }
        EXPECT_GT (passing.outputPeak.load(), 0.0f);
    }
}

// A host that tries an absurd rate and comes back to a usual one gets the plug-in it had: the render is a
// fresh processor's, bit for bit.
TEST (UnsupportedRate, ASupportedRateAfterwardsRendersAsAFreshProcessor)
{
    VardleProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    const auto expected = renderNoise (fresh, 6, 60);

    VardleProcessor returning;
    returning.prepareToPlay (48000.0, 512);
    renderNoise (returning, 3, 1);
    for (const double absurd : {1e9, std::numeric_limits<double>::quiet_NaN(), 0.05})
    {
        returning.prepareToPlay (absurd, 512);
        renderNoise (returning, 2, 2);
    }
    returning.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (identical (renderNoise (returning, 6, 60), expected));
}

// Preparing that runs out of memory (an allocation throws, here every one of 100 kB or more, which at
// 96 kHz the engine's flutter lines are) leaves the plug-in passing its input through, not half prepared;
// the next prepare with memory to spare renders as a fresh processor.
TEST (PrepareFailure, OutOfMemoryLeavesThePluginPassingThrough)
{
    VardleProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    renderNoise (processor, 2, 3);
    {
        hooks::ScopedAllocationFailure exhausted (100 * 1024);
        EXPECT_NO_THROW (processor.prepareToPlay (96000.0, 512));
    }
    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 4);
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (identical (buffer, input));

    processor.prepareToPlay (96000.0, 512);
    VardleProcessor fresh;
    fresh.prepareToPlay (96000.0, 512);
    EXPECT_TRUE (identical (renderNoise (processor, 4, 70), renderNoise (fresh, 4, 70)));
}
} // namespace
