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

// Where the copies' table positions stand: tile[at + s * stride] for sample s of one copy.
struct CopyTile
{
    int at, stride;
};

// The table position of each lane of phases p, as the reference takes it: the whole part clamped
// into the frame and the fraction, stored at idx + at and frac + at.
HWY_INLINE void storePositions (VD p, int32_t* HWY_RESTRICT idx, float* HWY_RESTRICT frac, int at)
{
    const WarpD d;
    const WarpF f;
    const WarpI di;
    const VD x = hn::Mul (p, hn::Set (d, (double) Wavetable::frameSize));
    // (int) x as the processor converts: -2^31 for what does not fit, NaN included.
    const auto fits = hn::And (hn::Ge (x, hn::Set (d, -2147483648.0)), hn::Lt (x, hn::Set (d, 2147483648.0)));
    const auto whole = hn::DemoteTo (di, hn::IfThenElse (fits, x, hn::Set (d, -2147483648.0)));
    const auto i = hn::Min (hn::Max (whole, hn::Zero (di)), hn::Set (di, Wavetable::frameSize - 1));
    hn::Store (i, di, idx + at);
    hn::Store (hn::DemoteTo (f, hn::Sub (x, hn::PromoteTo (d, i))), f, frac + at);
}

// A phase warp over a tile of [group][sample][lane] phases, rows samples per group: a reading
// warp gives every lane of a row the source's value of that sample; the others do not care where
// a phase stands.
HWY_INLINE void phaseWarpTile (const PreparedWarp& w, double* HWY_RESTRICT tile, int groups, int rows,
                               const WarpSources& in)
{
    const WarpD d;
    const int N = (int) hn::Lanes (d);
    if (w.type >= warpFmA && w.type <= warpFmNoise)
    {
        const float* x = w.sourceIn (in);
        const VD c1 = hn::Set (d, w.c1), four = hn::Set (d, 4.0);
        for (int g = 0; g < groups; ++g)
            for (int s = 0; s < rows; ++s)
            {
                double* at = tile + (g * rows + s) * N;
                const VD shift = hn::Add (hn::Mul (c1, hn::Set (d, (double) x[s])), four);
                hn::Store (fracOf (hn::Add (hn::Load (d, at), shift)), d, at);
            }
    }
    else if (isPhaseWarp (w.type))
        phaseWarpLanes (w, tile, groups * rows * N, in);
}

