#include "StreetEngine.h"
#include "StreetEngineSimd.h"

#include <algorithm>
#include <cmath>

using street::Vec4;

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

// The reads of one path for every sample of a run: the weights are computed four samples at a time, in the
// same arithmetic as CubicRead.
struct CubicRuns
{
    static constexpr int size = StreetEngine::controlBlockSize;
    alignas (16) int whole[size];
    // Per sample, the weights of the taps oldest first: w3, w2, w1, w0.
    alignas (16) float weights[size][4];

    void set (const float* delays, int lanes)
    {
        const Vec4 one = Vec4::fill (1.0f), two = Vec4::fill (2.0f), half = Vec4::fill (0.5f),
                   six = Vec4::fill (6.0f);
        for (int i = 0; i < lanes; i += 4)
        {
            const Vec4 delay = Vec4::load (delays + i);
            delay.storeTruncated (whole + i);
            const Vec4 x = delay - delay.truncated();
            Vec4 w0 = (-x) * (x - one) * (x - two) / six;
            Vec4 w1 = (x + one) * (x - one) * (x - two) * half;
            Vec4 w2 = (-(x + one)) * x * (x - two) * half;
            Vec4 w3 = x * (x + one) * (x - one) / six;
            Vec4::transpose (w3, w2, w1, w0);
            w3.store (weights[i]);
            w2.store (weights[i + 1]);
            w1.store (weights[i + 2]);
            w0.store (weights[i + 3]);
        }
    }

    // The four taps of sample i's read, oldest first, each times its weight.
    Vec4 products (int i, const float* line, std::uint32_t mask, std::uint32_t write) const
    {
        const std::uint32_t b = write - static_cast<std::uint32_t> (whole[i]);
        const std::uint32_t oldest = (b - 2) & mask;
        const Vec4 taps =
            oldest <= mask - 3 // side by side, unless the line wraps between them
                ? Vec4::load (line + oldest)
                : Vec4::of (line[oldest], line[(b - 1) & mask], line[b & mask], line[(b + 1) & mask]);
        return taps * Vec4::load (weights[i]);
    }
};

// Two reads summed newest tap first, as CubicRead::sum adds them: the results in lanes 0 and 1.
inline Vec4 sumTaps (Vec4 a, Vec4 b)
{
    const Vec4 low = Vec4::interleaveLow (a, b);
    const Vec4 high = Vec4::interleaveHigh (a, b);
    return ((high.high() + high) + low.high()) + low;
}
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
    // high that the longest line would outgrow its 32-bit counters: the engine stays unprepared (silent)
    // until a usable rate comes, keeping its target for it.
    if (!(newSampleRate > 0.0 && std::isfinite (newSampleRate)) || !linesFitCounters (newSampleRate))
    {
        sampleRate = 0.0;
        reset();
        setDistance (targetDistance);
        return;
    }

    sampleRate = newSampleRate;

    half4k = std::max (1, static_cast<int> (std::floor (sampleRate * 0.0001)));
    makeGaussianKernel (kernel4k, 4000.0, half4k, sampleRate);
    for (auto& history : hist4k)
        history.assign (kernel4k.size(), 0.0f);
    hist4kWrite = 0;

    half2k = std::max (1, static_cast<int> (std::floor (sampleRate * 0.0002)));
    makeGaussianKernel (kernel2k, 2000.0, half2k, sampleRate);
    hist2k.assign (kernel2k.size(), 0.0f);
    hist2kWrite = 0;

    // The ground and wall delays are longest straight across the street, so the lines are sized for 8 m.
    paths8 = computePaths (minDistance);

    const auto groundLength = nextPowerOfTwo (
        static_cast<long long> (std::ceil ((paths8.ground - paths8.direct) * sampleRate / speedOfSound)) + 8);
    for (auto& line : groundLine)
        line.assign (groundLength, 0.0f);
    groundMask = groundLength - 1;

    const auto wallLength = nextPowerOfTwo (
        static_cast<long long> (std::ceil ((std::max (paths8.nearWall, paths8.farWall) - paths8.direct) *
                                           sampleRate / speedOfSound)) +
        8);
    wallLine.assign (wallLength, 0.0f);
    wallLineLP.assign (wallLength, 0.0f);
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
        line.assign (flutterLength, 0.0f);
    flutterMask = flutterLength - 1;
    flutterWrite = 0;
    shortestFlutter = std::min (controlBlockSize, *std::min_element (flutterLen.begin(), flutterLen.end()));

    firScratch.assign (std::max (kernel4k.size(), kernel2k.size()) + controlBlockSize, 0.0f);

    // Rate-only terms of the control step, computed here so that the step repeats no work.
    glideK = glideFactor (sampleRate);
    cos8k = cosineAt8k (sampleRate);
    tanLowShelf = std::tan (pi * cornerBelowNyquist (73.0, sampleRate) / sampleRate);
    tanMidShelf = std::tan (pi * cornerBelowNyquist (399.0, sampleRate) / sampleRate);

    reset();
    setDistance (targetDistance);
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
        const int count = std::min ({controlBlockSize - controlPhase, numSamples - pos, shortestFlutter});
        renderRun (left + pos, rightIn + pos, positions.data() + controlPhase, left + pos, right + pos,
                   count);
        controlPhase = (controlPhase + count) % controlBlockSize;
        pos += count;
    }
}

