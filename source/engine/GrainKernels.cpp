// Grains abreast. The grains of a cloud do not meet until they are summed, so a few of them (four
// in AVX2's doubles, two in SSE's) step through a stretch together, one grain to a lane, each
// lane doing exactly what renderGrainSpan does for its grain: the window's rotation and the read
// position in doubles, the read and the interpolation in floats, with the same operations in the
// same order and no fused multiply-add, so every lane gives the scalar form's bits. The clamp and
// the wrap of the read position become compares and selects that pick the very value the scalar
// form's branches pick (std::clamp's order of comparisons, so a -0 position stays -0), and the
// frame index is the scalar cast's truncation, turned back into a double for the fraction. A
// stretch whose reads all lie well inside the sound (nearly every one) never clamps or wraps,
// so it runs a loop without either.
//
// The two frames a lane interpolates between are neighbours, so each lane fetches them as one
// 64-bit load per channel, or, from a slot's frame pairs (both channels side by side), as one
// 128-bit load for both (gathers are slow on many processors); split into the frame and the
// next one, the left and the right channel share one vector of twice the lanes for the
// interpolation.
//
// A stretch leaves one float per lane and sample, [sample][lane]; a de-interleaving load turns
// them into one row per grain, and the rows are added in place order afterwards, which keeps
// each sample's sum in the scalar form's order.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/GrainKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "engine/WarpKernels-inl.h"

