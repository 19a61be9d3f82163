#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Renders a stereo signal as heard from across a street, 8 to 80 metres away: the direct sound, the
// reflection off the pavement, one echo off each facade and the flutter echo between them, with the
// stereo image narrowed and the loudness matched. A plain object that uses only the standard library and
// the C maths library. `prepare` is the only operation that allocates; the owner runs `process` with
// denormals flushed to zero, because the recursive states decay toward zero in silence.
class StreetEngine
{
public:
    // The four sound paths for one distance, from the image-source model of the street (metres; the
    // azimuths in radians, negative to the left).
    struct Paths
    {
        double direct = 0.0;
        double ground = 0.0;
        double nearWall = 0.0;
        double farWall = 0.0;
        double nearAzimuth = 0.0;
        double farAzimuth = 0.0;
    };

    // One control point: what the per-sample path interpolates (the floats) and what becomes the filter
    // coefficients of a control block (the doubles).
    struct Params
    {
        float directGain = 1.0f;
        float widthFactor = 1.0f;
        float groundGain = 0.0f;
        float groundDelay = 1.0f;
        float nearWallGain = 0.0f;
        float farWallGain = 0.0f;
        float nearWallDelay = 1.0f;
        float farWallDelay = 1.0f;
        float nearPanLeft = 0.0f;
        float farPanLeft = 0.0f;
        float nearPanRight = 0.0f;
        float farPanRight = 0.0f;
        float dullness = 0.0f;
        float flutterSend = 0.0f;
        float level = 1.0f;
        double directPole = 0.0;
        double groundPole = 0.0;
        double nearWallPole = 0.0;
        double farWallPole = 0.0;
        double shelfLowDb = 0.0;
        double shelfMidDb = 0.0;
    };

    // The loop filter of one flutter line: the pole of its two cascaded one-pole low-passes and a first-order
    // shelf with its gains at DC and at Nyquist.
    struct LoopFilter
    {
        double pole = 0.0;
        double b0 = 1.0;
        double b1 = 0.0;
        double a1 = 0.0;
        double dcGain = 1.0;
        double nyquistGain = 1.0;
    };