void StreetEngine::processSample (float left, float right, float t, float* const* channels, int index)
{
    const float positions[runGroup] = {t, t, t, t};
    renderRun (&left, &right, positions, channels[0] + index, channels[1] + index, 1);
}

float StreetEngine::readCubic (const float* line, std::uint32_t mask, std::uint32_t write, float delay)
{
    const CubicRead read (delay);
    return read.sum (line, mask, write);
}

void StreetEngine::runFir (const std::vector<float>& kernel, std::vector<float>& history, int write,
                           const float* input, int count, int lanes, float* output)
{
    // Lays the last n - 1 inputs (oldest first) and the run's inputs end to end, then sums tap by tap for
    // eight samples at once: every output still adds its taps in order.
    const int n = static_cast<int> (kernel.size());
    float* const ext = firScratch.data();
    std::copy (history.begin() + (write + 1), history.end(), ext);
    std::copy (history.begin(), history.begin() + write, ext + (n - 1 - write));
    std::copy (input, input + lanes, ext + (n - 1));

    const float* const taps = kernel.data();
    int i = 0;
    for (; i + 16 <= lanes; i += 16)
    {
        const float* const newest = ext + (n - 1 + i);
        Vec4 a = Vec4::fill (0.0f), b = a, c = a, d = a;
        for (int j = 0; j < n; ++j)
        {
            const Vec4 tap = Vec4::fill (taps[j]);
            a = a + tap * Vec4::load (newest - j);
            b = b + tap * Vec4::load (newest - j + 4);
            c = c + tap * Vec4::load (newest - j + 8);
            d = d + tap * Vec4::load (newest - j + 12);
        }
        a.store (output + i);
        b.store (output + i + 4);
        c.store (output + i + 8);
        d.store (output + i + 12);
    }
    for (; i < lanes; i += 4)
    {
        const float* const newest = ext + (n - 1 + i);
        Vec4 a = Vec4::fill (0.0f);
        for (int j = 0; j < n; ++j)
            a = a + Vec4::fill (taps[j]) * Vec4::load (newest - j);
        a.store (output + i);
    }

    // Only the newest n inputs stay in the history, each where the sample-by-sample writes would leave it.
    const int kept = std::min (count, n);
    const int first = (write + (count - kept)) % n;
    const int untilEnd = std::min (kept, n - first);
    std::copy (input + (count - kept), input + (count - kept + untilEnd), history.begin() + first);
    std::copy (input + (count - kept + untilEnd), input + count, history.begin());
}

