/*
 * Computes single waveform cycles on request from a family, a variant and a frame number.
 * generateFactoryFrame brings the variant and frame into range and jumps through a function table
 * to the family's function. Drawn families write each sample from a formula, while additive ones
 * hand renderAdditiveFrame an amplitude per harmonic. The frame becomes a position that moves the
 * shape along the table; the variant sets how far it moves, or picks a row, ratio or seed. No
 * state outlives a call, so frames can be made in any order.
 */
#include "FactoryWavetables.h"

#include "AdditiveRenderer.h"
#include "Pi.h"
#include "Wavetable.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace ag
{

namespace
{
constexpr int frameSize = Wavetable::frameSize;

// The frame's position along the table: 0 for frame 0, 1 for frame 31.
double positionOf (int frame) noexcept { return frame / 31.0; }

// Phase of sample n within the cycle, n x 2^-11 (exact in double).
double phaseOf (int n) noexcept { return n * (1.0 / 2048.0); }

// fmod keeps the sign of its argument, so this wraps into [0, 1) only for x of zero or more, which
// is what the callers here pass.
double frac (double x) noexcept { return std::fmod (x, 1.0); }

double square (double x) noexcept { return x * x; }

// The std::functions below capture one reference each, so they stay in the function object's
// own storage and never allocate.

//---------------------------------------------------------------------------------------------
// Drawn families: each sample computed in double precision, stored as float.

void analog (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    // The drive runs from 1 at variant 0 to 6.6 at variant 7. Dividing by tanh (g) maps an input
    // of 1 back to 1, and g never reaches 0, so the division is sound.
    const double g = 0.8 * v + 1.0;
    const double norm = std::tanh (g);
    for (int n = 0; n < frameSize; ++n)
        out[n] = (float) (std::tanh (g * morphBasicShape (phaseOf (n), p)) / norm);
}

void pwm (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    // Half the cycle at frame 0, narrowing to 0.04 at frame 31, where 82 of the 2048 samples are
    // still high.
    const double width = 0.5 - 0.46 * p;
    const double sawShare = v / 7.0;
    const auto pulse = [width] (double x) { return x < width ? 1.0 : -1.0; };

    for (int n = 0; n < frameSize; ++n)
    {
        const double t = phaseOf (n);
        const double mix = (2.0 * t - 1.0) * sawShare + pulse (t) * (1.0 - sawShare);
        // Odd variants mix in a second pulse half a cycle later. Without frac, t + 0.5 would never
        // fall below the width and that pulse would be a constant -1.
        out[n] = (float) (v % 2 == 0 ? mix : 0.6 * mix + 0.4 * pulse (frac (t + 0.5)));
    }
}

// Whole numbers, so both modulators (r and r + 2) finish full cycles within the frame and its ends
// meet.
constexpr std::array<double, kFactoryVariantCount> metalRatios { 2, 3, 4, 5, 6, 7, 9, 11 };

void metalFm (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    const double r = metalRatios[(size_t) v];
    // Zero at frame 0, which leaves a plain sine for every variant; at frame 31 it is 5 to 12
    // radians.
    const double depth = (v + 5) * p;
    for (int n = 0; n < frameSize; ++n)
    {
        const double theta = twoPi * phaseOf (n);
        out[n] = (float) std::sin (theta + depth * std::sin (r * theta) + 0.35 * depth * std::sin ((r + 2.0) * theta));
    }
}

void sync (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    // Runs from 1 to between 3 (variant 0) and 8.25 (variant 7). A fractional k cuts the inner
    // wave off mid-cycle at the frame's end; the half-sine window of variants 4 to 7 fades that
    // jump out.
    const double k = (0.75 * v + 2.0) * p + 1.0;
    for (int n = 0; n < frameSize; ++n)
    {
        const double t = phaseOf (n);
        const double s = frac (t * k);
        const double wave = v % 2 == 0 ? 2.0 * s - 1.0 : std::sin (twoPi * s);
        const double window = v < 4 ? 1.0 : std::sin (pi * t);
        out[n] = (float) (wave * window);
    }
}

void fold (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    // At k = 1 a peak of 1 lands on sin (pi / 2), the top of the curve. Beyond that it folds back:
    // k = 3 turns the same peak into -1.
    const double k = (1.5 * v + 2.0) * p + 1.0;
    for (int n = 0; n < frameSize; ++n)
    {
        const double t = phaseOf (n);
        const double x = v <= 3 ? std::sin (twoPi * t) : morphBasicShape (t, 0.33);
        out[n] = (float) std::sin (x * k * pi / 2.0);
    }
}

void crush (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    const double levels = std::pow (2.0, 7.0 - 6.0 * p) + 1.0; // 129 at frame 0, 3 at frame 31
    // From 64 held steps per cycle down to 22. The count need not divide 2048: at 22 the steps are
    // 93 or 94 samples long.
    const double steps = 64.0 - 6.0 * v;
    const double morph = v / 7.0;
    for (int n = 0; n < frameSize; ++n)
    {
        const double held = std::floor (phaseOf (n) * steps) / steps;
        // Rounds to multiples of 1 / levels, on both sides of zero, so 3 levels give seven
        // possible values from -1 to 1.
        out[n] = (float) (std::round (morphBasicShape (held, morph) * levels) / levels);
    }
}

void phaseDist (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    const double k = (2.0 * v + 4.0) * p + 1.0;
    for (int n = 0; n < frameSize; ++n)
    {
        const double t = phaseOf (n);
        // The half sine is zero at both ends and hides the break of a fractional k. The ramp
        // starts at 1 and ends near 0, so odd variants keep a jump at each wrap.
        const double window = v % 2 == 0 ? std::sin (pi * t) : 1.0 - t;
        out[n] = (float) (std::cos (twoPi * frac (t * k)) * window);
    }
}

void pulseTrain (int v, int frame, float* out)
{
    const double p = positionOf (frame);
    // A share of each of the v + 1 sub-cycles, from 0.01 to 0.13. The narrowest pulse, at variant
    // 7 and frame 0, is 3 of 256 samples, so none vanishes.
    const double width = 0.12 * p + 0.01;
    for (int n = 0; n < frameSize; ++n)
        out[n] = frac (phaseOf (n) * (v + 1)) < width ? 1.0f : 0.0f;
}

//---------------------------------------------------------------------------------------------
// Additive families: an amplitude per harmonic, phase 0 unless stated.

// Vowel formants in Hz, in the order the position sweeps through them.
constexpr double vowelFormants[5][3] {
    { 800.0, 1150.0, 2900.0 }, { 400.0, 1700.0, 2600.0 }, { 300.0, 2200.0, 3000.0 },
    { 450.0, 800.0, 2830.0 },  { 325.0, 700.0, 2530.0 },
};

void vocal (int v, int frame, float* out)
{
    struct Shape
    {
        double f0;
        double formants[3];
    } shape {};

    const double p = positionOf (frame);
    shape.f0 = 18.0 * v + 70.0;
    // Five rows make four gaps. Position 1 gives 4, which the limit turns into row 3 with u = 1:
    // exactly the last vowel, without reading past the table.
    const int row = std::min ((int) (4.0 * p), 3);
    const double u = 4.0 * p - row;
    for (int j = 0; j < 3; ++j)
        shape.formants[j] = vowelFormants[row][j] + (vowelFormants[row + 1][j] - vowelFormants[row][j]) * u;

    // Each formant is a bell curve around its frequency, 80, 120 and 160 Hz wide and weighted 1,
    // 1/2 and 1/3. With f0 = 70, harmonic 11 lies at 770 Hz, 30 below an 800 Hz formant, and gets
    // about 0.87 of its peak. The small 0.015 / h term keeps harmonics between formants from
    // dropping out.
    renderAdditiveFrame (out, 200, [&shape] (int h) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += std::exp (-square ((h * shape.f0 - shape.formants[j]) / (80.0 + 40.0 * j))) / (j + 1);
        return 0.015 / h + sum / std::sqrt ((double) h);
    }, {});
}

// Drawbar registrations in eighths, one row per variant; the columns feed these harmonics.
constexpr std::array<int, 9> drawbarHarmonics { 1, 2, 3, 4, 6, 8, 10, 12, 16 };
constexpr int drawbars[kFactoryVariantCount][9] {
    { 8, 8, 8, 0, 0, 0, 0, 0, 0 }, { 8, 0, 8, 0, 8, 0, 0, 0, 8 }, { 6, 8, 4, 6, 0, 0, 0, 3, 0 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8 }, { 0, 8, 0, 8, 0, 8, 0, 8, 0 }, { 8, 3, 0, 0, 0, 0, 0, 0, 8 },
    { 4, 8, 8, 4, 0, 4, 0, 0, 0 }, { 8, 6, 4, 2, 6, 4, 2, 6, 8 },
};

void organ (int v, int frame, float* out)
{
    struct Registration
    {
        const int* bars;
        double upperScale; // the position brightens the bars above the third harmonic only
    } reg { drawbars[v], 1.2 * positionOf (frame) + 0.1 };

    // Harmonics without a drawbar get 0. For variant 2, harmonic 4 has bar 6, so it rises from
    // 0.075 at frame 0 to 0.975 at frame 31.
    renderAdditiveFrame (out, 16, [&reg] (int h) {
        for (size_t column = 0; column < drawbarHarmonics.size(); ++column)
            if (drawbarHarmonics[column] == h)
                return reg.bars[column] / 8.0 * (h <= 3 ? 1.0 : reg.upperScale);
        return 0.0;
    }, {});
}

void resoSweep (int v, int frame, float* out)
{
    struct Peak
    {
        double centre; // the resonant harmonic
        double width;
    } peak {};

    // Sweeps from harmonic 1 to 61. The power 1.5 spends more frames on the low harmonics: frame
    // 16 is only at about 23.
    peak.centre = 60.0 * std::pow (positionOf (frame), 1.5) + 1.0;
    peak.width = 0.05 * peak.centre + 0.6 * v + 0.8;

    renderAdditiveFrame (out, 200, [&peak] (int h) {
        return 1.6 * std::exp (-square ((h - peak.centre) / peak.width)) + 0.4 / h;
    }, {});
}

void airNoise (int v, int frame, float* out)
{
    struct Noise
    {
        // The seed differs for every pair of variant and frame, so each frame draws its own noise.
        juce::Random random;
        double tilt;
    } noise { juce::Random (7 * frame + 101 * v + 1234), 1.8 - 1.5 * positionOf (frame) };

    // The renderer asks for the amplitude before the phase of each harmonic, so the two draws
    // per harmonic come from the one generator in a fixed order.
    renderAdditiveFrame (
        out, 600, [&noise] (int h) { return std::pow (1.0 / h, noise.tilt) * (noise.random.nextDouble() + 0.3); },
        [&noise] (int) { return twoPi * noise.random.nextDouble(); });
}

void bell (int v, int frame, float* out)
{
    struct Partials
    {
        std::array<double, 64> weights;
        double tilt;
    } partials {};

    // Seeded by the variant alone, so all 32 frames share one set of partials and only the tilt
    // changes between them.
    juce::Random random (500 + v);
    for (auto& w : partials.weights)
        w = random.nextDouble() > 0.6 ? random.nextDouble() : 0.0;
    // Set after the draws, so the fundamental is present even when its own draw gave 0.
    partials.weights[0] = 1.0;
    partials.tilt = 1.2 - positionOf (frame);

    renderAdditiveFrame (out, 64, [&partials] (int h) {
        return std::pow (1.0 / h, partials.tilt) * partials.weights[(size_t) h - 1];
    }, {});
}

void oddEven (int v, int frame, float* out)
{
    struct Balance
    {
        double tilt;
        double p;
    } balance { 0.2 * v + 0.6, positionOf (frame) };

    renderAdditiveFrame (out, 300, [&balance] (int h) {
        const double share = h % 2 == 1 ? 1.0 - balance.p : balance.p;
        // The extra 0.5 keeps the fundamental at frame 31, where the odd harmonics' share has
        // reached 0.
        return std::pow (1.0 / h, balance.tilt) * share + (h == 1 ? 0.5 : 0.0);
    }, {});
}

void comb (int v, int frame, float* out)
{
    // Harmonics with h x spacing near an odd multiple of 0.5 cancel: at 0.02 the first is harmonic
    // 25. Whole spacings only flip the cosine's sign, so variant 7 ends, at 1.02, on the spectrum
    // it began with.
    const double spacing = 0.125 * (v + 1) * positionOf (frame) + 0.02;
    renderAdditiveFrame (out, 300, [&spacing] (int h) { return std::abs (std::cos (pi * h * spacing)) / h; }, {});
}

void randomHarm (int v, int frame, float* out)
{
    struct Spectra
    {
        std::array<double, 128> first;
        std::array<double, 128> last;
        double p;
    } spectra {};

    juce::Random firstRandom (900 + v);
    juce::Random lastRandom (1900 + v);
    for (size_t i = 0; i < 128; ++i)
    {
        // Two fixed spectra per variant, crossfaded by position. The second falls off more slowly,
        // so the table brightens towards its end.
        spectra.first[i] = firstRandom.nextDouble() / (1.0 + 0.15 * (double) i);
        spectra.last[i] = lastRandom.nextDouble() / (1.0 + 0.08 * (double) i);
    }
    spectra.p = positionOf (frame);

    renderAdditiveFrame (out, 128, [&spectra] (int h) {
        const auto i = (size_t) h - 1;
        return (1.0 - spectra.p) * spectra.first[i] + spectra.p * spectra.last[i];
    }, {});
}

using FamilyFrame = void (*) (int variant, int frame, float* out);

// In family-index order: table N uses entry N / 8.
constexpr std::array<FamilyFrame, kFactoryFamilyCount> families {
    analog, pwm,   vocal,     metalFm, organ,   resoSweep, airNoise,   sync,
    fold,   crush, phaseDist, bell,    oddEven, comb,      randomHarm, pulseTrain,
};
} // namespace

double morphBasicShape (double x, double m)
{
    const double sine = std::sin (twoPi * x);
    const double triangle = x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
    const double saw = 2.0 * x - 1.0;
    const double squareWave = x < 0.5 ? 1.0 : -1.0;

    // Splits the morph into three crossfades that meet without a jump. For m = 0.5, k is 1.5,
    // halfway from triangle to saw: at x = 0.25 that is 1 and -0.5, giving 0.25.
    const double k = 3.0 * m;
    if (k < 1.0)
        return sine + (triangle - sine) * k;
    if (k < 2.0)
        return triangle + (saw - triangle) * (k - 1.0);
    return saw + (squareWave - saw) * (k - 2.0);
}

void generateFactoryFrame (int family, int variant, int frame, float* out)
{
    if (family < 0 || family >= kFactoryFamilyCount)
        return;
    // The clamps guard the families' table lookups, which index by variant and position without
    // checks of their own.
    families[(size_t) family] (std::clamp (variant, 0, kFactoryVariantCount - 1),
                               std::clamp (frame, 0, Wavetable::numFrames - 1), out);
}

} // namespace ag
