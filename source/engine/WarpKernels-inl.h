// The warps of Warp.h over a run of values, one lane per value, compiled once per lane width by
// the kernel files that include it (Highway's per-target include: no include guard of the usual
// kind). Every step is the scalar kernel's step in the scalar kernel's order, so each lane gives
// the bits of the one-value form; nothing here fuses a multiply and an add.
//
// Where the scalar code truncates through a 64-bit integer, the lanes truncate as floating point
// and add +0 (the integer turns -0.3 into +0, not -0); an overflowing conversion gives -2^63 as
// the processor's conversion does. std::round is rounded half away from zero by hand, exactly.

#if defined(AG_WARP_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef AG_WARP_KERNELS_INL_H_
#undef AG_WARP_KERNELS_INL_H_
#else
#define AG_WARP_KERNELS_INL_H_
#endif

#include "engine/OscillatorMath.h"
#include "engine/Warp.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace ag::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Doubles at the widest width, and floats and 32-bit integers with as many lanes.
using WarpD = hn::ScalableTag<double>;
using WarpF = hn::Rebind<float, WarpD>;
using WarpI = hn::Rebind<int32_t, WarpD>;
using WarpU = hn::RebindToUnsigned<WarpD>;
using VD = hn::Vec<WarpD>;
using VF = hn::Vec<WarpF>;

// (double) (int64_t) x.
HWY_INLINE VD truncatedThroughInteger (VD x)
{
    const WarpD d;
    const auto inRange = hn::Lt (hn::Abs (x), hn::Set (d, 9223372036854775808.0));
    return hn::IfThenElse (inRange, hn::Add (hn::Trunc (x), hn::Zero (d)), hn::Set (d, -9223372036854775808.0));
}

// oscmath::frac.
HWY_INLINE VD fracOf (VD x)
{
    const WarpD d;
    const auto valid = hn::Lt (hn::Abs (x), hn::Set (d, 1.0e15));
    const VD f = hn::Sub (x, hn::Add (hn::Trunc (x), hn::Zero (d)));
    const VD wrapped = hn::IfThenElse (hn::Lt (f, hn::Zero (d)), hn::Add (f, hn::Set (d, 1.0)), f);
    return hn::IfThenElseZero (valid, wrapped);
}

// oscmath::sinTurns, promoted back to double. Each entry and the next sit side by side in the
// table, so one 64-bit read per lane fetches both: half the gathers of reading them apart.
HWY_INLINE VD sinTurnsOf (VD turns)
{
    const WarpD d;
    const WarpF f;
    const WarpI di;
    const VD x = hn::Mul (fracOf (turns), hn::Set (d, (double) oscmath::sineTableSize));
    const auto i = hn::DemoteTo (di, x); // x is 0 .. 4096
    const VF u = hn::DemoteTo (f, hn::Sub (x, hn::PromoteTo (d, i)));
#if HWY_TARGET == HWY_SCALAR
    const VF a = hn::GatherIndex (f, oscmath::sineTable, i);
    const VF b = hn::GatherIndex (f, oscmath::sineTable + 1, i);
#else
    const hn::RebindToSigned<WarpD> dl;
    const hn::Rebind<uint32_t, WarpD> du32;
    // i is at most 4096 and the table holds 4098 entries, so the pair is always inside it.
    const auto byteOffsets = hn::ShiftLeft<2> (hn::PromoteTo (dl, i));
    const auto pairs =
        hn::BitCast (WarpU(), hn::GatherOffset (d, reinterpret_cast<const double*> (oscmath::sineTable), byteOffsets));
    const VF a = hn::BitCast (f, hn::TruncateTo (du32, pairs));
    const VF b = hn::BitCast (f, hn::TruncateTo (du32, hn::ShiftRight<32> (pairs)));
#endif
    return hn::PromoteTo (d, hn::Add (a, hn::Mul (hn::Sub (b, a), u)));
}

