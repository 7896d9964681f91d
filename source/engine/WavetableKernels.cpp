// The unison copies of a wavetable oscillator, side by side. The copies are independent, but each
// copy's phase is a recurrence from sample to sample, so the phases advance across copies: one
// lane per copy, a sub-block of samples, into a tile of [sample][copy]. Everything up to the
// table reads is independent from value to value and runs on that tile as it stands: both phase
// warps, the table positions (straight from the phase lanes when no warp bends them) and the
// table reads and morph, four at a time from pairs of plain loads (a gather costs more than it
// saves on some processors). The values are then turned to run across samples, and each copy
// takes both amplitude warps and adds its share to the sums, copy after copy in the scalar
// order. Every step is the scalar step on every lane, so the result is the scalar form's to the
// bit. A single copy skips the tile and runs across samples from the start.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/WavetableKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/WarpKernels-inl.h"

#include "engine/Engine.h"
#include "engine/WavetableKernels.h"

#include <algorithm>
#include <cstring>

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

// The table position of each lane of phases p, as the reference takes it: the whole part clamped
// into the frame and the fraction, stored at idx + at and frac + at.
HWY_INLINE void storePositions (VD p, int32_t* HWY_RESTRICT idx, float* HWY_RESTRICT frac, int at)
{
    const WarpD d;
    const WarpF f;
    const WarpI di;
    const VD x = hn::Mul (p, hn::Set (d, (double) Wavetable::frameSize));
    // (int) x as the processor converts: -2^31 for what does not fit, NaN included. The
    // conversion gives that below the range by itself; above it and for NaN it would saturate.
    const auto whole =
        hn::DemoteTo (di, hn::IfThenElse (hn::Lt (x, hn::Set (d, 2147483648.0)), x, hn::Set (d, -2147483648.0)));
    const auto i = hn::Min (hn::Max (whole, hn::Zero (di)), hn::Set (di, Wavetable::frameSize - 1));
    hn::Store (i, di, idx + at);
#if HWY_TARGET == HWY_SCALAR
    // The one-lane demotion turns what is past the float range into the largest float; the
    // reference's cast gives infinity.
    (void) f;
    frac[at] = (float) hn::GetLane (hn::Sub (x, hn::PromoteTo (d, i)));
#else
    hn::Store (hn::DemoteTo (f, hn::Sub (x, hn::PromoteTo (d, i))), f, frac + at);
#endif
}

