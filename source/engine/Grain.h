#pragma once

// The granular cloud of one oscillator: up to 24 grains, each a sin^2-windowed stretch of the
// sample, started at random intervals around the mean the density gives. Work per sample is
// bounded by the 24 grains; starting a grain takes five draws from the voice's generator.

#include "OscillatorMath.h"
#include "Voice.h"
#include "Xorshift.h"

#include <algorithm>

namespace ag
{

struct GrainSettings
{
    float density;  // grains per second, at least 1
    float position; // 0..1 through the sample
    float spray;
    float reverse;  // probability of a reversed grain
    float pitch;    // random pitch range in octaves
    float width;
    double sampleRate;
};

// Counts down to the next grain and starts it in the first free place, if there is one.
inline void scheduleGrain (OscillatorState& osc, uint32_t& random, const GrainSettings& s) noexcept
{
    osc.grainCountdown -= 1.0f;
    if (osc.grainCountdown > 0.0f)
        return;

    const float u = xorshiftUnit (random);
    osc.grainCountdown = (0.8f + 0.4f * u) * (float) s.sampleRate / std::max (s.density, 1.0f);

    for (auto& g : osc.grains)
    {
        if (g.active)
            continue;
        g.active = true;
        g.age = 0;
        g.length = osc.grainLength;
        g.windowSin = 0.0;
        g.windowCos = 1.0;
        g.stepSin = std::sin (oscmath::pi / g.length);
        g.stepCos = std::cos (oscmath::pi / g.length);
        const float where = std::clamp (s.position + (2.0f * xorshiftUnit (random) - 1.0f) * s.spray * 0.5f, 0.0f, 1.0f);
        g.position = (double) (osc.frames - 1) * where;
        g.direction = xorshiftUnit (random) < s.reverse ? -1 : 1;
        g.increment = std::exp2 ((2.0 * xorshiftUnit (random) - 1.0) * s.pitch) * osc.increment;
        const float pan = std::clamp ((2.0f * xorshiftUnit (random) - 1.0f) * s.width, -1.0f, 1.0f);
        oscmath::panGains (pan, 1.0f, g.panL, g.panR);
        return;
    }
}

// One sample of every active grain, summed into left and right (before normalising).
inline void renderGrains (OscillatorState& osc, float& left, float& right) noexcept
{
    const float* a = osc.channelL;
    const float* b = osc.channelR;
    const double span = (double) (osc.frames - 2);
    for (auto& g : osc.grains)
    {
        if (! g.active)
            continue;
        const auto w2 = (float) (g.windowSin * g.windowSin);
        const double s = g.windowSin;
        g.windowSin = s * g.stepCos + g.windowCos * g.stepSin;
        g.windowCos = g.windowCos * g.stepCos - s * g.stepSin;

        const double r = std::clamp (g.position, 0.0, span);
        const int k = (int) r;
        // Hundreds of grains each stream through their own part of the sound, more streams than
        // the processor follows by itself: ask for the line a few steps ahead.
#if defined(__GNUC__)
        const int ahead = std::min (k + 48, osc.frames - 1);
        __builtin_prefetch (a + ahead);
        __builtin_prefetch (b + ahead);
#endif
        const float u = (float) (r - k);
        left += (a[k] + (a[k + 1] - a[k]) * u) * w2 * g.panL;
        right += (b[k] + (b[k + 1] - b[k]) * u) * w2 * g.panR;

        g.position += g.direction * g.increment;
        if (g.position < 0.0)
            g.position += span;
        else if (g.position >= span)
            g.position -= span;
        if (++g.age >= g.length)
            g.active = false;
    }
}

} // namespace ag
