#include "StreetEngine.h"
#include "StreetEngineRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Squared height difference and squared height sum of source (1.6 m) and listener (1.3 m): the direct
// path uses the difference, the path reflected by the pavement (an image source below it) the sum.
constexpr double heightDiffSquared = 0.09000000000000002;
constexpr double heightSumSquared = 8.410000000000002;

// Pure-tone attenuation of air at 8 kHz in dB per metre (ISO 9613-1: 20 degrees C, 70 % relative humidity,
// reference pressure). At the reference temperature the temperature factors of the relaxation frequencies
// are 1.
double airAttenuationAt8k()
{
    const double saturation = std::pow (10.0, 4.6151 - 6.8346 * std::pow (0.9318096537608734, 1.261));
    const double h = 70.0 * saturation;
    const double oxygen = (h + 0.02) * (h * 40400.0) / (h + 0.391) + 24.0;
    const double nitrogen = 9.0 + 280.0 * h;
    return 5.55904e8 * (1.84e-11 + 0.01275 * std::exp (-7.638069247825346) / (6.4e7 / oxygen + oxygen) +
                        0.1068 * std::exp (-11.43441923929729) / (6.4e7 / nitrogen + nitrogen));
}

const double airAlpha = airAttenuationAt8k();

// cos(2 pi 8000 / rate), the point at which the air-absorption poles are designed. Up to 16 kHz, 8 kHz lies
// at or above Nyquist and the cosine folds it below; where it folds to within rate / 16 of DC (around 8 kHz
// and its fractions) it is held there, because at DC the pole reaches 1: the path falls silent and the
// flutter loop filters, which make up for these poles, have no finite design.
double cosineAt8k (double rate)
{
    const double c = std::cos (2.0 * pi * 8000.0 / rate);
    const double lowestFold = std::cos (2.0 * pi / 16.0);
    if (rate <= 16000.0 && !(c <= lowestFold))
        return lowestFold;
    return c;
}

// A shelf corner at or near Nyquist has no usable bilinear design (its tangent is infinite or negative, the
// shelf unstable): it is held at 0.45 of the rate.
double cornerBelowNyquist (double hz, double rate)
{
    return std::min (hz, 0.45 * rate);
}

// The largest gain, over all frequencies, of a flutter line's loop filter: two one-poles and the shelf.
double peakLoopGain (const StreetEngine::LoopFilter& f)
{
    constexpr int points = 1024;
    const double p = f.pole;
    const double onePole = (1.0 - p) * (1.0 - p);
    double peak = 0.0;
    for (int i = 0; i <= points; ++i)
    {
        const double c = std::cos (pi * i / points);
        const double stage = onePole / (1.0 + p * p - 2.0 * p * c);
        const double shelf =
            (f.b0 * f.b0 + f.b1 * f.b1 + 2.0 * f.b0 * f.b1 * c) / (1.0 + f.a1 * f.a1 + 2.0 * f.a1 * c);
        peak = std::max (peak, stage * stage * shelf);
    }
    return std::sqrt (peak);
}

// The one-pole pole whose two cascaded stages carry a path's attenuation at 8 kHz, given cosineAt8k.
double poleForPath (double pathMetres, double cos8k)
{
    const double l = std::pow (10.0, -airAlpha * pathMetres / 40.0);
    if (l >= 1.0)
        return 0.0;
    const double g = l * l;
    const double b = 1.0 - g * cos8k;
    const double a = 1.0 - g;
    return (b - std::sqrt (std::max (b * b - a * a, 0.0))) / a;
}

// A first-order low shelf (gain at DC from dB, 1 at Nyquist), bilinear-transformed with K = tan(pi f / sr).
StreetEngine::Shelf lowShelfFor (double gainDb, double k)
{
    const double g = std::pow (10.0, gainDb / 20.0);
    return {static_cast<float> ((g * k + 1.0) / (k + 1.0)), static_cast<float> ((g * k - 1.0) / (k + 1.0)),
            static_cast<float> ((k - 1.0) / (k + 1.0))};
}