// The same for phases known to lie in [0, 1): the whole part needs neither the guard nor the
// clamp, and the conversion no saturation (which is all the difference between the two; inside
// the cycle both give the same lanes).
HWY_INLINE void storePositionsInCycle (VD p, int32_t* HWY_RESTRICT idx, float* HWY_RESTRICT frac, int at)
{
    const WarpD d;
    const WarpF f;
    const WarpI di;
    const VD x = hn::Mul (p, hn::Set (d, (double) Wavetable::frameSize));
#if HWY_TARGET == HWY_AVX2
    const hn::Vec<WarpI> i{ _mm256_cvttpd_epi32 (x.raw) };
#elif HWY_TARGET <= HWY_AVX3
    const hn::Vec<WarpI> i{ _mm512_maskz_cvttpd_epi32 ((__mmask8) 0xff, x.raw) };
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
    const hn::Vec<WarpI> i{ _mm_cvttpd_epi32 (x.raw) };
#else
    const auto i = hn::DemoteTo (di, x);
#endif
    hn::Store (i, di, idx + at);
#if HWY_TARGET == HWY_SCALAR
    (void) f;
    frac[at] = (float) hn::GetLane (hn::Sub (x, hn::PromoteTo (d, i)));
#else
    hn::Store (hn::DemoteTo (f, hn::Sub (x, hn::PromoteTo (d, i))), f, frac + at);
#endif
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

// The table reads of positions idx, frac [0 .. count), count a multiple of four: a[i] and a[i + 1]
// in one load, four positions at a time, and the same for b when the copies morph (a gather
// costs more than it saves on some processors).
template <bool morphs>
HWY_NOINLINE void readFrames (const float* HWY_RESTRICT a, const float* HWY_RESTRICT b, float t,
                              const int32_t* HWY_RESTRICT idx, const float* HWY_RESTRICT frac, float* HWY_RESTRICT out,
                              int count)
{
#if HWY_TARGET == HWY_SCALAR
    for (int e = 0; e < count; ++e)
    {
        const int i = idx[e];
        const float va = a[i] + (a[i + 1] - a[i]) * frac[e];
        out[e] = morphs ? va + (b[i] + (b[i + 1] - b[i]) * frac[e] - va) * t : va;
    }
#else
    const hn::Full128<float> f4;
    const hn::Full64<float> f2;
    // Four pairs (the value and the next one) at four positions, taken apart into both.
    const auto read = [&] (const float* table, const int32_t* i, auto& lo, auto& hi)
    {
        const auto pairs = [&] (int32_t k0, int32_t k1)
        {
            double two[2];
            std::memcpy (&two[0], table + k0, sizeof (double));
            std::memcpy (&two[1], table + k1, sizeof (double));
            return hn::BitCast (f4, hn::LoadU (hn::Full128<double>(), two));
        };
        const auto p01 = pairs (i[0], i[1]);
        const auto p23 = pairs (i[2], i[3]);
        lo = hn::ConcatEven (f4, p23, p01);
        hi = hn::ConcatOdd (f4, p23, p01);
    };
    int e = 0;
#if HWY_TARGET <= HWY_AVX2
    {
        // Eight positions a step: pairs 0, 1, 4, 5 and 2, 3, 6, 7 in two vectors, whose halves
        // each split into four values and their successors in order.
        const hn::Full256<float> w8;
        const auto read8 = [&] (const float* table, const int32_t* i, auto& lo, auto& hi)
        {
            const auto pair = [&] (int k)
            {
                double v;
                std::memcpy (&v, table + i[k], sizeof (double));
                return v;
            };
            const __m256d x = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_set_pd (pair (1), pair (0))),
                                                    _mm_set_pd (pair (5), pair (4)), 1);
            const __m256d y = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_set_pd (pair (3), pair (2))),
                                                    _mm_set_pd (pair (7), pair (6)), 1);
            lo = hn::Vec<decltype (w8)>{ _mm256_shuffle_ps (_mm256_castpd_ps (x), _mm256_castpd_ps (y), 0x88) };
            hi = hn::Vec<decltype (w8)>{ _mm256_shuffle_ps (_mm256_castpd_ps (x), _mm256_castpd_ps (y), 0xdd) };
        };
        const auto morph8 = hn::Set (w8, t);
        for (; e + 8 <= count; e += 8)
        {
            const auto u = hn::Load (w8, frac + e);
            hn::Vec<decltype (w8)> lo, hi;
            read8 (a, idx + e, lo, hi);
            auto v = hn::Add (lo, hn::Mul (hn::Sub (hi, lo), u));
            if (morphs)
            {
                read8 (b, idx + e, lo, hi);
                v = hn::Add (v, hn::Mul (hn::Sub (hn::Add (lo, hn::Mul (hn::Sub (hi, lo), u)), v), morph8));
            }
            hn::Store (v, w8, out + e);
        }
    }
#endif
    const auto morph = hn::Set (f4, t);
    for (; e < count; e += 4)
    {
        const auto u = hn::Load (f4, frac + e);
        hn::Vec<decltype (f4)> lo, hi;
        read (a, idx + e, lo, hi);
        auto v = hn::Add (lo, hn::Mul (hn::Sub (hi, lo), u));
        if (morphs)
        {
            read (b, idx + e, lo, hi);
            v = hn::Add (v, hn::Mul (hn::Sub (hn::Add (lo, hn::Mul (hn::Sub (hi, lo), u)), v), morph));
        }
        hn::Store (v, f4, out + e);
    }
#endif
}

