// The control point for a distance: geometry, gains, delays, pans, air absorption, shelves and level.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

using enginetest::sixFigureUnit;

namespace
{
// Tolerance is one unit in the sixth significant digit of the printed value: 0.470398 allows 1e-6,
// 66.4592 allows 1e-4, and a printed 0 allows 1e-12.
void expectSixFigures (double actual, double printed, const char* what)
{
    EXPECT_NEAR (actual, printed, sixFigureUnit (printed)) << what;
}

// Compares copied field values with memcmp rather than ==, so a NaN in both records counts as
// equal while +0 against −0 counts as different; fa and fb, and da and db, must list the fields in
// the same order.
bool sameBits (const StreetEngine::Params& a, const StreetEngine::Params& b)
{
    // Every field of the record, bit for bit.
    const float fa[] = {a.directGain,   a.widthFactor,   a.groundGain,   a.groundDelay, a.nearWallGain,
                        a.farWallGain,  a.nearWallDelay, a.farWallDelay, a.nearPanLeft, a.farPanLeft,
                        a.nearPanRight, a.farPanRight,   a.dullness,     a.flutterSend, a.level};
    const float fb[] = {b.directGain,   b.widthFactor,   b.groundGain,   b.groundDelay, b.nearWallGain,
                        b.farWallGain,  b.nearWallDelay, b.farWallDelay, b.nearPanLeft, b.farPanLeft,
                        b.nearPanRight, b.farPanRight,   b.dullness,     b.flutterSend, b.level};
    const double da[] = {a.directPole,  a.groundPole, a.nearWallPole,
                         a.farWallPole, a.shelfLowDb, a.shelfMidDb};
    const double db[] = {b.directPole,  b.groundPole, b.nearWallPole,
                         b.farWallPole, b.shelfLowDb, b.shelfMidDb};
    return std::memcmp (fa, fb, sizeof (fa)) == 0 && std::memcmp (da, db, sizeof (da)) == 0;
}

// A level of 1 gives 0 dB; a level of 0 gives minus infinity, which fails any EXPECT_NEAR.
double levelDb (const StreetEngine::Params& p)
{
    return 20.0 * std::log10 (static_cast<double> (p.level));
}

// One expected control point per row, in aggregate order; widthFactor is derived as 8 / distance
// rather than stored, and the pans are checked in their own test.
struct ParamsRow
{
    double distance;
    double directGain, groundGain, groundDelay, nearWallGain, farWallGain, nearWallDelay, farWallDelay,
        dullness, flutterSend, levelDb, shelfLowDb, shelfMidDb;
};

// The test log names a row by its distance, not by a dump of its bytes.
void PrintTo (const ParamsRow& row, std::ostream* os)
{
    *os << row.distance << " m";
}

class ControlPointAt48k : public ::testing::TestWithParam<ParamsRow>
{
};

TEST_P (ControlPointAt48k, MatchesTheTable)
{
    const auto& row = GetParam();
    const auto engine = enginetest::preparedEngine (48000.0, 16.0);
    // ASSERT stops the row at once when the 4 kHz kernel's half-width at 48 kHz is not 4, before
    // any field is compared.
    ASSERT_EQ (engine.half4k, 4);
    const auto p = engine.computeParams (row.distance);

    expectSixFigures (p.directGain, row.directGain, "directGain");
    // Width scales inversely with distance: 1 at 8 m, 0.5 at 16 m, 0.1 at 80 m.
    expectSixFigures (p.widthFactor, 8.0 / row.distance, "widthFactor");
    expectSixFigures (p.groundGain, row.groundGain, "groundGain");
    expectSixFigures (p.groundDelay, row.groundDelay, "groundDelay");
    expectSixFigures (p.nearWallGain, row.nearWallGain, "nearWallGain");
    expectSixFigures (p.farWallGain, row.farWallGain, "farWallGain");
    expectSixFigures (p.nearWallDelay, row.nearWallDelay, "nearWallDelay");
    expectSixFigures (p.farWallDelay, row.farWallDelay, "farWallDelay");
    expectSixFigures (p.dullness, row.dullness, "dullness");
    expectSixFigures (p.flutterSend, row.flutterSend, "flutterSend");
    // Level is compared in decibels, so the tolerance follows the printed dB figure: 1e-5 for
    // −2.16 at 8 m.
    expectSixFigures (levelDb (p), row.levelDb, "level (dB)");
    expectSixFigures (p.shelfLowDb, row.shelfLowDb, "shelfLowDb");
    expectSixFigures (p.shelfMidDb, row.shelfMidDb, "shelfMidDb");
}

// Each test is named by its distance truncated to an integer, as in 16m; dullness is 0 in the
// three nearest rows and 1 in the two farthest, and both shelves are 0 dB at 8 m.
INSTANTIATE_TEST_SUITE_P (
    Distances, ControlPointAt48k,
    ::testing::Values (ParamsRow{8, 1, 0.470398, 66.4592, 0.533541, 0.400211, 559.179, 1118.49, 0, 3.03053,
                                 -2.16, 0, 0},
                       ParamsRow{16, 0.500264, 0.246165, 32.0666, 0.349347, 0.302554, 325.866, 722.423, 0,
                                 2.1415, 4.88231, -1.70253, -1.73261},
                       ParamsRow{25, 0.320202, 0.159046, 19.1941, 0.241192, 0.224053, 217.025, 501.117, 0,
                                 1.71207, 8.38442, -2.7993, -2.84876},
                       ParamsRow{50, 0.16011, 0.0799219, 7.62649, 0.0630431, 0.0617178, 111.005, 263.56, 1,
                                 1.20925, 14.2792, -4.503, -4.58256},
                       ParamsRow{80, 0.10007, 0.0500023, 3.27031, 0.03978, 0.0394406, 69.7124, 166.591, 1,
                                 0.955235, 17.43, -5.65829, -5.75826}),
    [] (const auto& info) { return std::to_string (static_cast<int> (info.param.distance)) + "m"; });

// At 8 m each wall image sits fully on its own side, near entirely left and far entirely right,
// with width 1 compared exactly.
TEST (ControlPoint, PanGainsStraightAcrossAndAt16Metres)
{
    const auto engine = enginetest::preparedEngine (48000.0, 16.0);

    const auto at8 = engine.computeParams (8.0);
    EXPECT_EQ (at8.widthFactor, 1.0f);
    EXPECT_EQ (at8.nearPanLeft, 1.0f);
    EXPECT_EQ (at8.nearPanRight, 0.0f);
    // The tolerance here works out to 1e-22, so this tiny nonzero value is required and an exact 0
    // would fail.
    expectSixFigures (at8.farPanLeft, 6.12323e-17, "farPanLeft at 8 m");
    EXPECT_EQ (at8.farPanRight, 1.0f);

    const auto at16 = engine.computeParams (16.0);
    // Each expected pair has squares summing to 1 within the printed digits, e.g. 0.909575² +
    // 0.41554² ≈ 1.0000.
    expectSixFigures (at16.nearPanLeft, 0.909575, "nearPanLeft");
    expectSixFigures (at16.nearPanRight, 0.41554, "nearPanRight");
    expectSixFigures (at16.farPanLeft, 0.349336, "farPanLeft");
    expectSixFigures (at16.farPanRight, 0.936998, "farPanRight");
}

TEST (ControlPoint, DirectPoleAtBothRates)
{
    struct Case
    {
        double rate, distance, pole;
    };
    for (const auto& c : {Case{48000, 8, 0.0648645}, Case{48000, 80, 0.38937}, Case{44100, 8, 0.0566826},
                          Case{44100, 80, 0.363412}})
    {
        const auto engine = enginetest::preparedEngine (c.rate, 16.0);
        expectSixFigures (engine.computeParams (c.distance).directPole, c.pole, "directPole");
        // The pole in the record must match, within four ULPs, the pole computed from the direct
        // path's length at the same rate.
        EXPECT_DOUBLE_EQ (
            StreetEngine::airAbsorptionPole (StreetEngine::computePaths (c.distance).direct, c.rate),
            engine.computeParams (c.distance).directPole);
    }
}

// Two cascaded one-poles with the pole must carry exactly the path's air attenuation at 8 kHz, which
// recovers the attenuation constant in dB per metre.
TEST (ControlPoint, AirAbsorptionCarriesTheAttenuationAt8k)
{
    constexpr double pi = 3.141592653589793;
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        for (const double metres : {8.0, 30.0, 120.0})
        {
            const double p = StreetEngine::airAbsorptionPole (metres, rate);
            // Squared magnitude at 8 kHz of one stage (1 − p) / (1 − p·z⁻¹); two stages give
            // stagePower², so −20·log10(stagePower) is their attenuation in dB and dividing by
            // metres gives dB per metre.
            const double stagePower =
                (1.0 - p) * (1.0 - p) / (1.0 - 2.0 * p * std::cos (2.0 * pi * 8000.0 / rate) + p * p);
            const double alpha = -20.0 * std::log10 (stagePower) / metres;
            // The same constant must come back within 1e-12 for every pair of rate and length.
            EXPECT_NEAR (alpha, 0.07763315313502939, 1e-12) << rate << " Hz, " << metres << " m";
        }
    }
    // A zero-length path gives pole 0, a stage that passes its input unchanged.
    EXPECT_EQ (StreetEngine::airAbsorptionPole (0.0, 48000.0), 0.0);
}