// Gives `buffer` n zeros in an allocation of exactly n floats: a vector keeps its capacity when it shrinks,
// so an engine prepared at a lower rate would go on holding what the higher one needed. A buffer that already
// has exactly that room is reused without allocating; otherwise the old one is freed before the new one is
// made, so the two are never held at once.
void sizeExactly (std::vector<float>& buffer, std::size_t n)
{
    if (buffer.capacity() != n)
        std::vector<float>().swap (buffer);
    buffer.assign (n, 0.0f);
}

std::uint32_t nextPowerOfTwo (long long n)
{
    std::uint32_t length = 1;
    while (length < n)
        length *= 2;
    return length;
}

// Constant-power pan from an azimuth: -pi/2 is all left, +pi/2 all right.
void panGains (double azimuth, float& left, float& right)
{
    const double angle = (azimuth / (pi / 2.0) + 1.0) * 0.25 * pi;
    left = static_cast<float> (std::cos (angle));
    right = static_cast<float> (std::sin (angle));
}

inline void onePole (float& state, float x, float k)
{
    state = state + (x - state) * k;
}

// The pair of cascaded one-poles every path runs: stage 1 feeds stage 2, whose new state is the output.
inline float twoPoles (float& stage1, float& stage2, float x, float k)
{
    onePole (stage1, x, k);
    onePole (stage2, stage1, k);
    return stage2;
}

// Third-order Lagrange interpolation through the samples at delays whole - 1 .. whole + 2.
struct CubicRead
{
    int whole;
    float w0, w1, w2, w3;

    explicit CubicRead (float delay)
    {
        whole = static_cast<int> (delay);
        const float x = delay - static_cast<float> (whole);
        w0 = (-x) * (x - 1.0f) * (x - 2.0f) / 6.0f;
        w1 = (x + 1.0f) * (x - 1.0f) * (x - 2.0f) * 0.5f;
        w2 = (-(x + 1.0f)) * x * (x - 2.0f) * 0.5f;
        w3 = x * (x + 1.0f) * (x - 1.0f) / 6.0f;
    }

    float sum (const float* line, std::uint32_t mask, std::uint32_t write) const
    {
        const std::uint32_t b = write - static_cast<std::uint32_t> (whole);
        return w0 * line[(b + 1) & mask] + w1 * line[b & mask] + w2 * line[(b - 1) & mask] +
               w3 * line[(b - 2) & mask];
    }
};

} // namespace

double StreetEngine::clampDistance (double metres)
{
    if (std::isnan (metres))
        return defaultDistance;
    return std::clamp (metres, minDistance, maxDistance);
}

bool StreetEngine::linesFitCounters (double rate)
{
    // The longest line is the longest flutter line; its delay is an int and its length, the power of two
    // above the delay, must not outgrow 2^31.
    const double longestFactor = *std::max_element (flutterFactors.begin(), flutterFactors.end());
    return std::round (longestFactor * flutterRoundTrip * rate) < 2147483648.0; // 2^31
}

double StreetEngine::glideFactor (double rate)
{
    return -std::expm1 (-32.0 / (0.15 * rate));
}

//==============================================================================
void StreetEngine::prepare (double newSampleRate)
{
    // No filter can be designed and no line sized for a rate that is not a positive number, nor for one so
    // high that the longest line would outgrow its 32-bit counters: the engine is released (silent, holding
    // no buffers) until a usable rate comes, keeping its target for it.
    if (!(newSampleRate > 0.0 && std::isfinite (newSampleRate)) || !linesFitCounters (newSampleRate))
    {
        release();
        return;
    }

    // A failed allocation must not leave some buffers sized for the new rate and some for the old one,
    // which `process` would read past.
    try
    {
        prepareBuffersAndDesigns (newSampleRate);
    }
    catch (...)
    {
        release();
        throw;
    }
}

