// What preparation designs and sizes: FIR kernels, the flutter lines and their loop filters, buffer sizes.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

using enginetest::sixFigureUnit;

namespace
{
// Nine taps for a half-width of 4; the printed taps are symmetric about the centre and sum to
// 1.0000001.
TEST (GaussianKernel, FourKilohertzAt48k)
{
    std::vector<float> kernel;
    StreetEngine::makeGaussianKernel (kernel, 4000.0, 4, 48000.0);
    const double printed[] = {0.0105452, 0.0422985, 0.1140861, 0.2069081, 0.2523243,
                              0.2069081, 0.1140861, 0.0422985, 0.0105452};
    ASSERT_EQ (kernel.size(), 9u);
    for (std::size_t j = 0; j < kernel.size(); ++j)
        EXPECT_NEAR (kernel[j], printed[j], 1e-7) << "tap " << j;
}

TEST (GaussianKernel, IsSymmetricAndSumsToOneForAnyHalfWidth)
{
    for (const int half : {1, 2, 4, 9, 19})
    {
        // Starting from 50 stale values checks that the kernel is resized to 2·half + 1 and that
        // no stale 7 remains.
        std::vector<float> kernel (50, 7.0f); // a used array is refilled to the new length
        StreetEngine::makeGaussianKernel (kernel, 2000.0, half, 48000.0);
        ASSERT_EQ (kernel.size(), static_cast<std::size_t> (2 * half + 1));
        for (std::size_t j = 0; j < kernel.size(); ++j)
            EXPECT_EQ (kernel[j], kernel[kernel.size() - 1 - j]);
        EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0), 1.0, 1e-6);
        EXPECT_GT (kernel[static_cast<std::size_t> (half)], kernel[0]);
    }
}

// One line's expected design: its length in samples, the one-pole pole with storedK = 1 − pole,
// the shelf coefficients with their gains at DC and Nyquist, and the line's input, left and right
// signs.
struct FlutterRow
{
    int length;
    double pole, storedK, b0, b1, a1, dcGain, nyquistGain;
    int inSign, leftSign, rightSign;
};

// Worked check on the first row: (0.393274 − 0.306521) / (1 − 0.876976) ≈ 0.70517 at DC and
// (0.393274 + 0.306521) / 1.876976 ≈ 0.37283 at Nyquist; a1 is the same in every row.
const FlutterRow flutterTable48k[] = {
    {3826, 0.184298, 0.815702, 0.393274, -0.306521, -0.876976, 0.70517, 0.372831, +1, +1, +1},
    {3916, 0.187648, 0.812352, 0.384533, -0.298564, -0.876976, 0.698803, 0.363935, -1, +1, -1},
    {3967, 0.189533, 0.810467, 0.379659, -0.294132, -0.876976, 0.695213, 0.358977, -1, +1, +1},
    {4030, 0.191847, 0.808153, 0.373717, -0.288733, -0.876976, 0.690796, 0.352935, +1, +1, -1},
    {7785, 0.30836, 0.69164, 0.135379, -0.0781017, -0.876976, 0.465583, 0.113737, -1, -1, +1},
    {7899, 0.311378, 0.688622, 0.130669, -0.0740907, -0.876976, 0.459897, 0.10909, +1, -1, -1},
    {11713, 0.400427, 0.599573, 0.0186616, 0.0186597, -0.876976, 0.303367, 1e-06, +1, -1, +1},
    {11881, 0.403904, 0.596096, 0.01832, 0.0183181, -0.876976, 0.297813, 1e-06, -1, -1, -1},
};

TEST (FlutterNetwork, LinesAndLoopFiltersAt48k)
{
    const auto engine = enginetest::preparedEngine (48000.0, 16.0);
    for (std::size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE ("line " + std::to_string (i));
        const auto& row = flutterTable48k[i];
        EXPECT_EQ (engine.flutterLen[i], row.length);

        // The design takes the line's length in seconds, and the expected pole grows with it:
        // 0.184298 for 3826 samples, 0.403904 for 11881.
        const auto design = StreetEngine::designLoopFilter (row.length / 48000.0, 48000.0);
        EXPECT_NEAR (design.pole, row.pole, sixFigureUnit (row.pole));
        EXPECT_NEAR (design.b0, row.b0, sixFigureUnit (row.b0));
        EXPECT_NEAR (design.b1, row.b1, sixFigureUnit (row.b1));
        EXPECT_NEAR (design.a1, row.a1, sixFigureUnit (row.a1));
        EXPECT_NEAR (design.dcGain, row.dcGain, sixFigureUnit (row.dcGain));
        EXPECT_NEAR (design.nyquistGain, row.nyquistGain, sixFigureUnit (row.nyquistGain));

        // The shelf has the gains it was designed for.
        EXPECT_NEAR ((design.b0 + design.b1) / (1.0 + design.a1), design.dcGain, 1e-12);
        EXPECT_NEAR ((design.b0 - design.b1) / (1.0 - design.a1), design.nyquistGain, 1e-12);

        // What the engine keeps is the design in single precision.
        EXPECT_NEAR (engine.flutterK[i], row.storedK, sixFigureUnit (row.storedK));
        // Exact equality: each stored value is the double-precision design value, or 1 − pole,
        // rounded once to float.
        EXPECT_EQ (engine.flutterK[i], static_cast<float> (1.0 - design.pole));
        EXPECT_EQ (engine.flutterB0[i], static_cast<float> (design.b0));
        EXPECT_EQ (engine.flutterB1[i], static_cast<float> (design.b1));
        EXPECT_EQ (engine.flutterA1[i], static_cast<float> (design.a1));

        const float unit = 0.35355338f;
        EXPECT_EQ (engine.inSign[i], static_cast<float> (row.inSign) * unit);
        EXPECT_EQ (engine.outSignL[i], static_cast<float> (row.leftSign) * unit);
        EXPECT_EQ (engine.outSignR[i], static_cast<float> (row.rightSign) * unit);
    }
}