#include "GrainKernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace ag::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace
{
// Four grains at most: AVX-512's eight would seldom all be busy in one cloud.
using GrainLanes = hn::CappedTag<double, 4>;
using PairLanes = hn::CappedTag<double, 2>;
// Eight samples read at most a line or two further on, at the speeds grains play.
constexpr int prefetchEvery = 8;

// The frames of read positions known to lie at least a frame inside the sound (and below 2^31):
// there the plain truncating conversion gives what DemoteTo's clamped one gives, for one
// instruction less.
template <class DI, class V>
HWY_INLINE hn::Vec<DI> framesInside (DI di, V r)
{
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    if constexpr (sizeof (r.raw) == 32)
    {
        hn::Vec<DI> k;
        k.raw = _mm256_cvttpd_epi32 (r.raw);
        return k;
    }
    else
#endif
        return hn::DemoteTo (di, r);
}

// A vector's worth of samples of `lanes` grains, [sample][lane], one vector a grain.
template <size_t lanes, class D>
HWY_INLINE void loadLanesApart (D d, const float* HWY_RESTRICT tmp, hn::Vec<D>* v)
{
    if constexpr (lanes == 4)
        hn::LoadInterleaved4 (d, tmp, v[0], v[1], v[2], v[3]);
    else
        hn::LoadInterleaved2 (d, tmp, v[0], v[1]);
}

// tmp holds n samples of `lanes` grains, [sample][lane]; row g of rows gets lane g's samples.
template <size_t lanes>
HWY_INLINE void transposeIntoRows (const float* HWY_RESTRICT tmp, int count, float* HWY_RESTRICT rows, int n)
{
    int i = 0;
    if constexpr (lanes == 4 || lanes == 2)
    {
        const hn::ScalableTag<float> d;
        const int step = (int) hn::Lanes (d);
        for (; i + step <= n; i += step)
        {
            hn::Vec<decltype (d)> v[4];
            loadLanesApart<lanes> (d, tmp + i * (int) lanes, v);
            for (int g = 0; g < count; ++g)
                hn::StoreU (v[g], d, rows + g * grainRowLength + i);
        }
    }
    for (; i < n; ++i)
        for (int g = 0; g < count; ++g)
            rows[g * grainRowLength + i] = tmp[i * (int) lanes + g];
}

// tmp as in transposeIntoRows, each lane's samples added onto sum in lane order instead: for a
// cloud whose rows are all grains abreast, in place order, the groups taken one after the other
// add every sample's grains in the order the rows would be added.
template <size_t lanes>
HWY_INLINE void addLanesInOrder (const float* HWY_RESTRICT tmp, int count, float* HWY_RESTRICT sum, int n)
{
    int i = 0;
    if constexpr (lanes == 4 || lanes == 2)
    {
        const hn::ScalableTag<float> d;
        const int step = (int) hn::Lanes (d);
        for (; i + step <= n; i += step)
        {
            hn::Vec<decltype (d)> v[4];
            loadLanesApart<lanes> (d, tmp + i * (int) lanes, v);
            auto total = hn::Add (hn::LoadU (d, sum + i), v[0]);
            if (count > 1)
                total = hn::Add (total, v[1]);
            if constexpr (lanes == 4)
            {
                if (count > 2)
                    total = hn::Add (total, v[2]);
                if (count > 3)
                    total = hn::Add (total, v[3]);
            }
            hn::StoreU (total, d, sum + i);
        }
    }
    for (; i < n; ++i)
        for (int g = 0; g < count; ++g)
            sum[i] += tmp[i * (int) lanes + g];
}

#if HWY_TARGET != HWY_SCALAR
// The two neighbouring frames each lane reads, k[j] and k[j] + 1, side by side: one plain 64-bit
// load per lane, where gathers would take two slow ones. The frames are never negative, so the
// index is read unsigned and needs no widening.
template <class DW>
HWY_INLINE hn::Vec<DW> loadFramePairs (DW dw, const float* HWY_RESTRICT base, const int32_t* HWY_RESTRICT k)
{
    const hn::Simd<float, 2, 0> d2;
    const hn::Simd<float, 4, 0> d4;
    const auto pair = [&] (int j) { return hn::LoadU (d2, base + (uint32_t) k[j]); };
    const auto low = hn::Combine (d4, pair (1), pair (0));
    if constexpr (hn::MaxLanes (dw) == 4)
        return low;
    else
        return hn::Combine (dw, hn::Combine (d4, pair (3), pair (2)), low);
}

// The same frames from the sound's channels laid side by side (left and right of each frame,
// frame after frame): one 128-bit load per lane holds both channels' pair. x0 gets every lane's
// frame k, left lanes then right lanes, and x1 frame k + 1, as the two channels' loads give them.
template <class DW>
HWY_INLINE void loadInterleavedFrames (DW dw, const float* HWY_RESTRICT base, const int32_t* HWY_RESTRICT k,
                                       hn::Vec<DW>& x0, hn::Vec<DW>& x1)
{
    const hn::Simd<float, 4, 0> d4;
    const auto frame = [&] (int j) { return hn::LoadU (d4, base + 2 * (size_t) (uint32_t) k[j]); };
    if constexpr (hn::MaxLanes (dw) == 4)
    {
        const auto a = frame (0), b = frame (1);
        x0 = hn::InterleaveLower (d4, a, b);
        x1 = hn::InterleaveUpper (d4, a, b);
    }
    else
    {
        // Within each half, lanes 0 and 2 (lower) and 1 and 3 (upper) interleave; the lookup puts
        // the lanes back in order, left before right.
        const auto a = hn::Combine (dw, frame (1), frame (0)), b = hn::Combine (dw, frame (3), frame (2));
        alignas (32) static constexpr int32_t order[8] = { 0, 4, 1, 5, 2, 6, 3, 7 };
        const auto inOrder = hn::SetTableIndices (dw, order);
        x0 = hn::TableLookupLanes (hn::InterleaveLower (dw, a, b), inOrder);
        x1 = hn::TableLookupLanes (hn::InterleaveUpper (dw, a, b), inOrder);
    }
}
#endif

// Runs two (i, ask) for i, i + 2, ... while two samples are left, asking for the lines ahead
// (ask true) every prefetchEvery samples, eight samples to a round so that only the first step of
// a round asks; i is left at the first sample not taken.
template <class Two>
HWY_INLINE void stepInPairs (const Two& two, int& i, int n)
{
    static_assert (prefetchEvery == 8);
    for (; i + 8 <= n; i += 8)
    {
        two (i, std::true_type());
        two (i + 2, std::false_type());
        two (i + 4, std::false_type());
        two (i + 6, std::false_type());
    }
    for (; i + 2 <= n; i += 2)
    {
        if ((i & (prefetchEvery - 1)) == 0)
            two (i, std::true_type());
        else
            two (i, std::false_type());
    }
}

// Up to MaxLanes (d) grains, one to a lane, every one of which sounds for all n samples, read from
// the channels a and b or, fromPairs, from the same frames side by side in pairs.
template <bool fromPairs, class D>
HWY_INLINE void renderGroup (D d, Grain* const* grains, int count, const float* HWY_RESTRICT a,
                             const float* HWY_RESTRICT b, const float* HWY_RESTRICT pairs, int frames,
                             float* HWY_RESTRICT rowsL, float* HWY_RESTRICT rowsR, int n, bool intoSums)
{
    constexpr size_t lanes = hn::MaxLanes (d);
    const hn::Rebind<float, D> df;
    const hn::Rebind<int32_t, D> di;

    const auto zero = hn::Zero (d);
    const auto span = hn::Set (d, (double) (frames - 2));

    // Lanes past the last grain repeat it and are never stored.
    HWY_ALIGN double windowSin[lanes], windowCos[lanes], stepSin[lanes], stepCos[lanes], position[lanes], step[lanes];
    HWY_ALIGN float panL[lanes], panR[lanes];
    for (size_t j = 0; j < lanes; ++j)
    {
        const Grain& g = *grains[std::min ((int) j, count - 1)];
        windowSin[j] = g.windowSin;
        windowCos[j] = g.windowCos;
        stepSin[j] = g.stepSin;
        stepCos[j] = g.stepCos;
        position[j] = g.position;
        step[j] = g.direction * g.increment;
        panL[j] = g.panL;
        panR[j] = g.panR;
    }

    auto ws = hn::Load (d, windowSin), wc = hn::Load (d, windowCos), pos = hn::Load (d, position);
    const auto ss = hn::Load (d, stepSin), sc = hn::Load (d, stepCos), st = hn::Load (d, step);
    const auto pl = hn::Load (df, panL), pr = hn::Load (df, panR);

    // Whether every read of the stretch lies well inside the sound. A lane's read positions run
    // one way only, from pos to about pos + n x step (adding the same step to a double never
    // turns back), so when both ends are a frame inside the span, and clear of its end by the
    // prefetch's reach, the clamp and the wrap never act: the loop below can leave them out
    // and give the same positions. Ordered compares, so a NaN or an infinity takes the full loop.
    constexpr int reach = 64;
    const auto end = hn::Add (pos, hn::Mul (hn::Set (d, (double) n), st));
    const auto one = hn::Set (d, 1.0), last = hn::Sub (span, hn::Set (d, (double) reach));
    const bool inside =
        frames > 2 * reach && hn::AllTrue (d, hn::And (hn::And (hn::Ge (pos, one), hn::Le (pos, last)),
                                                       hn::And (hn::Ge (end, one), hn::Le (end, last))));

    HWY_ALIGN float tmpL[grainRowLength * lanes], tmpR[grainRowLength * lanes];

    // One sample of every lane from read position r, k its frame and u the fraction; inside says
    // that every frame the prefetch asks for is in the sound.
    const auto readAt = [&] (int i, auto r, auto k, bool clear) HWY_ATTR
    {
        const auto w2 = hn::DemoteTo (df, hn::Mul (ws, ws));
        const auto s = ws;
        ws = hn::Add (hn::Mul (s, sc), hn::Mul (wc, ss));
        wc = hn::Sub (hn::Mul (wc, sc), hn::Mul (s, ss));
        const auto u = hn::DemoteTo (df, hn::Sub (r, hn::PromoteTo (d, k)));

#if HWY_TARGET != HWY_SCALAR
        // Both channels in one vector of twice the lanes, left in the lower half and right in
        // the upper: each frame pair split into the frame and the next one.
        const hn::Repartition<float, D> dw;
        HWY_ALIGN int32_t frame[lanes];
        hn::Store (k, di, frame);
#if defined(__GNUC__)
        // More streams than the processor follows by itself (as in renderGrainSpan): ask for the
        // line a few steps ahead, once per line's worth of samples.
        if ((i & (prefetchEvery - 1)) == 0)
            for (size_t j = 0; j < lanes; ++j)
            {
                const uint32_t ahead =
                    clear ? (uint32_t) frame[j] + 48 : (uint32_t) std::min (frame[j] + 48, frames - 1);
                if constexpr (fromPairs)
                    __builtin_prefetch (pairs + 2 * (size_t) ahead);
                else
                {
                    __builtin_prefetch (a + ahead);
                    __builtin_prefetch (b + ahead);
                }
            }
#endif
        hn::Vec<decltype (dw)> x0, x1;
        if constexpr (fromPairs)
            loadInterleavedFrames (dw, pairs, frame, x0, x1);
        else
        {
            const auto pairsL = loadFramePairs (dw, a, frame), pairsR = loadFramePairs (dw, b, frame);
            x0 = hn::ConcatEven (dw, pairsR, pairsL);
            x1 = hn::ConcatOdd (dw, pairsR, pairsL);
        }
        const auto out = hn::Mul (
            hn::Mul (hn::Add (x0, hn::Mul (hn::Sub (x1, x0), hn::Combine (dw, u, u))), hn::Combine (dw, w2, w2)),
            hn::Combine (dw, pr, pl));
        hn::Store (hn::LowerHalf (df, out), df, tmpL + i * lanes);
        hn::Store (hn::UpperHalf (df, out), df, tmpR + i * lanes);
#else
        (void) clear;
        (void) pairs;
        const auto a0 = hn::GatherIndex (df, a, k), a1 = hn::GatherIndex (df, a + 1, k);
        const auto b0 = hn::GatherIndex (df, b, k), b1 = hn::GatherIndex (df, b + 1, k);
        hn::Store (hn::Mul (hn::Mul (hn::Add (a0, hn::Mul (hn::Sub (a1, a0), u)), w2), pl), df, tmpL + i * lanes);
        hn::Store (hn::Mul (hn::Mul (hn::Add (b0, hn::Mul (hn::Sub (b1, b0), u)), w2), pr), df, tmpR + i * lanes);
#endif
    };

    if (inside)
    {
        int i = 0;
#if HWY_TARGET != HWY_SCALAR
        if constexpr (fromPairs && lanes == 4 && hn::MaxLanes (hn::Repartition<float, D>()) == 8)
        {
            // Two samples of the four grains at once, each channel in a vector of its own: sample
            // i in the lower half and i + 1 in the upper, which is the [sample][lane] order the
            // rows are taken from, so one store per channel holds both samples. The window and the
            // read position still step sample by sample.
            const hn::Repartition<float, D> dw;
            const hn::Repartition<double, decltype (dw)> dq;
            const auto pl2 = hn::Combine (dw, pl, pl), pr2 = hn::Combine (dw, pr, pr);
            const auto two = [&] (int i, auto ask) HWY_ATTR
            {
                const auto r0 = pos, r1 = hn::Add (pos, st);
                pos = hn::Add (r1, st);
                const auto k0 = framesInside (di, r0), k1 = framesInside (di, r1);
                const auto w20 = hn::DemoteTo (df, hn::Mul (ws, ws));
                auto s = ws;
                ws = hn::Add (hn::Mul (s, sc), hn::Mul (wc, ss));
                wc = hn::Sub (hn::Mul (wc, sc), hn::Mul (s, ss));
                const auto w21 = hn::DemoteTo (df, hn::Mul (ws, ws));
                s = ws;
                ws = hn::Add (hn::Mul (s, sc), hn::Mul (wc, ss));
                wc = hn::Sub (hn::Mul (wc, sc), hn::Mul (s, ss));
                const auto u0 = hn::DemoteTo (df, hn::Sub (r0, hn::PromoteTo (d, k0)));
                const auto u1 = hn::DemoteTo (df, hn::Sub (r1, hn::PromoteTo (d, k1)));

                HWY_ALIGN int32_t frame[2 * lanes];
                hn::Store (k0, di, frame);
                hn::Store (k1, di, frame + lanes);
#if defined(__GNUC__)
                if constexpr (decltype (ask)::value)
                    for (size_t j = 0; j < lanes; ++j)
                        __builtin_prefetch (pairs + 2 * (size_t) ((uint32_t) frame[j] + 48));
#endif
                // Grain j's frame pair at sample i, then at i + 1: left and right of frame k, then
                // of frame k + 1.
                const hn::Simd<float, 4, 0> d4;
                const auto grain = [&] (size_t j) HWY_ATTR
                {
                    return hn::Combine (dw, hn::LoadU (d4, pairs + 2 * (size_t) (uint32_t) frame[lanes + j]),
                                        hn::LoadU (d4, pairs + 2 * (size_t) (uint32_t) frame[j]));
                };
                const auto g0 = grain (0), g1 = grain (1), g2 = grain (2), g3 = grain (3);
                // Per half: the left and right of grains 0 and 1 (and of 2 and 3), frame k in the
                // lower pair of each, then the halves' pairs gathered into one channel each.
                const auto lo01 = hn::BitCast (dq, hn::InterleaveLower (dw, g0, g1));
                const auto hi01 = hn::BitCast (dq, hn::InterleaveUpper (dw, g0, g1));
                const auto lo23 = hn::BitCast (dq, hn::InterleaveLower (dw, g2, g3));
                const auto hi23 = hn::BitCast (dq, hn::InterleaveUpper (dw, g2, g3));
                const auto x0L = hn::BitCast (dw, hn::InterleaveLower (dq, lo01, lo23));
                const auto x0R = hn::BitCast (dw, hn::InterleaveUpper (dq, lo01, lo23));
                const auto x1L = hn::BitCast (dw, hn::InterleaveLower (dq, hi01, hi23));
                const auto x1R = hn::BitCast (dw, hn::InterleaveUpper (dq, hi01, hi23));

                const auto u = hn::Combine (dw, u1, u0), w2 = hn::Combine (dw, w21, w20);
                hn::Store (hn::Mul (hn::Mul (hn::Add (x0L, hn::Mul (hn::Sub (x1L, x0L), u)), w2), pl2), dw,
                           tmpL + i * lanes);
                hn::Store (hn::Mul (hn::Mul (hn::Add (x0R, hn::Mul (hn::Sub (x1R, x0R), u)), w2), pr2), dw,
                           tmpR + i * lanes);
            };
            stepInPairs (two, i, n);
        }
        if constexpr (fromPairs && lanes == 2 && hn::MaxLanes (hn::ScalableTag<double>()) >= 4)
        {
            // Two grains, two samples per step: the read positions and windows of sample i's
            // grains and of sample i + 1's side by side in one vector of four, and both channels of
            // both samples in one of eight floats, [left, right] of sample i, then of i + 1.
            const hn::Twice<D> dq;
            const hn::Rebind<float, decltype (dq)> fq;
            const hn::Rebind<int32_t, decltype (dq)> iq;
            const hn::Repartition<float, decltype (dq)> f8;
            const hn::Repartition<double, decltype (f8)> q8;
            const hn::Half<decltype (f8)> f4;
            HWY_ALIGN static constexpr int32_t spread[8] = { 0, 1, 0, 1, 2, 3, 2, 3 };
            const auto twice = hn::SetTableIndices (f8, spread);
            HWY_ALIGN float pans[8] = { panL[0], panL[1], panR[0], panR[1], panL[0], panL[1], panR[0], panR[1] };
            const auto pan = hn::Load (f8, pans);
            const auto two = [&] (int i, auto ask) HWY_ATTR
            {
                const auto r1 = hn::Add (pos, st);
                const auto r = hn::Combine (dq, r1, pos);
                pos = hn::Add (r1, st);
                const auto k = framesInside (iq, r);
                const auto square0 = hn::Mul (ws, ws);
                auto s = ws;
                ws = hn::Add (hn::Mul (s, sc), hn::Mul (wc, ss));
                wc = hn::Sub (hn::Mul (wc, sc), hn::Mul (s, ss));
                const auto square1 = hn::Mul (ws, ws);
                s = ws;
                ws = hn::Add (hn::Mul (s, sc), hn::Mul (wc, ss));
                wc = hn::Sub (hn::Mul (wc, sc), hn::Mul (s, ss));
                const auto w2 = hn::DemoteTo (fq, hn::Combine (dq, square1, square0));
                const auto u = hn::DemoteTo (fq, hn::Sub (r, hn::PromoteTo (dq, k)));

                HWY_ALIGN int32_t frame[4];
                hn::Store (k, iq, frame);
#if defined(__GNUC__)
                if constexpr (decltype (ask)::value)
                    for (size_t j = 0; j < lanes; ++j)
                        __builtin_prefetch (pairs + 2 * (size_t) ((uint32_t) frame[j] + 48));
#endif
                const auto grain = [&] (size_t j) HWY_ATTR
                {
                    return hn::Combine (f8, hn::LoadU (f4, pairs + 2 * (size_t) (uint32_t) frame[2 + j]),
                                        hn::LoadU (f4, pairs + 2 * (size_t) (uint32_t) frame[j]));
                };
                const auto g0 = grain (0), g1 = grain (1);
                const auto x0 = hn::InterleaveLower (f8, g0, g1), x1 = hn::InterleaveUpper (f8, g0, g1);
                const auto uu = hn::TableLookupLanes (hn::ZeroExtendVector (f8, u), twice);
                const auto ww = hn::TableLookupLanes (hn::ZeroExtendVector (f8, w2), twice);
                const auto out =
                    hn::BitCast (q8, hn::Mul (hn::Mul (hn::Add (x0, hn::Mul (hn::Sub (x1, x0), uu)), ww), pan));
                hn::Store (hn::BitCast (f4, hn::LowerHalf (hn::ConcatEven (q8, out, out))), f4, tmpL + i * lanes);
                hn::Store (hn::BitCast (f4, hn::LowerHalf (hn::ConcatOdd (q8, out, out))), f4, tmpR + i * lanes);
            };
            stepInPairs (two, i, n);
        }
#endif
        for (; i < n; ++i)
        {
            readAt (i, pos, hn::DemoteTo (di, pos), true);
            pos = hn::Add (pos, st);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const auto r = hn::IfThenElse (hn::Lt (pos, zero), zero, hn::IfThenElse (hn::Lt (span, pos), span, pos));
            readAt (i, r, hn::DemoteTo (di, r), false);
            pos = hn::Add (pos, st);
            pos = hn::IfThenElse (hn::Lt (pos, zero), hn::Add (pos, span),
                                  hn::IfThenElse (hn::Ge (pos, span), hn::Sub (pos, span), pos));
        }
    }

    hn::Store (ws, d, windowSin);
    hn::Store (wc, d, windowCos);
    hn::Store (pos, d, position);
    for (int j = 0; j < count; ++j)
    {
        Grain& g = *grains[j];
        g.windowSin = windowSin[j];
        g.windowCos = windowCos[j];
        g.position = position[j];
        g.age += n;
        if (g.age >= g.length)
            g.active = false;
    }

    if (intoSums)
    {
        addLanesInOrder<lanes> (tmpL, count, rowsL, n);
        addLanesInOrder<lanes> (tmpR, count, rowsR, n);
    }
    else
    {
        transposeIntoRows<lanes> (tmpL, count, rowsL, n);
        transposeIntoRows<lanes> (tmpR, count, rowsR, n);
    }
}
} // namespace