void StreetEngine::prepareBuffersAndDesigns (double newSampleRate)
{
    sampleRate = newSampleRate;

    half4k = std::max (1, static_cast<int> (std::floor (sampleRate * 0.0001)));
    makeGaussianKernel (kernel4k, 4000.0, half4k, sampleRate);
    for (auto& history : hist4k)
        sizeExactly (history, kernel4k.size());
    hist4kWrite = 0;

    half2k = std::max (1, static_cast<int> (std::floor (sampleRate * 0.0002)));
    makeGaussianKernel (kernel2k, 2000.0, half2k, sampleRate);
    sizeExactly (hist2k, kernel2k.size());
    hist2kWrite = 0;

    // The ground and wall delays are longest straight across the street, so the lines are sized for 8 m.
    paths8 = computePaths (minDistance);

    const auto groundLength = nextPowerOfTwo (
        static_cast<long long> (std::ceil ((paths8.ground - paths8.direct) * sampleRate / speedOfSound)) + 8);
    for (auto& line : groundLine)
        sizeExactly (line, groundLength);
    groundMask = groundLength - 1;

    const auto wallLength = nextPowerOfTwo (
        static_cast<long long> (std::ceil ((std::max (paths8.nearWall, paths8.farWall) - paths8.direct) *
                                           sampleRate / speedOfSound)) +
        8);
    sizeExactly (wallLine, wallLength);
    sizeExactly (wallLineLP, wallLength);
    wallMask = wallLength - 1;
    lineWrite = 0;

    const float signScale = std::sqrt (8.0f);
    int longest = 0;
    for (int i = 0; i < numFlutterLines; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        const int length = std::max (1L, std::lround (flutterFactors[index] * flutterRoundTrip * sampleRate));
        flutterLen[index] = length;
        longest = std::max (longest, length);

        const auto design = designLoopFilter (length / sampleRate, sampleRate);
        flutterK[index] = static_cast<float> (1.0 - design.pole);
        flutterB0[index] = static_cast<float> (design.b0);
        flutterB1[index] = static_cast<float> (design.b1);
        flutterA1[index] = static_cast<float> (design.a1);

        auto sign = [i, signScale] (unsigned pattern)
        { return (((pattern >> i) & 1u) != 0 ? -1.0f : 1.0f) / signScale; };
        inSign[index] = sign (inSignPattern);
        outSignL[index] = sign (outSignLeftPattern);
        outSignR[index] = sign (outSignRightPattern);
    }

    const auto flutterLength = nextPowerOfTwo (longest + 1);
    for (auto& line : flutterLine)
        sizeExactly (line, flutterLength);
    flutterMask = flutterLength - 1;
    flutterWrite = 0;
    longestRun = std::min (controlBlockSize, *std::min_element (flutterLen.begin(), flutterLen.end()));

    firStride = static_cast<int> (std::max (kernel4k.size(), kernel2k.size())) + controlBlockSize;
    sizeExactly (firScratch, 3 * static_cast<std::size_t> (firStride));
    auto spread = [] (const std::vector<float>& kernel, std::vector<float>& taps)
    {
        sizeExactly (taps, 8 * kernel.size());
        for (std::size_t j = 0; j < kernel.size(); ++j)
            std::fill (taps.begin() + static_cast<std::ptrdiff_t> (8 * j),
                       taps.begin() + static_cast<std::ptrdiff_t> (8 * j + 8), kernel[j]);
    };
    spread (kernel4k, spreadKernel4k);
    spread (kernel2k, spreadKernel2k);

    // Rate-only terms of the control step, computed here so that the step repeats no work.
    glideK = glideFactor (sampleRate);
    cos8k = cosineAt8k (sampleRate);
    tanLowShelf = std::tan (pi * cornerBelowNyquist (73.0, sampleRate) / sampleRate);
    tanMidShelf = std::tan (pi * cornerBelowNyquist (399.0, sampleRate) / sampleRate);

    // A stretch of a run writes the ground and wall lines before it reads them: it must end before its
    // writes come round to the oldest tap any of its samples reads. The delays are longest straight across
    // the street. Where that room is shorter than the widest group of lanes, so is every run.
    const Params at8 = computeParams (minDistance);
    const auto room = [] (std::uint32_t mask, float longestDelay)
    { return static_cast<long long> (mask) + 1 - (static_cast<long long> (std::ceil (longestDelay)) + 4); };
    lineRoom = static_cast<int> (
        std::clamp<long long> (std::min (room (groundMask, at8.groundDelay),
                                         room (wallMask, std::max (at8.nearWallDelay, at8.farWallDelay))),
                               1, controlBlockSize));
    if (lineRoom < 8)
        longestRun = std::min (longestRun, lineRoom);

    reset();
    setDistance (targetDistance);
}