#if HWY_TARGET == HWY_AVX2
// Copies [0, tiled) of a tile of [group][sample][lane] values, four lanes a group and rows
// samples each (a multiple of four), into left and right over padded samples (a multiple of
// eight, at most rows + 4: the samples past rows take zeros), the first copy onto zero. Each
// sum takes its copies in order, as the scalar form adds them.
HWY_INLINE void sumTiledCopies (const OscillatorState& osc, const float* HWY_RESTRICT values, int groups, int rows,
                                int tiled, float* HWY_RESTRICT left, float* HWY_RESTRICT right, int padded)
{
    const hn::Full256<float> w8;
    const hn::Full256<double> w4;
    const hn::Full128<float> f4;
    for (int s = 0; s < padded; s += 8)
    {
        auto sumL = hn::Zero (w8), sumR = hn::Zero (w8);
        for (int g = 0; g < groups; ++g)
        {
            // Rows s + k in the lower halves, s + 4 + k in the upper ones.
            const float* r = values + (g * rows + s) * 4;
            const bool upper = s + 4 < rows;
            const auto row = [&] (int k) {
                return hn::Combine (w8, upper ? hn::Load (f4, r + 16 + 4 * k) : hn::Zero (f4),
                                    hn::Load (f4, r + 4 * k));
            };
            const auto r0 = row (0), r1 = row (1), r2 = row (2), r3 = row (3);
            const auto t0 = hn::BitCast (w4, hn::InterleaveLower (w8, r0, r1));
            const auto t1 = hn::BitCast (w4, hn::InterleaveLower (w8, r2, r3));
            const auto t2 = hn::BitCast (w4, hn::InterleaveUpper (w8, r0, r1));
            const auto t3 = hn::BitCast (w4, hn::InterleaveUpper (w8, r2, r3));
            const hn::Vec<decltype (w8)> copies[4] = { hn::BitCast (w8, hn::InterleaveLower (w4, t0, t1)),
                                                       hn::BitCast (w8, hn::InterleaveUpper (w4, t0, t1)),
                                                       hn::BitCast (w8, hn::InterleaveLower (w4, t2, t3)),
                                                       hn::BitCast (w8, hn::InterleaveUpper (w4, t2, t3)) };
            for (int c = 0; c < 4 && 4 * g + c < tiled; ++c)
            {
                const int j = 4 * g + c;
                sumL = hn::Add (sumL, hn::Mul (copies[c], hn::Set (w8, osc.unisonGainL[j])));
                sumR = hn::Add (sumR, hn::Mul (copies[c], hn::Set (w8, osc.unisonGainR[j])));
            }
        }
        hn::StoreU (sumL, w8, left + s);
        hn::StoreU (sumR, w8, right + s);
    }
}
#elif HWY_TARGET <= HWY_AVX3
using V8 = hn::Vec<hn::Full256<float>>;

// Eight samples of a group of the tile, one row of eight copies apiece from r, turned into one
// vector per copy; with upper false the last four rows read as zeros.
HWY_INLINE void turnRows (const float* HWY_RESTRICT r, bool upper, V8 (&copies)[8])
{
    const auto row = [&] (int k) { return k < 4 || upper ? _mm256_load_ps (r + 8 * k) : _mm256_setzero_ps(); };
    const __m256 r0 = row (0), r1 = row (1), r2 = row (2), r3 = row (3);
    const __m256 r4 = row (4), r5 = row (5), r6 = row (6), r7 = row (7);
    // Pairs of rows interleaved, then fours, then the halves of rows 0-3 and 4-7 joined.
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
    copies[0] = V8{ _mm256_permute2f128_ps (u0, u4, 0x20) };
    copies[1] = V8{ _mm256_permute2f128_ps (u1, u5, 0x20) };
    copies[2] = V8{ _mm256_permute2f128_ps (u2, u6, 0x20) };
    copies[3] = V8{ _mm256_permute2f128_ps (u3, u7, 0x20) };
    copies[4] = V8{ _mm256_permute2f128_ps (u0, u4, 0x31) };
    copies[5] = V8{ _mm256_permute2f128_ps (u1, u5, 0x31) };
    copies[6] = V8{ _mm256_permute2f128_ps (u2, u6, 0x31) };
    copies[7] = V8{ _mm256_permute2f128_ps (u3, u7, 0x31) };
}

