#pragma once

// The block render as a chain of named passes, written once for any lane width: StreetEngine.cpp builds it
// four lanes wide (the x86-64 baseline), StreetEngineAvx.cpp eight lanes wide for processors with AVX.
//
// A run is at most one control block of samples. Everything that does not feed back is computed for the
// whole run at once, vectorised over time: the interpolated control values, mid/side, both FIRs, the
// fractional-delay weights, the delay-line writes and reads, the wall blend, the flutter mix and feedback and
// the level. Only the one-pole paths, the flutter loop filters and the output shelves go sample by sample.
// Every value is computed with the same single-precision operations, in the same order, as the plain
// per-sample path, so both widths give the same bits.

#include "StreetEngine.h"
#include "StreetEngineSimd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The passes are inlined into the render whatever its size: a recursive step left as a call would keep its
// state in memory, on the chain of results from sample to sample.
#if defined(__GNUC__)
#define STREET_PASS inline __attribute__ ((always_inline))
#else
#define STREET_PASS inline
#endif

namespace STREET_SIMD_NAMESPACE
{
namespace run
{
// The longest run, and room for the last group of lanes past it.
constexpr int maxRun = StreetEngine::controlBlockSize;

// Copies n floats a vector at a time (short copies, too short to be worth a library call).
template <typename V> STREET_PASS void copyFloats (float* dst, const float* src, int n)
{
    int i = 0;
    for (; i + V::size <= n; i += V::size)
        V::load (src + i).store (dst + i);
    for (; i < n; ++i)
        dst[i] = src[i];
}

// Eight lanes of state for the recursive core, as one or two vectors. (Members, not friends: see
// StreetEngineSimd.h.)
template <typename V> struct Octet
{
    static constexpr int parts = 8 / V::size;
    V part[parts];

    static STREET_PASS Octet load (const float* p)
    {
        Octet r;
        for (int k = 0; k < parts; ++k)
            r.part[k] = V::load (p + k * V::size);
        return r;
    }
    STREET_PASS void store (float* p) const
    {
        for (int k = 0; k < parts; ++k)
            part[k].store (p + k * V::size);
    }
    STREET_PASS Octet operator+ (const Octet& b) const
    {
        Octet r;
        for (int k = 0; k < parts; ++k)
            r.part[k] = part[k] + b.part[k];
        return r;
    }
    STREET_PASS Octet operator- (const Octet& b) const
    {
        Octet r;
        for (int k = 0; k < parts; ++k)
            r.part[k] = part[k] - b.part[k];
        return r;
    }
    STREET_PASS Octet operator* (const Octet& b) const
    {
        Octet r;
        for (int k = 0; k < parts; ++k)
            r.part[k] = part[k] * b.part[k];
        return r;
    }
};

// Ramps: each interpolated control value for every sample of the run, start + delta x t.
template <typename V>
STREET_PASS void rampPass (const float* start, const float* delta, int fields, const float* t, int lanes,
                           float (*out)[maxRun])
{
    for (int f = 0; f < fields; ++f)
    {
        const V s = V::fill (start[f]), d = V::fill (delta[f]);
        for (int i = 0; i < lanes; i += V::size)
            (s + d * V::load (t + i)).store (out[f] + i);
    }
}

// Mid/side: the side signal narrows with the distance.
template <typename V>
STREET_PASS void midSidePass (const float* left, const float* right, const float* width, int lanes,
                              float* mid, float* narrowL, float* narrowR)
{
    const V half = V::fill (0.5f);
    for (int i = 0; i < lanes; i += V::size)
    {
        const V l = V::load (left + i), r = V::load (right + i);
        const V m = (l + r) * half;
        const V s = V::load (width + i) * ((l - r) * half);
        m.store (mid + i);
        (s + m).store (narrowL + i);
        (m - s).store (narrowR + i);
    }
}

// An FIR over the run. Its input comes laid out behind room for the last n - 1 inputs (ext[n - 1] is the
// run's first), so that each output adds its taps in order from one straight array, several outputs at once.
// The circular history keeps the newest n inputs, each where the sample-by-sample writes would leave it.
template <typename V>
STREET_PASS void firPass (const std::vector<float>& kernel, const float* spreadTaps,
                          std::vector<float>& history, int write, int count, int lanes, float* ext,
                          float* output)
{
    const int n = static_cast<int> (kernel.size());
    float* const hist = history.data();
    copyFloats<V> (ext, hist + (write + 1), n - 1 - write);
    copyFloats<V> (ext + (n - 1 - write), hist, write);

    // Each tap eight times over: one plain load fills a vector with it.
    const float* const taps = spreadTaps;
    constexpr int W = V::size;
    int i = 0;
    for (; i + 4 * W <= lanes; i += 4 * W)
    {
        const float* const newest = ext + (n - 1 + i);
        V a = V::fill (0.0f), b = a, c = a, d = a;
        for (int j = 0; j < n; ++j)
        {
            const V tap = V::load (taps + 8 * j);
            a = a + tap * V::load (newest - j);
            b = b + tap * V::load (newest - j + W);
            c = c + tap * V::load (newest - j + 2 * W);
            d = d + tap * V::load (newest - j + 3 * W);
        }
        a.store (output + i);
        b.store (output + i + W);
        c.store (output + i + 2 * W);
        d.store (output + i + 3 * W);
    }
    for (; i < lanes; i += W)
    {
        const float* const newest = ext + (n - 1 + i);
        V a = V::fill (0.0f);
        for (int j = 0; j < n; ++j)
            a = a + V::load (taps + 8 * j) * V::load (newest - j);
        a.store (output + i);
    }

    const float* const input = ext + (n - 1);
    const int kept = std::min (count, n);
    const int first = (write + (count - kept)) % n;
    const int untilEnd = std::min (kept, n - first);
    copyFloats<V> (hist + first, input + (count - kept), untilEnd);
    copyFloats<V> (hist, input + (count - kept + untilEnd), kept - untilEnd);
}

// Third-order Lagrange weights of one read for every sample of the run: the whole part of the delay and the
// weights of the taps at delays whole - 1, whole, whole + 1 and whole + 2.
struct CubicWeights
{
    int whole[maxRun];
    float w0[maxRun], w1[maxRun], w2[maxRun], w3[maxRun];

