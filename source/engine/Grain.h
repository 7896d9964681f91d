#pragma once

// The granular cloud of one oscillator: up to 24 grains, each a sin^2-windowed stretch of the
// sample, started at random intervals around the mean the density gives. Work per sample is
// bounded by the 24 grains; starting a grain takes five draws from the voice's generator.

#include "GrainKernels.h"
#include "OscillatorMath.h"
#include "Pi.h"
#include "Voice.h"
#include "Xorshift.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

// A new grain in g: where in the sound, which way, how fast and where in the stereo field.
inline void startGrain (Grain& g, const OscillatorState& osc, uint32_t& random, const GrainSettings& s) noexcept
{
    g.active = true;
    g.age = 0;
    g.length = osc.grainLength;
    g.windowSin = 0.0;
    g.windowCos = 1.0;
    g.stepSin = std::sin (pi / g.length);
    g.stepCos = std::cos (pi / g.length);
    const float where = std::clamp (s.position + (2.0f * xorshiftUnit (random) - 1.0f) * s.spray * 0.5f, 0.0f, 1.0f);
    g.position = (double) (osc.frames - 1) * where;
    g.direction = xorshiftUnit (random) < s.reverse ? -1 : 1;
    g.increment = std::exp2 ((2.0 * xorshiftUnit (random) - 1.0) * s.pitch) * osc.increment;
    const float pan = std::clamp ((2.0f * xorshiftUnit (random) - 1.0f) * s.width, -1.0f, 1.0f);
    oscmath::panGains (pan, 1.0f, g.panL, g.panR);
}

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
        if (! g.active)
        {
            startGrain (g, osc, random, s);
            return;
        }
    }
}

// count samples of one active grain added into left and right, count at most the samples it
// has left. The state lives in registers for the stretch and goes back at the end.
inline void renderGrainSpan (Grain& g, const OscillatorState& osc, float* left, float* right, int count) noexcept
{
    const float* a = osc.channelL;
    const float* b = osc.channelR;
    const double span = (double) (osc.frames - 2);
    double windowSin = g.windowSin, windowCos = g.windowCos;
    const double stepSin = g.stepSin, stepCos = g.stepCos;
    double position = g.position;
    const double step = g.direction * g.increment;
    const float panL = g.panL, panR = g.panR;
    for (int i = 0; i < count; ++i)
    {
        const auto w2 = (float) (windowSin * windowSin);
        const double s = windowSin;
        windowSin = s * stepCos + windowCos * stepSin;
        windowCos = windowCos * stepCos - s * stepSin;

        const double r = std::clamp (position, 0.0, span);
        const int k = (int) r;
        // Hundreds of grains each stream through their own part of the sound, more streams than
        // the processor follows by itself: ask for the line a few steps ahead.
#if defined(__GNUC__)
        const int ahead = std::min (k + 48, osc.frames - 1);
        __builtin_prefetch (a + ahead);
        __builtin_prefetch (b + ahead);
#endif
        const float u = (float) (r - k);
        left[i] += (a[k] + (a[k + 1] - a[k]) * u) * w2 * panL;
        right[i] += (b[k] + (b[k + 1] - b[k]) * u) * w2 * panR;

        position += step;
        if (position < 0.0)
            position += span;
        else if (position >= span)
            position -= span;
    }
    g.windowSin = windowSin;
    g.windowCos = windowCos;
    g.position = position;
    g.age += count;
    if (g.age >= g.length)
        g.active = false;
}

// One sample of every active grain, summed into left and right (before normalising).
inline void renderGrains (OscillatorState& osc, float& left, float& right) noexcept
{
    for (auto& g : osc.grains)
        if (g.active)
            renderGrainSpan (g, osc, &left, &right, 1);
}

