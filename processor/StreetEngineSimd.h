#pragma once

// Four floats processed side by side. Every operation is the plain IEEE single-precision operation in each
// lane, so the results are the same as lane-by-lane scalar code; SSE2 (the x86-64 baseline) where the
// compiler offers it, plain arrays elsewhere.

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STREET_ENGINE_SSE2 1
#else
#define STREET_ENGINE_SSE2 0
#endif

namespace street
{
#if STREET_ENGINE_SSE2
struct Vec4
{
    __m128 v;

    static Vec4 load (const float* p) { return {_mm_loadu_ps (p)}; }
    static Vec4 fill (float x) { return {_mm_set1_ps (x)}; }
    static Vec4 of (float a, float b, float c, float d) { return {_mm_setr_ps (a, b, c, d)}; }
    void store (float* p) const { _mm_storeu_ps (p, v); }

    // Truncation toward zero to integers, and back to floats.
    void storeTruncated (int* p) const
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), _mm_cvttps_epi32 (v));
    }
    Vec4 truncated() const { return {_mm_cvtepi32_ps (_mm_cvttps_epi32 (v))}; }

    // The larger of the two lanes (for values that are not NaN, the same as std::max).
    static Vec4 max (Vec4 a, Vec4 b) { return {_mm_max_ps (a.v, b.v)}; }

    friend Vec4 operator+ (Vec4 a, Vec4 b) { return {_mm_add_ps (a.v, b.v)}; }
    friend Vec4 operator- (Vec4 a, Vec4 b) { return {_mm_sub_ps (a.v, b.v)}; }
    friend Vec4 operator* (Vec4 a, Vec4 b) { return {_mm_mul_ps (a.v, b.v)}; }
    friend Vec4 operator/ (Vec4 a, Vec4 b) { return {_mm_div_ps (a.v, b.v)}; }
    Vec4 operator-() const { return {_mm_xor_ps (v, _mm_set1_ps (-0.0f))}; }

    float first() const { return _mm_cvtss_f32 (v); }
    // Lane L in every lane.
    template <int L> Vec4 broadcast() const { return {_mm_shuffle_ps (v, v, _MM_SHUFFLE (L, L, L, L))}; }
    // Lanes 0, 0, 1, 1.
    Vec4 pairs() const { return {_mm_unpacklo_ps (v, v)}; }
    // a0 b0 a1 b1, a2 b2 a3 b3 and a0 a1 b0 b1.
    static Vec4 interleaveLow (Vec4 a, Vec4 b) { return {_mm_unpacklo_ps (a.v, b.v)}; }
    static Vec4 interleaveHigh (Vec4 a, Vec4 b) { return {_mm_unpackhi_ps (a.v, b.v)}; }
    static Vec4 lowHalves (Vec4 a, Vec4 b) { return {_mm_movelh_ps (a.v, b.v)}; }
    // Lanes 2 and 3 moved down to 0 and 1 (and kept in 2 and 3).
    Vec4 high() const { return {_mm_movehl_ps (v, v)}; }
    // Lanes 0 and 1 stored to two places.
    void storePair (float* a, float* b) const
    {
        _mm_store_ss (a, v);
        _mm_store_ss (b, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // Rows become columns.
    static void transpose (Vec4& a, Vec4& b, Vec4& c, Vec4& d) { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }
};
#else
struct Vec4
{
    float v[4];

    static Vec4 load (const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static Vec4 fill (float x) { return {{x, x, x, x}}; }
    static Vec4 of (float a, float b, float c, float d) { return {{a, b, c, d}}; }
    void store (float* p) const
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    void storeTruncated (int* p) const
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<int> (v[i]);
    }
    Vec4 truncated() const
    {
        Vec4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = static_cast<float> (static_cast<int> (v[i]));
        return r;
    }

    static Vec4 max (Vec4 a, Vec4 b)
    {
        Vec4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = a.v[i] < b.v[i] ? b.v[i] : a.v[i];
        return r;
    }

    template <typename Op> static Vec4 each (Vec4 a, Vec4 b, Op op)
    {
        Vec4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }
    friend Vec4 operator+ (Vec4 a, Vec4 b)
    {
        return each (a, b, [] (float x, float y) { return x + y; });
    }
    friend Vec4 operator- (Vec4 a, Vec4 b)
    {
        return each (a, b, [] (float x, float y) { return x - y; });
    }
    friend Vec4 operator* (Vec4 a, Vec4 b)
    {
        return each (a, b, [] (float x, float y) { return x * y; });
    }
    friend Vec4 operator/ (Vec4 a, Vec4 b)
    {
        return each (a, b, [] (float x, float y) { return x / y; });
    }
    Vec4 operator-() const
    {
        return each (*this, *this, [] (float x, float) { return -x; });
    }

    float first() const { return v[0]; }
    template <int L> Vec4 broadcast() const { return fill (v[L]); }
    Vec4 pairs() const { return {{v[0], v[0], v[1], v[1]}}; }
    static Vec4 interleaveLow (Vec4 a, Vec4 b) { return {{a.v[0], b.v[0], a.v[1], b.v[1]}}; }
    static Vec4 interleaveHigh (Vec4 a, Vec4 b) { return {{a.v[2], b.v[2], a.v[3], b.v[3]}}; }
    static Vec4 lowHalves (Vec4 a, Vec4 b) { return {{a.v[0], a.v[1], b.v[0], b.v[1]}}; }
    Vec4 high() const { return {{v[2], v[3], v[2], v[3]}}; }
    void storePair (float* a, float* b) const
    {
        *a = v[0];
        *b = v[1];
    }

    static void transpose (Vec4& a, Vec4& b, Vec4& c, Vec4& d)
    {
        Vec4* rows[] = {&a, &b, &c, &d};
        for (int r = 0; r < 4; ++r)
            for (int k = r + 1; k < 4; ++k)
            {
                const float t = rows[r]->v[k];
                rows[r]->v[k] = rows[k]->v[r];
                rows[k]->v[r] = t;
            }
    }
};
#endif
} // namespace street
