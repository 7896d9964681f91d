// The voice mix on lanes. Every loop here is a sum of independent samples, so a vector of samples
// goes at once; each lane does exactly the scalar expression's operations (the gain ramp's sample
// count converted from an integer, multiplied by the step, added to the start, then times the
// source, then onto the row), and the tail past the last whole vector is that scalar expression.

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again under this name for each instruction set it builds, so
// the path has to resolve from the include directories. The code between the namespace macros is
// compiled once per target, each time in a different HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "engine/VoiceMixKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "VoiceMixKernels.h"

#include <algorithm>

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the current target's instruction
// set enabled; a kernel moved outside the pair would lose it.
HWY_BEFORE_NAMESPACE();
namespace ag::voicemix::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<D>;

// One row onto which v goes: 0 + v when fresh, the row's value + v otherwise.
HWY_INLINE void addTo (float* __restrict row, bool fresh, hn::Vec<D> v, int s)
{
    const D d;
    // A fresh row is not read, so it may hold leftovers from earlier use. Adding to zero instead
    // of storing v directly turns -0 into +0, just as a zeroed row would.
    const auto base = fresh ? hn::Zero (d) : hn::LoadU (d, row + s);
    hn::StoreU (hn::Add (base, v), d, row + s);
}

// Zeroes row[from .. rowLength), a whole vector at a time where the row allows.
HWY_INLINE void zeroRow (float* __restrict row, int from, int rowLength)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    int s = from;
    // Steps singly up to an index that is a multiple of N. With from = 20, rowLength = 32 and N =
    // 8, this clears 20 to 23, the vector loop 24 to 31, and the last loop has nothing left.
    for (; s < rowLength && s % N != 0; ++s)
        row[s] = 0.0f;
    for (; s + N <= rowLength; s += N)
        hn::StoreU (hn::Zero (d), d, row + s);
    for (; s < rowLength; ++s)
        row[s] = 0.0f;
}

// A whole row of a length known here: a few stores in line, where a loop over a length known
// only at run time becomes a call to memset.
template <int length>
HWY_INLINE void zeroWholeRow (float* __restrict row)
{
    const D d;
    constexpr int N = (int) hn::MaxLanes (D());
    // There is no tail loop, so the length has to be a whole number of vectors: 32 samples on 8
    // lanes are four stores.
    static_assert (length % N == 0);
    for (int s = 0; s < length; s += N)
        hn::StoreU (hn::Zero (d), d, row + s);
}

// Both choices are template parameters, so the sample loops carry no test for them. The __restrict
// pointers require that the rows overlap neither each other nor the source.
template <bool ramped, int numRows>
HWY_INLINE void addSource (const Source& src, int offset, int rowLength, int n)
{
    const D d;
    const DI di;
    const int N = (int) hn::Lanes (d);
    const float* __restrict left = src.left;
    const float* __restrict right = src.right;
    float* __restrict l0 = src.rowsL[0];
    float* __restrict r0 = src.rowsR[0];
    float* __restrict l1 = numRows > 1 ? src.rowsL[1] : nullptr;
    float* __restrict r1 = numRows > 1 ? src.rowsR[1] : nullptr;
    // With one row, l1 and r1 are null; fresh1 is then forced to false, which keeps the zeroing at
    // the end away from them.
    const bool fresh0 = src.fresh[0], fresh1 = numRows > 1 && src.fresh[1];
    const float startL = src.startL, stepL = src.stepL, startR = src.startR, stepR = src.stepR;
    const auto aL = hn::Set (d, startL), bL = hn::Set (d, stepL);
    const auto aR = hn::Set (d, startR), bR = hn::Set (d, stepR);
    // The ramp position is an integer count converted afresh for each vector, so no rounding error
    // builds up along the ramp. With offset = 32 and four lanes the first vector holds 33, 34, 35,
    // 36 and the next 37 to 40.
    auto count = hn::Iota (di, offset + 1);
    const auto lanes = hn::Set (di, N);

    int s = 0;
    for (; s + N <= n; s += N)
    {
        hn::Vec<D> gl = aL, gr = aR;
        if constexpr (ramped)
        {
            const auto ramp = hn::ConvertTo (d, count);
            count = hn::Add (count, lanes);
            gl = hn::Add (aL, hn::Mul (bL, ramp));
            gr = hn::Add (aR, hn::Mul (bR, ramp));
        }
        const auto l = hn::Mul (hn::LoadU (d, left + s), gl);
        const auto r = hn::Mul (hn::LoadU (d, right + s), gr);
        addTo (l0, fresh0, l, s);
        addTo (r0, fresh0, r, s);
        if constexpr (numRows > 1)
        {
            addTo (l1, fresh1, l, s);
            addTo (r1, fresh1, r, s);
        }
    }
    // Carries on at the s where the vectors stopped: for n = 10 and N = 4 it handles samples 8 and
    // 9, with ramp counts offset + 9 and offset + 10.
    for (; s < n; ++s)
    {
        float l, r;
        if constexpr (ramped)
        {
            const float ramp = (float) (offset + s + 1);
            l = left[s] * (startL + stepL * ramp);
            r = right[s] * (startR + stepR * ramp);
        }
        else
        {
            l = left[s] * startL;
            r = right[s] * startR;
        }
        l0[s] = (fresh0 ? 0.0f : l0[s]) + l;
        r0[s] = (fresh0 ? 0.0f : r0[s]) + r;
        if constexpr (numRows > 1)
        {
            l1[s] = (fresh1 ? 0.0f : l1[s]) + l;
            r1[s] = (fresh1 ? 0.0f : r1[s]) + r;
        }
    }
    // Only a fresh row needs its end cleared, since it may hold old values there; clearing a row
    // that is not fresh would wipe what it already carries past n.
    if (n < rowLength)
    {
        if (fresh0)
        {
            zeroRow (l0, n, rowLength);
            zeroRow (r0, n, rowLength);
        }
        if (fresh1)
        {
            zeroRow (l1, n, rowLength);
            zeroRow (r1, n, rowLength);
        }
    }
}

