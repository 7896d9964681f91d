// Grains abreast. The grains of a cloud do not meet until they are summed, so a few of them (four
// in AVX2's doubles, two in SSE's) step through a stretch together, one grain to a lane, each
// lane doing exactly what renderGrainSpan does for its grain: the window's rotation and the read
// position in doubles, the read and the interpolation in floats, with the same operations in the
// same order and no fused multiply-add, so every lane gives the scalar form's bits. The clamp and
// the wrap of the read position become compares and selects that pick the very value the scalar
// form's branches pick (std::clamp's order of comparisons, so a -0 position stays -0), and the
// frame index is the scalar cast's truncation, turned back into a double for the fraction.
//
// A stretch leaves one float per lane and sample, [sample][lane]; a de-interleaving load turns
// them into one row per grain, and the rows are added in place order afterwards, which keeps
// each sample's sum in the scalar form's order.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/GrainKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "GrainKernels.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace ag::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace
{
// Four grains at most: AVX-512's eight would seldom all be busy in one cloud.
using GrainLanes = hn::CappedTag<double, 4>;
constexpr size_t grainLanes = hn::MaxLanes (GrainLanes());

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
            if constexpr (lanes == 4)
                hn::LoadInterleaved4 (d, tmp + i * 4, v[0], v[1], v[2], v[3]);
            else
                hn::LoadInterleaved2 (d, tmp + i * 2, v[0], v[1]);
            for (int g = 0; g < count; ++g)
                hn::StoreU (v[g], d, rows + g * grainRowLength + i);
        }
    }
    for (; i < n; ++i)
        for (int g = 0; g < count; ++g)
            rows[g * grainRowLength + i] = tmp[i * (int) lanes + g];
}
} // namespace

void RenderGrainRows (Grain* const* grains, int numGrains, const float* HWY_RESTRICT a, const float* HWY_RESTRICT b,
                      int frames, float* HWY_RESTRICT rowsL, float* HWY_RESTRICT rowsR, int n)
{
    constexpr size_t lanes = grainLanes;
    const GrainLanes d;
    const hn::Rebind<float, GrainLanes> df;
    const hn::Rebind<int32_t, GrainLanes> di;

    const auto zero = hn::Zero (d);
    const auto span = hn::Set (d, (double) (frames - 2));

    for (int first = 0; first < numGrains; first += (int) lanes)
    {
        const int count = std::min ((int) lanes, numGrains - first);

        // Lanes past the last grain repeat it and are never stored.
        HWY_ALIGN double windowSin[lanes], windowCos[lanes], stepSin[lanes], stepCos[lanes], position[lanes],
            step[lanes];
        HWY_ALIGN float panL[lanes], panR[lanes];
        for (size_t j = 0; j < lanes; ++j)
        {
            const Grain& g = *grains[first + std::min ((int) j, count - 1)];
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

        HWY_ALIGN float tmpL[grainRowLength * lanes], tmpR[grainRowLength * lanes];
        for (int i = 0; i < n; ++i)
        {
            const auto w2 = hn::DemoteTo (df, hn::Mul (ws, ws));
            const auto s = ws;
            ws = hn::Add (hn::Mul (s, sc), hn::Mul (wc, ss));
            wc = hn::Sub (hn::Mul (wc, sc), hn::Mul (s, ss));

            const auto r = hn::IfThenElse (hn::Lt (pos, zero), zero, hn::IfThenElse (hn::Lt (span, pos), span, pos));
            const auto k = hn::DemoteTo (di, r);
            const auto u = hn::DemoteTo (df, hn::Sub (r, hn::PromoteTo (d, k)));

            const auto a0 = hn::GatherIndex (df, a, k), a1 = hn::GatherIndex (df, a + 1, k);
            const auto b0 = hn::GatherIndex (df, b, k), b1 = hn::GatherIndex (df, b + 1, k);
            hn::Store (hn::Mul (hn::Mul (hn::Add (a0, hn::Mul (hn::Sub (a1, a0), u)), w2), pl), df, tmpL + i * lanes);
            hn::Store (hn::Mul (hn::Mul (hn::Add (b0, hn::Mul (hn::Sub (b1, b0), u)), w2), pr), df, tmpR + i * lanes);

            pos = hn::Add (pos, st);
            pos = hn::IfThenElse (hn::Lt (pos, zero), hn::Add (pos, span),
                                  hn::IfThenElse (hn::Ge (pos, span), hn::Sub (pos, span), pos));
        }

        hn::Store (ws, d, windowSin);
        hn::Store (wc, d, windowCos);
        hn::Store (pos, d, position);
        for (int j = 0; j < count; ++j)
        {
            Grain& g = *grains[first + j];
            g.windowSin = windowSin[j];
            g.windowCos = windowCos[j];
            g.position = position[j];
            g.age += n;
            if (g.age >= g.length)
                g.active = false;
        }

        transposeIntoRows<lanes> (tmpL, count, rowsL + first * grainRowLength, n);
        transposeIntoRows<lanes> (tmpR, count, rowsR + first * grainRowLength, n);
    }
}

void AddGrainRows (const float* HWY_RESTRICT rows, const int* rowIndex, int numRows, float* HWY_RESTRICT out, int n)
{
    const hn::ScalableTag<float> d;
    const int step = (int) hn::Lanes (d);
    int i = 0;
    for (; i + step <= n; i += step)
    {
        auto sum = hn::LoadU (d, out + i);
        for (int r = 0; r < numRows; ++r)
            sum = hn::Add (sum, hn::LoadU (d, rows + rowIndex[r] * grainRowLength + i));
        hn::StoreU (sum, d, out + i);
    }
    for (; i < n; ++i)
    {
        float sum = out[i];
        for (int r = 0; r < numRows; ++r)
            sum += rows[rowIndex[r] * grainRowLength + i];
        out[i] = sum;
    }
}

} // namespace ag::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag
{
HWY_EXPORT (RenderGrainRows);
HWY_EXPORT (AddGrainRows);

void renderGrainRows (Grain* const* grains, int numGrains, const OscillatorState& osc, float* rowsL, float* rowsR,
                      int n) noexcept
{
    if (numGrains > 0)
        HWY_DYNAMIC_DISPATCH (RenderGrainRows) (grains, numGrains, osc.channelL, osc.channelR, osc.frames, rowsL,
                                                rowsR, n);
}

void addGrainRows (const float* rows, const int* rowIndex, int numRows, float* out, int n) noexcept
{
    if (numRows > 0)
        HWY_DYNAMIC_DISPATCH (AddGrainRows) (rows, rowIndex, numRows, out, n);
}
} // namespace ag
#endif