// The same with eight lanes a group: each eight samples of a group turn into eight vectors of
// one copy each. padded is a multiple of sixteen and may reach up to twelve samples past rows,
// which take zeros.
HWY_INLINE void sumTiledCopies (const OscillatorState& osc, const float* HWY_RESTRICT values, int groups, int rows,
                                int tiled, float* HWY_RESTRICT left, float* HWY_RESTRICT right, int padded)
{
    const hn::Full256<float> w8;
    int s = 0;
    for (; s < rows; s += 8)
    {
        auto sumL = hn::Zero (w8), sumR = hn::Zero (w8);
        for (int g = 0; g < groups; ++g)
        {
            V8 copies[8];
            turnRows (values + (g * rows + s) * 8, s + 4 < rows, copies);
            for (int c = 0; c < 8 && 8 * g + c < tiled; ++c)
            {
                const int j = 8 * g + c;
                sumL = hn::Add (sumL, hn::Mul (copies[c], hn::Set (w8, osc.unisonGainL[j])));
                sumR = hn::Add (sumR, hn::Mul (copies[c], hn::Set (w8, osc.unisonGainR[j])));
            }
        }
        hn::StoreU (sumL, w8, left + s);
        hn::StoreU (sumR, w8, right + s);
    }
    for (; s < padded; s += 8)
    {
        hn::StoreU (hn::Zero (w8), w8, left + s);
        hn::StoreU (hn::Zero (w8), w8, right + s);
    }
}
#endif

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
    const bool phaseWarped = isPhaseWarp (w1.type) || isPhaseWarp (w2.type);
    const bool amplitudeWarped = isAmplitudeWarp (w1.type) || isAmplitudeWarp (w2.type);
    const auto read = osc.morph > 0.0f ? &readFrames<true> : &readFrames<false>;

    // The copies already in the sums.
    int summed = 0;
    // Where each copy's values stand once they run across samples, padded values apiece.
    float* copyValues[8];
    HWY_ALIGN float byCopy[8][paddedBlock];
    // The values of the copies side by side, as [group][sample][lane].
    HWY_ALIGN float values[paddedBlock * 8];

    // The copies go side by side, one lane each, in groups that fill at least half their lanes;
    // the rest one by one.
    const int tiledGroups = count / N + (2 * (count % N) > N ? 1 : 0);
    const int tiled = std::min (count, tiledGroups * N);

    if (tiled > 0)
    {
        // The phases when a warp bends them, then the table positions, in the values' layout;
        // each group holds rows samples, whole fours of them.
        HWY_ALIGN double tile[paddedBlock * 8];
        HWY_ALIGN int32_t idx[paddedBlock * 8];
        HWY_ALIGN float frac[paddedBlock * 8];
        const int rows = (n + 3) / 4 * 4;
        const int groups = tiledGroups;
        // The lanes past the copies at phase 0, standing still.
        HWY_ALIGN double phases[16];
        HWY_ALIGN double increments[16];
        std::copy_n (osc.phases, tiled, phases);
        std::copy_n (osc.increments, tiled, increments);
        std::fill (phases + tiled, phases + groups * N, 0.0);
        std::fill (increments + tiled, increments + groups * N, 0.0);

        const VD one = hn::Set (d, 1.0);
        const auto advance = [one] (VD p, VD inc)
        {
            // Increments stay below 0.5 and phases below 1, so one subtraction wraps exactly.
            const VD q = hn::Add (p, inc);
            return hn::IfThenElse (hn::Ge (q, one), hn::Sub (q, one), q);
        };
        const auto place = [&] (VD p, int at)
        {
            if (phaseWarped)
                hn::Store (p, d, tile + at);
            else
                storePositions (p, idx, frac, at);
        };
        // Phases that start inside the cycle with increments below half of it stay inside it
        // (a sum of at least 1 is below 1.5, so one less is in [0, 0.5)): the sign of q - 1
        // picks the wrapped phase, and the positions come straight from the phases.
        const auto advanceInCycle = [one] (VD p, VD inc)
        {
            const VD q = hn::Add (p, inc);
            const VD wrapped = hn::Sub (q, one);
#if HWY_TARGET <= HWY_SSE4
            return hn::IfNegativeThenElse (wrapped, q, wrapped);
#else
            // Without a blend on the sign bit alone the library's form takes the sign for the
            // whole mask.
            return hn::IfThenElse (hn::Lt (wrapped, hn::Zero (hn::DFromV<VD>())), q, wrapped);
#endif
        };
        const auto placeInCycle = [&] (VD p, int at) { storePositionsInCycle (p, idx, frac, at); };
        const auto run = [&] (auto step, auto put)
        {
            // Two groups at a time, so that two chains of additions overlap.
            for (int g = 0; g < groups; g += 2)
            {
                const int at0 = g * rows * N, at1 = at0 + rows * N;
                VD p0 = hn::Load (d, phases + g * N);
                const VD inc0 = hn::Load (d, increments + g * N);
                if (g + 1 < groups)
                {
                    VD p1 = hn::Load (d, phases + (g + 1) * N);
                    const VD inc1 = hn::Load (d, increments + (g + 1) * N);
                    for (int s = 0; s < n; ++s)
                    {
                        p0 = step (p0, inc0);
                        p1 = step (p1, inc1);
                        put (p0, at0 + s * N);
                        put (p1, at1 + s * N);
                    }
                    hn::Store (p1, d, phases + (g + 1) * N);
                    for (int s = n; s < rows; ++s)
                        put (hn::Zero (d), at1 + s * N);
                }
                else
                    for (int s = 0; s < n; ++s)
                    {
                        p0 = step (p0, inc0);
                        put (p0, at0 + s * N);
                    }
                hn::Store (p0, d, phases + g * N);
                for (int s = n; s < rows; ++s)
                    put (hn::Zero (d), at0 + s * N);
            }
        };
        bool inCycle = !phaseWarped;
        for (int g = 0; g < groups && inCycle; ++g)
        {
            // NaN fails every comparison.
            const VD p = hn::Load (d, phases + g * N), inc = hn::Load (d, increments + g * N);
            const VD zero = hn::Zero (d);
            inCycle = hn::AllTrue (d, hn::And (hn::And (hn::Ge (p, zero), hn::Lt (p, one)),
                                               hn::And (hn::Ge (inc, zero), hn::Lt (inc, hn::Set (d, 0.5)))));
        }
        if (inCycle)
            run (advanceInCycle, placeInCycle);
        else
            run (advance, place);
        std::copy_n (phases, tiled, osc.phases);

        const int all = groups * rows * N;
        if (phaseWarped)
        {
            phaseWarpTile (w1, tile, groups, rows, in);
            phaseWarpTile (w2, tile, groups, rows, in);
            for (int e = 0; e < all; e += N)
                storePositions (hn::Load (d, tile + e), idx, frac, e);
        }
        read (osc.frameA, osc.frameB, osc.morph, idx, frac, values, all);

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET <= HWY_AVX3
        if ((HWY_TARGET == HWY_AVX2 ? N == 4 : N == 8) && !amplitudeWarped)
        {
            // Nothing to do to a copy's values on their own: each eight samples of the tile
            // turn in registers and go straight into the sums, copy after copy.
            sumTiledCopies (osc, values, groups, rows, tiled, left, right, padded);
            summed = tiled;
        }
        else
#endif
            // The values turned to run across samples, copy after copy.
            if (N == 1)
                for (int j = 0; j < tiled; ++j)
                    copyValues[j] = values + j * rows;
            else
            {
#if HWY_TARGET != HWY_SCALAR
                if (N == 4)
                {
                    // Four samples of four copies at a time.
                    const hn::Full128<float> f4;
                    for (int g = 0; g < groups; ++g)
                        for (int s = 0; s < rows; s += 4)
                        {
                            const float* r = values + (g * rows + s) * 4;
                            const auto r0 = hn::Load (f4, r), r1 = hn::Load (f4, r + 4);
                            const auto r2 = hn::Load (f4, r + 8), r3 = hn::Load (f4, r + 12);
                            const auto t0 = hn::InterleaveLower (f4, r0, r1), t1 = hn::InterleaveLower (f4, r2, r3);
                            const auto t2 = hn::InterleaveUpper (f4, r0, r1), t3 = hn::InterleaveUpper (f4, r2, r3);
                            hn::Store (hn::ConcatLowerLower (f4, t1, t0), f4, byCopy[4 * g] + s);
                            hn::Store (hn::ConcatUpperUpper (f4, t1, t0), f4, byCopy[4 * g + 1] + s);
                            hn::Store (hn::ConcatLowerLower (f4, t3, t2), f4, byCopy[4 * g + 2] + s);
                            hn::Store (hn::ConcatUpperUpper (f4, t3, t2), f4, byCopy[4 * g + 3] + s);
                        }
                }
#if HWY_TARGET <= HWY_AVX3
                else if (N == 8)
                {
                    // Eight samples of eight copies at a time.
                    for (int g = 0; g < groups; ++g)
                        for (int s = 0; s < rows; s += 8)
                        {
                            V8 copies[8];
                            turnRows (values + (g * rows + s) * 8, s + 4 < rows, copies);
                            for (int c = 0; c < 8 && 8 * g + c < tiled; ++c)
                                hn::Store (copies[c], hn::Full256<float>(), byCopy[8 * g + c] + s);
                        }
                }
#endif
                else
#endif
                    for (int j = 0; j < tiled; ++j)
                        for (int s = 0; s < rows; ++s)
                            byCopy[j][s] = values[(j / N * rows + s) * N + j % N];
                for (int j = 0; j < tiled; ++j)
                {
                    if (padded > rows)
                        std::fill (byCopy[j] + rows, byCopy[j] + padded, 0.0f);
                    copyValues[j] = byCopy[j];
                }
            }
    }

    // A copy on its own: its phases one by one, everything after them across samples, the
    // padding on phase 0.
    const int rows = (padded + 3) / 4 * 4;
    for (int j = tiled; j < count; ++j)
    {
        HWY_ALIGN double ph[paddedBlock];
        HWY_ALIGN int32_t idx[paddedBlock];
        HWY_ALIGN float frac[paddedBlock];
        double p = osc.phases[j];
        const double inc = osc.increments[j];
        // As for the tile: a copy that starts inside the cycle stays inside it.
        const bool inCycle = !phaseWarped && p >= 0.0 && p < 1.0 && inc >= 0.0 && inc < 0.5;
        for (int s = 0; s < n; ++s)
        {
            const double q = p + inc;
            p = q >= 1.0 ? q - 1.0 : q;
            ph[s] = p;
        }
        osc.phases[j] = p;
        std::fill (ph + n, ph + rows, 0.0);
        phaseWarpLanes (w1, ph, rows, in);
        phaseWarpLanes (w2, ph, rows, in);
        if (inCycle)
            for (int s = 0; s < rows; s += N)
                storePositionsInCycle (hn::Load (d, ph + s), idx, frac, s);
        else
            for (int s = 0; s < rows; s += N)
                storePositions (hn::Load (d, ph + s), idx, frac, s);
        read (osc.frameA, osc.frameB, osc.morph, idx, frac, byCopy[j], rows);
        copyValues[j] = byCopy[j];
    }

    for (int j = summed; j < count; ++j)
    {
        float* v = copyValues[j];
        if (amplitudeWarped)
        {
            amplitudeWarpLanes (wide, w1, v, padded, in);
            amplitudeWarpLanes (wide, w2, v, padded, in);
        }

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