void StreetEngine::release() noexcept
{
    for (auto* buffer : {&kernel4k, &hist4k[0], &hist4k[1], &groundLine[0], &groundLine[1], &kernel2k,
                         &hist2k, &wallLine, &wallLineLP, &firScratch, &spreadKernel4k, &spreadKernel2k})
        std::vector<float>().swap (*buffer);
    for (auto& line : flutterLine)
        std::vector<float>().swap (line);
    sampleRate = 0.0;
    groundMask = wallMask = flutterMask = 0;
    lineWrite = flutterWrite = 0;
    hist4kWrite = hist2kWrite = 0;
    firStride = 0;
    reset();
    setDistance (targetDistance);
}

std::size_t StreetEngine::memoryHeld() const
{
    std::size_t floats = kernel4k.capacity() + kernel2k.capacity() + hist2k.capacity() + wallLine.capacity() +
                         wallLineLP.capacity() + firScratch.capacity() + spreadKernel4k.capacity() +
                         spreadKernel2k.capacity();
    for (const auto& history : hist4k)
        floats += history.capacity();
    for (const auto& line : groundLine)
        floats += line.capacity();
    for (const auto& line : flutterLine)
        floats += line.capacity();
    return sizeof (*this) + floats * sizeof (float);
}

void StreetEngine::setDistance (double metres)
{
    const double d = clampDistance (metres);
    targetDistance = d;
    smoothedLogDistance = std::log (d);
    if (sampleRate > 0.0)
    {
        toParams = computeParams (d);
        paramsDistance = d;
        fromParams = toParams;
        updateCoefficients (toParams);
        updateRamp();
    }
    controlPhase = 0;
}

void StreetEngine::reset()
{
    for (auto& history : hist4k)
        std::fill (history.begin(), history.end(), 0.0f);
    for (auto& line : groundLine)
        std::fill (line.begin(), line.end(), 0.0f);
    std::fill (wallLine.begin(), wallLine.end(), 0.0f);
    std::fill (wallLineLP.begin(), wallLineLP.end(), 0.0f);
    std::fill (hist2k.begin(), hist2k.end(), 0.0f);
    for (auto& line : flutterLine)
        std::fill (line.begin(), line.end(), 0.0f);
    flutterState = {};
    directState = {};
    groundState = {};
    nearWallState = {};
    farWallState = {};
    lowShelfX1 = {};
    midShelfX1 = {};
    lowShelfY1 = {};
    midShelfY1 = {};
    controlPhase = 0;
}

//==============================================================================
void StreetEngine::controlStep()
{
    // The owner keeps the target within 8..80; the clamp only keeps a stray NaN out of the glide state.
    const double target = clampDistance (targetDistance);
    if (target != logTarget)
    {
        logTarget = target;
        logOfTarget = std::log (target);
    }
    smoothedLogDistance += (logOfTarget - smoothedLogDistance) * glideK;
    fromParams = toParams;

    // Once the glide has settled the distance repeats exactly, and so would the control point.
    const double distance = std::exp (smoothedLogDistance);
    if (distance != paramsDistance)
    {
        toParams = computeParams (distance);
        paramsDistance = distance;
        updateCoefficients (toParams);
    }
    updateRamp();
}