// numSamples samples (at most 32) of the cloud into left and right, the same as that many rounds
// of scheduleGrain and renderGrains: the grains are started sample by sample first, then every
// place that sounds renders its share of the block into a row of its own, and the rows are added
// in place order. A place holds one grain at a time, so every sample still sums the places in
// order. The grains that sound through the whole block (nearly all of a dense cloud) render side
// by side (GrainKernels.h); a grain that starts or ends inside the block renders alone. pairs, when
// given, is the sound's channels side by side, which the grains side by side read instead.
inline void renderGrainBlock (OscillatorState& osc, uint32_t& random, const GrainSettings& settings, float* left,
                              float* right, int numSamples, const float* pairs = nullptr) noexcept
{
    constexpr int maxSamples = grainRowLength;
    constexpr int places = (int) (sizeof (osc.grains) / sizeof (osc.grains[0]));
    struct Start
    {
        // startGrain sets every member, so the grain is left uninitialised until then: filling
        // 32 of them on every call would cost more than the starts themselves.
        Start() noexcept {}
        int place, at;
        union
        {
            Grain grain;
        };
    };
    Start starts[maxSamples];
    int numStarts = 0;
    const int n = std::min (numSamples, maxSamples);

    // The places as bits: those that sound in the block, and those whose grain sounds throughout,
    // which go to the wide form in place order. A grain started below never sounds throughout: its
    // place was free before the block's end.
    static_assert (places <= 32);
    uint32_t sounding = 0, whole = 0;
    Grain* throughout[places];
    int numThroughout = 0;
    for (int i = 0; i < places; ++i)
    {
        auto& g = osc.grains[i];
        if (g.active)
        {
            sounding |= 1u << i;
            if (g.length - g.age >= n)
            {
                whole |= 1u << i;
                throughout[numThroughout++] = &g;
            }
        }
    }

    // The first sample each place is free again: a sounding grain frees it after its last sample.
    // Worked out only when a grain looks for a place, which most blocks of a dense cloud never do.
    uint32_t startedHere = 0;
    int startedFreeFrom[places];
    const auto freeFrom = [&] (int i)
    {
        if ((startedHere >> i) & 1u)
            return startedFreeFrom[i];
        const auto& g = osc.grains[i];
        return g.active ? g.length - g.age : 0;
    };

    for (int s = 0; s < n; ++s)
    {
        // The samples until the countdown runs out, skipped at once: below 2^24 every step of
        // one from a count above one is exact, so one subtraction gives the same count.
        if (const float c = osc.grainCountdown; c > 1.0f && c < 16777216.0f)
        {
            const int quiet = std::min (n - s, (int) std::ceil (c) - 1);
            osc.grainCountdown = c - (float) quiet;
            s += quiet - 1;
            continue;
        }
        osc.grainCountdown -= 1.0f;
        if (osc.grainCountdown > 0.0f)
            continue;
        const float u = xorshiftUnit (random);
        osc.grainCountdown = (0.8f + 0.4f * u) * (float) settings.sampleRate / std::max (settings.density, 1.0f);
        for (int i = 0; i < places; ++i)
        {
            if (freeFrom (i) > s)
                continue;
            auto& start = starts[numStarts++];
            start.place = i;
            start.at = s;
            startGrain (start.grain, osc, random, settings);
            startedFreeFrom[i] = s + start.grain.length;
            startedHere |= 1u << i;
            sounding |= 1u << i;
            break;
        }
    }

    // Rows: first those of the grains that sound throughout, in place order, then one for each
    // other place that sounds at all. The order the rows are added in is the places': when every
    // place that sounds does so throughout (most blocks of a dense cloud), the rows as they stand.
    static constexpr int inOrder[places] = { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                             12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
    static_assert (places == 24);
    alignas (64) float rowsL[places * grainRowLength];
    alignas (64) float rowsR[places * grainRowLength];
    int rowIndex[places];
    const int* order = inOrder;
    int numRows = numThroughout;
    if (sounding != whole)
    {
        order = rowIndex;
        numRows = 0;
        int nextWhole = 0, nextPart = numThroughout;
        for (uint32_t remaining = sounding; remaining != 0; remaining &= remaining - 1)
        {
            const int i = std::countr_zero (remaining);
            if ((whole >> i) & 1u)
            {
                rowIndex[numRows++] = nextWhole++;
                continue;
            }

            const int row = nextPart++;
            rowIndex[numRows++] = row;
            float* rowL = rowsL + row * grainRowLength;
            float* rowR = rowsR + row * grainRowLength;
            std::fill_n (rowL, n, 0.0f);
            std::fill_n (rowR, n, 0.0f);
            auto& g = osc.grains[i];
            if (g.active)
                renderGrainSpan (g, osc, rowL, rowR, std::min (n, g.length - g.age));
            for (int j = 0; j < numStarts; ++j)
            {
                if (starts[j].place != i)
                    continue;
                g = starts[j].grain;
                const int at = starts[j].at;
                renderGrainSpan (g, osc, rowL + at, rowR + at, std::min (n - at, g.length));
            }
        }
    }
    renderGrainCloud (throughout, numThroughout, order == inOrder ? nullptr : order, numRows, rowsL, rowsR, osc, left,
                      right, n, pairs);
}

} // namespace ag
