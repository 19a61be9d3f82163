// The street engine's cost per stereo output frame, and the real-time factor it allows, at the host rates
// and block sizes that matter, with a fixed distance and with a distance that moves every block.
#include "EngineTestSupport.h"
#include "StreetEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Arguments: sample rate, input channels (1 or 2), whether the distance moves every block, block size, and
// the render's lanes (4 forced, or 8 where the processor has AVX).
void engineBlock (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto inputChannels = static_cast<int> (state.range (1));
    const bool moving = state.range (2) != 0;
    const auto blockSize = static_cast<std::size_t> (state.range (3));
    const auto lanes = static_cast<int> (state.range (4));
    if (!enginetest::ScopedRender::available (lanes))
    {
        state.SkipWithError ("the processor has no AVX");
        return;
    }
    enginetest::ScopedRender chosen (lanes);

    // The processor flushes denormals around every block; so does the benchmark, or silence tails
    // would measure the CPU's denormal penalty instead of the engine.
    enginetest::ScopedFlushDenormals flush;
    StreetEngine engine;
    engine.setDistance (20.0);
    engine.prepare (rate);

    // A few seconds of source material, fed through in host-sized blocks.
    const std::size_t sourceLength = 1u << 17;
    const auto sourceLeft = enginetest::noise (sourceLength, 1);
    const auto sourceRight = enginetest::noise (sourceLength, 2);
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = {left.data(), right.data()};

    std::size_t pos = 0;
    double distance = 8.0;
    for (auto _ : state)
    {
        if (pos + blockSize > sourceLength)
            pos = 0;
        std::memcpy (left.data(), sourceLeft.data() + pos, blockSize * sizeof (float));
        std::memcpy (right.data(), sourceRight.data() + pos, blockSize * sizeof (float));
        pos += blockSize;

        if (moving)
        {
            // Sweeps 8 -> 80 m and jumps back, a new target for every block.
            distance = distance >= 79.0 ? 8.0 : std::min (distance * 1.02, 80.0);
            engine.targetDistance = distance;
        }
        engine.process (channels, inputChannels, static_cast<int> (blockSize));
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    const auto frames = static_cast<double> (state.iterations()) * static_cast<double> (blockSize);
    state.SetItemsProcessed (static_cast<std::int64_t> (frames));
    // Time per stereo frame, and seconds of audio rendered per second of CPU (the real-time factor; the
    // reporter writes it as a rate, "/s").
    state.counters["per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

BENCHMARK (engineBlock)
    ->ArgNames ({"rate", "inputs", "moving", "block", "lanes"})
    ->ArgsProduct ({{44100, 48000, 96000}, {1, 2}, {0, 1}, {32, 64, 512}, {4, 8}})
    ->MinTime (0.2);
// One control step while gliding: the double-precision part of the engine, taken once per 32 samples.
void controlStep (benchmark::State& state)
{
    StreetEngine engine;
    engine.setDistance (8.0);
    engine.prepare (48000.0);
    engine.targetDistance = 80.0;
    int steps = 0;
    for (auto _ : state)
    {
        if (++steps == 1000)
        {
            steps = 0;
            engine.setDistance (8.0);
            engine.targetDistance = 80.0;
        }
        engine.controlStep();
        benchmark::DoNotOptimize (engine.toParams);
    }
}

BENCHMARK (controlStep);
} // namespace

BENCHMARK_MAIN();
