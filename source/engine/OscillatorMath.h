#pragma once

// Small numeric helpers shared by the oscillators, warps and grains: a fractional part that needs
// no library call, and a tabulated sine whose error (about 3e-7, below -120 dB) is far under
// what the ear or the band-limited tables could show. Both are deterministic.

#include "Pi.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace ag
{

namespace oscmath
{
constexpr int sineTableSize = 4096;

// sin (2 pi i / 4096) for i = 0 .. 4097; filled before main runs and never written again. The
// point past the full turn is there for frac's one rounding that gives 1.0 (a tiny negative x), so
// that reading i + 1 at i = 4096 stays inside the table.
extern float sineTable[sineTableSize + 2];

// x - floor (x), in 0..1; 0 for a non-finite or absurdly large x.
inline double frac (double x) noexcept
{
    if (! (std::abs (x) < 1.0e15))
        return 0.0;
    const double f = x - (double) (int64_t) x;
    return f < 0.0 ? f + 1.0 : f;
}

// sin (2 pi turns) for any finite turns, by linear interpolation in the table.
inline float sinTurns (double turns) noexcept
{
    const double x = frac (turns) * sineTableSize;
    const int i = (int) x;
    const float u = (float) (x - i);
    const float a = sineTable[i];
    return a + (sineTable[i + 1] - a) * u;
}

// A phase advanced by inc and wrapped into 0..1, whatever the size of inc.
inline double advancePhase (double phase, double inc) noexcept
{
    double p = phase + inc;
    if (p >= 1.0)
    {
        p -= 1.0;
        if (p >= 1.0)
            p = frac (p);
    }
    return p;
}

// p^e for a phase p in 0..1 and an exponent e > 0, as exp2 (e log2 p) with series that keep the
// relative error near 1e-9, far below anything audible. Several times faster than std::pow, which
// the bend warps would otherwise call for every unison copy on every sample, and written without
// branches or 64-bit conversions so a loop over the copies can be vectorised.
inline double powUnit (double p, double e) noexcept
{
    constexpr double magic = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    uint64_t magicBits;
    std::memcpy (&magicBits, &magic, sizeof magicBits);

    const double q = p > 1.0e-300 ? p : 1.0; // 1 gives 0 below, then masked
    uint64_t bits;
    std::memcpy (&bits, &q, sizeof bits);
    const uint64_t exponentBits = bits >> 52; // p is positive, so no sign bit
    uint64_t mantissaBits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    // (double) exponent through the magic number: no 64-bit integer conversion needed.
    uint64_t eBits = magicBits + exponentBits;
    double exponent;
    std::memcpy (&exponent, &eBits, sizeof exponent);
    exponent -= magic + 1023.0;

    const bool upper = m > 1.4142135623730951;
    m = upper ? m * 0.5 : m;
    exponent = upper ? exponent + 1.0 : exponent;

    // ln m = 2 atanh ((m - 1) / (m + 1)), |s| < 0.172; the terms are paired so their products
    // do not wait on each other.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double s4 = s2 * s2;
    const double lnM = 2.0 * s
                       * ((1.0 + s2 * (1.0 / 3.0)) + s4 * ((1.0 / 5.0 + s2 * (1.0 / 7.0))
                                                         + s4 * (1.0 / 9.0 + s2 * (1.0 / 11.0))));
    double y = e * (exponent + lnM * 1.4426950408889634);
    y = y > -1000.0 ? y : -1000.0;
    y = y < 1000.0 ? y : 1000.0;

    // 2^y = 2^k sqrt 2 e^r, k the largest integer not above y and r = (y - k - 0.5) ln 2 within
    // +-0.35, where eight terms of the series leave an error near 2e-10.
    const double rounded = y + magic;
    double k = rounded - magic;
    uint64_t kBits;
    std::memcpy (&kBits, &rounded, sizeof kBits);
    const bool above = k > y;
    k = above ? k - 1.0 : k;
    kBits = above ? kBits - 1 : kBits;
    const double r = (y - k - 0.5) * 0.6931471805599453;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double t = ((1.0 + r) + r2 * (0.5 + r * (1.0 / 6.0)))
                     + r4 * (((1.0 / 24.0) + r * (1.0 / 120.0)) + r2 * ((1.0 / 720.0) + r * (1.0 / 5040.0))
                             + r4 * (1.0 / 40320.0));
    // 2^k from the integer the rounding left in the low bits; k is at least -1000, a normal power.
    const uint64_t scaleBits = (kBits - magicBits + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    const double result = t * 1.4142135623730951 * scale;
    return p > 1.0e-300 ? result : 0.0;
}

// powUnit for two phases at once, the same steps on both lanes of one SSE2 register (a plain
// loop elsewhere). out may be p.
inline void powUnit2 (const double* p, double e, double* out) noexcept
{
#if defined(__SSE2__)
    const __m128d magic = _mm_set1_pd (6755399441055744.0);
    const __m128d one = _mm_set1_pd (1.0);
    __m128d x = _mm_loadu_pd (p);
    const __m128d valid = _mm_cmpgt_pd (x, _mm_set1_pd (1.0e-300));
    x = _mm_or_pd (_mm_and_pd (valid, x), _mm_andnot_pd (valid, one));

    const __m128i bits = _mm_castpd_si128 (x);
    const __m128i exponentBits = _mm_srli_epi64 (bits, 52);
    const __m128i mantissaBits = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi64x (0x000fffffffffffffll)),
                                               _mm_set1_epi64x (0x3ff0000000000000ll));
    __m128d m = _mm_castsi128_pd (mantissaBits);
    __m128d exponent = _mm_sub_pd (_mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (magic), exponentBits)),
                                   _mm_set1_pd (6755399441055744.0 + 1023.0));
    const __m128d upper = _mm_cmpgt_pd (m, _mm_set1_pd (1.4142135623730951));
    m = _mm_or_pd (_mm_and_pd (upper, _mm_mul_pd (m, _mm_set1_pd (0.5))), _mm_andnot_pd (upper, m));
    exponent = _mm_add_pd (exponent, _mm_and_pd (upper, one));

    const __m128d s = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
    const __m128d s2 = _mm_mul_pd (s, s);
    const __m128d s4 = _mm_mul_pd (s2, s2);
    const auto c = [] (double v) { return _mm_set1_pd (v); };
    const __m128d lowTerms = _mm_add_pd (one, _mm_mul_pd (s2, c (1.0 / 3.0)));
    const __m128d midTerms = _mm_add_pd (c (1.0 / 5.0), _mm_mul_pd (s2, c (1.0 / 7.0)));
    const __m128d highTerms = _mm_add_pd (c (1.0 / 9.0), _mm_mul_pd (s2, c (1.0 / 11.0)));
    const __m128d series = _mm_add_pd (lowTerms, _mm_mul_pd (s4, _mm_add_pd (midTerms, _mm_mul_pd (s4, highTerms))));
    const __m128d lnM = _mm_mul_pd (_mm_mul_pd (c (2.0), s), series);
    __m128d y = _mm_mul_pd (c (e), _mm_add_pd (exponent, _mm_mul_pd (lnM, c (1.4426950408889634))));
    y = _mm_min_pd (_mm_max_pd (y, c (-1000.0)), c (1000.0));

    const __m128d rounded = _mm_add_pd (y, magic);
    __m128d k = _mm_sub_pd (rounded, magic);
    const __m128d above = _mm_cmpgt_pd (k, y);
    k = _mm_sub_pd (k, _mm_and_pd (above, one));
    // The all-ones mask is -1 as an integer: adding it steps the integer down with k.
    const __m128i kBits = _mm_add_epi64 (_mm_castpd_si128 (rounded), _mm_castpd_si128 (above));

    const __m128d r = _mm_mul_pd (_mm_sub_pd (_mm_sub_pd (y, k), c (0.5)), c (0.6931471805599453));
    const __m128d r2 = _mm_mul_pd (r, r);
    const __m128d r4 = _mm_mul_pd (r2, r2);
    const __m128d t0 = _mm_add_pd (_mm_add_pd (one, r), _mm_mul_pd (r2, _mm_add_pd (c (0.5), _mm_mul_pd (r, c (1.0 / 6.0)))));
    const __m128d t1 = _mm_add_pd (c (1.0 / 24.0), _mm_mul_pd (r, c (1.0 / 120.0)));
    const __m128d t2 = _mm_add_pd (c (1.0 / 720.0), _mm_mul_pd (r, c (1.0 / 5040.0)));
    const __m128d t3 = _mm_add_pd (_mm_add_pd (t1, _mm_mul_pd (r2, t2)), _mm_mul_pd (r4, c (1.0 / 40320.0)));
    const __m128d t = _mm_add_pd (t0, _mm_mul_pd (r4, t3));

    const __m128i scaleBits = _mm_slli_epi64 (
        _mm_add_epi64 (_mm_sub_epi64 (kBits, _mm_castpd_si128 (magic)), _mm_set1_epi64x (1023)), 52);
    const __m128d result = _mm_mul_pd (_mm_mul_pd (t, c (1.4142135623730951)), _mm_castsi128_pd (scaleBits));
    _mm_storeu_pd (out, _mm_and_pd (valid, result));
