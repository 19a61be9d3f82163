// The engine at every rate a host may use, and at those no host should: its designs finite and stable always,
// unchanged where they always worked; a burst dies away and is heard at about the loudness it has at the
// usual rates, from 4 kHz to 384 kHz.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>

using enginetest::noise;
using enginetest::preparedEngine;
using enginetest::render;
using enginetest::Stereo;

namespace
{
// What a burst of noise leaves: the RMS of the first second and of the last half second of five.
struct BurstLevels
{
    double firstSecond = 0.0;
    double tail = 0.0;
    bool finite = true;
};

double rms (const Stereo& audio, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t n = from; n < to; ++n)
        sum += static_cast<double> (audio.left[n]) * audio.left[n] +
               static_cast<double> (audio.right[n]) * audio.right[n];
    return std::sqrt (sum / static_cast<double> (2 * (to - from)));
}

BurstLevels burst (double rate, double distance)
{
    enginetest::ScopedFlushDenormals flush;
    auto engine = preparedEngine (rate, distance);
    const auto second = static_cast<std::size_t> (rate);
    const auto burstLength = static_cast<std::size_t> (rate * 0.2);
    Stereo audio (5 * second);
    const auto left = noise (burstLength, 71), right = noise (burstLength, 72);
    for (std::size_t n = 0; n < burstLength; ++n)
    {
        audio.left[n] = 0.5f * left[n];
        audio.right[n] = 0.5f * right[n];
    }
    render (engine, audio, 256);

    BurstLevels levels;
    for (std::size_t n = 0; n < audio.size(); ++n)
        levels.finite = levels.finite && std::isfinite (audio.left[n]) && std::isfinite (audio.right[n]);
    levels.firstSecond = rms (audio, 0, second);
    levels.tail = rms (audio, 9 * second / 2, 5 * second);
    return levels;
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

struct RateCase
{
    double rate;
    double distance;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.distance << " m";
}

class BurstAtEveryRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (BurstAtEveryRate, DiesAwayAtTheUsualLoudness)
{
    const auto& c = GetParam();
    // The loudest the first second gets at the usual rates, at this distance.
    static std::map<double, double> usualAt;
    double& usual = usualAt[c.distance];
    if (usual == 0.0)
        for (const double rate : {44100.0, 48000.0, 96000.0})
            usual = std::max (usual, burst (rate, c.distance).firstSecond);

    const auto levels = burst (c.rate, c.distance);
    ASSERT_TRUE (levels.finite);
    // A few dB louder at the lowest rates is the noise's energy packed into a narrower band.
    EXPECT_LT (decibels (levels.firstSecond / usual), 6.0) << "louder than at the usual rates";
    EXPECT_GT (decibels (levels.firstSecond / usual), -20.0) << "all but silent";
    EXPECT_LT (decibels (levels.tail / levels.firstSecond), -60.0) << "still ringing after 4.5 s";
}

std::vector<RateCase> rateCases()
{
    std::vector<RateCase> cases;
    for (const double rate : {4000.0, 7600.0, 8000.0, 8100.0, 8250.0, 8500.0, 8820.0, 11025.0, 16000.0,
                              22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
        for (const double distance : {8.0, 16.0, 80.0})
            cases.push_back ({rate, distance});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Rates, BurstAtEveryRate, ::testing::ValuesIn (rateCases()),
                          [] (const auto& info)
                          {
                              return std::to_string (static_cast<int> (info.param.rate)) + "Hz_" +
                                     std::to_string (static_cast<int> (info.param.distance)) + "m";
                          });
} // namespace

namespace
{
// Rates around every place where a design point meets Nyquist or folds onto DC, and the ordinary ones.
const double designRates[] = {1.0,    100.0,  1000.0,  2000.0,  3500.0,  4000.0,  4500.0,  6000.0,
                              7000.0, 7600.0, 7999.0,  8000.0,  8001.0,  8100.0,  8250.0,  8500.0,
                              8700.0, 8820.0, 11025.0, 16000.0, 44100.0, 48000.0, 96000.0, 384000.0};

// The gain of a flutter line's loop filter, as the engine stores it, at a frequency (radians per sample).
double loopGain (const StreetEngine& engine, std::size_t line, double omega)
{
    const std::complex<double> z1 = std::polar (1.0, -omega);
    const double k = engine.flutterK[line];
    const auto onePole = k / (1.0 - (1.0 - k) * z1);
    const double b0 = engine.flutterB0[line], b1 = engine.flutterB1[line], a1 = engine.flutterA1[line];
    const auto shelf = (b0 + b1 * z1) / (1.0 + a1 * z1);
    return std::abs (onePole * onePole * shelf);
}

// Every flutter line loses at every frequency, fast enough to fall 60 dB within longestRing seconds, so the
// network dies away whatever the rate; and no path's air-absorption pole reaches 1 (which would silence it).
TEST (DesignsAtEveryRate, LoopGainsStayBelowOneAndPolesBelowOne)
{
    for (const double rate : designRates)
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz");
        const auto engine = preparedEngine (rate, 8.0);
        for (std::size_t line = 0; line < StreetEngine::numFlutterLines; ++line)
        {
            const double seconds = engine.flutterLen[line] / rate;
            const double limit = std::pow (10.0, -3.0 * seconds / StreetEngine::longestRing);
            double peak = 0.0;
            for (int i = 0; i <= 4096; ++i)
                peak = std::max (peak, loopGain (engine, line, 3.141592653589793 * i / 4096));
            ASSERT_TRUE (std::isfinite (peak)) << "line " << line;
            EXPECT_LT (peak, 1.0) << "line " << line;
            EXPECT_LE (peak, limit * 1.0001) << "line " << line;
            EXPECT_GT (engine.flutterK[line], 0.0f) << "line " << line;
        }

        for (const double metres : {0.5, 8.0, 80.0, 250.0})
        {
            const double pole = StreetEngine::airAbsorptionPole (metres, rate);
            EXPECT_GE (pole, 0.0) << metres << " m";
            EXPECT_LT (pole, 0.99) << metres << " m";
        }
        for (const double distance : {8.0, 80.0})
        {
            auto at = engine;
            at.setDistance (distance);
            for (const float k : {at.directK, at.groundK, at.nearWallK, at.farWallK})
                EXPECT_GT (k, 0.01f) << distance << " m";
            // The output shelves' poles stay inside the unit circle.
            EXPECT_LT (std::fabs (at.lowShelf.a1), 1.0f) << distance << " m";
            EXPECT_LT (std::fabs (at.midShelf.a1), 1.0f) << distance << " m";
        }
    }
}

// At every rate the engine always handled, the mend changes nothing: a fingerprint of every design (the
// flutter loop filters, and the path factors and output shelves at six distances) taken before it.
TEST (DesignsAtEveryRate, UnchangedWhereTheyAlwaysWorked)
{
    struct Fingerprint
    {
        double rate;
        std::uint32_t hash;
    };
    const Fingerprint fingerprints[] = {
        {8820.0, 0x426f4497u},   {9000.0, 0xf0335fb9u},  {11025.0, 0xa639b190u},  {16000.0, 0xa156c149u},
        {22050.0, 0xe27e2c10u},  {32000.0, 0x5143786cu}, {44100.0, 0x960eb346u},  {48000.0, 0x2621a28eu},
        {88200.0, 0x4d23246bu},  {96000.0, 0x3eeb226bu}, {176400.0, 0x4c51c9bdu}, {192000.0, 0x2b6fc019u},
        {384000.0, 0x8bc28cb1u},
    };
    auto fnv = [] (std::uint32_t h, const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 16777619u;
        return h;
    };
    for (const auto& f : fingerprints)
    {
        auto engine = preparedEngine (f.rate, 8.0);
        std::uint32_t h = 2166136261u;
        h = fnv (h, engine.flutterK.data(), sizeof (engine.flutterK));
        h = fnv (h, engine.flutterB0.data(), sizeof (engine.flutterB0));
        h = fnv (h, engine.flutterB1.data(), sizeof (engine.flutterB1));
        h = fnv (h, engine.flutterA1.data(), sizeof (engine.flutterA1));
        for (const double distance : {8.0, 16.0, 25.0, 35.0, 50.0, 80.0})
        {
            engine.setDistance (distance);
            const float k[] = {engine.directK, engine.groundK, engine.nearWallK, engine.farWallK};
            const float shelves[] = {engine.lowShelf.b0, engine.lowShelf.b1, engine.lowShelf.a1,
                                     engine.midShelf.b0, engine.midShelf.b1, engine.midShelf.a1};
            h = fnv (h, k, sizeof (k));
            h = fnv (h, shelves, sizeof (shelves));
        }
        EXPECT_EQ (h, f.hash) << f.rate << " Hz";
    }
}
} // namespace