    // A first-order filter run as y = b0 x + b1 x[-1] - a1 y[-1].
    struct Shelf
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float a1 = 0.0f;
    };

    // Per flutter line: the two one-pole stages, the shelf's previous input and previous output.
    struct FlutterState
    {
        float lp1 = 0.0f;
        float lp2 = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
    };

    static constexpr int numFlutterLines = 8;
    static constexpr int controlBlockSize = 32;

    // Distances outside 8..80 m are clamped; one that is not a number becomes 16 m, the parameter's default.
    static constexpr double minDistance = 8.0;
    static constexpr double maxDistance = 80.0;
    static constexpr double defaultDistance = 16.0;
    static constexpr double speedOfSound = 343.2;

    // The sample rates the plug-in renders at: every rate hosts use. Outside them it passes its input through
    // unprocessed. The engine's designs hold at other positive rates too, but its lines grow with the rate
    // (about 8 MB at 768 kHz, 8.5 GB at 1 GHz), and no host runs below 8 kHz.
    static constexpr double lowestSupportedRate = 8000.0;
    static constexpr double highestSupportedRate = 768000.0;
    static constexpr bool isSupportedRate (double rate)
    {
        return rate >= lowestSupportedRate && rate <= highestSupportedRate; // false for NaN
    }

    // Output level in dB at 8 x 10^(i / 31) m: what keeps the loudness matched along the street.
    static constexpr std::array<double, 32> levelTable{
        -2.16, -1.32, -0.51, 0.28,  1.06, 1.82,  2.57,  3.31,  4.03,  4.64,  5.37,
        6.02,  6.6,   7.1,   7.6,   8.17, 8.8,   9.54,  10.18, 10.9,  11.58, 12.17,
        12.76, 13.4,  13.97, 14.43, 14.9, 15.43, 15.96, 16.45, 16.94, 17.43};

    // Flutter-line lengths as multiples of the round trip across 28 m of street.
    static constexpr std::array<double, numFlutterLines> flutterFactors{0.977, 1.0,   1.013, 1.029,
                                                                        1.988, 2.017, 2.991, 3.034};
    static constexpr double flutterRoundTrip = 0.08158508158508158; // 28 / 343.2 s
    // No frequency rings longer than this in any flutter line (seconds to fall 60 dB): the bound that keeps
    // the loop filters stable at rates where their design would otherwise let a line ring for ever.
    static constexpr double longestRing = 3.0;

    // Bit i set: line i's input, left-output or right-output sign is negative.
    static constexpr unsigned inSignPattern = 150;
    static constexpr unsigned outSignLeftPattern = 240;
    static constexpr unsigned outSignRightPattern = 170;

    StreetEngine() = default;

    // Sizes and clears every buffer for the rate, designs the filters and snaps to `targetDistance`. Each
    // buffer holds exactly what the rate needs, so preparing at a lower rate gives memory back. A rate that
    // is not a positive finite number, or too high for the lines' counters (above about 8.7 GHz), leaves the
    // engine released (see `release`). Should an allocation fail, the engine is released and the exception
    // passes on to the caller.
    void prepare (double newSampleRate);

    // Frees every buffer and leaves the engine unprepared (`sampleRate` 0): `process` then writes silence
    // until the next `prepare`. Keeps the target distance. Never allocates or throws.
    void release() noexcept;

    // Sets the distance at once, without gliding.
    void setDistance (double metres);

    // Clears all signal memory (keeps coefficients, counters and distances); safe on the audio thread.
    void reset();

    // Renders numSamples samples in place: reads channel 0 (and channel 1 when numInputChannels > 1) and
    // writes channels 0 and 1.
    void process (float* const* channels, int numInputChannels, int numSamples);

    // The bytes the engine holds: the object and every buffer it owns (for measuring, not for the audio
    // thread).
    std::size_t memoryHeld() const;

    // Whether the eight-lane render runs: where the processor has AVX, unless forced off. The switch is for
    // tests and benchmarks that compare both renders (they give the same bits); every `process` reads it.
    static bool rendersEightLanes();
    static void forceFourLanes (bool force);

    // Glides the distance one control block further and computes the next control point.
    void controlStep();

    // One stereo sample through the street, at interpolation position t within the control block.
    void processSample (float left, float right, float t, float* const* channels, int index);

    // Third-order Lagrange read of a power-of-two line at a fractional delay (>= 1) behind `write`.
    static float readCubic (const float* line, std::uint32_t mask, std::uint32_t write, float delay);

    // The clamp to 8..80 m that every distance goes through; NaN maps to 16 m.
    static double clampDistance (double metres);

    static Paths computePaths (double distance);
    Params computeParams (double distance) const;
    static double airAbsorptionPole (double pathMetres, double rate);
    void updateCoefficients (const Params& params);

    static void makeGaussianKernel (std::vector<float>& kernel, double cutoff, int half, double rate);
    static LoopFilter designLoopFilter (double delaySeconds, double rate);
    // Whether every line of an engine prepared at this rate fits the 32-bit counters that index it.
    static bool linesFitCounters (double rate);

    // The glide factor per control block for a time constant of 0.15 s.
    static double glideFactor (double rate);

    // State. The owner writes `targetDistance` (already within 8..80) before each `process`; the rest is
    // public so that tests and tools can look at it, and is the engine's own to change.
    double sampleRate = 0.0;
    double targetDistance = defaultDistance;
    double smoothedLogDistance = 2.772588722239781; // ln 16

    Params fromParams;
    Params toParams;
    int controlPhase = 0;

    float directK = 1.0f;
    float groundK = 1.0f;
    float nearWallK = 1.0f;
    float farWallK = 1.0f;

    Shelf lowShelf;
    Shelf midShelf;

    std::array<float, 4> directState{};
    std::array<float, 4> groundState{};
    std::array<float, 2> nearWallState{};
    std::array<float, 2> farWallState{};

    std::array<float, 2> lowShelfX1{};
    std::array<float, 2> midShelfX1{};
    std::array<float, 2> lowShelfY1{};
    std::array<float, 2> midShelfY1{};

    std::vector<float> kernel4k;
    std::array<std::vector<float>, 2> hist4k;
    int hist4kWrite = 0;
    int half4k = 1;

    std::array<std::vector<float>, 2> groundLine;

    std::vector<float> kernel2k;
    std::vector<float> hist2k;
    int hist2kWrite = 0;
    int half2k = 1;

    std::vector<float> wallLine;
    std::vector<float> wallLineLP;
    std::uint32_t groundMask = 0;
    std::uint32_t wallMask = 0;
    // Free-running write counters: they wrap modulo 2^32 and are masked at every access.
    std::uint32_t lineWrite = 0;

    std::array<std::vector<float>, numFlutterLines> flutterLine;
    std::array<int, numFlutterLines> flutterLen{};
    std::array<float, numFlutterLines> flutterK{};
    std::array<float, numFlutterLines> flutterB0{};
    std::array<float, numFlutterLines> flutterB1{};
    std::array<float, numFlutterLines> flutterA1{};
    std::array<float, numFlutterLines> inSign{};
    std::array<float, numFlutterLines> outSignL{};
    std::array<float, numFlutterLines> outSignR{};
    std::array<FlutterState, numFlutterLines> flutterState{};
    std::uint32_t flutterMask = 0;
    std::uint32_t flutterWrite = 0;