void StreetEngine::updateRamp()
{
    const float* from[] = {&fromParams.directGain,    &fromParams.widthFactor,  &fromParams.groundGain,
                           &fromParams.groundDelay,   &fromParams.nearWallGain, &fromParams.farWallGain,
                           &fromParams.nearWallDelay, &fromParams.farWallDelay, &fromParams.nearPanLeft,
                           &fromParams.farPanLeft,    &fromParams.nearPanRight, &fromParams.farPanRight,
                           &fromParams.dullness,      &fromParams.flutterSend,  &fromParams.level};
    const float* to[] = {&toParams.directGain,    &toParams.widthFactor,  &toParams.groundGain,
                         &toParams.groundDelay,   &toParams.nearWallGain, &toParams.farWallGain,
                         &toParams.nearWallDelay, &toParams.farWallDelay, &toParams.nearPanLeft,
                         &toParams.farPanLeft,    &toParams.nearPanRight, &toParams.farPanRight,
                         &toParams.dullness,      &toParams.flutterSend,  &toParams.level};
    for (int i = 0; i < rampSize; ++i)
    {
        ramp.start[i] = *from[i];
        ramp.delta[i] = *to[i] - *from[i];
    }
}

void StreetEngine::process (float* const* channels, int numInputChannels, int numSamples)
{
    if (numSamples < 1)
        return;
    if (sampleRate <= 0.0)
    {
        // Not prepared, or prepared with no usable rate: nothing is sized, so nothing is rendered.
        std::fill (channels[0], channels[0] + numSamples, 0.0f);
        std::fill (channels[1], channels[1] + numSamples, 0.0f);
        return;
    }

    // t for the k-th sample of a control block, (k + 1) / 32; the entries past the block only pad the
    // vector lanes of a run's last group.
    static constexpr auto positions = []
    {
        std::array<float, 2 * controlBlockSize> t{};
        for (int k = 0; k < 2 * controlBlockSize; ++k)
            t[static_cast<std::size_t> (k)] = static_cast<float> (k + 1) * 0.03125f;
        return t;
    }();

    float* const left = channels[0];
    float* const right = channels[1];
    const float* const rightIn = numInputChannels > 1 ? right : left;

    int pos = 0;
    while (pos < numSamples)
    {
        if (controlPhase == 0)
            controlStep();

        // A run never outlasts the shortest flutter line, so that the lines can be read for the whole run
        // before it and written after it.
        const int count = std::min ({controlBlockSize - controlPhase, numSamples - pos, longestRun});
        renderRun (
            {left + pos, rightIn + pos, positions.data() + controlPhase, left + pos, right + pos, count});
        controlPhase = (controlPhase + count) % controlBlockSize;
        pos += count;
    }
}

void StreetEngine::processSample (float left, float right, float t, float* const* channels, int index)
{
    const float positions[8] = {t, t, t, t, t, t, t, t};
    renderRun ({&left, &right, positions, channels[0] + index, channels[1] + index, 1});
}

float StreetEngine::readCubic (const float* line, std::uint32_t mask, std::uint32_t write, float delay)
{
    const CubicRead read (delay);
    return read.sum (line, mask, write);
}

void StreetEngine::renderRun (const RunIo& io)
{
    if (rendersEightLanes())
        renderEightLanes (*this, io);
    else
        renderFourLanes (*this, io);
}

void StreetEngine::renderFourLanes (StreetEngine& engine, const RunIo& io)
{
    engine.renderRunWith<street::Vec4> (io);
}

namespace
{
std::atomic<bool> fourLanesForced{false};
}

bool StreetEngine::rendersEightLanes()
{
    return renderEightLanes != nullptr && !fourLanesForced.load (std::memory_order_relaxed);
}

void StreetEngine::forceFourLanes (bool force)
{
    fourLanesForced.store (force, std::memory_order_relaxed);
}

//==============================================================================
StreetEngine::Paths StreetEngine::computePaths (double distance)
{
    const double d = clampDistance (distance);
    const double x = std::sqrt (std::max (d * d - 64.0, 0.0));

    Paths p;
    p.direct = std::sqrt (d * d + heightDiffSquared);
    p.ground = std::sqrt (d * d + heightSumSquared);
    // Image sources of the two facades: the near wall 12 m across on the left, the far wall 16 m on the
    // right.
    p.nearWall = std::sqrt (x * x + 144.0 + heightDiffSquared);
    p.nearAzimuth = std::atan2 (-12.0, x);
    p.farWall = std::sqrt (x * x + 256.0 + heightDiffSquared);
    p.farAzimuth = std::atan2 (16.0, x);
    return p;
}