// The grains in groups, each group's samples written to its grains' rows or, intoSums, added
// onto rowsL and rowsR (n samples each) as running sums.
HWY_INLINE void renderGroups (Grain* const* grains, int numGrains, const float* HWY_RESTRICT a,
                              const float* HWY_RESTRICT b, const float* HWY_RESTRICT pairs, int frames,
                              float* HWY_RESTRICT rowsL, float* HWY_RESTRICT rowsR, int n, bool intoSums)
{
    // Groups of four while more than two grains are left, then a group of two: the last one or
    // two grains of a sparse cloud do not pay for four lanes.
    constexpr int wide = (int) hn::MaxLanes (GrainLanes()), narrow = (int) hn::MaxLanes (PairLanes());
    const auto render = [&] (auto fromPairs) HWY_ATTR
    {
        const int rowStep = intoSums ? 0 : grainRowLength;
        int first = 0;
        for (; numGrains - first > narrow; first += wide)
            renderGroup<decltype (fromPairs)::value> (GrainLanes(), grains + first, std::min (wide, numGrains - first),
                                                      a, b, pairs, frames, rowsL + first * rowStep,
                                                      rowsR + first * rowStep, n, intoSums);
        for (; first < numGrains; first += narrow)
            renderGroup<decltype (fromPairs)::value> (PairLanes(), grains + first, std::min (narrow, numGrains - first),
                                                      a, b, pairs, frames, rowsL + first * rowStep,
                                                      rowsR + first * rowStep, n, intoSums);
    };
    if (pairs != nullptr && HWY_TARGET != HWY_SCALAR)
        render (std::true_type());
    else
        render (std::false_type());
}