void MixSources (const Source* sources, int count, int offset, float* const* zeroed, int numZeroed, int rowLength,
                 float* amp, float ampGain, int n)
{
    // Order matters: a source marked fresh for a row discards that row's contents, so it has to
    // come before the others that add to it. Float sums also depend on the order of adding.
    for (int i = 0; i < count; ++i)
    {
        const Source& src = sources[i];
        if (src.ramped)
        {
            if (src.numRows > 1)
                addSource<true, 2> (src, offset, rowLength, n);
            else
                addSource<true, 1> (src, offset, rowLength, n);
        }
        else
        {
            if (src.numRows > 1)
                addSource<false, 2> (src, offset, rowLength, n);
            else
                addSource<false, 1> (src, offset, rowLength, n);
        }
    }

    const D d;
    const int N = (int) hn::Lanes (d);
    for (int i = 0; i < numZeroed; ++i)
    {
        if (rowLength == 32)
            zeroWholeRow<32> (zeroed[i]);
        else
            zeroRow (zeroed[i], 0, rowLength);
    }

    const auto g = hn::Set (d, ampGain);
    int s = 0;
    // Scales amp in place, so a second call on the same buffer applies the gain twice. Values from
    // n on stay as they were.
    for (; s + N <= n; s += N)
        hn::StoreU (hn::Mul (hn::LoadU (d, amp + s), g), d, amp + s);
    for (; s < n; ++s)
        amp[s] *= ampGain;
}

template <int count>
HWY_INLINE void addRows (float* __restrict out, const float* __restrict direct, const float* const* filtered,
                         const float* __restrict amp, int n)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    const float* __restrict a = count > 0 ? filtered[0] : nullptr;
    const float* __restrict b = count > 1 ? filtered[1] : nullptr;
    int s = 0;
    for (; s + N <= n; s += N)
    {
        auto x = hn::LoadU (d, direct + s);
        if constexpr (count > 0)
            x = hn::Add (x, hn::LoadU (d, a + s));
        if constexpr (count > 1)
            x = hn::Add (x, hn::LoadU (d, b + s));
        hn::StoreU (hn::Add (hn::LoadU (d, out + s), hn::Mul (x, hn::LoadU (d, amp + s))), d, out + s);
    }
    for (; s < n; ++s)
    {
        float x = direct[s];
        if constexpr (count > 0)
            x = x + a[s];
        if constexpr (count > 1)
            x = x + b[s];
        out[s] += x * amp[s];
    }
}

void AddToBuses (const BusShare* shares, int count, const float* amp, int n)
{
    // A share is finished before the next one loads its outputs, so shares naming the same bus
    // accumulate.
    for (int i = 0; i < count; ++i)
    {
        const BusShare& share = shares[i];
        switch (share.count)
        {
            case 0:
                addRows<0> (share.outL, share.directL, share.filteredL, amp, n);
                addRows<0> (share.outR, share.directR, share.filteredR, amp, n);
                break;
            case 1:
                addRows<1> (share.outL, share.directL, share.filteredL, amp, n);
                addRows<1> (share.outR, share.directR, share.filteredR, amp, n);
                break;
            // Any count other than 0 or 1 lands here and reads two filter rows, the most a
            // BusShare holds.
            default:
                addRows<2> (share.outL, share.directL, share.filteredL, amp, n);
                addRows<2> (share.outR, share.directR, share.filteredR, amp, n);
                break;
        }
    }
}

} // namespace ag::voicemix::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag::voicemix
{
// HWY_ONCE lets this part through in a single pass; the export builds the table of per-target
// versions from which the dispatch below picks one for the running processor.
HWY_EXPORT (MixSources);
HWY_EXPORT (AddToBuses);

void mixSources (const Source* sources, int count, int offset, float* const* zeroed, int numZeroed, int rowLength,
                 float* amp, float ampGain, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (MixSources) (sources, count, offset, zeroed, numZeroed, rowLength, amp, ampGain, n);
}

void addToBuses (const BusShare* shares, int count, const float* amp, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (AddToBuses) (shares, count, amp, n);
}

} // namespace ag::voicemix
#endif
