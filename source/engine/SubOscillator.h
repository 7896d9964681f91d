#pragma once

// The sub oscillator's four shapes at phase p (0..1) with phase increment d: a sine, a naive
// triangle, and a saw and square smoothed with the PolyBLEP correction so they do not alias badly.

#include "OscillatorMath.h"

namespace ag
{

enum SubShape : int { subSine = 0, subTriangle, subSaw, subSquare };

// The two-sample polynomial step correction around the wrap of a phase x with increment d.
inline double polyBlep (double x, double d) noexcept
{
    if (x < d)
    {
        const double y = x / d;
        return 2.0 * y - y * y - 1.0;
    }
    if (x > 1.0 - d)
    {
        const double y = (x - 1.0) / d;
        return y * y + 2.0 * y + 1.0;
    }
    return 0.0;
}

inline float subOscillatorSample (int shape, double p, double d) noexcept
{
    switch (shape)
    {
        case subTriangle: return (float) (p < 0.25 ? 4.0 * p : (p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0));
        case subSaw: return (float) ((2.0 * p - 1.0) - polyBlep (p, d));
        case subSquare:
        {
            double q = p + 0.5;
            if (q >= 1.0)
                q -= 1.0;
            return (float) (((p < 0.5 ? 1.0 : -1.0) + polyBlep (p, d) - polyBlep (q, d)) * 0.7);
        }
        default: return oscmath::sinTurns (p);
    }
}

} // namespace ag
