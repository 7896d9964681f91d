#pragma once

// The sub oscillator's four shapes at phase p (0..1) with phase increment d: a sine, a naive
// triangle, and a saw and square smoothed with the PolyBLEP correction so they do not alias badly.
// One sample at a time, and a sub-block at a time with the shape chosen once.

#include "OscillatorMath.h"

namespace ag
{

enum SubShape : int
{
    subSine = 0,
    subTriangle,
    subSaw,
    subSquare
};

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

// oscmath::sinTurns (p) for a phase advancePhase gave: a phase in 0..1 is its own fractional
// part (p - 0), so the table is read without working the fraction out again; anything else
// (a non-finite or negative phase) takes the full path.
inline float sineOfWrappedPhase (double p) noexcept
{
    if (!(p >= 0.0 && p < 1.0))
        return oscmath::sinTurns (p);
    const double x = p * oscmath::sineTableSize;
    const int i = (int) x;
    const float u = (float) (x - i);
    const float a = oscmath::sineTable[i];
    return a + (oscmath::sineTable[i + 1] - a) * u;
}

// n samples into out, the phase advanced before each (as subOscillatorSample's caller does
// sample by sample), with the shape's branch taken once for the sub-block.
inline void renderSubOscillator (int shape, double& phase, double d, float* out, int n) noexcept
{
    double p = phase;
    const auto run = [&] (auto shapeOf)
    {
        for (int s = 0; s < n; ++s)
        {
            p = oscmath::advancePhase (p, d);
            out[s] = shapeOf (p);
        }
    };
    switch (shape)
    {
        case subTriangle: run ([d] (double x) { return subOscillatorSample (subTriangle, x, d); }); break;
        case subSaw: run ([d] (double x) { return subOscillatorSample (subSaw, x, d); }); break;
        case subSquare: run ([d] (double x) { return subOscillatorSample (subSquare, x, d); }); break;
        default: run ([] (double x) { return sineOfWrappedPhase (x); }); break;
    }
    phase = p;
}

} // namespace ag
