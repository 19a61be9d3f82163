// What the engine does to audio: the impulse's paths, silence, mono input, block sizes, glide, state.
#include "EngineTestSupport.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using enginetest::noise;
using enginetest::preparedEngine;
using enginetest::render;
using enginetest::Stereo;

namespace
{
class SignalPath : public ::testing::Test
{
    enginetest::ScopedFlushDenormals flush;
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

std::size_t peakIndex (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t n = from; n < to; ++n)
        if (std::fabs (x[n]) > std::fabs (x[best]))
            best = n;
    return best;
}

Stereo leftImpulse (std::size_t length)
{
    Stereo audio (length);
    audio.left[0] = 1.0f;
    return audio;
}

TEST_F (SignalPath, ImpulseStraightAcrossAt48k)
{
    auto engine = preparedEngine (48000.0, 8.0);
    auto audio = leftImpulse (5000);
    render (engine, audio, 5000);
    const auto& L = audio.left;
    const auto& R = audio.right;

    // Direct sound: two one-poles (1 - 0.0648645 each) and the level at 8 m, on the left only.
    EXPECT_NEAR (L[0], 0.681945, 1e-6);
    EXPECT_EQ (R[0], 0.0f);

    // The pavement echo centres 4 + 66.46 samples later, the near wall 559.18, the far wall 1118.49; the
    // one-poles add a fraction of a sample.
    const auto ground = peakIndex (L, 40, 200);
    EXPECT_TRUE (ground == 70 || ground == 71) << ground;
    EXPECT_GT (L[ground], 0.05f);

    const auto nearWall = peakIndex (L, 400, 900);
    EXPECT_TRUE (nearWall == 559 || nearWall == 560) << nearWall;
    EXPECT_GT (L[nearWall], 0.1f);

    const auto farWall = peakIndex (R, 900, 1500);
    EXPECT_TRUE (farWall == 1118 || farWall == 1119) << farWall;
    EXPECT_GT (R[farWall], 0.05f);

    // The near wall is heard only on the left: nothing reaches the right before the far wall.
    for (std::size_t n = 0; n < 1100; ++n)
        ASSERT_EQ (R[n], 0.0f) << n;
    // And the far wall only on the right.
    EXPECT_LT (std::fabs (L[farWall]), 1e-9f);

    // The flutter network answers through its shortest line.
    for (std::size_t n = 1300; n < 3826; ++n)
    {
        ASSERT_LT (std::fabs (L[n]), 1e-9f) << n;
        ASSERT_LT (std::fabs (R[n]), 1e-9f) << n;
    }
    EXPECT_GT (std::fabs (L[3826]), 1e-3f);
    EXPECT_GT (std::fabs (R[3826]), 1e-3f);
}

TEST_F (SignalPath, SilenceGivesExactZeros)
{
    auto engine = preparedEngine (44100.0, 8.0);
    engine.targetDistance = 80.0; // gliding all the way
    Stereo audio (44100);
    render (engine, audio, 512);
    for (std::size_t n = 0; n < audio.size(); ++n)
    {
        ASSERT_EQ (audio.left[n], 0.0f) << n;
        ASSERT_EQ (audio.right[n], 0.0f) << n;
    }
}

TEST_F (SignalPath, MonoInputIgnoresChannelOneAndWritesBoth)
{
    for (const double distance : {8.0, 30.0, 80.0})
    {
        auto mono = preparedEngine (48000.0, distance);
        auto dual = mono;
        const auto input = noise (6000, 7);

        Stereo monoAudio (input, std::vector<float> (input.size(), std::numeric_limits<float>::quiet_NaN()));
        render (mono, monoAudio, 256, 1);
        Stereo dualAudio (input, input);
        render (dual, dualAudio, 256, 2);

        EXPECT_TRUE (sameBits (monoAudio.left, dualAudio.left)) << distance;
        EXPECT_TRUE (sameBits (monoAudio.right, dualAudio.right)) << distance;
        EXPECT_FALSE (sameBits (monoAudio.left, monoAudio.right)) << "the walls spread a mono source";
    }
}

// With the same signal on both inputs, the direct and ground paths answer identically on both sides: the
// output is the same on both channels until the first wall echo arrives (the dull copy, whose FIR reaches
// half2k samples ahead of the full-band one).
TEST_F (SignalPath, IdenticalInputsGiveIdenticalDirectAndGroundParts)
{
    for (const double distance : {8.0, 16.0, 25.0, 50.0, 80.0})
    {
        auto engine = preparedEngine (48000.0, distance);
        const auto firstWall = static_cast<std::size_t> (engine.toParams.nearWallDelay) -
                               static_cast<std::size_t> (engine.half2k) - 2;
        ASSERT_GT (firstWall, 50u);
        const auto input = noise (firstWall, 3);
        Stereo audio (input, input);
        render (engine, audio, 64);
        EXPECT_TRUE (sameBits (audio.left, audio.right)) << distance << " m";
    }
}

TEST (ReadCubic, WholeAndHalfSampleDelays)
{
    std::vector<float> line (16, 0.0f);
    const std::uint32_t mask = 15;

    struct Case
    {
        float delay;
        float weights[4]; // at delays 0, 1, 2, 3
    };
    const Case cases[] = {{1.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
                          {2.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
                          {1.5f, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}}};

    // Writes at 5, at 1 (so older samples wrap below zero), and just before the counter wraps.
    for (const std::uint32_t write : {5u, 1u, 0xFFFFFFFFu})
    {
        for (const auto& c : cases)
        {
            for (std::uint32_t tap = 0; tap < 4; ++tap)
            {
                std::fill (line.begin(), line.end(), 0.0f);
                line[(write - tap) & mask] = 1.0f;
                EXPECT_EQ (StreetEngine::readCubic (line.data(), mask, write, c.delay), c.weights[tap])
                    << "delay " << c.delay << ", tap " << tap << ", write " << write;
            }
        }
    }

    // A whole delay returns the sample exactly, whatever the others hold.
    for (std::size_t n = 0; n < line.size(); ++n)
        line[n] = 0.1f * static_cast<float> (n) - 0.77f;
    EXPECT_EQ (StreetEngine::readCubic (line.data(), mask, 9, 1.0f), line[8]);
    EXPECT_EQ (StreetEngine::readCubic (line.data(), mask, 9, 7.0f), line[2]);
}

TEST_F (SignalPath, ZeroSampleCallChangesNothing)
{
    auto engine = preparedEngine (48000.0, 20.0);
    Stereo warmup (noise (1000, 1), noise (1000, 2));
    render (engine, warmup, 77); // leaves the control phase inside a block
    engine.targetDistance = 60.0;

    auto untouched = engine;
    float left = 0.25f, right = -0.5f;
    float* channels[] = {&left, &right};
    engine.process (channels, 2, 0);
    engine.process (channels, 2, -4);
    EXPECT_EQ (left, 0.25f);
    EXPECT_EQ (right, -0.5f);
    EXPECT_EQ (engine.controlPhase, untouched.controlPhase);
    EXPECT_EQ (engine.smoothedLogDistance, untouched.smoothedLogDistance);
    EXPECT_EQ (engine.lineWrite, untouched.lineWrite);
    EXPECT_EQ (engine.flutterWrite, untouched.flutterWrite);
    EXPECT_EQ (engine.hist4kWrite, untouched.hist4kWrite);

    Stereo a (noise (3000, 5), noise (3000, 6));
    Stereo b = a;
    render (engine, a, 100);
    render (untouched, b, 100);
    EXPECT_TRUE (sameBits (a.left, b.left));
    EXPECT_TRUE (sameBits (a.right, b.right));
}

class BlockSizes : public ::testing::TestWithParam<std::size_t>
{
    enginetest::ScopedFlushDenormals flush;
};

// The control grid and the interpolation run across calls: the block size never shows in the output, also
// while the distance glides.
TEST_P (BlockSizes, RenderLikeOneBlock)
{
    for (const int lanes : enginetest::renderWidths)
        for (const double rate : {44100.0, 48000.0})
        {
            SCOPED_TRACE (std::to_string (lanes) + "-lane render");
            enginetest::ScopedRender chosen (lanes);
            auto reference = preparedEngine (rate, 9.0);
            reference.targetDistance = 70.0;
            auto chopped = reference;

            Stereo whole (noise (12000, 11), noise (12000, 12));
            whole.left[0] = 1.0f;
            Stereo pieces = whole;
            render (reference, whole, whole.size());
            render (chopped, pieces, GetParam());

            EXPECT_TRUE (sameBits (whole.left, pieces.left)) << rate;
            EXPECT_TRUE (sameBits (whole.right, pieces.right)) << rate;
            EXPECT_EQ (reference.controlPhase, chopped.controlPhase);
            EXPECT_EQ (reference.smoothedLogDistance, chopped.smoothedLogDistance);
        }
}

INSTANTIATE_TEST_SUITE_P (Engine, BlockSizes, ::testing::Values (1, 7, 31, 32, 33, 100));

TEST_F (SignalPath, StepFrom8To80GlidesWithTheTimeConstant)
{
    auto engine = preparedEngine (48000.0, 8.0);
    engine.targetDistance = 80.0;
    const double start = std::log (8.0);
    const double end = std::log (80.0);

    // 0.15 s is 7200 samples: 225 control steps of 32.
    Stereo audio (7200);
    render (engine, audio, 7200);
    const double remaining = (end - engine.smoothedLogDistance) / (end - start);
    EXPECT_NEAR (remaining, std::exp (-1.0), 1e-9);

    // The distance moves once per 32 samples, at the first sample of a control block, never in between.
    Stereo one (1);
    render (engine, one, 1);
    const double atStep = engine.smoothedLogDistance;
    Stereo rest (31);
    render (engine, rest, 31);
    EXPECT_EQ (engine.smoothedLogDistance, atStep);
    render (engine, one, 1);
    EXPECT_NEAR ((end - engine.smoothedLogDistance) / (end - atStep),
                 1.0 - StreetEngine::glideFactor (48000.0), 1e-12);
}

TEST_F (SignalPath, FirstControlBlockAfterPrepareDoesNotGlide)
{
    auto engine = preparedEngine (48000.0, 25.0);
    const auto before = engine.toParams;
    Stereo audio (32);
    render (engine, audio, 32);
    EXPECT_EQ (engine.fromParams.groundDelay, before.groundDelay);
    EXPECT_EQ (engine.toParams.groundDelay, before.groundDelay);
    EXPECT_EQ (engine.toParams.level, before.level);
    EXPECT_EQ (engine.smoothedLogDistance, std::log (25.0));
}

TEST (SetDistance, BeforeAndAfterPrepare)
{
    StreetEngine engine;
    engine.setDistance (30.0);
    EXPECT_EQ (engine.targetDistance, 30.0);
    EXPECT_EQ (engine.smoothedLogDistance, std::log (30.0));
    EXPECT_EQ (engine.sampleRate, 0.0);

    engine.prepare (48000.0);
    const auto expected = engine.computeParams (30.0);
    EXPECT_EQ (engine.targetDistance, 30.0);
    EXPECT_EQ (engine.toParams.groundDelay, expected.groundDelay);
    EXPECT_EQ (engine.fromParams.groundDelay, expected.groundDelay);
    EXPECT_EQ (engine.fromParams.level, engine.toParams.level);
    EXPECT_EQ (engine.controlPhase, 0);

    // Out of range and not-a-number distances land on 8, 80 and 16 m.
    struct Case
    {
        double in, out;
    };
    for (const auto& c :
         {Case{5.0, 8.0}, Case{120.0, 80.0}, Case{std::numeric_limits<double>::quiet_NaN(), 16.0},
          Case{-std::numeric_limits<double>::infinity(), 8.0},
          Case{std::numeric_limits<double>::infinity(), 80.0}})
    {
        engine.setDistance (c.in);
        EXPECT_EQ (engine.targetDistance, c.out) << c.in;
        EXPECT_EQ (engine.smoothedLogDistance, std::log (c.out)) << c.in;
        EXPECT_EQ (engine.toParams.nearWallDelay, engine.computeParams (c.out).nearWallDelay) << c.in;
    }
}

// A target that is not a number never reaches the glide: the engine heads for 16 m meanwhile, and follows
// the next real target as before (a NaN in the smoothed logarithm would pin it to 16 m for good).
TEST_F (SignalPath, StrayNotANumberTargetGlidesToTheDefault)
{
    auto engine = preparedEngine (48000.0, 40.0);
    engine.targetDistance = std::numeric_limits<double>::quiet_NaN();
    Stereo audio (noise (48000, 9), noise (48000, 10));
    render (engine, audio, 480);
    EXPECT_NEAR (std::exp (engine.smoothedLogDistance), 16.0, 0.1);
    for (std::size_t n = 0; n < audio.size(); ++n)
        ASSERT_TRUE (std::isfinite (audio.left[n]) && std::isfinite (audio.right[n])) << n;

    engine.targetDistance = 60.0;
    Stereo later (noise (48000, 11), noise (48000, 12));
    render (engine, later, 480);
    EXPECT_NEAR (std::exp (engine.smoothedLogDistance), 60.0, 0.5);
    EXPECT_EQ (engine.toParams.dullness, 1.0f);
}

TEST_F (SignalPath, SecondPrepareClearsMemoryAndKeepsTheTarget)
{
    auto engine = preparedEngine (48000.0, 12.0);
    engine.targetDistance = 45.0;
    Stereo used (noise (20000, 4), noise (20000, 5));
    render (engine, used, 256);

    engine.prepare (96000.0);
    EXPECT_EQ (engine.targetDistance, 45.0);
    EXPECT_EQ (engine.sampleRate, 96000.0);
    EXPECT_EQ (engine.toParams.groundDelay, engine.computeParams (45.0).groundDelay);

    // It sounds exactly like a new engine at that rate and distance.
    auto fresh = preparedEngine (96000.0, 45.0);
    Stereo a (noise (20000, 6), noise (20000, 7));
    Stereo b = a;
    render (engine, a, 256);
    render (fresh, b, 256);
    EXPECT_TRUE (sameBits (a.left, b.left));
    EXPECT_TRUE (sameBits (a.right, b.right));
}

// The processor resets the engine when a non-finite sample has poisoned its recursive states: afterwards it
// sounds exactly like an engine that never heard anything.
TEST_F (SignalPath, ResetClearsEverySignalMemory)
{
    for (const float poison :
         {0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto used = preparedEngine (48000.0, 20.0);
        used.targetDistance = 60.0;
        auto clean = used;

        Stereo noisy (noise (15000, 8), noise (15000, 9));
        noisy.left[14000] = poison;
        render (used, noisy, 500);
        Stereo silent (15000);
        render (clean, silent, 500);

        // Both start a new control block from the same control point.
        used.reset();
        clean.reset();
        EXPECT_EQ (used.controlPhase, 0);
        EXPECT_EQ (used.targetDistance, 60.0);
        EXPECT_EQ (used.smoothedLogDistance, clean.smoothedLogDistance);

        Stereo a (noise (15000, 10), noise (15000, 11));
        Stereo b = a;
        render (used, a, 500);
        render (clean, b, 500);
        EXPECT_TRUE (sameBits (a.left, b.left)) << poison;
        EXPECT_TRUE (sameBits (a.right, b.right)) << poison;
    }
}

// The write counters run freely and wrap modulo 2^32 without disturbing the lines.
TEST_F (SignalPath, WriteCountersWrapSeamlessly)
{
    auto reference = preparedEngine (48000.0, 10.0);
    reference.targetDistance = 50.0;
    auto wrapping = reference;
    wrapping.lineWrite = 0xFFFFFFFFu - 700u;
    wrapping.flutterWrite = 0xFFFFFFFFu - 5000u;

    Stereo a (noise (20000, 12), noise (20000, 13));
    Stereo b = a;
    render (reference, a, 128);
    render (wrapping, b, 128);
    EXPECT_TRUE (sameBits (a.left, b.left));
    EXPECT_TRUE (sameBits (a.right, b.right));
    EXPECT_LT (wrapping.lineWrite, 20000u);
    EXPECT_LT (wrapping.flutterWrite, 20000u);
}

// From 50 m on the walls are heard only through their 2 kHz copy: the full-band line no longer matters
// (up to the rounding of the blend), while at 25 m it is all that is heard of them.
TEST_F (SignalPath, DullnessChoosesWhichWallLineIsHeard)
{
    struct Case
    {
        double distance;
        bool fullBandHeard;
    };
    for (const auto& c : {Case{50.0, false}, Case{80.0, false}, Case{25.0, true}})
    {
        auto engine = preparedEngine (48000.0, c.distance);
        auto withoutFullBand = engine;
        Stereo a (noise (4000, 14), noise (4000, 15));
        Stereo b = a;
        for (std::size_t pos = 0; pos < a.size(); pos += 100)
        {
            float* ca[] = {a.left.data() + pos, a.right.data() + pos};
            float* cb[] = {b.left.data() + pos, b.right.data() + pos};
            engine.process (ca, 2, 100);
            std::fill (withoutFullBand.wallLine.begin(), withoutFullBand.wallLine.end(), 0.0f);
            withoutFullBand.process (cb, 2, 100);
        }
        float largest = 0.0f;
        for (std::size_t n = 0; n < a.size(); ++n)
            largest =
                std::max ({largest, std::fabs (a.left[n] - b.left[n]), std::fabs (a.right[n] - b.right[n])});
        if (c.fullBandHeard)
            EXPECT_GT (largest, 0.01f) << c.distance;
        else
            EXPECT_LT (largest, 1e-6f) << c.distance;
    }
}
} // namespace

namespace
{
// The engine renders in runs, arranged for speed; every sample must still come out exactly as the plain
// per-sample path computes it, at every rate, with the distance gliding and jumping, in any block size.
struct ModelCase
{
    double rate;
    int inputs;
    std::size_t blockSize;
    int lanes;
};

void PrintTo (const ModelCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.inputs << " input" << (c.inputs > 1 ? "s" : "") << ", blocks of "
        << c.blockSize << ", " << c.lanes << "-lane render";
}

// Each case on both renders.
std::vector<ModelCase> onBothRenders (std::initializer_list<ModelCase> cases)
{
    std::vector<ModelCase> all;
    for (const int lanes : enginetest::renderWidths)
        for (auto c : cases)
        {
            c.lanes = lanes;
            all.push_back (c);
        }
    return all;
}

class MatchesTheModel : public ::testing::TestWithParam<ModelCase>
{
    enginetest::ScopedFlushDenormals flush;
};

TEST_P (MatchesTheModel, SampleForSample)
{
    const auto& c = GetParam();
    if (!enginetest::ScopedRender::available (c.lanes))
        GTEST_SKIP() << "the processor has no AVX";
    enginetest::ScopedRender chosen (c.lanes);
    auto engine = preparedEngine (c.rate, 8.0);
    auto modelEngine = engine;
    enginetest::ReferenceModel model (modelEngine);

    const std::size_t length = static_cast<std::size_t> (c.rate * 0.6);
    Stereo a (noise (length, 31), noise (length, 32));
    a.left[5] = 1.0f;
    Stereo b = a;
    const double targets[] = {80.0, 80.0, 12.0, 35.0, 35.0, 8.0, 60.0};
    std::size_t step = 0;
    for (std::size_t pos = 0; pos < length; pos += c.blockSize, ++step)
    {
        const double target = targets[(step / 40) % 7];
        engine.targetDistance = target;
        modelEngine.targetDistance = target;
        const auto count = static_cast<int> (std::min (c.blockSize, length - pos));
        float* ca[] = {a.left.data() + pos, a.right.data() + pos};
        float* cb[] = {b.left.data() + pos, b.right.data() + pos};
        engine.process (ca, c.inputs, count);
        model.process (cb, c.inputs, count);
    }
    EXPECT_TRUE (sameBits (a.left, b.left));
    EXPECT_TRUE (sameBits (a.right, b.right));

    EXPECT_EQ (engine.lineWrite, modelEngine.lineWrite);
    EXPECT_EQ (engine.flutterWrite, modelEngine.flutterWrite);
    EXPECT_EQ (engine.hist4kWrite, modelEngine.hist4kWrite);
    EXPECT_EQ (engine.hist2kWrite, modelEngine.hist2kWrite);
    EXPECT_EQ (engine.controlPhase, modelEngine.controlPhase);
    EXPECT_TRUE (sameBits (engine.hist4k[0], modelEngine.hist4k[0]));
    EXPECT_TRUE (sameBits (engine.hist2k, modelEngine.hist2k));
    EXPECT_TRUE (sameBits (engine.flutterLine[7], modelEngine.flutterLine[7]));
    EXPECT_EQ (engine.flutterState[3].y1, modelEngine.flutterState[3].y1);
    EXPECT_EQ (engine.midShelfY1[1], modelEngine.midShelfY1[1]);
    EXPECT_EQ (engine.farWallState[1], modelEngine.farWallState[1]);
}

INSTANTIATE_TEST_SUITE_P (Engine, MatchesTheModel,
                          ::testing::ValuesIn (onBothRenders ({{48000, 2, 512, 0},
                                                               {48000, 2, 1, 0},
                                                               {48000, 1, 33, 0},
                                                               {44100, 2, 64, 0},
                                                               {96000, 2, 100, 0},
                                                               {22050, 1, 7, 0},
                                                               {192000, 2, 32, 0},
                                                               // Rates whose lines leave a run little room
                                                               // behind their longest reads (29, 4 and 10
                                                               // samples): runs are written and read in
                                                               // stretches.
                                                               {22050, 2, 512, 0},
                                                               {10601, 2, 256, 0},
                                                               {350944, 2, 300, 0}})),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              return std::to_string (static_cast<int> (c.rate)) + "Hz_" +
                                     std::to_string (c.inputs) + "in_block" + std::to_string (c.blockSize) +
                                     "_" + std::to_string (c.lanes) + "lanes";
                          });
} // namespace

namespace
{
// A distance that holds still repeats the same control point step after step, and the engine keeps it
// rather than recomputing it; the model recomputes every step. Both must still agree while a glide creeps
// the last micrometres to its target, and when the target jumps, or turns out not to be a number for a while.
TEST (MatchesTheModelWhenSettled, SampleForSample)
{
    enginetest::ScopedFlushDenormals flush;
    for (const int lanes : enginetest::renderWidths)
        for (const double distance : {8.0, 30.0, 80.0})
        {
            SCOPED_TRACE (std::to_string (lanes) + "-lane render");
            enginetest::ScopedRender chosen (lanes);
            auto engine = preparedEngine (48000.0, distance);
            auto modelEngine = engine;
            enginetest::ReferenceModel model (modelEngine);

            Stereo a (noise (72000, 61), noise (72000, 62));
            Stereo b = a;
            for (std::size_t pos = 0; pos < a.size(); pos += 300)
            {
                const double target = pos < 12000   ? distance
                                      : pos < 60000 ? distance * 0.99999
                                      : pos < 66000 ? std::numeric_limits<double>::quiet_NaN()
                                                    : 55.0;
                engine.targetDistance = target;
                modelEngine.targetDistance = target;
                float* ca[] = {a.left.data() + pos, a.right.data() + pos};
                float* cb[] = {b.left.data() + pos, b.right.data() + pos};
                engine.process (ca, 2, 300);
                model.process (cb, 2, 300);
            }
            EXPECT_TRUE (sameBits (a.left, b.left)) << distance;
            EXPECT_TRUE (sameBits (a.right, b.right)) << distance;
            EXPECT_EQ (engine.smoothedLogDistance, modelEngine.smoothedLogDistance) << distance;
            EXPECT_EQ (engine.directK, modelEngine.directK) << distance;
            EXPECT_EQ (engine.lowShelf.b1, modelEngine.lowShelf.b1) << distance;
        }
}

// processSample is the block loop's work for one sample: driving it by hand, with the control steps and
// positions the loop would use, renders the same output.
TEST (ProcessSample, IsOneSampleOfTheBlockLoop)
{
    enginetest::ScopedFlushDenormals flush;
    for (const int lanes : enginetest::renderWidths)
    {
        SCOPED_TRACE (std::to_string (lanes) + "-lane render");
        enginetest::ScopedRender chosen (lanes);
        auto looped = preparedEngine (44100.0, 15.0);
        looped.targetDistance = 70.0;
        auto byHand = looped;

        Stereo a (noise (3000, 41), noise (3000, 42));
        Stereo b = a;
        render (looped, a, 3000);

        float* channels[] = {b.left.data(), b.right.data()};
        for (int i = 0; i < 3000; ++i)
        {
            if (byHand.controlPhase == 0)
                byHand.controlStep();
            const float t = static_cast<float> (byHand.controlPhase + 1) * 0.03125f;
            byHand.processSample (b.left[static_cast<std::size_t> (i)], b.right[static_cast<std::size_t> (i)],
                                  t, channels, i);
            byHand.controlPhase = (byHand.controlPhase + 1) % 32;
        }
        EXPECT_TRUE (sameBits (a.left, b.left));
        EXPECT_TRUE (sameBits (a.right, b.right));
    }
}
} // namespace

namespace
{
// A host that prepares with no usable rate (0, negative, not a number, infinite, absurdly high) gets an
// unprepared engine that renders silence: no filter is designed from the rate and no line is sized by it. A
// later usable rate prepares the engine as if nothing had happened; so does the silence of an engine never
// prepared.
TEST (UnusableRate, LeavesTheEngineUnpreparedAndSilent)
{
    enginetest::ScopedFlushDenormals flush;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    auto expectSilence = [] (StreetEngine& engine, const char* what)
    {
        Stereo audio (noise (700, 51), noise (700, 52));
        render (engine, audio, 100);
        for (std::size_t n = 0; n < audio.size(); ++n)
        {
            ASSERT_EQ (audio.left[n], 0.0f) << what << ", sample " << n;
            ASSERT_EQ (audio.right[n], 0.0f) << what << ", sample " << n;
        }
    };

    StreetEngine never;
    never.targetDistance = 30.0;
    expectSilence (never, "never prepared");

    // Above about 8.7 GHz the longest line would outgrow its 32-bit counters (sizing it once looped for
    // ever).
    for (const double rate :
         {0.0, -0.0, -48000.0, nan, inf, -inf, 8.7e9, 1e12, std::numeric_limits<double>::max()})
    {
        SCOPED_TRACE (rate);
        StreetEngine fresh;
        fresh.setDistance (30.0);
        fresh.prepare (rate);
        EXPECT_EQ (fresh.sampleRate, 0.0);
        EXPECT_EQ (fresh.targetDistance, 30.0);
        EXPECT_EQ (fresh.controlPhase, 0);
        expectSilence (fresh, "fresh engine");

        // An engine that was playing stops, and keeps its target for the next usable rate.
        auto playing = preparedEngine (48000.0, 30.0);
        Stereo used (noise (5000, 53), noise (5000, 54));
        render (playing, used, 128);
        playing.prepare (rate);
        EXPECT_EQ (playing.sampleRate, 0.0);
        expectSilence (playing, "after playing");

        for (auto* engine : {&fresh, &playing})
        {
            engine->prepare (44100.0);
            auto reference = preparedEngine (44100.0, 30.0);
            Stereo a (noise (6000, 55), noise (6000, 56));
            Stereo b = a;
            render (*engine, a, 64);
            render (reference, b, 64);
            EXPECT_TRUE (sameBits (a.left, b.left));
            EXPECT_TRUE (sameBits (a.right, b.right));
        }
    }
}
} // namespace
