// The filter stages across voices. The per-voice stage is a chain of latencies (each sample waits
// for the one before it), so one voice keeps the processor mostly waiting; here every lane is a
// chain of its own and up to four vectors of chains are in flight at once, so the waits overlap.
// Lane by lane these are the per-voice stage's operations in its order (no fused multiply-add),
// and softClip's clamp is written as its two compares, which treat a NaN as std::clamp does on
// every target (the lanes' min and max do not agree about NaN between targets).

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/FilterStageKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "FilterStageKernels.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace ag::filterlanes
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

HWY_INLINE V constant (float x)
{
    return hn::Set (D(), x);
}

// x (x^2 + 27) / (9 x^2 + 27) after std::clamp (x, -4.5, 4.5).
HWY_INLINE V softClip (V x)
{
    const V lo = constant (-4.5f), hi = constant (4.5f);
    x = hn::IfThenElse (hn::Lt (x, lo), lo, hn::IfThenElse (hn::Lt (hi, x), hi, x));
    const V x2 = hn::Mul (x, x);
    return hn::Div (hn::Mul (x, hn::Add (x2, constant (27.0f))),
                    hn::Add (hn::Mul (constant (9.0f), x2), constant (27.0f)));
}

struct Svf
{
    V ic1, ic2, a1, a2, a3, k;

    HWY_INLINE void load (const SvfLanes& s, int c)
    {
        const D d;
        ic1 = hn::Load (d, s.ic1 + c);
        ic2 = hn::Load (d, s.ic2 + c);
        a1 = hn::Load (d, s.a1 + c);
        a2 = hn::Load (d, s.a2 + c);
        a3 = hn::Load (d, s.a3 + c);
        k = hn::Load (d, s.k + c);
    }
    HWY_INLINE void store (SvfLanes& s, int c) const
    {
        const D d;
        hn::Store (ic1, d, s.ic1 + c);
        hn::Store (ic2, d, s.ic2 + c);
    }

    // SvfCoefficients::tick; `high` is only worked out when asked for.
    template <bool wantHigh = false>
    HWY_INLINE void tick (V in, V& low, V& band, V& high)
    {
        const V e = hn::Sub (in, ic2);
        band = hn::Add (hn::Mul (ic1, a1), hn::Mul (a2, e));
        low = hn::Add (hn::Add (ic2, hn::Mul (a2, ic1)), hn::Mul (a3, e));
        ic1 = hn::Sub (hn::Mul (constant (2.0f), band), ic1);
        ic2 = hn::Sub (hn::Mul (constant (2.0f), low), ic2);
        if constexpr (wantHigh)
            high = hn::Sub (hn::Sub (in, hn::Mul (k, band)), low);
    }
    HWY_INLINE V lowOf (V in)
    {
        V low, band, high;
        tick (in, low, band, high);
        return low;
    }
    HWY_INLINE V bandOf (V in)
    {
        V low, band, high;
        tick (in, low, band, high);
        return band;
    }
    HWY_INLINE V highOf (V in)
    {
        V low, band, high;
        tick<true> (in, low, band, high);
        return high;
    }
};

// One state-variable stage and what the type makes of its outputs.
template <Kind kind>
struct OneSvf
{
    Svf s;

    HWY_INLINE void load (const StageLanes& st, int c) { s.load (st.svf[0], c); }
    HWY_INLINE void store (StageLanes& st, int c) const { s.store (st.svf[0], c); }
    HWY_INLINE V tick (V d)
    {
        if constexpr (kind == low12 || kind == djLow)
            return s.lowOf (d);
        else if constexpr (kind == high12 || kind == djHigh)
            return s.highOf (d);
        else if constexpr (kind == band)
            return s.bandOf (d);
        else if constexpr (kind == notch)
            return hn::Sub (d, hn::Mul (s.k, s.bandOf (d)));
        else if constexpr (kind == peak)
            return hn::Add (d, hn::Mul (constant (2.0f), s.bandOf (d)));
        else if constexpr (kind == warmSvf)
            return s.lowOf (softClip (hn::Mul (constant (1.4f), d)));
        else // the Screamer: the first integrator soft-clipped
        {
            const V s1 = s.ic1, s2 = s.ic2;
            const V w = hn::Sub (softClip (hn::Mul (constant (2.0f), d)), s2);
            const V low = hn::Add (hn::Add (s2, hn::Mul (s.a2, s1)), hn::Mul (s.a3, w));
            s.ic2 = hn::Sub (hn::Mul (constant (2.0f), low), s2);
            const V bandOut = hn::Add (hn::Mul (s1, s.a1), hn::Mul (s.a2, w));
            s.ic1 = softClip (hn::Sub (hn::Mul (constant (2.0f), bandOut), s1));
            return hn::Mul (constant (0.8f), low);
        }
    }
};