TEST (ControlPoint, DistancesOutsideTheStreetGiveTheEndRecords)
{
    const auto engine = enginetest::preparedEngine (48000.0, 16.0);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Anything below 8 m, down to minus infinity, must give the 8 m record bit for bit; the loop
    // below does the same for 80 m.
    for (const double below : {7.999, 5.0, 0.0, -3.0, -inf})
        EXPECT_TRUE (sameBits (engine.computeParams (below), engine.computeParams (8.0))) << below;
    for (const double above : {80.001, 120.0, 1e300, inf})
        EXPECT_TRUE (sameBits (engine.computeParams (above), engine.computeParams (80.0))) << above;

    // Not a number is the parameter's default, 16 m, wherever a distance is clamped.
    EXPECT_TRUE (sameBits (engine.computeParams (nan), engine.computeParams (16.0)));
    const auto paths = StreetEngine::computePaths (nan);
    const auto paths16 = StreetEngine::computePaths (16.0);
    EXPECT_EQ (paths.direct, paths16.direct);
    EXPECT_EQ (paths.farAzimuth, paths16.farAzimuth);
    // NaN becomes the 16 m default in clampDistance itself, while the infinities land on the
    // range's ends.
    EXPECT_EQ (StreetEngine::clampDistance (nan), 16.0);
    EXPECT_EQ (StreetEngine::clampDistance (-inf), 8.0);
    EXPECT_EQ (StreetEngine::clampDistance (inf), 80.0);
    EXPECT_EQ (StreetEngine::clampDistance (33.3), 33.3);
}