void StreetEngine::renderRun (const float* inputL, const float* inputR, const float* t, float* outL,
                              float* outR, int count)
{
    constexpr int N = controlBlockSize;
    // Whole groups of lanes; the lanes past count carry zeros (or padding positions) and are never used.
    const int lanes = (count + runGroup - 1) / runGroup * runGroup;

    // Everything that does not feed back is computed for the whole run first, in the same arithmetic as
    // one sample at a time: the interpolated width and delays, the mid/side split, the two FIRs and the
    // fractional-delay weights.
    auto ramped = [this, t, lanes] (RampField field, float* out)
    {
        const Vec4 start = Vec4::fill (ramp.start[field]);
        const Vec4 delta = Vec4::fill (ramp.delta[field]);
        for (int i = 0; i < lanes; i += 4)
            (start + delta * Vec4::load (t + i)).store (out + i);
    };
    alignas (16) float width[N], groundDelay[N], nearDelay[N], farDelay[N];
    ramped (rampWidthFactor, width);
    ramped (rampGroundDelay, groundDelay);
    ramped (rampNearWallDelay, nearDelay);
    ramped (rampFarWallDelay, farDelay);

    // Mid/side: the side signal narrows with the distance.
    alignas (16) float mid[N], inL[N], inR[N];
    int whole = 0;
    {
        const Vec4 half = Vec4::fill (0.5f);
        for (; whole + 4 <= count; whole += 4)
        {
            const Vec4 l = Vec4::load (inputL + whole);
            const Vec4 r = Vec4::load (inputR + whole);
            const Vec4 m = (l + r) * half;
            const Vec4 s = Vec4::load (width + whole) * ((l - r) * half);
            m.store (mid + whole);
            (s + m).store (inL + whole);
            (m - s).store (inR + whole);
        }
    }
    for (int i = whole; i < count; ++i)
    {
        const float l = inputL[i];
        const float r = inputR[i];
        mid[i] = (l + r) * 0.5f;
        const float s = width[i] * ((l - r) * 0.5f);
        inL[i] = s + mid[i];
        inR[i] = mid[i] - s;
    }
    for (int i = count; i < lanes; ++i)
        mid[i] = inL[i] = inR[i] = 0.0f;

    // The pavement reflection is low-passed at 4 kHz, the walls' dull copy at 2 kHz.
    alignas (16) float firL[N], firR[N], dullIn[N];
    runFir (kernel4k, hist4k[0], hist4kWrite, inL, count, lanes, firL);
    runFir (kernel4k, hist4k[1], hist4kWrite, inR, count, lanes, firR);
    hist4kWrite = static_cast<int> (
        (static_cast<std::size_t> (hist4kWrite) + static_cast<std::size_t> (count)) % kernel4k.size());
    runFir (kernel2k, hist2k, hist2kWrite, mid, count, lanes, dullIn);
    hist2kWrite = static_cast<int> (
        (static_cast<std::size_t> (hist2kWrite) + static_cast<std::size_t> (count)) % kernel2k.size());

    // Fractional-delay reads: the ground pair shares one delay; each wall is read full-band and, half2k
    // samples earlier, from its dull copy, so that both arrive together.
    alignas (16) float nearDullDelay[N], farDullDelay[N];
    {
        const Vec4 shift = Vec4::fill (static_cast<float> (half2k));
        const Vec4 one = Vec4::fill (1.0f);
        for (int i = 0; i < lanes; i += 4)
        {
            Vec4::max (Vec4::load (nearDelay + i) - shift, one).store (nearDullDelay + i);
            Vec4::max (Vec4::load (farDelay + i) - shift, one).store (farDullDelay + i);
        }
    }
    CubicRuns groundRead, nearFullRead, nearDullRead, farFullRead, farDullRead;
    groundRead.set (groundDelay, lanes);
    nearFullRead.set (nearDelay, lanes);
    nearDullRead.set (nearDullDelay, lanes);
    farFullRead.set (farDelay, lanes);
    farDullRead.set (farDullDelay, lanes);

    // The recursive part, one sample after the other, on the state held in vector lanes:
    //   direct and ground one-poles  [left, right, ground left, ground right] (stage 1 and stage 2),
    //   wall one-poles               [near, far] (stage 1 and stage 2),
    //   output shelves               [left, right],
    //   flutter lines                two groups of four.
    // The remaining fields are interpolated per sample, four at a time, from these groups:
    //   [directGain, directGain, groundGain, groundGain], [nearPanLeft, nearPanRight, farPanLeft,
    //   farPanRight], [dullness, dullness, nearWallGain, farWallGain], [level, level, flutterSend, 0].
    auto rampOf = [this] (const float* values, RampField a, RampField b, RampField c, RampField d)
    { return Vec4::of (values[a], values[b], values[c], values[d]); };
    const Vec4 gainStart =
        rampOf (ramp.start, rampDirectGain, rampDirectGain, rampGroundGain, rampGroundGain);
    const Vec4 gainDelta =
        rampOf (ramp.delta, rampDirectGain, rampDirectGain, rampGroundGain, rampGroundGain);
    const Vec4 panStart =
        rampOf (ramp.start, rampNearPanLeft, rampNearPanRight, rampFarPanLeft, rampFarPanRight);
    const Vec4 panDelta =
        rampOf (ramp.delta, rampNearPanLeft, rampNearPanRight, rampFarPanLeft, rampFarPanRight);
    const Vec4 wallStart = rampOf (ramp.start, rampDullness, rampDullness, rampNearWallGain, rampFarWallGain);
    const Vec4 wallDelta = rampOf (ramp.delta, rampDullness, rampDullness, rampNearWallGain, rampFarWallGain);
    const Vec4 outStart =
        Vec4::of (ramp.start[rampLevel], ramp.start[rampLevel], ramp.start[rampFlutterSend], 0.0f);
    const Vec4 outDelta =
        Vec4::of (ramp.delta[rampLevel], ramp.delta[rampLevel], ramp.delta[rampFlutterSend], 0.0f);

    const Vec4 zero = Vec4::fill (0.0f);
    const Vec4 pathK = Vec4::of (directK, directK, groundK, groundK);
    Vec4 path1 = Vec4::of (directState[0], directState[2], groundState[0], groundState[2]);
    Vec4 path2 = Vec4::of (directState[1], directState[3], groundState[1], groundState[3]);
    const Vec4 wallK = Vec4::of (nearWallK, farWallK, 0.0f, 0.0f);
    Vec4 wall1 = Vec4::of (nearWallState[0], farWallState[0], 0.0f, 0.0f);
    Vec4 wall2 = Vec4::of (nearWallState[1], farWallState[1], 0.0f, 0.0f);

    const Vec4 lowB0 = Vec4::fill (lowShelf.b0), lowB1 = Vec4::fill (lowShelf.b1),
               lowA1 = Vec4::fill (lowShelf.a1);
    const Vec4 midB0 = Vec4::fill (midShelf.b0), midB1 = Vec4::fill (midShelf.b1),
               midA1 = Vec4::fill (midShelf.a1);
    Vec4 lowX = Vec4::of (lowShelfX1[0], lowShelfX1[1], 0.0f, 0.0f);
    Vec4 lowY = Vec4::of (lowShelfY1[0], lowShelfY1[1], 0.0f, 0.0f);
    Vec4 midY = Vec4::of (midShelfY1[0], midShelfY1[1], 0.0f, 0.0f);

    auto group = [] (const auto& values, std::size_t g, auto member)
    {
        return Vec4::of (member (values[4 * g]), member (values[4 * g + 1]), member (values[4 * g + 2]),
                         member (values[4 * g + 3]));
    };
    auto same = [] (float v) { return v; };
    // A shelf's previous input is always the previous output of the stage before it (the flutter shelf's
    // x1 is lp2, the mid shelf's is the low shelf's output), so those two are not carried separately.
    Vec4 lp1[2], lp2[2], fy1[2], fK[2], fB0[2], fB1[2], fA1[2], fIn[2];
    for (std::size_t g = 0; g < 2; ++g)
    {
        lp1[g] = group (flutterState, g, [] (const FlutterState& st) { return st.lp1; });
        lp2[g] = group (flutterState, g, [] (const FlutterState& st) { return st.lp2; });
        fy1[g] = group (flutterState, g, [] (const FlutterState& st) { return st.y1; });
        fK[g] = group (flutterK, g, same);
        fB0[g] = group (flutterB0, g, same);
        fB1[g] = group (flutterB1, g, same);
        fA1[g] = group (flutterA1, g, same);
        fIn[g] = group (inSign, g, same);
    }
    // What each line adds to [left output, right output, sum of the lines, nothing].
    Vec4 toOutputs[numFlutterLines];
    for (std::size_t n = 0; n < numFlutterLines; ++n)
        toOutputs[n] = Vec4::of (outSignL[n], outSignR[n], 1.0f, 0.0f);
    const Vec4 quarter = Vec4::fill (0.25f);

    // The flutter lines are read at least a run's length back, so this run's reads all come from before
    // it and its writes can wait until it ends. Both are kept sample by sample, eight lines side by side.
    alignas (16) float flutterIn[N][numFlutterLines], flutterOut[N][numFlutterLines];
    const std::uint32_t flutterLength = flutterMask + 1;
    std::uint32_t readStart[numFlutterLines];
    for (std::size_t n = 0; n < numFlutterLines; ++n)
        readStart[n] = (flutterWrite - static_cast<std::uint32_t> (flutterLen[n])) & flutterMask;
    for (std::size_t g = 0; g < 2; ++g)
    {
        const std::size_t n = 4 * g;
        const float* const line[] = {flutterLine[n].data(), flutterLine[n + 1].data(),
                                     flutterLine[n + 2].data(), flutterLine[n + 3].data()};
        const std::uint32_t highestStart =
            std::max ({readStart[n], readStart[n + 1], readStart[n + 2], readStart[n + 3]});
        int i = 0;
        if (highestStart + static_cast<std::uint32_t> (lanes) <=
            flutterLength) // no line wraps within the run
        {
            for (; i < lanes; i += 4)
            {
                Vec4 a = Vec4::load (line[0] + readStart[n] + i),
                     b = Vec4::load (line[1] + readStart[n + 1] + i),
                     c = Vec4::load (line[2] + readStart[n + 2] + i),
                     d = Vec4::load (line[3] + readStart[n + 3] + i);
                Vec4::transpose (a, b, c, d);
                a.store (flutterIn[i] + n);
                b.store (flutterIn[i + 1] + n);
                c.store (flutterIn[i + 2] + n);
                d.store (flutterIn[i + 3] + n);
            }
        }
        for (; i < count; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                flutterIn[i][n + k] =
                    line[k][(readStart[n + k] + static_cast<std::uint32_t> (i)) & flutterMask];
    }

    float* const ground0 = groundLine[0].data();
    float* const ground1 = groundLine[1].data();
    float* const wall = wallLine.data();
    float* const wallLP = wallLineLP.data();
    const std::uint32_t gMask = groundMask;
    const std::uint32_t wMask = wallMask;
    std::uint32_t write = lineWrite;

    for (int i = 0; i < count; ++i)
    {
        const Vec4 position = Vec4::fill (t[i]);
        const Vec4 gains = gainStart + gainDelta * position;
        const Vec4 pans = panStart + panDelta * position;
        const Vec4 walls = wallStart + wallDelta * position;
        const Vec4 outs = outStart + outDelta * position;

        // Direct sound and pavement reflection, dulled by the air along their paths.
        ground0[write & gMask] = firL[i];
        ground1[write & gMask] = firR[i];
        const Vec4 ground = sumTaps (groundRead.products (i, ground0, gMask, write),
                                     groundRead.products (i, ground1, gMask, write));
        path1 = path1 + (Vec4::lowHalves (Vec4::of (inL[i], inR[i], 0.0f, 0.0f), ground) - path1) * pathK;
        path2 = path2 + (path1 - path2) * pathK;
        const Vec4 paths = path2 * gains;
        const Vec4 groundAndDirect = paths.high() + paths;

        // The two facades reflect the mid signal; the blend moves toward the dull copy with the distance.
        wall[write & wMask] = mid[i];
        wallLP[write & wMask] = dullIn[i];
        const Vec4 full = sumTaps (nearFullRead.products (i, wall, wMask, write),
                                   farFullRead.products (i, wall, wMask, write));
        const Vec4 dull = sumTaps (nearDullRead.products (i, wallLP, wMask, write),
                                   farDullRead.products (i, wallLP, wMask, write));
        wall1 = wall1 + ((full + (dull - full) * walls) - wall1) * wallK;
        wall2 = wall2 + (wall1 - wall2) * wallK;
        const Vec4 reflected = pans * (wall2 * walls.high()).pairs();
        const Vec4 wallOut = (zero + reflected) + reflected.high();

        write += 1;

        // Flutter echo between the facades: eight lines, each dulled by its loop filter, fed back through a
        // Householder reflection (orthogonal, so all the loss is in the filters).
        Vec4 y[2];
        for (std::size_t g = 0; g < 2; ++g)
        {
            const Vec4 x = Vec4::load (flutterIn[i] + 4 * g);
            const Vec4 previous = lp2[g];
            lp1[g] = lp1[g] + (x - lp1[g]) * fK[g];
            lp2[g] = lp2[g] + (lp1[g] - lp2[g]) * fK[g];
            y[g] = fB1[g] * previous + fB0[g] * lp2[g] - fA1[g] * fy1[g];
            fy1[g] = y[g];
        }
        // [left, right, sum], each added line by line in order.
        Vec4 flut = zero;
        flut = flut + toOutputs[0] * y[0].broadcast<0>();
        flut = flut + toOutputs[1] * y[0].broadcast<1>();
        flut = flut + toOutputs[2] * y[0].broadcast<2>();
        flut = flut + toOutputs[3] * y[0].broadcast<3>();
        flut = flut + toOutputs[4] * y[1].broadcast<0>();
        flut = flut + toOutputs[5] * y[1].broadcast<1>();
        flut = flut + toOutputs[6] * y[1].broadcast<2>();
        flut = flut + toOutputs[7] * y[1].broadcast<3>();

        const Vec4 in = (outs.broadcast<2>() * Vec4::fill (mid[i]));
        const Vec4 mix = quarter * flut.broadcast<2>();
        for (std::size_t g = 0; g < 2; ++g)
            (in * fIn[g] + (y[g] - mix)).store (flutterOut[i] + 4 * g);

        // Output shelves (the bass lost with the distance) and the level that keeps the loudness matched.
        const Vec4 sum = (groundAndDirect + wallOut) + flut;
        const Vec4 low = lowB0 * sum + lowB1 * lowX - lowA1 * lowY;
        const Vec4 shelved = midB0 * low + midB1 * lowY - midA1 * midY;
        lowX = sum;
        lowY = low;
        midY = shelved;
        (outs * shelved).storePair (outL + i, outR + i);
    }

    alignas (16) float lanesOf[4][4];
    path1.store (lanesOf[0]);
    path2.store (lanesOf[1]);
    directState = {lanesOf[0][0], lanesOf[1][0], lanesOf[0][1], lanesOf[1][1]};
    groundState = {lanesOf[0][2], lanesOf[1][2], lanesOf[0][3], lanesOf[1][3]};
    wall1.store (lanesOf[0]);
    wall2.store (lanesOf[1]);
    nearWallState = {lanesOf[0][0], lanesOf[1][0]};
    farWallState = {lanesOf[0][1], lanesOf[1][1]};
    lowX.store (lanesOf[0]);
    lowY.store (lanesOf[1]);
    midY.store (lanesOf[3]);
    lowShelfX1 = {lanesOf[0][0], lanesOf[0][1]};
    lowShelfY1 = {lanesOf[1][0], lanesOf[1][1]};
    midShelfX1 = lowShelfY1;
    midShelfY1 = {lanesOf[3][0], lanesOf[3][1]};

    alignas (16) float state[4][numFlutterLines];
    for (std::size_t g = 0; g < 2; ++g)
    {
        lp1[g].store (state[0] + 4 * g);
        lp2[g].store (state[1] + 4 * g);
        lp2[g].store (state[2] + 4 * g);
        fy1[g].store (state[3] + 4 * g);
    }
    for (std::size_t n = 0; n < numFlutterLines; ++n)
        flutterState[n] = {state[0][n], state[1][n], state[2][n], state[3][n]};
    lineWrite = write;

    const std::uint32_t writeStart = flutterWrite & flutterMask;
    for (std::size_t g = 0; g < 2; ++g)
    {
        const std::size_t n = 4 * g;
        float* const line[] = {flutterLine[n].data() + writeStart, flutterLine[n + 1].data() + writeStart,
                               flutterLine[n + 2].data() + writeStart,
                               flutterLine[n + 3].data() + writeStart};
        int i = 0;
        if (writeStart + static_cast<std::uint32_t> (count) <= flutterLength)
        {
            for (; i + 4 <= count; i += 4)
            {
                Vec4 a = Vec4::load (flutterOut[i] + n), b = Vec4::load (flutterOut[i + 1] + n),
                     c = Vec4::load (flutterOut[i + 2] + n), d = Vec4::load (flutterOut[i + 3] + n);
                Vec4::transpose (a, b, c, d);
                a.store (line[0] + i);
                b.store (line[1] + i);
                c.store (line[2] + i);
                d.store (line[3] + i);
            }
        }
        for (; i < count; ++i)
        {
            const std::uint32_t at = (writeStart + static_cast<std::uint32_t> (i)) & flutterMask;
            for (std::size_t k = 0; k < 4; ++k)
                flutterLine[n + k][at] = flutterOut[i][n + k];
        }
    }
    flutterWrite += static_cast<std::uint32_t> (count);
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

    kernel.assign (static_cast<std::size_t> (2 * half + 1), 0.0f);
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