// Two stages: in a row for the 24 dB types, on the same input for the formant's two bands.
template <Kind kind>
struct TwoSvf
{
    Svf a, b;

    HWY_INLINE void load (const StageLanes& st, int c)
    {
        a.load (st.svf[0], c);
        b.load (st.svf[1], c);
    }
    HWY_INLINE void store (StageLanes& st, int c) const
    {
        a.store (st.svf[0], c);
        b.store (st.svf[1], c);
    }
    HWY_INLINE V tick (V d)
    {
        if constexpr (kind == low24)
            return b.lowOf (a.lowOf (d));
        else if constexpr (kind == high24)
            return b.highOf (a.highOf (d));
        else
            return hn::Mul (hn::Add (a.bandOf (d), hn::Mul (constant (0.7f), b.bandOf (d))), constant (1.5f));
    }
};

template <bool saturate>
struct LadderStage
{
    V s1, s2, s3, s4, hp, g, k;

    HWY_INLINE void load (const StageLanes& st, int c)
    {
        const D d;
        const LadderLanes& l = st.ladder;
        s1 = hn::Load (d, l.s1 + c);
        s2 = hn::Load (d, l.s2 + c);
        s3 = hn::Load (d, l.s3 + c);
        s4 = hn::Load (d, l.s4 + c);
        hp = hn::Load (d, l.hp + c);
        g = hn::Load (d, l.g + c);
        k = hn::Load (d, l.k + c);
    }
    HWY_INLINE void store (StageLanes& st, int c) const
    {
        const D d;
        LadderLanes& l = st.ladder;
        hn::Store (s1, d, l.s1 + c);
        hn::Store (s2, d, l.s2 + c);
        hn::Store (s3, d, l.s3 + c);
        hn::Store (s4, d, l.s4 + c);
        hn::Store (hp, d, l.hp + c);
    }
    // Ladder::tick, after the Acid Diode's input gain of 1.3.
    HWY_INLINE V tick (V d)
    {
        V x = d;
        V fb = s4;
        if constexpr (saturate)
        {
            x = hn::Mul (constant (1.3f), d);
            hp = hn::Add (hp, hn::Mul (hn::Sub (s4, hp), constant (0.01f)));
            fb = hn::Sub (s4, hp);
        }
        const V u = softClip (hn::Sub (x, hn::Mul (k, fb)));
        if constexpr (saturate)
        {
            s1 = hn::Add (s1, hn::Mul (g, hn::Sub (u, softClip (s1))));
            s2 = hn::Add (s2, hn::Mul (g, hn::Sub (softClip (s1), softClip (s2))));
            s3 = hn::Add (s3, hn::Mul (g, hn::Sub (softClip (s2), softClip (s3))));
            s4 = hn::Add (s4, hn::Mul (g, hn::Sub (softClip (s3), s4)));
        }
        else
        {
            s1 = hn::Add (s1, hn::Mul (g, hn::Sub (u, s1)));
            s2 = hn::Add (s2, hn::Mul (g, hn::Sub (s1, s2)));
            s3 = hn::Add (s3, hn::Mul (g, hn::Sub (s2, s3)));
            s4 = hn::Add (s4, hn::Mul (g, hn::Sub (s3, s4)));
        }
        return hn::Mul (hn::Add (constant (1.0f), hn::Mul (constant (0.35f), k)), s4);
    }
};