// oscmath::powUnit.
HWY_INLINE VD powUnitOf (VD p, double e)
{
    const WarpD d;
    const WarpU du;
    const VD one = hn::Set (d, 1.0);
    const VD magic = hn::Set (d, 6755399441055744.0);
    const auto valid = hn::Gt (p, hn::Set (d, 1.0e-300));
    const VD q = hn::IfThenElse (valid, p, one);

    const auto bits = hn::BitCast (du, q);
    const auto exponentBits = hn::ShiftRight<52> (bits);
    VD m = hn::BitCast (
        d, hn::Or (hn::And (bits, hn::Set (du, 0x000fffffffffffffull)), hn::Set (du, 0x3ff0000000000000ull)));
    VD exponent = hn::Sub (hn::BitCast (d, hn::Add (hn::BitCast (du, magic), exponentBits)),
                           hn::Set (d, 6755399441055744.0 + 1023.0));
    const auto upper = hn::Gt (m, hn::Set (d, 1.4142135623730951));
    m = hn::IfThenElse (upper, hn::Mul (m, hn::Set (d, 0.5)), m);
    exponent = hn::IfThenElse (upper, hn::Add (exponent, one), exponent);

    const auto c = [d] (double v) { return hn::Set (d, v); };
    const VD s = hn::Div (hn::Sub (m, one), hn::Add (m, one));
    const VD s2 = hn::Mul (s, s);
    const VD s4 = hn::Mul (s2, s2);
    const VD series =
        hn::Add (hn::Add (one, hn::Mul (s2, c (1.0 / 3.0))),
                 hn::Mul (s4, hn::Add (hn::Add (c (1.0 / 5.0), hn::Mul (s2, c (1.0 / 7.0))),
                                       hn::Mul (s4, hn::Add (c (1.0 / 9.0), hn::Mul (s2, c (1.0 / 11.0)))))));
    const VD lnM = hn::Mul (hn::Mul (c (2.0), s), series);
    VD y = hn::Mul (c (e), hn::Add (exponent, hn::Mul (lnM, c (1.4426950408889634))));
    // The processor's maximum gives its second operand for a NaN, as the comparison does.
    y = hn::Min (hn::Max (y, c (-1000.0)), c (1000.0));

    const VD rounded = hn::Add (y, magic);
    VD k = hn::Sub (rounded, magic);
    auto kBits = hn::BitCast (du, rounded);
    const auto above = hn::Gt (k, y);
    k = hn::IfThenElse (above, hn::Sub (k, one), k);
    // The all-ones mask is -1 as an integer: adding it steps the integer down with k.
    kBits = hn::Add (kBits, hn::VecFromMask (du, hn::RebindMask (du, above)));
    const VD r = hn::Mul (hn::Sub (hn::Sub (y, k), c (0.5)), c (0.6931471805599453));
    const VD r2 = hn::Mul (r, r);
    const VD r4 = hn::Mul (r2, r2);
    const VD t =
        hn::Add (hn::Add (hn::Add (one, r), hn::Mul (r2, hn::Add (c (0.5), hn::Mul (r, c (1.0 / 6.0))))),
                 hn::Mul (r4, hn::Add (hn::Add (hn::Add (c (1.0 / 24.0), hn::Mul (r, c (1.0 / 120.0))),
                                                hn::Mul (r2, hn::Add (c (1.0 / 720.0), hn::Mul (r, c (1.0 / 5040.0))))),
                                       hn::Mul (r4, c (1.0 / 40320.0)))));
    const auto scaleBits =
        hn::ShiftLeft<52> (hn::Add (hn::Sub (kBits, hn::BitCast (du, magic)), hn::Set (du, 1023ull)));
    const VD result = hn::Mul (hn::Mul (t, c (1.4142135623730951)), hn::BitCast (d, scaleBits));
    return hn::IfThenElseZero (valid, result);
}