void renderCopies (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                   float* left, float* right, int n)
{
    const WarpD d;
    // The stages on floats alone run at full width, twice the lanes of doubles.
    const hn::ScalableTag<float> wide;
    const int N = (int) hn::Lanes (d);
    const int wideN = (int) hn::Lanes (wide);
    const int padded = (n + wideN - 1) / wideN * wideN;
    const int count = osc.unisonCount;
    const float* a = osc.frameA;
    const float* b = osc.frameB;
    const float t = osc.morph;
    const bool phaseWarped = isPhaseWarp (w1.type) || isPhaseWarp (w2.type);

    // The positions of every copy and sample, and (when a warp bends them) the phases first.
    HWY_ALIGN double tile[paddedBlock * 8];
    HWY_ALIGN int32_t idx[paddedBlock * 8];
    HWY_ALIGN float frac[paddedBlock * 8];
    CopyTile where[8];

    const VD one = hn::Set (d, 1.0);
    const auto advance = [one] (VD p, VD inc)
    {
        // Increments stay below 0.5 and phases below 1, so one subtraction wraps exactly.
        const VD q = hn::Add (p, inc);
        return hn::IfThenElse (hn::Ge (q, one), hn::Sub (q, one), q);
    };

    if (count == 1)
    {
        // One copy fills no lanes across copies: its phases run one by one, everything after
        // them across samples.
        const int rows = (n + N - 1) / N * N;
        double p = osc.phases[0];
        const double inc = osc.increments[0];
        for (int s = 0; s < n; ++s)
        {
            const double q = p + inc;
            p = q >= 1.0 ? q - 1.0 : q;
            tile[s] = p;
        }
        osc.phases[0] = p;
        std::fill (tile + n, tile + rows, 0.0);
        phaseWarpLanes (w1, tile, rows, in);
        phaseWarpLanes (w2, tile, rows, in);
        for (int s = 0; s < rows; s += N)
            storePositions (hn::Load (d, tile + s), idx, frac, s);
        where[0] = { 0, 1 };
    }
    else
    {
        // One lane per copy; the groups of copies advance two at a time, so that two chains of
        // additions overlap. tile, idx and frac hold [group][sample][lane].
        HWY_ALIGN double phases[16]{};
        HWY_ALIGN double increments[16]{};
        std::copy_n (osc.phases, count, phases);
        std::copy_n (osc.increments, count, increments);
        const int groups = (count + N - 1) / N;
        for (int g = 0; g < groups; g += 2)
        {
            const int at0 = g * n * N, at1 = at0 + n * N;
            VD p0 = hn::Load (d, phases + g * N);
            const VD inc0 = hn::Load (d, increments + g * N);
            if (g + 1 < groups)
            {
                VD p1 = hn::Load (d, phases + (g + 1) * N);
                const VD inc1 = hn::Load (d, increments + (g + 1) * N);
                for (int s = 0; s < n; ++s)
                {
                    p0 = advance (p0, inc0);
                    p1 = advance (p1, inc1);
                    if (phaseWarped)
                    {
                        hn::Store (p0, d, tile + at0 + s * N);
                        hn::Store (p1, d, tile + at1 + s * N);
                    }
                    else
                    {
                        storePositions (p0, idx, frac, at0 + s * N);
                        storePositions (p1, idx, frac, at1 + s * N);
                    }
                }
                hn::Store (p1, d, phases + (g + 1) * N);
            }
            else
                for (int s = 0; s < n; ++s)
                {
                    p0 = advance (p0, inc0);
                    if (phaseWarped)
                        hn::Store (p0, d, tile + at0 + s * N);
                    else
                        storePositions (p0, idx, frac, at0 + s * N);
                }
            hn::Store (p0, d, phases + g * N);
        }
        std::copy_n (phases, count, osc.phases);

        if (phaseWarped)
        {
            phaseWarpTile (w1, tile, groups, n, in);
            phaseWarpTile (w2, tile, groups, n, in);
            for (int e = 0; e < groups * n * N; e += N)
                storePositions (hn::Load (d, tile + e), idx, frac, e);
        }
        for (int j = 0; j < count; ++j)
            where[j] = { j / N * n * N + j % N, N };
    }

    HWY_ALIGN float v[paddedBlock];
    std::fill (v + n, v + padded, 0.0f);
    for (int j = 0; j < count; ++j)
    {
        // The table reads one by one (a gather costs more than it saves on some processors),
        // both frames in one pass when the copy morphs.
        const int32_t* ij = idx + where[j].at;
        const float* uj = frac + where[j].at;
        const int stride = where[j].stride;
        if (t > 0.0f)
            for (int s = 0; s < n; ++s)
            {
                const int i = ij[s * stride];
                const float u = uj[s * stride];
                const float va = a[i] + (a[i + 1] - a[i]) * u;
                v[s] = va + (b[i] + (b[i + 1] - b[i]) * u - va) * t;
            }
        else
            for (int s = 0; s < n; ++s)
            {
                const int i = ij[s * stride];
                v[s] = a[i] + (a[i + 1] - a[i]) * uj[s * stride];
            }

        amplitudeWarpLanes (wide, w1, v, padded, in);
        amplitudeWarpLanes (wide, w2, v, padded, in);

        // Straight into the sums, the first copy onto zero as the reference starts.
        const auto gl = hn::Set (wide, osc.unisonGainL[j]), gr = hn::Set (wide, osc.unisonGainR[j]);
        const auto add = [&] (auto sumOf)
        {
            for (int s = 0; s < padded; s += wideN)
            {
                const auto x = hn::Load (wide, v + s);
                hn::StoreU (hn::Add (sumOf (left + s), hn::Mul (x, gl)), wide, left + s);
                hn::StoreU (hn::Add (sumOf (right + s), hn::Mul (x, gr)), wide, right + s);
            }
        };
        if (j == 0)
            add ([wide] (const float*) { return hn::Zero (wide); });
        else
            add ([wide] (const float* sum) { return hn::LoadU (wide, sum); });
    }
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