// The drive before the stage and the mix after it. Neither is on the chain of latencies that
// sets the pace, so here they cost next to no time.
struct Around
{
    V pre, post, mix, gain;
    hn::Mask<D> driven;

    HWY_INLINE void load (const FilterLanes& f, int c)
    {
        const D d;
        pre = hn::Load (d, f.pre + c);
        post = hn::Load (d, f.post + c);
        mix = hn::Load (d, f.mix + c);
        gain = hn::Load (d, f.gain + c);
        driven = hn::Ne (hn::Load (d, f.driven + c), hn::Zero (d));
    }
    HWY_INLINE V drive (V v) const { return hn::IfThenElse (driven, hn::Div (softClip (hn::Mul (pre, v)), post), v); }
    HWY_INLINE V mixed (V v, V y) const { return hn::Add (v, hn::Mul (hn::Sub (y, v), mix)); }
};

// `count` vectors of chains from chain c on, their states in registers for the whole run.
template <class Stage, int count>
HWY_INLINE void runVectors (StageLanes& st, int c, int n)
{
    const D d;
    const int lanes = (int) hn::Lanes (d);
    Stage stage[count];
    Around around[count];
    V last[count];
    for (int v = 0; v < count; ++v)
    {
        stage[v].load (st, c + v * lanes);
        around[v].load (st.filter, c + v * lanes);
        last[v] = hn::Zero (d);
    }
    for (int i = 0; i < n; ++i)
    {
        const float* row = st.in[i] + c;
        float* dest = st.out[i] + c;
        for (int v = 0; v < count; ++v)
        {
            const V x = hn::Load (d, row + v * lanes);
            last[v] = around[v].mixed (x, stage[v].tick (around[v].drive (x)));
            hn::Store (hn::Mul (last[v], around[v].gain), d, dest + v * lanes);
        }
    }
    for (int v = 0; v < count; ++v)
    {
        stage[v].store (st, c + v * lanes);
        hn::Store (last[v], d, st.filter.last + c + v * lanes);
    }
}

template <class Stage>
HWY_NOINLINE void runStage (StageLanes& st, int chains, int n)
{
    const int lanes = (int) hn::Lanes (D());
    int c = 0;
    for (; c + 4 * lanes <= chains; c += 4 * lanes)
        runVectors<Stage, 4> (st, c, n);
    if (c + 2 * lanes <= chains)
    {
        runVectors<Stage, 2> (st, c, n);
        c += 2 * lanes;
    }
    for (; c < chains; c += lanes)
        runVectors<Stage, 1> (st, c, n);
}

