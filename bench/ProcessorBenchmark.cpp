// The whole processor's block (guard, clamping, engine, meter) beside the engine alone on the same
// material, stereo at 48 kHz, so the processor's own share of the cost reads directly off the two
// real-time factors. Also the time prepareToPlay takes at a usual rate and at absurd ones.
#include "StreetEngine.h"
#include "VardleProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int sourceLength = 1 << 17;

std::vector<float> noise (std::uint32_t seed)
{
    std::vector<float> out (sourceLength);
    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f) * 0.5f;
    }
    return out;
}

void report (benchmark::State& state, int blockSize)
{
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<std::int64_t> (frames));
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

// Argument: block size. The source is copied into the block each time in both benchmarks.
void processorBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    VardleProcessor processor;
    processor.apvts.getParameter ("distance")->setValueNotifyingHost (0.4f);
    processor.prepareToPlay (rate, blockSize);
    const auto left = noise (1), right = noise (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + blockSize > sourceLength)
            pos = 0;
        buffer.copyFrom (0, 0, left.data() + pos, blockSize);
        buffer.copyFrom (1, 0, right.data() + pos, blockSize);
        pos += blockSize;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    report (state, blockSize);
}

void engineBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    juce::ScopedNoDenormals noDenormals;
    StreetEngine engine;
    engine.setDistance (8.0 * std::pow (10.0, 0.4)); // where the processor's parameter stands
    engine.prepare (rate);
    const auto left = noise (1), right = noise (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + blockSize > sourceLength)
            pos = 0;
        buffer.copyFrom (0, 0, left.data() + pos, blockSize);
        buffer.copyFrom (1, 0, right.data() + pos, blockSize);
        pos += blockSize;
        engine.process (buffer.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    report (state, blockSize);
}

// Loading a saved state full of entities (argument: kilobytes of entities): the processor's safety
// check with the framework's parse and restore, the check alone (a bad entity at the very end makes
// it refuse the block after reading all of it), and the framework's own parse of the same text.
juce::String entityStateText (benchmark::State& state, bool badEnding)
{
    const auto entities = juce::String::repeatedString ("&amp;&#65;&lt;", (int)(state.range (0) * 1024 / 14));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE note=\"" + entities +
           (badEnding ? "&bad;" : "") + "\"><PARAM id=\"distance\" value=\"50\"/></STATE>";
}

void stateLoad (benchmark::State& state, bool badEnding)
{
    juce::MemoryBlock block;
    VardleProcessor::copyXmlToBinary (*juce::parseXML (entityStateText (state, false)), block);
    if (badEnding)
    {
        // Same size, the block's last entity spoilt: "&lt;" becomes "&l;;".
        auto* bytes = static_cast<char*> (block.getData());
        const auto text = juce::String::fromUTF8 (bytes + 8, (int)block.getSize() - 9);
        const auto at = text.lastIndexOf ("&lt;");
        bytes[8 + at + 2] = ';';
    }
    VardleProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int)block.getSize());
    state.SetBytesProcessed ((std::int64_t)state.iterations() * (std::int64_t)block.getSize());
}

void stateLoadAccepted (benchmark::State& state)
{
    stateLoad (state, false);
}

void stateCheckRefusing (benchmark::State& state)
{
    stateLoad (state, true);
}

void frameworkParse (benchmark::State& state)
{
    const auto text = entityStateText (state, false);
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    state.SetBytesProcessed ((std::int64_t)state.iterations() * (std::int64_t)text.getNumBytesAsUTF8());
}

BENCHMARK (stateLoadAccepted)
    ->ArgName ("kB")
    ->Arg (50)
    ->Arg (200)
    ->Arg (1000)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (stateCheckRefusing)
    ->ArgName ("kB")
    ->Arg (50)
    ->Arg (200)
    ->Arg (1000)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (frameworkParse)->ArgName ("kB")->Arg (50)->Arg (200)->Arg (1000)->Unit (benchmark::kMillisecond);

BENCHMARK (processorBlock)->ArgName ("block")->Arg (64)->Arg (512)->MinTime (0.5);
BENCHMARK (engineBlock)->ArgName ("block")->Arg (64)->Arg (512)->MinTime (0.5);

// What a host waits for in prepareToPlay, at usual rates and at absurd ones, which the processor refuses.
void prepare (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    VardleProcessor processor;
    for (auto _ : state)
        processor.prepareToPlay (sampleRate, 512);
}

BENCHMARK (prepare)
    ->ArgName ("rate")
    ->Arg (48000)
    ->Arg (768000)
    ->Arg (1000000000)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (0.2);
} // namespace
