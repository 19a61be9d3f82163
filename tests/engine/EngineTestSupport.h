#pragma once

#include "StreetEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace enginetest
{
// Flush-to-zero and denormals-are-zero for a scope, as the processor runs the engine.
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(_M_X64)
    ScopedFlushDenormals() : saved (_mm_getcsr())
    {
        _mm_setcsr (saved | 0x8040u);
    }
    ~ScopedFlushDenormals()
    {
        _mm_setcsr (saved);
    }

private:
    unsigned saved;
#endif
};

// Chooses the block render for a scope: the four-lane one, or the eight-lane one where the processor has AVX
// (the engine's own choice). Every render must give the same bits.
class ScopedRender
{
public:
    explicit ScopedRender (int lanes) { StreetEngine::forceFourLanes (lanes == 4); }
    ~ScopedRender() { StreetEngine::forceFourLanes (false); }
    ScopedRender (const ScopedRender&) = delete;
    ScopedRender& operator= (const ScopedRender&) = delete;

    static bool available (int lanes) { return lanes == 4 || StreetEngine::rendersEightLanes(); }
};

// The renders a test holds to the same bits.
constexpr int renderWidths[] = {4, 8};

// One unit in the sixth significant digit of a printed value: the tables are rounded to six
// significant figures, so a value within one unit of its printed digits is right.
inline double sixFigureUnit (double printed)
{
    if (printed == 0.0)
        return 1e-12;
    return std::pow (10.0, std::floor (std::log10 (std::fabs (printed))) - 5.0);
}

// A repeatable noise signal in -1..1.
inline std::vector<float> noise (std::size_t length, std::uint32_t seed)
{
    std::vector<float> out (length);
    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
    }
    return out;
}

// Two channels of audio with the pointer array the engine takes.
struct Stereo
{
    std::vector<float> left, right;

    Stereo (std::vector<float> l, std::vector<float> r) : left (std::move (l)), right (std::move (r)) {}
    explicit Stereo (std::size_t length) : left (length, 0.0f), right (length, 0.0f) {}

    std::size_t size() const { return left.size(); }
};

// Renders the whole signal in place, in consecutive calls of the given block size.
inline void render (StreetEngine& engine, Stereo& audio, std::size_t blockSize, int numInputChannels = 2)
{
    for (std::size_t pos = 0; pos < audio.size(); pos += blockSize)
    {
        const auto count = std::min (blockSize, audio.size() - pos);
        float* channels[] = {audio.left.data() + pos, audio.right.data() + pos};
        engine.process (channels, numInputChannels, static_cast<int> (count));
    }
}

inline StreetEngine preparedEngine (double rate, double distance)
{
    StreetEngine engine;
    engine.setDistance (distance);
    engine.prepare (rate);
    return engine;
}
} // namespace enginetest