// Sums are compared with exact zero: each sign column must cancel completely, and the left and
// right patterns must be orthogonal.
TEST (FlutterNetwork, SignPatternsAreBalancedAndOutputsOrthogonal)
{
    const auto engine = enginetest::preparedEngine (44100.0, 16.0);
    double inSum = 0.0, leftSum = 0.0, rightSum = 0.0, dot = 0.0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        inSum += engine.inSign[i];
        leftSum += engine.outSignL[i];
        rightSum += engine.outSignR[i];
        dot += static_cast<double> (engine.outSignL[i]) * engine.outSignR[i];
    }
    EXPECT_EQ (inSum, 0.0);
    EXPECT_EQ (leftSum, 0.0);
    EXPECT_EQ (rightSum, 0.0);
    EXPECT_EQ (dot, 0.0);
}

TEST (FlutterNetwork, LengthsAt44k1)
{
    const auto engine = enginetest::preparedEngine (44100.0, 16.0);
    const int expected[] = {3515, 3598, 3645, 3702, 7153, 7257, 10761, 10916};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ (engine.flutterLen[i], expected[i]) << "line " << i;
}

// At a rate of 1 Hz every length is 1 sample and each line still holds 2, so the read slot, one
// behind the write slot, is never the slot being written.
TEST (FlutterNetwork, LengthIsAtLeastOneSample)
{
    StreetEngine engine;
    engine.prepare (1.0);
    for (const int length : engine.flutterLen)
        EXPECT_EQ (length, 1);
    EXPECT_EQ (engine.flutterLine[0].size(), 2u);
}

struct SizeRow
{
    double rate;
    std::size_t taps4k, taps2k, ground, wall, flutter;
};

void PrintTo (const SizeRow& row, std::ostream* os)
{
    *os << row.rate << " Hz";
}

class SizesAfterPrepare : public ::testing::TestWithParam<SizeRow>
{
};

// Per rate, the kernel sizes with their half-widths, the histories, and the ground, wall and
// flutter lines with their masks.
TEST_P (SizesAfterPrepare, MatchTheRate)
{
    const auto& row = GetParam();
    const auto engine = enginetest::preparedEngine (row.rate, 16.0);

    EXPECT_EQ (engine.kernel4k.size(), row.taps4k);
    EXPECT_EQ (engine.kernel2k.size(), row.taps2k);
    EXPECT_EQ (engine.half4k, static_cast<int> (row.taps4k / 2));
    EXPECT_EQ (engine.half2k, static_cast<int> (row.taps2k / 2));
    for (const auto& history : engine.hist4k)
        EXPECT_EQ (history.size(), row.taps4k);
    EXPECT_EQ (engine.hist2k.size(), row.taps2k);

    for (const auto& line : engine.groundLine)
        EXPECT_EQ (line.size(), row.ground);
    // Each mask is size − 1, and the listed sizes are all powers of two, so & with the mask wraps
    // an index around its line.
    EXPECT_EQ (engine.groundMask, row.ground - 1);
    EXPECT_EQ (engine.wallLine.size(), row.wall);
    EXPECT_EQ (engine.wallLineLP.size(), row.wall);
    EXPECT_EQ (engine.wallMask, row.wall - 1);
    for (const auto& line : engine.flutterLine)
        EXPECT_EQ (line.size(), row.flutter);
    EXPECT_EQ (engine.flutterMask, row.flutter - 1);

    // The lines hold the longest delay they are read at, with the interpolator's reach beyond it.
    const auto at8 = engine.computeParams (8.0);
    // The reference model's cubic read reaches two samples past the integer delay, so three
    // samples of margin keep its farthest tap inside the line; 8 m is checked because the table's
    // delays are largest there.
    EXPECT_LE (at8.groundDelay + 3.0f, static_cast<float> (row.ground));
    EXPECT_LE (std::max (at8.nearWallDelay, at8.farWallDelay) + 3.0f, static_cast<float> (row.wall));
    EXPECT_LT (static_cast<std::size_t> (engine.flutterLen[7]), row.flutter);
}

// At 96 kHz the 4 kHz kernel grows to 19 taps; at 44.1 kHz the 2 kHz kernel has 17 taps against 19
// at 48 kHz.
INSTANTIATE_TEST_SUITE_P (Rates, SizesAfterPrepare,
                          ::testing::Values (SizeRow{44100, 9, 17, 128, 2048, 16384},
                                             SizeRow{48000, 9, 19, 128, 2048, 16384},
                                             SizeRow{96000, 19, 39, 256, 4096, 32768}),
                          [] (const auto& info)
                          { return std::to_string (static_cast<int> (info.param.rate)); });

// Both values equal 1 − exp(−32 / (0.15·rate)), the step the reference model uses: at 48 kHz,
// 32/7200 ≈ 0.0044444 gives 0.0044346.
TEST (Glide, FactorPerControlBlock)
{
    EXPECT_NEAR (StreetEngine::glideFactor (44100.0), 0.0048258, 1e-7);
    EXPECT_NEAR (StreetEngine::glideFactor (48000.0), 0.0044346, 1e-7);
}
} // namespace