StreetEngine::Params StreetEngine::computeParams (double distance) const
{
    const Paths p = computePaths (distance);
    const Paths& p8 = paths8;
    const double dc = clampDistance (distance);
    const double sr = sampleRate;
    const double c = speedOfSound;

    Params r;
    r.directGain = static_cast<float> (p8.direct / p.direct);
    r.widthFactor = static_cast<float> (8.0 / dc);
    r.groundGain = static_cast<float> (0.5 * p8.direct / p.ground);
    // The ground lines hold the signal after the 4 kHz FIR, which already delays it by half4k samples.
    r.groundDelay = static_cast<float> (std::max ((p.ground - p.direct) * sr / c - half4k, 1.0));

    // Below 25 m the logarithm is not positive and from 50 m on its ratio is at least 1, so the clamp
    // decides there without it.
    const double h = dc <= 25.0   ? 0.0
                     : dc >= 50.0 ? 1.0
                                  : std::clamp (std::log (dc / 25.0) / std::log (2.0), 0.0, 1.0);
    const double dullness = (3.0 - 2.0 * h) * (h * h);
    r.dullness = static_cast<float> (dullness);

    const double wallBase = (0.8 - 0.4 * dullness) * p8.direct;
    r.nearWallGain = static_cast<float> (wallBase / p.nearWall);
    r.nearWallDelay = static_cast<float> (std::max ((p.nearWall - p.direct) * sr / c, 1.0));
    panGains (p.nearAzimuth, r.nearPanLeft, r.nearPanRight);
    r.nearWallPole = poleForPath (p.nearWall, cos8k);

    r.farWallGain = static_cast<float> (wallBase / p.farWall);
    r.farWallDelay = static_cast<float> (std::max ((p.farWall - p.direct) * sr / c, 1.0));
    panGains (p.farAzimuth, r.farPanLeft, r.farPanRight);
    r.farWallPole = poleForPath (p.farWall, cos8k);

    r.directPole = poleForPath (p.direct, cos8k);
    r.groundPole = poleForPath (p.ground, cos8k);

    // The flutter send rises by 3 dB per doubling of the distance relative to the direct sound.
    r.flutterSend = static_cast<float> (std::pow (10.0, (3.0 * std::log2 (dc / 8.0) - 6.0) / 20.0) *
                                        static_cast<double> (r.directGain) * 6.046704);

    const double lossDb = 20.0 * std::log10 (p.direct / p8.direct);
    r.shelfLowDb = -0.283 * lossDb;
    r.shelfMidDb = -0.288 * lossDb;

    const double u = 31.0 * std::log (dc / 8.0) / std::log (10.0);
    const int i = std::min (static_cast<int> (u), 30);
    const double f = u - i;
    const auto entry = static_cast<std::size_t> (i);
    r.level = static_cast<float> (
        std::pow (10.0, ((1.0 - f) * levelTable[entry] + f * levelTable[entry + 1]) / 20.0));
    return r;
}

double StreetEngine::airAbsorptionPole (double pathMetres, double rate)
{
    return poleForPath (pathMetres, cosineAt8k (rate));
}

void StreetEngine::updateCoefficients (const Params& params)
{
    directK = static_cast<float> (1.0 - params.directPole);
    groundK = static_cast<float> (1.0 - params.groundPole);
    nearWallK = static_cast<float> (1.0 - params.nearWallPole);
    farWallK = static_cast<float> (1.0 - params.farWallPole);
    lowShelf = lowShelfFor (params.shelfLowDb, tanLowShelf);
    midShelf = lowShelfFor (params.shelfMidDb, tanMidShelf);
}