void RenderGrainRows (Grain* const* grains, int numGrains, const float* HWY_RESTRICT a, const float* HWY_RESTRICT b,
                      const float* HWY_RESTRICT pairs, int frames, float* HWY_RESTRICT rowsL, float* HWY_RESTRICT rowsR,
                      int n)
{
    renderGroups (grains, numGrains, a, b, pairs, frames, rowsL, rowsR, n, false);
}

void SumGrainRows (const float* HWY_RESTRICT rows, const int* rowIndex, int numRows, float* HWY_RESTRICT out, int n)
{
    const hn::ScalableTag<float> d;
    constexpr int step = (int) hn::MaxLanes (d);
    if (n == grainRowLength)
    {
        // A whole sub-block: its sums stay in registers while the rows go by.
        constexpr int chunks = grainRowLength / step;
        hn::Vec<decltype (d)> sum[chunks];
        for (int c = 0; c < chunks; ++c)
            sum[c] = hn::Zero (d);
        for (int r = 0; r < numRows; ++r)
        {
            const float* row = rows + rowIndex[r] * grainRowLength;
            for (int c = 0; c < chunks; ++c)
                sum[c] = hn::Add (sum[c], hn::LoadU (d, row + c * step));
        }
        for (int c = 0; c < chunks; ++c)
            hn::StoreU (sum[c], d, out + c * step);
        return;
    }

    int i = 0;
    for (; i + step <= n; i += step)
    {
        auto sum = hn::Zero (d);
        for (int r = 0; r < numRows; ++r)
            sum = hn::Add (sum, hn::LoadU (d, rows + rowIndex[r] * grainRowLength + i));
        hn::StoreU (sum, d, out + i);
    }
    for (; i < n; ++i)
    {
        float sum = 0.0f;
        for (int r = 0; r < numRows; ++r)
            sum += rows[rowIndex[r] * grainRowLength + i];
        out[i] = sum;
    }
}