// oscmath::sinTurnsFast, on floats of any width.
template <class F>
HWY_INLINE hn::Vec<F> sinTurnsFastOf (F f, hn::Vec<F> turns)
{
    using VF = hn::Vec<F>;
    const auto c = [f] (float v) { return hn::Set (f, v); };
    const VF magic = c (12582912.0f);
    const VF r = hn::Sub (turns, hn::Sub (hn::Add (turns, magic), magic));
    const VF folded = hn::Sub (c (0.25f), hn::Abs (hn::Sub (c (0.25f), hn::Abs (r))));
    const VF x = hn::Mul (folded, c (6.2831853f));
    const VF x2 = hn::Mul (x, x);
    VF series = hn::Add (c (-1.0f / 39916800.0f), hn::Mul (x2, c (1.0f / 6227020800.0f)));
    series = hn::Add (c (1.0f / 362880.0f), hn::Mul (x2, series));
    series = hn::Add (c (-1.0f / 5040.0f), hn::Mul (x2, series));
    series = hn::Add (c (1.0f / 120.0f), hn::Mul (x2, series));
    series = hn::Add (c (-1.0f / 6.0f), hn::Mul (x2, series));
    series = hn::Add (c (1.0f), hn::Mul (x2, series));
    return hn::CopySign (hn::Mul (x, series), r);
}

// std::round: half away from zero; x - trunc (x) is exact, and the sign of a zero is kept.
template <class F>
HWY_INLINE hn::Vec<F> roundedOf (F f, hn::Vec<F> x)
{
    using VF = hn::Vec<F>;
    const VF t = hn::Trunc (x);
    const auto up = hn::Ge (hn::Abs (hn::Sub (x, t)), hn::Set (f, 0.5f));
    return hn::IfThenElse (up, hn::Add (t, hn::CopySign (hn::Set (f, 1.0f), x)), t);
}

// std::clamp (x, lo, hi).
template <class F>
HWY_INLINE hn::Vec<F> clampedOf (F f, hn::Vec<F> x, float lo, float hi)
{
    using VF = hn::Vec<F>;
    const VF l = hn::Set (f, lo), h = hn::Set (f, hi);
    return hn::IfThenElse (hn::Lt (x, l), l, hn::IfThenElse (hn::Lt (h, x), h, x));
}

// op on each vector of x[0 .. n), n a whole number of lanes, op taking the vector and its
// offset. Always inlined: a loop of its own would read op's constants through its captures
// again on every step.
template <class D, class Op>
HWY_INLINE void eachVector (D d, hn::TFromD<D>* HWY_RESTRICT x, int n, const Op& op)
{
    const int N = (int) hn::Lanes (d);
    for (int s = 0; s < n; s += N)
        hn::Store (op (hn::Load (d, x + s), s), d, x + s);
}