private:
    // The fifteen interpolated fields of a control block, as a start value and the step to the end point,
    // so that each sample does start + delta x t (the same float arithmetic as from + (to - from) x t).
    enum RampField
    {
        rampDirectGain,
        rampWidthFactor,
        rampGroundGain,
        rampGroundDelay,
        rampNearWallGain,
        rampFarWallGain,
        rampNearWallDelay,
        rampFarWallDelay,
        rampNearPanLeft,
        rampFarPanLeft,
        rampNearPanRight,
        rampFarPanRight,
        rampDullness,
        rampFlutterSend,
        rampLevel,
        rampSize
    };
    struct Ramp
    {
        float start[rampSize] = {};
        float delta[rampSize] = {};
    };

    void updateRamp();
    // The body of `prepare` for a usable rate; it may throw when an allocation fails.
    void prepareBuffersAndDesigns (double newSampleRate);

    // One run of the block render: at most one control block's samples, t holding each sample's
    // interpolation position. The passes are in StreetEngineRun.h, built four lanes wide here and eight lanes
    // wide in StreetEngineAvx.cpp; which one runs is chosen once, from what the processor offers.
    struct RunIo
    {
        const float* inputL;
        const float* inputR;
        const float* t;
        float* outL;
        float* outR;
        int count;
    };
    void renderRun (const RunIo& io);
    template <typename Lanes> void renderRunWith (const RunIo& io);
    static void renderFourLanes (StreetEngine& engine, const RunIo& io);
    static void renderEightLanesWith (StreetEngine& engine, const RunIo& io);
    // renderEightLanesWith where the processor has AVX; null where it or the build has none.
    static void (*const renderEightLanes) (StreetEngine&, const RunIo&);

    // Derived once per preparation: the geometry straight across, the glide factor and the rate-only terms
    // of the air-absorption pole and the output shelves; and the distance `toParams` was computed for.
    Paths paths8 = computePaths (minDistance);
    double glideK = 0.0;
    double cos8k = 1.0;
    double tanLowShelf = 0.0;
    double tanMidShelf = 0.0;
    double paramsDistance = -1.0;
    // The longest run the block loop hands to renderRun: a control block, or the shortest flutter line, or,
    // where it is very short, the room the ground and wall lines leave behind their longest reads.
    int longestRun = controlBlockSize;
    // How many samples the ground and wall lines can take before the oldest tap a run reads (at most a run).
    int lineRoom = controlBlockSize;
    // The last target the glide saw, and its logarithm.
    double logTarget = -1.0;
    double logOfTarget = 0.0;
    Ramp ramp;
    // Three FIR inputs (left and right of the 4 kHz FIR, the 2 kHz FIR's), each laid out behind room for the
    // last inputs of its history, firStride floats apart.
    std::vector<float> firScratch;
    int firStride = 0;
    // The FIR kernels with every tap written eight times over, as the vectorised FIRs load them.
    std::vector<float> spreadKernel4k, spreadKernel2k;
};