//==============================================================================
void StreetEngine::makeGaussianKernel (std::vector<float>& kernel, double cutoff, int half, double rate)
{
    // A Gaussian of standard deviation sigma answers exp(-2 pi^2 sigma^2 f^2): -3 dB at the cutoff.
    const double spread = std::sqrt (2.0 * std::log (std::pow (10.0, 0.15)));
    const double sigma = spread / (2.0 * pi * cutoff);

    auto value = [rate, sigma] (int i)
    {
        const double seconds = i / rate;
        return std::exp (-0.5 * (seconds * seconds) / (sigma * sigma));
    };

    double sum = 0.0;
    for (int i = -half; i <= half; ++i)
        sum += value (i);

    sizeExactly (kernel, static_cast<std::size_t> (2 * half + 1));
    for (int j = 0; j <= 2 * half; ++j)
        kernel[static_cast<std::size_t> (j)] = static_cast<float> (value (j - half) / sum);
}

StreetEngine::LoopFilter StreetEngine::designLoopFilter (double delaySeconds, double rate)
{
    LoopFilter f;
    const double p = airAbsorptionPole (delaySeconds * speedOfSound, rate);
    f.pole = p;

    // Power gain of the two cascaded one-poles at a frequency.
    auto stages = [p, rate] (double hz)
    {
        const double one = (1.0 - p) * (1.0 - p) / (1.0 - 2.0 * p * std::cos (2.0 * pi * hz / rate) + p * p);
        return one * one;
    };

    // Per pass through the line: -60 dB in 1.286 s at 500 Hz and in 0.556 s at 4 kHz.
    const double g500 = std::pow (10.0, -6.0 * delaySeconds / 1.286);
    const double g4k = std::pow (10.0, -6.0 * delaySeconds / 0.556);

    // The shelf (corner 1 kHz) makes up the difference between the one-poles and the decay targets. Below
    // 8 kHz, 4 kHz lies at or above Nyquist, where the design has no meaning (and at some rates divides by
    // zero): the three design points keep their ratios and move down with the rate, 4 kHz to 0.45 of it.
    const double scale = 4000.0 >= 0.5 * rate ? 0.45 * rate / 4000.0 : 1.0;
    const double at500 = 500.0 * scale, corner = 1000.0 * scale, at4k = 4000.0 * scale;
    const double k = std::tan (pi * corner / rate);
    const double o500 = std::tan (pi * at500 / rate);
    const double o4k = std::tan (pi * at4k / rate);
    const double k2 = k * k;
    const double o500Sq = o500 * o500;
    const double o4kSq = o4k * o4k;

    const double hi = g500 / stages (at500) * (k2 + o500Sq);
    const double lo = g4k / stages (at4k) * (k2 + o4kSq);
    const double u2 = (hi - lo) / (o500Sq - o4kSq);
    const double v2 = (lo * o500Sq - hi * o4kSq) / (k2 * (o500Sq - o4kSq));

    const double u = std::sqrt (std::max (u2, 1e-12));
    const double v = std::sqrt (std::clamp (v2, 1e-12, 1.0));
    f.nyquistGain = u;
    f.dcGain = v;
    f.b0 = (v * k + u) / (k + 1.0);
    f.b1 = (v * k - u) / (k + 1.0);
    f.a1 = (k - 1.0) / (k + 1.0);

    // The shelf's Nyquist gain has no bound of its own, and where the one-poles dull the line hard (at rates
    // near 8 kHz) the design boosts the highs until the loop gains: the flutter would ring for ever. No
    // frequency may ring longer than longestRing seconds (60 dB): a design that would is lowered as a whole,
    // keeping its shape; one that is not finite becomes a flat gain at that limit.
    const double limit = std::pow (10.0, -3.0 * delaySeconds / longestRing);
    const double peak = peakLoopGain (f);
    if (!(peak <= limit))
    {
        const bool finite = std::isfinite (peak) && peak > 0.0;
        const double lowered = finite ? limit / peak : 0.0;
        f.dcGain = finite ? f.dcGain * lowered : limit;
        f.nyquistGain = finite ? f.nyquistGain * lowered : limit;
        f.b0 = finite ? f.b0 * lowered : limit;
        f.b1 = finite ? f.b1 * lowered : limit * f.a1;
    }
    return f;
}