// A phase warp over ph[0 .. n), n a whole number of lanes; source (for FM) holds n values.
HWY_INLINE void phaseWarpLanes (const PreparedWarp& w, double* HWY_RESTRICT ph, int n, const WarpSources& in)
{
    const WarpD d;
    const WarpF f;
    const auto each = [&] (auto op) HWY_ATTR { eachVector (d, ph, n, op); };
    const auto c = [d] (double v) { return hn::Set (d, v); };
    const double c1 = w.c1;
    switch (w.type)
    {
        case warpSync:
            each (
                [=] (VD p, int)
                {
                    const VD x = hn::Mul (c (c1), p);
                    return hn::Sub (x, truncatedThroughInteger (x));
                });
            break;
        case warpBendUp:
        case warpBendDown:
#if HWY_TARGET == HWY_SCALAR
            // One lane here, where the reference's pair form runs two on the baseline's registers.
            for (int s = 0; s + 1 < n; s += 2)
                oscmath::powUnit2 (ph + s, c1, ph + s);
            if (n % 2 != 0)
                ph[n - 1] = oscmath::powUnit (ph[n - 1], c1);
#else
            each ([=] (VD p, int) { return powUnitOf (p, c1); });
#endif
            break;
        case warpPwm:
            each ([=] (VD p, int) { return hn::IfThenElseZero (hn::Lt (p, c (c1)), hn::Div (p, c (c1))); });
            break;
        case warpAsym:
            each (
                [=] (VD p, int)
                {
                    const VD low = hn::Div (hn::Mul (c (0.5), p), c (c1));
                    const VD high = hn::Add (c (0.5), hn::Div (hn::Mul (c (0.5), hn::Sub (p, c (c1))), c (1.0 - c1)));
                    return hn::IfThenElse (hn::Lt (p, c (c1)), low, high);
                });
            break;
        case warpMirror:
            each (
                [=] (VD p, int)
                {
                    const VD t = hn::IfThenElse (hn::Lt (p, c (0.5)), hn::Mul (c (2.0), p),
                                                 hn::Sub (c (2.0), hn::Mul (c (2.0), p)));
                    return hn::Add (p, hn::Mul (hn::Sub (hn::Mul (c (0.5), t), p), c ((double) w.amount)));
                });
            break;
        case warpPhaseDist:
            each ([=] (VD p, int) { return fracOf (hn::Add (p, hn::Mul (c (c1), sinTurnsOf (p)))); });
            break;
        case warpQuantize:
            each (
                [=] (VD p, int)
                {
                    return hn::IfThenElseZero (hn::Gt (p, hn::Zero (d)),
                                               hn::Div (truncatedThroughInteger (hn::Mul (c (c1), p)), c (c1)));
                });
            break;
        case warpFmA:
        case warpFmB:
        case warpFmC:
        case warpFmNoise:
        {
            const float* x = w.sourceIn (in);
            each (
                [=] (VD p, int s)
                {
                    const VD shift = hn::Add (hn::Mul (c (c1), hn::PromoteTo (d, hn::LoadU (f, x + s))), c (4.0));
                    return fracOf (hn::Add (p, shift));
                });
            break;
        }
        default: break;
    }
}

// An amplitude warp over v[0 .. n) on floats of any width, n a whole number of lanes.
template <class F>
HWY_INLINE void amplitudeWarpLanes (F f, const PreparedWarp& w, float* HWY_RESTRICT v, int n, const WarpSources& in)
{
    using VF = hn::Vec<F>;
    const auto each = [&] (auto op) HWY_ATTR { eachVector (f, v, n, op); };
    const auto c = [f] (float x) { return hn::Set (f, x); };
    const float c1 = (float) w.c1, c2 = w.c2, amount = w.amount;
    switch (w.type)
    {
        case warpRingA:
        case warpRingB:
        case warpRingC:
        {
            const float* x = w.sourceIn (in);
            each (
                [=] (VF y, int s)
                {
                    const VF gain = hn::Add (
                        c (1.0f), hn::Mul (hn::Sub (hn::Mul (c (1.5f), hn::LoadU (f, x + s)), c (1.0f)), c (amount)));
                    return hn::Mul (y, gain);
                });
            break;
        }
        case warpTubeDrive:
            each (
                [=] (VF y, int)
                {
                    const VF x = clampedOf (f, hn::Mul (c (c1), y), -4.5f, 4.5f);
                    const VF x2 = hn::Mul (x, x);
                    const VF clipped =
                        hn::Div (hn::Mul (x, hn::Add (x2, c (27.0f))), hn::Add (hn::Mul (c (9.0f), x2), c (27.0f)));
                    return hn::Mul (clipped, c (c2));
                });
            break;
        case warpWavefold: each ([=] (VF y, int) { return sinTurnsFastOf (f, hn::Mul (c (c1), y)); }); break;
        case warpBitcrush:
            each ([=] (VF y, int) { return hn::Mul (roundedOf (f, hn::Mul (c (c1), y)), c (c2)); });
            break;
        case warpRectify:
            each (
                [=] (VF y, int) {
                    return hn::Add (
                        y, hn::Mul (hn::Sub (hn::Sub (hn::Mul (c (2.0f), hn::Abs (y)), c (0.64f)), y), c (amount)));
                });
            break;
        default: break;
    }
}

} // namespace ag::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