// Comb::process over whole vectors of samples, lane j being sample j. Every lane reads the line
// before any lane writes it, which is the per-sample order as long as no lane reads a place an
// earlier lane writes: those are 1 .. lanes - 1 places behind it, and with a delay of at least
// lanes + 1 every read lies at least `lanes` places behind (the far side of the wrap is ahead of
// the lane, where the per-sample order also reads before it writes).
template <int kind>
HWY_INLINE int runComb (float* line, int& writeIndex, const float* in, float* out, int n, float delay, float amount)
{
    const D d;
    const hn::RebindToSigned<D> di;
    const int lanes = (int) hn::Lanes (d);
    const float clamped = std::clamp (delay, 1.0f, 4094.0f);
    if (!(clamped >= (float) (lanes + 1)))
        return 0;

    const V delayV = constant (clamped), length = constant (4096.0f), zero = hn::Zero (d);
    const V amountV = constant (amount);
    const V keep = constant (1.0f - 0.5f * amount), feed = constant (0.7f * amount), half = constant (0.5f);
    const auto wrap = hn::Set (di, 4095), one = hn::Set (di, 1), steps = hn::Iota (di, 0);
    HWY_ALIGN float written[hn::MaxLanes (d)];
    int w = writeIndex;
    int s = 0;
    for (; s + lanes <= n; s += lanes)
    {
        const auto at = hn::And (hn::Add (hn::Set (di, w), steps), wrap);
        V r = hn::Sub (hn::ConvertTo (d, at), delayV);
        r = hn::IfThenElse (hn::Lt (r, zero), hn::Add (r, length), r);
        const auto i = hn::ConvertTo (di, r);
        const V a = hn::GatherIndex (d, line, hn::And (i, wrap));
        const V b = hn::GatherIndex (d, line, hn::And (hn::Add (i, one), wrap));
        const V y = hn::Add (a, hn::Mul (hn::Sub (b, a), hn::Sub (r, hn::ConvertTo (d, i))));
        const V x = hn::LoadU (d, in + s);

        V toLine, result;
        if constexpr (kind == 0 || kind == 1)
        {
            const V v = kind == 0 ? hn::Add (x, hn::Mul (amountV, y)) : hn::Sub (x, hn::Mul (amountV, y));
            toLine = v;
            result = hn::Mul (keep, v);
        }
        else
        {
            toLine = hn::Add (x, hn::Mul (feed, y));
            result = hn::Mul (hn::Add (x, y), half);
        }
        // lineValue: soft-clipped, and 0 for a NaN.
        const V clipped = softClip (toLine);
        toLine = hn::IfThenElseZero (hn::Eq (clipped, clipped), clipped);

        if (w + lanes <= 4096)
            hn::StoreU (toLine, d, line + w);
        else
        {
            hn::Store (toLine, d, written);
            for (int j = 0; j < lanes; ++j)
                line[(w + j) & 4095] = written[j];
        }
        hn::StoreU (result, d, out + s);
        w = (w + lanes) & 4095;
    }
    writeIndex = w;
    return s;
}

int runCombLanesHere (int kind, float* line, int& writeIndex, const float* in, float* out, int n, float delay,
                      float amount)
{
    switch (kind)
    {
        case 0: return runComb<0> (line, writeIndex, in, out, n, delay, amount);
        case 1: return runComb<1> (line, writeIndex, in, out, n, delay, amount);
        default: return runComb<2> (line, writeIndex, in, out, n, delay, amount);
    }
}

int lanesHere()
{
    return (int) hn::Lanes (D());
}

void runStageLanesHere (int kind, StageLanes& st, int chains, int n)
{
    switch (kind)
    {
        case low12: runStage<OneSvf<low12>> (st, chains, n); break;
        case low24: runStage<TwoSvf<low24>> (st, chains, n); break;
        case high12: runStage<OneSvf<high12>> (st, chains, n); break;
        case high24: runStage<TwoSvf<high24>> (st, chains, n); break;
        case band: runStage<OneSvf<band>> (st, chains, n); break;
        case notch: runStage<OneSvf<notch>> (st, chains, n); break;
        case peak: runStage<OneSvf<peak>> (st, chains, n); break;
        case djLow: runStage<OneSvf<djLow>> (st, chains, n); break;
        case djHigh: runStage<OneSvf<djHigh>> (st, chains, n); break;
        case screamer: runStage<OneSvf<screamer>> (st, chains, n); break;
        case warmSvf: runStage<OneSvf<warmSvf>> (st, chains, n); break;
        case formant: runStage<TwoSvf<formant>> (st, chains, n); break;
        case vintageLadder: runStage<LadderStage<false>> (st, chains, n); break;
        case acidDiode: runStage<LadderStage<true>> (st, chains, n); break;
        default: break;
    }
}

} // namespace HWY_NAMESPACE
} // namespace ag::filterlanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag::filterlanes
{
HWY_EXPORT (runStageLanesHere);
HWY_EXPORT (lanesHere);
HWY_EXPORT (runCombLanesHere);

int lanesPerVector() noexcept
{
    return HWY_DYNAMIC_DISPATCH (lanesHere)();
}

void runStageLanes (int kind, StageLanes& stages, int chains, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (runStageLanesHere) (kind, stages, chains, n);
}

int runCombLanes (int kind, float* line, int& writeIndex, const float* in, float* out, int n, float delay,
                  float amount) noexcept
{
    return HWY_DYNAMIC_DISPATCH (runCombLanesHere) (kind, line, writeIndex, in, out, n, delay, amount);
}
} // namespace ag::filterlanes
#endif
