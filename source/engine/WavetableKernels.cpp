// The unison copies of a wavetable oscillator, side by side. The copies are independent, but each
// copy's phase is a recurrence from sample to sample, so the phases advance across copies: one
// lane per copy, a sub-block of samples, into a tile of [sample][copy]. Everything after the
// phase is independent from sample to sample, so each copy then runs across samples: its phases
// read out of the tile, both phase warps, the table positions, the table reads and morph (one by
// one: a gather costs more than it saves on some processors), both amplitude warps, and its
// share added to the sums, copy after copy in the scalar order. Every step is the scalar
// step on every lane, so the result is the scalar form's to the bit.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/WavetableKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/WarpKernels-inl.h"

#include "engine/Engine.h"
#include "engine/WavetableKernels.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace ag::HWY_NAMESPACE
{

// A sub-block rounded up to whole vectors of any width.
constexpr int paddedBlock = maxVoiceBlock;
static_assert (maxVoiceBlock % 16 == 0, "whole vectors of every width");

void phaseWarpRun (const PreparedWarp& w, double* phases, int n, const WarpSources& in)
{
    const WarpD d;
    const int N = (int) hn::Lanes (d);
    HWY_ALIGN double run[paddedBlock];
    std::copy_n (phases, n, run);
    std::fill (run + n, run + paddedBlock, 0.0);
    phaseWarpLanes (w, run, (n + N - 1) / N * N, in);
    std::copy_n (run, n, phases);
}

void amplitudeWarpRun (const PreparedWarp& w, float* values, int n, const WarpSources& in)
{
    const hn::ScalableTag<float> f;
    const int N = (int) hn::Lanes (f);
    HWY_ALIGN float run[paddedBlock];
    std::copy_n (values, n, run);
    std::fill (run + n, run + paddedBlock, 0.0f);
    amplitudeWarpLanes (f, w, run, (n + N - 1) / N * N, in);
    std::copy_n (run, n, values);
}

void renderCopies (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                   float* left, float* right, int n)
{
    const WarpD d;
    const WarpF f;
    // The stages on floats alone run at full width, twice the lanes of doubles.
    const hn::ScalableTag<float> wide;
    const int N = (int) hn::Lanes (d);
    const int wideN = (int) hn::Lanes (wide);
    const int padded = (n + wideN - 1) / wideN * wideN;
    const int count = osc.unisonCount;
    const float* a = osc.frameA;
    const float* b = osc.frameB;
    const float t = osc.morph;

    // The copies' phases and increments with room for a whole vector past the last copy.
    HWY_ALIGN double phases[16]{};
    HWY_ALIGN double increments[16]{};
    std::copy_n (osc.phases, count, phases);
    std::copy_n (osc.increments, count, increments);

    HWY_ALIGN double tile[paddedBlock * 8];
    HWY_ALIGN double ph[paddedBlock];
    HWY_ALIGN float v[paddedBlock];
    HWY_ALIGN float sumL[paddedBlock]{};
    HWY_ALIGN float sumR[paddedBlock]{};
    HWY_ALIGN int32_t idx[paddedBlock];
    HWY_ALIGN float frac[paddedBlock];

    const VD one = hn::Set (d, 1.0);
    for (int first = 0; first < count; first += N)
    {
        // Increments stay below 0.5 and phases below 1, so one subtraction wraps exactly.
        VD p = hn::Load (d, phases + first);
        const VD inc = hn::Load (d, increments + first);
        for (int s = 0; s < n; ++s)
        {
            const VD q = hn::Add (p, inc);
            p = hn::IfThenElse (hn::Ge (q, one), hn::Sub (q, one), q);
            hn::Store (p, d, tile + s * N);
        }
        for (int s = n; s < padded; ++s)
            hn::Store (hn::Zero (d), d, tile + s * N);
        hn::Store (p, d, phases + first);

        for (int j = first; j < std::min (first + N, count); ++j)
        {
            // Plain loads: a gather costs more than it saves on some processors.
            for (int s = 0; s < padded; ++s)
                ph[s] = tile[s * N + (j - first)];

            phaseWarpLanes (w1, ph, padded, in);
            phaseWarpLanes (w2, ph, padded, in);

            const WarpI di;
            for (int s = 0; s < padded; s += N)
            {
                const VD x = hn::Mul (hn::Load (d, ph + s), hn::Set (d, (double) Wavetable::frameSize));
                // (int) x as the processor converts: -2^31 for what does not fit, NaN included.
                const auto fits =
                    hn::And (hn::Ge (x, hn::Set (d, -2147483648.0)), hn::Lt (x, hn::Set (d, 2147483648.0)));
                const auto whole = hn::DemoteTo (di, hn::IfThenElse (fits, x, hn::Set (d, -2147483648.0)));
                const auto i = hn::Min (hn::Max (whole, hn::Zero (di)), hn::Set (di, Wavetable::frameSize - 1));
                hn::Store (i, di, idx + s);
                hn::Store (hn::DemoteTo (f, hn::Sub (x, hn::PromoteTo (d, i))), f, frac + s);
            }
            // The table reads one by one, as the reference does them.
            for (int s = 0; s < padded; ++s)
            {
                const int i = idx[s];
                v[s] = a[i] + (a[i + 1] - a[i]) * frac[s];
            }
            if (t > 0.0f)
                for (int s = 0; s < padded; ++s)
                {
                    const int i = idx[s];
                    v[s] += (b[i] + (b[i + 1] - b[i]) * frac[s] - v[s]) * t;
                }

            amplitudeWarpLanes (wide, w1, v, padded, in);
            amplitudeWarpLanes (wide, w2, v, padded, in);

            const auto gl = hn::Set (wide, osc.unisonGainL[j]), gr = hn::Set (wide, osc.unisonGainR[j]);
            for (int s = 0; s < padded; s += wideN)
            {
                const auto x = hn::Load (wide, v + s);
                hn::Store (hn::Add (hn::Load (wide, sumL + s), hn::Mul (x, gl)), wide, sumL + s);
                hn::Store (hn::Add (hn::Load (wide, sumR + s), hn::Mul (x, gr)), wide, sumR + s);
            }
        }
    }
    std::copy_n (phases, count, osc.phases);
    std::copy_n (sumL, n, left);
    std::copy_n (sumR, n, right);
}

} // namespace ag::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag
{
HWY_EXPORT (renderCopies);
HWY_EXPORT (phaseWarpRun);
HWY_EXPORT (amplitudeWarpRun);

namespace wide
{
void renderUnisonCopies (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                         float* left, float* right, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (renderCopies) (osc, w1, w2, in, left, right, n);
}

void phaseWarp (const PreparedWarp& w, double* phases, int n, const WarpSources& in) noexcept
{
    HWY_DYNAMIC_DISPATCH (phaseWarpRun) (w, phases, n, in);
}

void amplitudeWarp (const PreparedWarp& w, float* values, int n, const WarpSources& in) noexcept
{
    HWY_DYNAMIC_DISPATCH (amplitudeWarpRun) (w, values, n, in);
}

void renderUnisonCopiesScalar (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2,
                               const WarpSources& in, float* left, float* right, int n) noexcept
{
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);
    const float* a = osc.frameA;
    const float* b = osc.frameB;
    const float t = osc.morph;
    // One spare element: the paired bend rounds an odd count up into it.
    double ph[maxVoiceBlock + 1];
    float v[maxVoiceBlock + 1];
    int idx[maxVoiceBlock];
    float frac[maxVoiceBlock];
    ph[n] = 0.0;
    v[n] = 0.0f;

    for (int j = 0; j < osc.unisonCount; ++j)
    {
        // Increments stay below 0.5 (a faster copy is silenced in the setup) and phases below
        // 1, so one subtraction wraps exactly.
        double p = osc.phases[j];
        const double inc = osc.increments[j];
        for (int s = 0; s < n; ++s)
        {
            const double q = p + inc;
            p = q >= 1.0 ? q - 1.0 : q;
            ph[s] = p;
        }
        osc.phases[j] = p;

        w1.phaseRun (ph, n, in);
        w2.phaseRun (ph, n, in);

        for (int s = 0; s < n; ++s)
        {
            const double x = ph[s] * Wavetable::frameSize;
            const int i = std::clamp ((int) x, 0, Wavetable::frameSize - 1);
            idx[s] = i;
            frac[s] = (float) (x - i);
        }
        for (int s = 0; s < n; ++s)
        {
            const int i = idx[s];
            v[s] = a[i] + (a[i + 1] - a[i]) * frac[s];
        }
        if (t > 0.0f)
        {
            for (int s = 0; s < n; ++s)
            {
                const int i = idx[s];
                v[s] += (b[i] + (b[i + 1] - b[i]) * frac[s] - v[s]) * t;
            }
        }
        w1.amplitudeRun (v, n, in);
        w2.amplitudeRun (v, n, in);

        const float gl = osc.unisonGainL[j], gr = osc.unisonGainR[j];
        for (int s = 0; s < n; ++s)
        {
            left[s] += v[s] * gl;
            right[s] += v[s] * gr;
        }
    }
}
} // namespace wide
} // namespace ag
#endif