    template <typename V> STREET_PASS void set (const float* delays, int lanes)
    {
        const V one = V::fill (1.0f), two = V::fill (2.0f), half = V::fill (0.5f), six = V::fill (6.0f);
        for (int i = 0; i < lanes; i += V::size)
        {
            const V delay = V::load (delays + i);
            delay.storeTruncated (whole + i);
            const V x = delay - delay.truncated();
            ((-x) * (x - one) * (x - two) / six).store (w0 + i);
            ((x + one) * (x - one) * (x - two) * half).store (w1 + i);
            ((-(x + one)) * x * (x - two) * half).store (w2 + i);
            (x * (x + one) * (x - one) / six).store (w3 + i);
        }
    }
};

// Writes count samples to a power-of-two line from position write on.
STREET_PASS void writeLine (float* line, std::uint32_t mask, std::uint32_t write, const float* values,
                            int count)
{
    const std::uint32_t start = write & mask;
    if (start + static_cast<std::uint32_t> (count) <= mask + 1)
    {
        copyFloats<Vec4> (line + start, values, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        line[(write + static_cast<std::uint32_t> (i)) & mask] = values[i];
}

// The fractional-delay reads of samples from .. to of a run from two lines with the same weights: sample i is
// read behind write + i from the first line, and `earlier` whole samples sooner from the second. Where a
// group of samples shares its whole delay and its taps lie side by side, each tap is one vector load.
template <typename V>
STREET_PASS void readPass (const float* lineA, const float* lineB, std::uint32_t mask, std::uint32_t write,
                           const CubicWeights& w, int earlier, int from, int to, float* outA, float* outB)
{
    constexpr int W = V::size;
    const auto sooner = static_cast<std::uint32_t> (earlier);
    for (int i = from; i < to; i += W)
    {
        const std::uint32_t at = write + static_cast<std::uint32_t> (i);
        const std::uint32_t oldestA = (at - static_cast<std::uint32_t> (w.whole[i]) - 2u) & mask;
        const std::uint32_t oldestB = (oldestA + sooner) & mask;
        if (w.whole[i] == w.whole[i + W - 1] && oldestA + (W + 3) <= mask + 1 &&
            oldestB + (W + 3) <= mask + 1)
        {
            const V w0 = V::load (w.w0 + i), w1 = V::load (w.w1 + i), w2 = V::load (w.w2 + i),
                    w3 = V::load (w.w3 + i);
            const float* const a = lineA + oldestA;
            const float* const b = lineB + oldestB;
            (w0 * V::load (a + 3) + w1 * V::load (a + 2) + w2 * V::load (a + 1) + w3 * V::load (a))
                .store (outA + i);
            (w0 * V::load (b + 3) + w1 * V::load (b + 2) + w2 * V::load (b + 1) + w3 * V::load (b))
                .store (outB + i);
            continue;
        }
        for (int j = i; j < i + W; ++j)
        {
            const std::uint32_t ba =
                write + static_cast<std::uint32_t> (j) - static_cast<std::uint32_t> (w.whole[j]);
            const std::uint32_t bb = ba + sooner;
            outA[j] = w.w0[j] * lineA[(ba + 1) & mask] + w.w1[j] * lineA[ba & mask] +
                      w.w2[j] * lineA[(ba - 1) & mask] + w.w3[j] * lineA[(ba - 2) & mask];
            outB[j] = w.w0[j] * lineB[(bb + 1) & mask] + w.w1[j] * lineB[bb & mask] +
                      w.w2[j] * lineB[(bb - 1) & mask] + w.w3[j] * lineB[(bb - 2) & mask];
        }
    }
}

// The weights of a wall's dull reads where they cannot share the full-band ones: half2k samples sooner, but
// never less than 1 sample back.
template <typename V>
STREET_PASS void dullWeights (const float* delays, int half2k, int lanes, CubicWeights& out)
{
    float dullDelay[maxRun];
    const V shift = V::fill (static_cast<float> (half2k)), one = V::fill (1.0f);
    for (int i = 0; i < lanes; i += V::size)
        V::max (V::load (delays + i) - shift, one).store (dullDelay + i);
    out.set<V> (dullDelay, lanes);
}

// One wall's reads, full-band and from its dull copy, for samples from .. to.
template <typename V>
STREET_PASS void readWall (const float* wall, const float* wallLP, std::uint32_t mask,
                           const CubicWeights& full, const CubicWeights& dull, bool shared, int half2k,
                           std::uint32_t write, int from, int to, float* outFull, float* outDull)
{
    if (shared)
    {
        readPass<V> (wall, wallLP, mask, write, full, half2k, from, to, outFull, outDull);
        return;
    }
    float unused[maxRun];
    readPass<V> (wall, wall, mask, write, full, 0, from, to, outFull, unused);
    readPass<V> (wallLP, wallLP, mask, write, dull, 0, from, to, outDull, unused);
}

// The walls' blend toward their dull copy.
template <typename V>
STREET_PASS void blendPass (const float* full, const float* dull, const float* dullness, int lanes,
                            float* out)
{
    for (int i = 0; i < lanes; i += V::size)
    {
        const V f = V::load (full + i);
        (f + (V::load (dull + i) - f) * V::load (dullness + i)).store (out + i);
    }
}
// The recursive core, one sample: the direct, ground and wall one-poles (lanes: direct left and right, ground
// left and right, near and far wall) and the flutter lines' loop filters (two one-poles and a shelf each).
template <typename V>
STREET_PASS void coreStep (Octet<V>& p1, Octet<V>& p2, Octet<V>& lp1, Octet<V>& lp2, Octet<V>& fy1,
                           const Octet<V>& pathK, const Octet<V>& fK, const Octet<V>& fB0,
                           const Octet<V>& fB1, const Octet<V>& fA1, const float* pathIn,
                           const float* flutterIn, float* pathOut, float* flutterOut)
{
    using Lanes = Octet<V>;
    p1 = p1 + (Lanes::load (pathIn) - p1) * pathK;
    p2 = p2 + (p1 - p2) * pathK;
    p2.store (pathOut);

    // A shelf's previous input is always the previous output of the stage before it: lp2 before this step.
    const Lanes previous = lp2;
    lp1 = lp1 + (Lanes::load (flutterIn) - lp1) * fK;
    lp2 = lp2 + (lp1 - lp2) * fK;
    fy1 = fB1 * previous + fB0 * lp2 - fA1 * fy1;
    fy1.store (flutterOut);
}

// The two output shelves, one sample, left and right side by side in lanes 0 and 1.
STREET_PASS void shelfStep (Vec4& lowX, Vec4& lowY, Vec4& midY, const Vec4& lowB0, const Vec4& lowB1,
                            const Vec4& lowA1, const Vec4& midB0, const Vec4& midB1, const Vec4& midA1,
                            float left, float right, float* shelvedL, float* shelvedR)
{
    const Vec4 x = Vec4::of (left, right, 0.0f, 0.0f);
    const Vec4 low = lowB0 * x + lowB1 * lowX - lowA1 * lowY;
    const Vec4 z = midB0 * low + midB1 * lowY - midA1 * midY;
    lowX = x;
    lowY = low;
    midY = z;
    z.storePair (shelvedL, shelvedR);
}

// The mid shelf's previous input is the low shelf's previous output, so it is not carried separately.
STREET_PASS void saveShelves (const Vec4& lowX, const Vec4& lowY, const Vec4& midY, StreetEngine& state)
{
    alignas (16) float lanesOf[3][4];
    lowX.store (lanesOf[0]);
    lowY.store (lanesOf[1]);
    midY.store (lanesOf[2]);
    state.lowShelfX1 = {lanesOf[0][0], lanesOf[0][1]};
    state.lowShelfY1 = {lanesOf[1][0], lanesOf[1][1]};
    state.midShelfX1 = state.lowShelfY1;
    state.midShelfY1 = {lanesOf[2][0], lanesOf[2][1]};
}
} // namespace run
} // namespace STREET_SIMD_NAMESPACE

template <typename V> void StreetEngine::renderRunWith (const RunIo& io)
{
    namespace run = STREET_SIMD_NAMESPACE::run;
    using Octet = run::Octet<V>;
    constexpr int N = run::maxRun;
    constexpr int W = V::size;
    const int count = io.count;
    const int lanes = (count + W - 1) / W * W;

    // Ramps.
    float ramps[rampSize][N];
    run::rampPass<V> (ramp.start, ramp.delta, rampSize, io.t, lanes, ramps);

    // Mid/side, written straight behind each FIR's history (the input is read first: the output may be the
    // same buffer). A run shorter than its lanes is read from a copy with zeros past it.
    const int taps4k = static_cast<int> (kernel4k.size()), taps2k = static_cast<int> (kernel2k.size());
    float* const narrowL = firScratch.data() + (taps4k - 1);
    float* const narrowR = firScratch.data() + firStride + (taps4k - 1);
    float* const mid = firScratch.data() + 2 * firStride + (taps2k - 1);
    if (count == lanes)
        run::midSidePass<V> (io.inputL, io.inputR, ramps[rampWidthFactor], lanes, mid, narrowL, narrowR);
    else
    {
        float inputL[N], inputR[N];
        run::copyFloats<V> (inputL, io.inputL, count);
        run::copyFloats<V> (inputR, io.inputR, count);
        std::fill (inputL + count, inputL + lanes, 0.0f);
        std::fill (inputR + count, inputR + lanes, 0.0f);
        run::midSidePass<V> (inputL, inputR, ramps[rampWidthFactor], lanes, mid, narrowL, narrowR);
    }

    // The pavement reflection is low-passed at 4 kHz, the walls' dull copy at 2 kHz.
    float firL[N], firR[N], dullIn[N];
    run::firPass<V> (kernel4k, spreadKernel4k.data(), hist4k[0], hist4kWrite, count, lanes,
                     narrowL - (taps4k - 1), firL);
    run::firPass<V> (kernel4k, spreadKernel4k.data(), hist4k[1], hist4kWrite, count, lanes,
                     narrowR - (taps4k - 1), firR);
    hist4kWrite = static_cast<int> (
        (static_cast<std::size_t> (hist4kWrite) + static_cast<std::size_t> (count)) % kernel4k.size());
    run::firPass<V> (kernel2k, spreadKernel2k.data(), hist2k, hist2kWrite, count, lanes, mid - (taps2k - 1),
                     dullIn);
    hist2kWrite = static_cast<int> (
        (static_cast<std::size_t> (hist2kWrite) + static_cast<std::size_t> (count)) % kernel2k.size());

    // Fractional-delay weights: the ground pair shares one delay; each wall is read full-band and, half2k
    // samples earlier, from its dull copy, so that both arrive together. That read, a whole number of samples
    // sooner, has the same fraction and so the same weights, unless it is held at 1 (delays move
    // monotonically through the run, so its ends tell).
    run::CubicWeights groundW, nearW, farW;
    groundW.set<V> (ramps[rampGroundDelay], lanes);
    nearW.set<V> (ramps[rampNearWallDelay], lanes);
    farW.set<V> (ramps[rampFarWallDelay], lanes);
    // (From 2^23 samples on, a float delay has no fraction left and the subtraction may round.)
    const float leastDull = static_cast<float> (half2k) + 1.0f;
    auto sharesWeights = [leastDull, lanes] (const float* delays)
    {
        return std::min (delays[0], delays[lanes - 1]) >= leastDull &&
               std::max (delays[0], delays[lanes - 1]) < 8388608.0f;
    };
    const bool nearShares = sharesWeights (ramps[rampNearWallDelay]);
    const bool farShares = sharesWeights (ramps[rampFarWallDelay]);

    // Delay lines: each stretch of the run is written first and read after. A stretch is never longer than
    // the room the lines leave behind their longest read, so no write reaches a tap that an earlier sample
    // of the stretch reads.
    float groundL[N], groundR[N], nearFull[N], nearDull[N], farFull[N], farDull[N];
    run::CubicWeights nearDullW, farDullW;
    if (!nearShares)
        run::dullWeights<V> (ramps[rampNearWallDelay], half2k, lanes, nearDullW);
    if (!farShares)
        run::dullWeights<V> (ramps[rampFarWallDelay], half2k, lanes, farDullW);
    const int stretch = lineRoom >= lanes ? lanes : std::max (W, lineRoom / W * W);
    for (int from = 0; from < lanes; from += stretch)
    {
        const int to = std::min (from + stretch, lanes);
        const std::uint32_t write = lineWrite + static_cast<std::uint32_t> (from);
        const int written = std::min (to, count) - from;
        run::writeLine (groundLine[0].data(), groundMask, write, firL + from, written);
        run::writeLine (groundLine[1].data(), groundMask, write, firR + from, written);
        run::writeLine (wallLine.data(), wallMask, write, mid + from, written);
        run::writeLine (wallLineLP.data(), wallMask, write, dullIn + from, written);

        const std::uint32_t start = lineWrite;
        run::readPass<V> (groundLine[0].data(), groundLine[1].data(), groundMask, start, groundW, 0, from, to,
                          groundL, groundR);
        run::readWall<V> (wallLine.data(), wallLineLP.data(), wallMask, nearW, nearDullW, nearShares, half2k,
                          start, from, to, nearFull, nearDull);
        run::readWall<V> (wallLine.data(), wallLineLP.data(), wallMask, farW, farDullW, farShares, half2k,
                          start, from, to, farFull, farDull);
    }
    lineWrite += static_cast<std::uint32_t> (count);

    float nearIn[N], farIn[N];
    run::blendPass<V> (nearFull, nearDull, ramps[rampDullness], lanes, nearIn);
    run::blendPass<V> (farFull, farDull, ramps[rampDullness], lanes, farIn);

    // The recursive core's inputs, eight per sample: [direct left, direct right, ground left, ground right,
    // near wall, far wall, -, -] and the eight flutter lines, each read a whole line length back (at least a
    // run's length, so this run's reads all come from before it).
    static constexpr float zeros[N] = {};
    float pathIn[N][8], flutterIn[N][8];
    {
        const float* const rows[8] = {narrowL, narrowR, groundL, groundR, nearIn, farIn, zeros, zeros};
        for (int i = 0; i < lanes; i += W)
            toColumns (V{}, rows, i, pathIn + i);
    }
    {
        const std::uint32_t flutterLength = flutterMask + 1;
        float copies[numFlutterLines][N];
        const float* rows[numFlutterLines];
        for (std::size_t k = 0; k < numFlutterLines; ++k)
        {
            const std::uint32_t start =
                (flutterWrite - static_cast<std::uint32_t> (flutterLen[k])) & flutterMask;
            if (start + static_cast<std::uint32_t> (lanes) <= flutterLength)
                rows[k] = flutterLine[k].data() + start;
            else
            {
                for (int i = 0; i < lanes; ++i)
                    copies[k][i] = flutterLine[k][(start + static_cast<std::uint32_t> (i)) & flutterMask];
                rows[k] = copies[k];
            }
        }
        for (int i = 0; i < lanes; i += W)
            toColumns (V{}, rows, i, flutterIn + i);
    }

    // The recursive core, group by group: the direct, ground and wall one-poles and the flutter lines' loop
    // filters, one sample after the other; then the group's mix: paths times their gains, the walls panned,
    // the flutter lines summed to the two outputs and fed back through a Householder reflection (orthogonal,
    // so all the loss is in the loop filters), each sum added in its written order. The output shelves (the
    // bass lost with the distance), also sample by sample, run one group behind the core in the same loop,
    // so that neither waits on the other's chain of results.
    float direct[2][N], ground[2][N], walls[2][N], spare[2][N], y[numFlutterLines][N];
    float sum[2][N], shelved[2][N], feedback[numFlutterLines][N];
    {
        alignas (16)
            const float pathKs[8] = {directK, directK, groundK, groundK, nearWallK, farWallK, 0.0f, 0.0f};
        alignas (16) float stage1[8] = {directState[0],   directState[2],  groundState[0], groundState[2],
                                        nearWallState[0], farWallState[0], 0.0f,           0.0f};
        alignas (16) float stage2[8] = {directState[1],   directState[3],  groundState[1], groundState[3],
                                        nearWallState[1], farWallState[1], 0.0f,           0.0f};
        alignas (16) float lp1s[8], lp2s[8], y1s[8];
        for (std::size_t k = 0; k < numFlutterLines; ++k)
        {
            lp1s[k] = flutterState[k].lp1;
            lp2s[k] = flutterState[k].lp2;
            y1s[k] = flutterState[k].y1;
        }
        const Octet pathK = Octet::load (pathKs), fK = Octet::load (flutterK.data()),
                    fB0 = Octet::load (flutterB0.data()), fB1 = Octet::load (flutterB1.data()),
                    fA1 = Octet::load (flutterA1.data());
        Octet p1 = Octet::load (stage1), p2 = Octet::load (stage2), lp1 = Octet::load (lp1s),
              lp2 = Octet::load (lp2s), fy1 = Octet::load (y1s);

        using Pair = STREET_SIMD_NAMESPACE::Vec4;
        const Pair lowB0 = Pair::fill (lowShelf.b0), lowB1 = Pair::fill (lowShelf.b1),
                   lowA1 = Pair::fill (lowShelf.a1), midB0 = Pair::fill (midShelf.b0),
                   midB1 = Pair::fill (midShelf.b1), midA1 = Pair::fill (midShelf.a1);
        Pair lowX = Pair::of (lowShelfX1[0], lowShelfX1[1], 0.0f, 0.0f);
        Pair lowY = Pair::of (lowShelfY1[0], lowShelfY1[1], 0.0f, 0.0f);
        Pair midY = Pair::of (midShelfY1[0], midShelfY1[1], 0.0f, 0.0f);
        auto shelve = [&] (int i)
        {
            run::shelfStep (lowX, lowY, midY, lowB0, lowB1, lowA1, midB0, midB1, midA1, sum[0][i], sum[1][i],
                            shelved[0] + i, shelved[1] + i);
        };

        V signL[numFlutterLines], signR[numFlutterLines], signIn[numFlutterLines];
        for (std::size_t k = 0; k < numFlutterLines; ++k)
        {
            signL[k] = V::fill (outSignL[k]);
            signR[k] = V::fill (outSignR[k]);
            signIn[k] = V::fill (inSign[k]);
        }
        // The feedback goes straight into the flutter lines where the run's whole groups lie side by side in
        // them; the rest through a copy.
        const std::uint32_t feedbackStart = flutterWrite & flutterMask;
        const int straightFeedback =
            feedbackStart + static_cast<std::uint32_t> (count) <= flutterMask + 1 ? count / W * W : 0;
        float* const pathRows[8] = {direct[0], direct[1], ground[0], ground[1],
                                    walls[0],  walls[1],  spare[0],  spare[1]};
        float* const flutterRows[8] = {y[0], y[1], y[2], y[3], y[4], y[5], y[6], y[7]};
        const V zero = V::fill (0.0f), quarter = V::fill (0.25f);

        for (int g = 0; g < lanes; g += W)
        {
            const int end = std::min (g + W, count);
            float pathOut[W][8], flutterOut[W][8];
            for (int i = g; i < end; ++i)
            {
                run::coreStep (p1, p2, lp1, lp2, fy1, pathK, fK, fB0, fB1, fA1, pathIn[i], flutterIn[i],
                               pathOut[i - g], flutterOut[i - g]);
                if (g > 0)
                    shelve (i - W);
            }
            if (g > 0)
                for (int i = end; i < g + W; ++i)
                    shelve (i - W);
            for (int i = end - g; i < W; ++i)
            {
                std::fill (pathOut[i], pathOut[i] + 8, 0.0f);
                std::fill (flutterOut[i], flutterOut[i] + 8, 0.0f);
            }
            toRows (V{}, pathOut, pathRows, g);
            toRows (V{}, flutterOut, flutterRows, g);

            const V directGain = V::load (ramps[rampDirectGain] + g);
            const V groundGain = V::load (ramps[rampGroundGain] + g);
            const V nearR = V::load (walls[0] + g) * V::load (ramps[rampNearWallGain] + g);
            const V farR = V::load (walls[1] + g) * V::load (ramps[rampFarWallGain] + g);
            const V wallL = (zero + V::load (ramps[rampNearPanLeft] + g) * nearR) +
                            V::load (ramps[rampFarPanLeft] + g) * farR;
            const V wallR = (zero + V::load (ramps[rampNearPanRight] + g) * nearR) +
                            V::load (ramps[rampFarPanRight] + g) * farR;

            V flutL = zero, flutR = zero, lines = zero;
            V yk[numFlutterLines];
            for (std::size_t k = 0; k < numFlutterLines; ++k)
            {
                yk[k] = V::load (y[k] + g);
                flutL = flutL + signL[k] * yk[k];
                flutR = flutR + signR[k] * yk[k];
                lines = lines + yk[k];
            }
            const V in = V::load (ramps[rampFlutterSend] + g) * V::load (mid + g);
            const V mix = quarter * lines;
            for (std::size_t k = 0; k < numFlutterLines; ++k)
                (in * signIn[k] + (yk[k] - mix))
                    .store (g < straightFeedback ? flutterLine[k].data() + feedbackStart + g
                                                 : feedback[k] + g);

            const V left = V::load (ground[0] + g) * groundGain + V::load (direct[0] + g) * directGain;
            const V right = V::load (ground[1] + g) * groundGain + V::load (direct[1] + g) * directGain;
            ((left + wallL) + flutL).store (sum[0] + g);
            ((right + wallR) + flutR).store (sum[1] + g);
        }
        for (int i = lanes - W; i < count; ++i)
            shelve (i);

        p1.store (stage1);
        p2.store (stage2);
        directState = {stage1[0], stage2[0], stage1[1], stage2[1]};
        groundState = {stage1[2], stage2[2], stage1[3], stage2[3]};
        nearWallState = {stage1[4], stage2[4]};
        farWallState = {stage1[5], stage2[5]};
        lp1.store (lp1s);
        lp2.store (lp2s);
        fy1.store (y1s);
        for (std::size_t k = 0; k < numFlutterLines; ++k)
            flutterState[k] = {lp1s[k], lp2s[k], lp2s[k], y1s[k]};
        run::saveShelves (lowX, lowY, midY, *this);

        for (std::size_t k = 0; k < numFlutterLines; ++k)
            run::writeLine (flutterLine[k].data(), flutterMask,
                            flutterWrite + static_cast<std::uint32_t> (straightFeedback),
                            feedback[k] + straightFeedback, count - straightFeedback);
        flutterWrite += static_cast<std::uint32_t> (count);
    }
    std::fill (shelved[0] + count, shelved[0] + lanes, 0.0f);
    std::fill (shelved[1] + count, shelved[1] + lanes, 0.0f);

    // The level that keeps the loudness matched.
    // Whole groups go straight to the output; the last, partial one through a copy.
    const int whole = count / W * W;
    for (int i = 0; i < whole; i += W)
    {
        const V level = V::load (ramps[rampLevel] + i);
        (level * V::load (shelved[0] + i)).store (io.outL + i);
        (level * V::load (shelved[1] + i)).store (io.outR + i);
    }
    if (whole < count)
    {
        float out[2][W];
        const V level = V::load (ramps[rampLevel] + whole);
        (level * V::load (shelved[0] + whole)).store (out[0]);
        (level * V::load (shelved[1] + whole)).store (out[1]);
        run::copyFloats<V> (io.outL + whole, out[0], count - whole);
        run::copyFloats<V> (io.outR + whole, out[1], count - whole);
    }
}