void RenderGrainCloud (Grain* const* grains, int numGrains, const int* rowIndex, int numRows, float* HWY_RESTRICT rowsL,
                       float* HWY_RESTRICT rowsR, const float* HWY_RESTRICT a, const float* HWY_RESTRICT b,
                       const float* HWY_RESTRICT pairs, int frames, float* HWY_RESTRICT left, float* HWY_RESTRICT right,
                       int n)
{
    if (rowIndex == nullptr)
    {
        // Every row a grain abreast, in place order: each group adds onto the sums straight away.
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        renderGroups (grains, numGrains, a, b, pairs, frames, left, right, n, true);
        return;
    }
    RenderGrainRows (grains, numGrains, a, b, pairs, frames, rowsL, rowsR, n);

    const hn::ScalableTag<float> d;
    constexpr int step = (int) hn::MaxLanes (d);
    if constexpr (step > 1)
    {
        if (n == grainRowLength)
        {
            // Both channels of a whole sub-block in registers while the rows go by, each row's
            // place read once for both.
            constexpr int chunks = grainRowLength / step;
            hn::Vec<decltype (d)> sumL[chunks], sumR[chunks];
            for (int c = 0; c < chunks; ++c)
                sumL[c] = sumR[c] = hn::Zero (d);
            for (int r = 0; r < numRows; ++r)
            {
                const int at = rowIndex[r] * grainRowLength;
                for (int c = 0; c < chunks; ++c)
                {
                    sumL[c] = hn::Add (sumL[c], hn::LoadU (d, rowsL + at + c * step));
                    sumR[c] = hn::Add (sumR[c], hn::LoadU (d, rowsR + at + c * step));
                }
            }
            for (int c = 0; c < chunks; ++c)
            {
                hn::StoreU (sumL[c], d, left + c * step);
                hn::StoreU (sumR[c], d, right + c * step);
            }
            return;
        }
    }
    SumGrainRows (rowsL, rowIndex, numRows, left, n);
    SumGrainRows (rowsR, rowIndex, numRows, right, n);
}

