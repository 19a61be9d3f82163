// The street engine's cost per stereo output frame, and the real-time factor it allows, at the host rates
// and block sizes that matter, with a fixed distance and with a distance that moves every block, on the
// four-lane render and on the eight-lane one side by side; many engines in turn, as a host runs many
// instances; and the memory each engine holds once prepared.
#include "EngineTestSupport.h"
#include "StreetEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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

// Many engines, each with its own buffers and fed its own block in turn, as a host runs many instances of the
// plug-in: 48 kHz stereo, blocks of 256, the distance moving every block. Arguments: engines, lanes. The
// cost per frame per instance grows with the engines only as far as their lines outgrow the caches.
void manyEngines (benchmark::State& state)
{
    const auto count = static_cast<std::size_t> (state.range (0));
    const auto lanes = static_cast<int> (state.range (1));
    if (!enginetest::ScopedRender::available (lanes))
    {
        state.SkipWithError ("the processor has no AVX");
        return;
    }
    enginetest::ScopedRender chosen (lanes);
    enginetest::ScopedFlushDenormals flush;

    constexpr double rate = 48000.0;
    constexpr std::size_t blockSize = 256;
    const std::size_t sourceLength = 1u << 16;
    const auto sourceLeft = enginetest::noise (sourceLength, 3);
    const auto sourceRight = enginetest::noise (sourceLength, 4);

    struct Instance
    {
        StreetEngine engine;
        std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
        std::size_t pos = 0;
        double distance = 8.0;
    };
    std::vector<std::unique_ptr<Instance>> instances;
    for (std::size_t n = 0; n < count; ++n)
    {
        auto instance = std::make_unique<Instance>();
        instance->engine.setDistance (8.0 + static_cast<double> (n % 50));
        instance->engine.prepare (rate);
        // Each instance starts at another place in the source and the sweep.
        instance->pos = (n * 4099 * blockSize) % (sourceLength - blockSize);
        instance->distance = 8.0 + static_cast<double> (n % 60);
        instances.push_back (std::move (instance));
    }

    for (auto _ : state)
    {
        for (auto& instance : instances)
        {
            auto& in = *instance;
            if (in.pos + blockSize > sourceLength)
                in.pos = 0;
            std::memcpy (in.left.data(), sourceLeft.data() + in.pos, blockSize * sizeof (float));
            std::memcpy (in.right.data(), sourceRight.data() + in.pos, blockSize * sizeof (float));
            in.pos += blockSize;
            in.distance = in.distance >= 79.0 ? 8.0 : std::min (in.distance * 1.02, 80.0);
            in.engine.targetDistance = in.distance;
            float* channels[] = {in.left.data(), in.right.data()};
            in.engine.process (channels, 2, static_cast<int> (blockSize));
            benchmark::DoNotOptimize (in.left.data());
            benchmark::DoNotOptimize (in.right.data());
        }
        benchmark::ClobberMemory();
    }

    const auto frames = static_cast<double> (state.iterations()) * static_cast<double> (blockSize);
    // Time per frame of one instance's output, and per frame of all of them.
    state.counters["per_frame_per_instance"] = benchmark::Counter (
        frames * static_cast<double> (count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["held_MB"] =
        static_cast<double> (count * instances.front()->engine.memoryHeld()) / (1024.0 * 1024.0);
}

BENCHMARK (manyEngines)->ArgNames ({"engines", "lanes"})->ArgsProduct ({{1, 16, 64}, {4, 8}})->MinTime (0.3);

// The memory one engine holds after `prepare`: the object and its lines, FIR histories and kernels. Reported
// as counters (the time is nothing to go by).
void memoryHeld (benchmark::State& state)
{
    StreetEngine engine;
    engine.prepare (static_cast<double> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.memoryHeld());
    state.counters["held_kB"] = static_cast<double> (engine.memoryHeld()) / 1024.0;
    state.counters["object_kB"] = static_cast<double> (sizeof (StreetEngine)) / 1024.0;
}

BENCHMARK (memoryHeld)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (768000)->Iterations (1);

// What one engine holds at 48 kHz once it has run at a higher rate: a host that goes back to 48 kHz after
// a session at that rate should get the memory back.
void memoryHeldAfterRateDrop (benchmark::State& state)
{
    StreetEngine engine;
    engine.prepare (static_cast<double> (state.range (0)));
    engine.prepare (48000.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.memoryHeld());
    state.counters["held_kB"] = static_cast<double> (engine.memoryHeld()) / 1024.0;
}

BENCHMARK (memoryHeldAfterRateDrop)->ArgName ("from_rate")->Arg (96000)->Arg (768000)->Iterations (1);
} // namespace

BENCHMARK_MAIN();
