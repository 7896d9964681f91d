// The voice mix on lanes. Every loop here is a sum of independent samples, so a vector of samples
// goes at once; each lane does exactly the scalar expression's operations (the gain ramp's sample
// count converted from an integer, multiplied by the step, added to the start, then times the
// source, then onto the row), and the tail past the last whole vector is that scalar expression.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceMixKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "VoiceMixKernels.h"

HWY_BEFORE_NAMESPACE();
namespace ag::voicemix::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<D>;

void AddRamped (const float* srcL, const float* srcR, float prevL, float stepL, float prevR, float stepR, int offset,
                float* const* destsL, float* const* destsR, int numDests, int n)
{
    const D d;
    const DI di;
    const int N = (int) hn::Lanes (d);
    const auto pL = hn::Set (d, prevL), sL = hn::Set (d, stepL);
    const auto pR = hn::Set (d, prevR), sR = hn::Set (d, stepR);
    const auto first = hn::Iota (di, offset + 1);
    int s = 0;
    for (; s + N <= n; s += N)
    {
        const auto ramp = hn::ConvertTo (d, hn::Add (first, hn::Set (di, s)));
        const auto l = hn::Mul (hn::LoadU (d, srcL + s), hn::Add (pL, hn::Mul (sL, ramp)));
        const auto r = hn::Mul (hn::LoadU (d, srcR + s), hn::Add (pR, hn::Mul (sR, ramp)));
        for (int k = 0; k < numDests; ++k)
        {
            hn::StoreU (hn::Add (hn::LoadU (d, destsL[k] + s), l), d, destsL[k] + s);
            hn::StoreU (hn::Add (hn::LoadU (d, destsR[k] + s), r), d, destsR[k] + s);
        }
    }
    for (; s < n; ++s)
    {
        const float ramp = (float) (offset + s + 1);
        const float l = srcL[s] * (prevL + stepL * ramp);
        const float r = srcR[s] * (prevR + stepR * ramp);
        for (int k = 0; k < numDests; ++k)
        {
            destsL[k][s] += l;
            destsR[k][s] += r;
        }
    }
}

void AddScaled (const float* srcL, const float* srcR, float gainL, float gainR, float* const* destsL,
                float* const* destsR, int numDests, int n)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    const auto gL = hn::Set (d, gainL), gR = hn::Set (d, gainR);
    int s = 0;
    for (; s + N <= n; s += N)
    {
        const auto l = hn::Mul (hn::LoadU (d, srcL + s), gL);
        const auto r = hn::Mul (hn::LoadU (d, srcR + s), gR);
        for (int k = 0; k < numDests; ++k)
        {
            hn::StoreU (hn::Add (hn::LoadU (d, destsL[k] + s), l), d, destsL[k] + s);
            hn::StoreU (hn::Add (hn::LoadU (d, destsR[k] + s), r), d, destsR[k] + s);
        }
    }
    for (; s < n; ++s)
    {
        const float l = srcL[s] * gainL;
        const float r = srcR[s] * gainR;
        for (int k = 0; k < numDests; ++k)
        {
            destsL[k][s] += l;
            destsR[k][s] += r;
        }
    }
}

template <int count>
HWY_INLINE void addRows (float* out, const float* direct, const float* const* filtered, const float* amp, int n)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    const float* a = count > 0 ? filtered[0] : nullptr;
    const float* b = count > 1 ? filtered[1] : nullptr;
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

void AddToBus (float* outL, float* outR, const float* directL, const float* directR, const float* const* filteredL,
               const float* const* filteredR, int count, const float* amp, int n)
{
    switch (count)
    {
        case 0:
            addRows<0> (outL, directL, filteredL, amp, n);
            addRows<0> (outR, directR, filteredR, amp, n);
            break;
        case 1:
            addRows<1> (outL, directL, filteredL, amp, n);
            addRows<1> (outR, directR, filteredR, amp, n);
            break;
        default:
            addRows<2> (outL, directL, filteredL, amp, n);
            addRows<2> (outR, directR, filteredR, amp, n);
            break;
    }
}

void Scale (float* x, float gain, int n)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    const auto g = hn::Set (d, gain);
    int s = 0;
    for (; s + N <= n; s += N)
        hn::StoreU (hn::Mul (hn::LoadU (d, x + s), g), d, x + s);
    for (; s < n; ++s)
        x[s] *= gain;
}

} // namespace ag::voicemix::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag::voicemix
{
HWY_EXPORT (AddRamped);
HWY_EXPORT (AddScaled);
HWY_EXPORT (AddToBus);
HWY_EXPORT (Scale);

void addRamped (const float* srcL, const float* srcR, float prevL, float stepL, float prevR, float stepR, int offset,
                float* const* destsL, float* const* destsR, int numDests, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (AddRamped) (srcL, srcR, prevL, stepL, prevR, stepR, offset, destsL, destsR, numDests, n);
}

void addScaled (const float* srcL, const float* srcR, float gainL, float gainR, float* const* destsL,
                float* const* destsR, int numDests, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (AddScaled) (srcL, srcR, gainL, gainR, destsL, destsR, numDests, n);
}

void addToBus (float* outL, float* outR, const float* directL, const float* directR, const float* const* filteredL,
               const float* const* filteredR, int count, const float* amp, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (AddToBus) (outL, outR, directL, directR, filteredL, filteredR, count, amp, n);
}

void scale (float* x, float gain, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (Scale) (x, gain, n);
}
} // namespace ag::voicemix
#endif
