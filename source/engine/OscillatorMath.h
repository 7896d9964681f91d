#pragma once

// Small numeric helpers shared by the oscillators, warps and grains: a fractional part that needs
// no library call, and a tabulated sine whose error (about 3e-7, below -120 dB) is far under
// what the ear or the band-limited tables could show. Both are deterministic.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ag
{

namespace oscmath
{
constexpr int sineTableSize = 4096;
constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// sin (2 pi i / 4096) for i = 0 .. 4096; filled before main runs and never written again.
extern float sineTable[sineTableSize + 1];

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
