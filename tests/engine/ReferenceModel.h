/*
 * A sample-at-a-time rendering of the engine's signal path, written against the engine's own
 * fields. process cuts the buffer at 32-sample control boundaries and runs controlStep at each
 * one, which glides the log distance and shifts toParams into fromParams. It then hands each
 * sample to processSample with its position t in the run. processSample blends the per-sample
 * values linearly between the two records, runs the direct, ground, wall and flutter paths and the
 * two output shelves, and writes the result back into channels in place. All the state it
 * advances, from filter memories to write positions and controlPhase, belongs to the referenced
 * engine, so the model continues from wherever that engine stopped.
 */
#pragma once

// The signal path written the plain way: one sample at a time, every value interpolated from the two
// control points as it is needed, every sum in its written order. The engine renders in runs and in a
// different arrangement for speed; the tests hold it to this model bit for bit.

#include "StreetEngine.h"

#include <algorithm>
#include <cmath>

namespace enginetest
{
class ReferenceModel
{
public:
    explicit ReferenceModel (StreetEngine& e) : engine (e) {}

    void process (float* const* channels, int numInputChannels, int numSamples)
    {
        // Zero or negative counts return at once, leaving controlPhase and all state untouched.
        if (numSamples < 1)
            return;
        int pos = 0;
        while (pos < numSamples)
        {
            if (engine.controlPhase == 0)
                controlStep();
            // A run never crosses a control boundary, so a block size that is not a multiple of 32
            // carries its phase into the next call.
            const int count = std::min (32 - engine.controlPhase, numSamples - pos);
            for (int i = 0; i < count; ++i)
            {
                // t runs from 1/32 up to exactly 1, so the last sample before the next control
                // step uses toParams unblended.
                const float t = static_cast<float> (engine.controlPhase + i + 1) * 0.03125f;
                const float left = channels[0][pos + i];
                // A mono input feeds its one channel to both sides; channels[1] must still exist,
                // because output is written to two channels.
                const float right = numInputChannels > 1 ? channels[1][pos + i] : left;
                processSample (left, right, t, channels, pos + i);
            }
            engine.controlPhase = (engine.controlPhase + count) % 32;
            pos += count;
        }
    }

    // Four-point Lagrange cubic over the samples i − 1, i, i + 1 and i + 2 behind write, where i
    // is the integer part of delay; at x = 0.5 the weights are −0.0625, 0.5625, 0.5625 and
    // −0.0625.
    static float readCubic (const float* line, std::uint32_t mask, std::uint32_t write, float delay)
    {
        const int i = static_cast<int> (delay);
        const float x = delay - static_cast<float> (i);
        const std::uint32_t b = write - static_cast<std::uint32_t> (i);
        const float w0 = (-x) * (x - 1.0f) * (x - 2.0f) / 6.0f;
        const float w1 = (x + 1.0f) * (x - 1.0f) * (x - 2.0f) * 0.5f;
        const float w2 = (-(x + 1.0f)) * x * (x - 2.0f) * 0.5f;
        const float w3 = x * (x + 1.0f) * (x - 1.0f) / 6.0f;
        return w0 * line[(b + 1) & mask] + w1 * line[b & mask] + w2 * line[(b - 1) & mask] +
               w3 * line[(b - 2) & mask];
    }

    // The glide and the new control point, computed afresh at every step (the engine keeps what a settled
    // glide would recompute unchanged). A target that is not a number glides toward 16 m.
    void controlStep()
    {
        auto& e = engine;
        // Per-step factor of a one-pole with a 0.15 s time constant, stepped once every 32
        // samples: about 0.0044346 at 48 kHz.
        const double k = -std::expm1 (-32.0 / (0.15 * e.sampleRate));
        e.smoothedLogDistance +=
            (std::log (StreetEngine::clampDistance (e.targetDistance)) - e.smoothedLogDistance) * k;
        // The old end point becomes the start of the new run's blend; coefficients read directly
        // in processSample, such as directK and the shelves, are not blended across the run.
        e.fromParams = e.toParams;
        e.toParams = e.computeParams (std::exp (e.smoothedLogDistance));
        e.updateCoefficients (e.toParams);
    }

private:
    StreetEngine& engine;

