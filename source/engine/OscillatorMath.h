#pragma once

// Small numeric helpers shared by the oscillators, warps and grains: a fractional part that needs
// no library call, and a tabulated sine whose error (about 3e-7, below -120 dB) is far under
// what the ear or the band-limited tables could show. Both are deterministic.

#include <cmath>
#include <cstdint>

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
