#pragma once

// Four (and, where the processor has AVX, eight) floats processed side by side. Every operation is the plain
// IEEE single-precision operation in each lane, so the results are the same as lane-by-lane scalar code;
// SSE2 (the x86-64 baseline) where the compiler offers it, plain arrays elsewhere.
//
// The translation unit of the eight-lane render compiles these types under another namespace
// (STREET_SIMD_NAMESPACE) with AVX enabled, so that no inline function compiled for AVX can stand in for the
// baseline one at link time. The operators are members: GCC gives a friend defined in its class no target
// pragma.

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STREET_ENGINE_SSE2 1
#else
#define STREET_ENGINE_SSE2 0
#endif
#if defined(STREET_ENGINE_AVX)
#include <immintrin.h>
#endif

#ifndef STREET_SIMD_NAMESPACE
#define STREET_SIMD_NAMESPACE street
#endif

namespace STREET_SIMD_NAMESPACE
{
#if STREET_ENGINE_SSE2
struct Vec4
{
    static constexpr int size = 4;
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

    Vec4 operator+ (Vec4 b) const { return {_mm_add_ps (v, b.v)}; }
    Vec4 operator- (Vec4 b) const { return {_mm_sub_ps (v, b.v)}; }
    Vec4 operator* (Vec4 b) const { return {_mm_mul_ps (v, b.v)}; }
    Vec4 operator/ (Vec4 b) const { return {_mm_div_ps (v, b.v)}; }
    Vec4 operator-() const { return {_mm_xor_ps (v, _mm_set1_ps (-0.0f))}; }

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
    static constexpr int size = 4;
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

// Eight rows (lines, paths) and Vec4::size columns (samples) of them swap places:
// toColumns: out[c][r] = rows[r][at + c]; toRows: rows[r][at + c] = in[c][r], for c = 0..3.
inline void toColumns (Vec4, const float* const rows[8], int at, float (*out)[8])
{
    for (int half = 0; half < 8; half += 4)
    {
        Vec4 a = Vec4::load (rows[half] + at), b = Vec4::load (rows[half + 1] + at),
             c = Vec4::load (rows[half + 2] + at), d = Vec4::load (rows[half + 3] + at);
        Vec4::transpose (a, b, c, d);
        a.store (out[0] + half);
        b.store (out[1] + half);
        c.store (out[2] + half);
        d.store (out[3] + half);
    }
}

inline void toRows (Vec4, const float (*in)[8], float* const rows[8], int at)
{
    for (int half = 0; half < 8; half += 4)
    {
        Vec4 a = Vec4::load (in[0] + half), b = Vec4::load (in[1] + half), c = Vec4::load (in[2] + half),
             d = Vec4::load (in[3] + half);
        Vec4::transpose (a, b, c, d);
        a.store (rows[half] + at);
        b.store (rows[half + 1] + at);
        c.store (rows[half + 2] + at);
        d.store (rows[half + 3] + at);
    }
}

#if defined(STREET_ENGINE_AVX)
// Eight floats side by side, in one AVX register.
struct Vec8
{
    static constexpr int size = 8;
    __m256 v;

    static Vec8 load (const float* p) { return {_mm256_loadu_ps (p)}; }
    static Vec8 fill (float x) { return {_mm256_set1_ps (x)}; }
    void store (float* p) const { _mm256_storeu_ps (p, v); }

    void storeTruncated (int* p) const
    {
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), _mm256_cvttps_epi32 (v));
    }
    Vec8 truncated() const { return {_mm256_cvtepi32_ps (_mm256_cvttps_epi32 (v))}; }
    static Vec8 max (Vec8 a, Vec8 b) { return {_mm256_max_ps (a.v, b.v)}; }

    Vec8 operator+ (Vec8 b) const { return {_mm256_add_ps (v, b.v)}; }
    Vec8 operator- (Vec8 b) const { return {_mm256_sub_ps (v, b.v)}; }
    Vec8 operator* (Vec8 b) const { return {_mm256_mul_ps (v, b.v)}; }
    Vec8 operator/ (Vec8 b) const { return {_mm256_div_ps (v, b.v)}; }
    Vec8 operator-() const { return {_mm256_xor_ps (v, _mm256_set1_ps (-0.0f))}; }

    // The 4 x 4 transpose within each half: r[k] becomes column k of the four rows in each half.
    static void transposeHalves (__m256& r0, __m256& r1, __m256& r2, __m256& r3)
    {
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
        r0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        r1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        r2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        r3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }
};

// Rows k and k + 4 share a register (low and high half), so that the 8 x 8 transpose needs only the
// shuffles within halves.
inline void toColumns (Vec8, const float* const rows[8], int at, float (*out)[8])
{
    for (int part = 0; part < 8; part += 4)
    {
        __m256 r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (rows[k] + at + part)),
                                         _mm_loadu_ps (rows[k + 4] + at + part), 1);
        Vec8::transposeHalves (r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_ps (out[part + k], r[k]);
    }
}

// Whole rows are stored at once, so that the passes that load them find each one in a single store.
inline void toRows (Vec8, const float (*in)[8], float* const rows[8], int at)
{
    __m256 r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm256_loadu_ps (in[k]);
    Vec8::transposeHalves (r[0], r[1], r[2], r[3]);
    Vec8::transposeHalves (r[4], r[5], r[6], r[7]);
    for (int k = 0; k < 4; ++k)
    {
        _mm256_storeu_ps (rows[k] + at, _mm256_permute2f128_ps (r[k], r[k + 4], 0x20));
        _mm256_storeu_ps (rows[k + 4] + at, _mm256_permute2f128_ps (r[k], r[k + 4], 0x31));
    }
}
#endif
} // namespace STREET_SIMD_NAMESPACE