TEST (ControlPoint, LevelFollowsTheTableLinearlyInDecibels)
{
    const auto engine = enginetest::preparedEngine (48000.0, 16.0);
    const auto& table = StreetEngine::levelTable;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        // Entry i lies at 8·10^(i/31) m: entry 0 at 8 m, and each next entry a factor 10^(1/31)
        // further.
        const double atPoint = 8.0 * std::pow (10.0, static_cast<double> (i) / 31.0);
        EXPECT_NEAR (levelDb (engine.computeParams (atPoint)), table[i], 1e-5) << "entry " << i;
        if (i + 1 < table.size())
        {
            // A quarter of the way to the next entry in log distance must give the dB value a
            // quarter of the way between them, so level is linear in dB over log distance.
            const double between = 8.0 * std::pow (10.0, (static_cast<double> (i) + 0.25) / 31.0);
            EXPECT_NEAR (levelDb (engine.computeParams (between)), 0.75 * table[i] + 0.25 * table[i + 1],
                         1e-5)
                << "a quarter past entry " << i;
        }
    }
}

TEST (ControlPoint, GeometryStraightAcross)
{
    constexpr double pi = 3.141592653589793;
    // Straight across at 8 m, each path length must equal an exact square root within four ULPs;
    // the near image is at −π/2 and the far at +π/2.
    const auto p = StreetEngine::computePaths (8.0);
    EXPECT_DOUBLE_EQ (p.direct, std::sqrt (64.09));
    EXPECT_DOUBLE_EQ (p.ground, std::sqrt (72.41));
    EXPECT_DOUBLE_EQ (p.nearWall, std::sqrt (144.09));
    EXPECT_DOUBLE_EQ (p.farWall, std::sqrt (256.09));
    EXPECT_DOUBLE_EQ (p.nearAzimuth, -pi / 2.0);
    EXPECT_DOUBLE_EQ (p.farAzimuth, pi / 2.0);

    // Further along the street the walls' images move toward the front.
    const auto far = StreetEngine::computePaths (80.0);
    // At 80 m both azimuths lie within about 0.2 rad of straight ahead.
    EXPECT_GT (far.nearAzimuth, -0.2);
    EXPECT_LT (far.farAzimuth, 0.21);
}

// The shelves cut the bass with the distance; straight across they are flat.
TEST (ControlPoint, OutputShelvesAreFlatStraightAcross)
{
    // Prepared straight across at 8 m; with b0 = 1 and b1 = a1 each shelf is (1 + a1·z⁻¹) / (1 +
    // a1·z⁻¹), exactly unity.
    auto engine = enginetest::preparedEngine (48000.0, 8.0);
    EXPECT_EQ (engine.lowShelf.b0, 1.0f);
    EXPECT_EQ (engine.lowShelf.b1, engine.lowShelf.a1);
    EXPECT_EQ (engine.midShelf.b0, 1.0f);
    EXPECT_EQ (engine.midShelf.b1, engine.midShelf.a1);

    engine.setDistance (80.0);
    const double k = std::tan (3.141592653589793 * 73.0 / 48000.0);
    // The low shelf's response at z = 1, after setDistance alone with no audio processed; its dB
    // value must match the 80 m row's shelfLowDb, −5.65829.
    const double dcGain = (engine.lowShelf.b0 + engine.lowShelf.b1) / (1.0 + engine.lowShelf.a1);
    EXPECT_NEAR (20.0 * std::log10 (dcGain), -5.65829, 1e-3);
    // The pole is that of a bilinear-transformed first-order section with k = tan(π·73/48000).
    EXPECT_NEAR (engine.lowShelf.a1, (k - 1.0) / (k + 1.0), 1e-7);
    // directK is one minus toParams' direct pole, rounded once to float.
    EXPECT_FLOAT_EQ (engine.directK, static_cast<float> (1.0 - engine.toParams.directPole));
}
} // namespace