    static void onePole (float& s, float x, float k) { s = s + (x - s) * k; }

    // Convolves with the circular history: kernel[0] meets the newest sample at write and
    // kernel[j] the one j samples older; the double modulo keeps write − j non-negative.
    static float fir (const std::vector<float>& kernel, const std::vector<float>& history, int write)
    {
        const int n = static_cast<int> (kernel.size());
        float sum = 0.0f;
        for (int j = 0; j < n; ++j)
            sum += kernel[static_cast<std::size_t> (j)] *
                   history[static_cast<std::size_t> (((write - j) % n + n) % n)];
        return sum;
    }

    void processSample (float left, float right, float t, float* const* channels, int index)
    {
        auto& e = engine;
        const auto& a = e.fromParams;
        const auto& b = e.toParams;
        auto lerp = [t] (float from, float to) { return from + (to - from) * t; };

        // Mid-side width: widthFactor 1 gives back left and right, and 0 would give both sides the
        // mid.
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f;
        const float s = lerp (a.widthFactor, b.widthFactor) * side;
        const float L = s + mid;
        const float R = mid - s;

        auto& ds = e.directState;
        onePole (ds[0], L, e.directK);
        onePole (ds[1], ds[0], e.directK);
        onePole (ds[2], R, e.directK);
        onePole (ds[3], ds[2], e.directK);
        const float directL = ds[1] * lerp (a.directGain, b.directGain);
        const float directR = ds[3] * lerp (a.directGain, b.directGain);

        const auto w4 = static_cast<std::size_t> (e.hist4kWrite);
        e.hist4k[0][w4] = L;
        e.hist4k[1][w4] = R;
        const float firL = fir (e.kernel4k, e.hist4k[0], e.hist4kWrite);
        const float firR = fir (e.kernel4k, e.hist4k[1], e.hist4kWrite);
        // The write index advances after the FIR read, so the next sample overwrites the oldest of
        // the n taps.
        e.hist4kWrite = e.hist4kWrite + 1 == static_cast<int> (e.kernel4k.size()) ? 0 : e.hist4kWrite + 1;

        e.groundLine[0][e.lineWrite & e.groundMask] = firL;
        e.groundLine[1][e.lineWrite & e.groundMask] = firR;
        const float gd = lerp (a.groundDelay, b.groundDelay);
        auto& gs = e.groundState;
        onePole (gs[0], readCubic (e.groundLine[0].data(), e.groundMask, e.lineWrite, gd), e.groundK);
        onePole (gs[1], gs[0], e.groundK);
        onePole (gs[2], readCubic (e.groundLine[1].data(), e.groundMask, e.lineWrite, gd), e.groundK);
        onePole (gs[3], gs[2], e.groundK);
        const float groundL = gs[1] * lerp (a.groundGain, b.groundGain);
        const float groundR = gs[3] * lerp (a.groundGain, b.groundGain);

        e.wallLine[e.lineWrite & e.wallMask] = mid;
        const auto w2 = static_cast<std::size_t> (e.hist2kWrite);
        e.hist2k[w2] = mid;
        const float dullIn = fir (e.kernel2k, e.hist2k, e.hist2kWrite);
        e.hist2kWrite = e.hist2kWrite + 1 == static_cast<int> (e.kernel2k.size()) ? 0 : e.hist2kWrite + 1;
        e.wallLineLP[e.lineWrite & e.wallMask] = dullIn;

        const float dull = lerp (a.dullness, b.dullness);
        float wallL = 0.0f, wallR = 0.0f;
        auto wall = [&] (float D, float G, std::array<float, 2>& st, float k, float pl, float pr)
        {
            const float full = readCubic (e.wallLine.data(), e.wallMask, e.lineWrite, D);
            // The filtered line is read half2k samples sooner to offset the half2k-sample delay of
            // the symmetric (2·half2k + 1)-tap kernel, and never less than one sample back.
            const float dl = readCubic (e.wallLineLP.data(), e.wallMask, e.lineWrite,
                                        std::max (D - static_cast<float> (e.half2k), 1.0f));
            const float bl = full + (dl - full) * dull;
            onePole (st[0], bl, k);
            onePole (st[1], st[0], k);
            const float r = st[1] * G;
            wallL += pl * r;
            wallR += pr * r;
        };
        wall (lerp (a.nearWallDelay, b.nearWallDelay), lerp (a.nearWallGain, b.nearWallGain), e.nearWallState,
              e.nearWallK, lerp (a.nearPanLeft, b.nearPanLeft), lerp (a.nearPanRight, b.nearPanRight));
        wall (lerp (a.farWallDelay, b.farWallDelay), lerp (a.farWallGain, b.farWallGain), e.farWallState,
              e.farWallK, lerp (a.farPanLeft, b.farPanLeft), lerp (a.farPanRight, b.farPanRight));
        // lineWrite advances only after the ground and both walls have read, so each of them sees
        // the current sample at delay 0.
        e.lineWrite += 1;

        const float in = lerp (a.flutterSend, b.flutterSend) * mid;
        float flutL = 0.0f, flutR = 0.0f, sum = 0.0f, y[8];
        for (std::size_t i = 0; i < 8; ++i)
        {
            auto& st = e.flutterState[i];
            // Each line is read flutterLen samples behind flutterWrite, before any line is written
            // for this sample.
            const float x = e.flutterLine[i][(e.flutterWrite - static_cast<std::uint32_t> (e.flutterLen[i])) &
                                             e.flutterMask];
            onePole (st.lp1, x, e.flutterK[i]);
            onePole (st.lp2, st.lp1, e.flutterK[i]);
            // First-order shelf in direct form I, with x1 and y1 holding its previous input and
            // output.
            y[i] = e.flutterB1[i] * st.x1 + e.flutterB0[i] * st.lp2 - e.flutterA1[i] * st.y1;
            st.x1 = st.lp2;
            st.y1 = y[i];
            flutL += e.outSignL[i] * y[i];
            flutR += e.outSignR[i] * y[i];
            sum += y[i];
        }
        // Subtracting a quarter of the sum from each of eight outputs multiplies them by I −
        // (2/8)·ones, an orthogonal reflection that neither adds nor removes energy; the send
        // enters each line with that line's sign.
        for (std::size_t i = 0; i < 8; ++i)
            e.flutterLine[i][e.flutterWrite & e.flutterMask] = in * e.inSign[i] + (y[i] - 0.25f * sum);
        e.flutterWrite += 1;

        // The sums are grouped in this written order, since a different grouping can change the
        // float bits.
        const float out[2] = {((groundL + directL) + wallL) + flutL, ((groundR + directR) + wallR) + flutR};
        const float lv = lerp (a.level, b.level);
        for (std::size_t c = 0; c < 2; ++c)
        {
            const float x = out[c];
            // Low shelf, then mid shelf, each a first-order direct-form-I section per channel,
            // then the blended level; the result overwrites the input sample in place.
            const float yl =
                e.lowShelf.b0 * x + e.lowShelf.b1 * e.lowShelfX1[c] - e.lowShelf.a1 * e.lowShelfY1[c];
            e.lowShelfX1[c] = x;
            e.lowShelfY1[c] = yl;
            const float z =
                e.midShelf.b0 * yl + e.midShelf.b1 * e.midShelfX1[c] - e.midShelf.a1 * e.midShelfY1[c];
            e.midShelfX1[c] = yl;
            e.midShelfY1[c] = z;
            channels[c][index] = lv * z;
        }
    }
};
} // namespace enginetest