void FinishGrainBlock (float gain, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                       float* HWY_RESTRICT left, float* HWY_RESTRICT right, int n)
{
    const hn::ScalableTag<float> f;
    constexpr int N = (int) hn::MaxLanes (f);
    static_assert (grainRowLength % N == 0, "whole vectors of every width");
    const int padded = (n + N - 1) / N * N;
    HWY_ALIGN float l[grainRowLength], r[grainRowLength];
    std::copy_n (left, n, l);
    std::copy_n (right, n, r);
    std::fill (l + n, l + padded, 0.0f);
    std::fill (r + n, r + padded, 0.0f);

    const auto g = hn::Set (f, gain);
    for (int s = 0; s < padded; s += N)
    {
        hn::Store (hn::Mul (hn::Load (f, l + s), g), f, l + s);
        hn::Store (hn::Mul (hn::Load (f, r + s), g), f, r + s);
    }
    for (const PreparedWarp* w : { &w1, &w2 })
    {
        amplitudeWarpLanes (f, *w, l, padded, in);
        amplitudeWarpLanes (f, *w, r, padded, in);
    }
    for (int s = 0; s < padded; s += N)
    {
        const auto x = hn::Load (f, l + s), y = hn::Load (f, r + s);
        const auto finite = hn::And (hn::IsFinite (x), hn::IsFinite (y));
        hn::Store (hn::IfThenElseZero (finite, x), f, l + s);
        hn::Store (hn::IfThenElseZero (finite, y), f, r + s);
    }
    std::copy_n (l, n, left);
    std::copy_n (r, n, right);
}

} // namespace ag::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag
{
HWY_EXPORT (RenderGrainRows);
HWY_EXPORT (SumGrainRows);
HWY_EXPORT (RenderGrainCloud);
HWY_EXPORT (FinishGrainBlock);

void renderGrainRows (Grain* const* grains, int numGrains, const OscillatorState& osc, float* rowsL, float* rowsR,
                      int n, const float* pairs) noexcept
{
    if (numGrains > 0)
        HWY_DYNAMIC_DISPATCH (RenderGrainRows)
    (grains, numGrains, osc.channelL, osc.channelR, pairs, osc.frames, rowsL, rowsR, n);
}

void renderGrainCloud (Grain* const* grains, int numGrains, const int* rowIndex, int numRows, float* rowsL,
                       float* rowsR, const OscillatorState& osc, float* left, float* right, int n,
                       const float* pairs) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderGrainCloud)
    (grains, numGrains, rowIndex, numRows, rowsL, rowsR, osc.channelL, osc.channelR, pairs, osc.frames, left, right, n);
}

void sumGrainRows (const float* rows, const int* rowIndex, int numRows, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (SumGrainRows) (rows, rowIndex, numRows, out, n);
}

void finishGrainBlock (float gain, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in, float* left,
                       float* right, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (FinishGrainBlock) (gain, w1, w2, in, left, right, n);
}
} // namespace ag
#endif