#else
    out[0] = powUnit (p[0], e);
    out[1] = powUnit (p[1], e);
#endif
}

// sin (2 pi turns) by polynomial rather than table, in float, for loops the compiler can
// vectorise: folded onto a quarter turn, then seven odd Taylor terms (error near 1e-7).
inline float sinTurnsFast (float turns) noexcept
{
    constexpr float magic = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const float r = turns - ((turns + magic) - magic); // -0.5 .. 0.5
    // sin is odd and mirrors about a quarter turn: fold |r| onto 0 .. 0.25, restore the sign.
    const float folded = 0.25f - std::abs (0.25f - std::abs (r));
    const float x = folded * 6.2831853f;
    const float x2 = x * x;
    const float y = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f
                   + x2 * (-1.0f / 39916800.0f + x2 * (1.0f / 6227020800.0f)))))));
    return std::copysign (y, r);
}

// The voice's equal-power pan law: angle (pan + 1) pi / 4, both gains 1 in the centre.
inline void panGains (float pan, float level, float& left, float& right) noexcept
{
    const float p = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    const double angle = (p + 1.0) * pi / 4.0;
    left = (float) (std::cos (angle) * 1.4142) * level;
    right = (float) (std::sin (angle) * 1.4142) * level;
}
} // namespace oscmath

} // namespace ag
