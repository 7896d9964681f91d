// The pink filter on lanes. Its six one-pole states do not depend on one another, so they go as one
// vector per sample (two where the lanes are four wide); the unused lanes take zero coefficients and
// stay zero. The sum of the states, the tone filter and the draws stay scalar, in the scalar order.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/NoiseKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "NoiseKernels.h"
#include "Xorshift.h"

HWY_BEFORE_NAMESPACE();
namespace ag::noise::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::CappedTag<float, 8>;

// b[i] = pole[i] * b[i] + gain[i] * w for the six states; the fifth's "- 0.016898 w" is the same
// as adding -0.016898 w.
HWY_ALIGN constexpr float poles[8] = { 0.99886f, 0.99332f, 0.969f, 0.8665f, 0.55f, -0.7616f, 0.0f, 0.0f };
HWY_ALIGN constexpr float gains[8] = {
    0.0555179f, 0.0750759f, 0.153852f, 0.3104856f, 0.5329522f, -0.016898f, 0.0f, 0.0f
};

template <int numVectors>
HWY_INLINE void pinkOn (float* pink, uint32_t& random, float& level, float m, float tone, float* out, int n)
{
    const D d;
    constexpr int N = 8 / numVectors;
    HWY_ALIGN float b[8] = { pink[0], pink[1], pink[2], pink[3], pink[4], pink[5], 0.0f, 0.0f };
    hn::Vec<D> state[numVectors], pole[numVectors], gain[numVectors];
    for (int k = 0; k < numVectors; ++k)
    {
        state[k] = hn::Load (d, b + k * N);
        pole[k] = hn::Load (d, poles + k * N);
        gain[k] = hn::Load (d, gains + k * N);
    }
    uint32_t r = random;
    float lv = level;
    float b6 = pink[6];
    for (int s = 0; s < n; ++s)
    {
        const float w = xorshiftBipolar (r);
        const auto wv = hn::Set (d, w);
        for (int k = 0; k < numVectors; ++k)
        {
            state[k] = hn::Add (hn::Mul (pole[k], state[k]), hn::Mul (gain[k], wv));
            hn::Store (state[k], d, b + k * N);
        }
        const float p = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b6 + 0.5362f * w) * 0.18f;
        b6 = 0.115926f * w;
        lv += (p - lv) * m;
        out[s] = lv + (p - lv) * tone * 0.3f;
    }
    for (int k = 0; k < numVectors; ++k)
        hn::Store (state[k], d, b + k * N);
    for (int i = 0; i < 6; ++i)
        pink[i] = b[i];
    pink[6] = b6;
    random = r;
    level = lv;
}

void FillPink (float* pink, uint32_t& random, float& level, float m, float tone, float* out, int n)
{
    constexpr size_t N = hn::MaxLanes (D());
    if constexpr (N >= 8)
        pinkOn<1> (pink, random, level, m, tone, out, n);
    else if constexpr (N >= 4)
        pinkOn<2> (pink, random, level, m, tone, out, n);
    else if constexpr (N >= 2)
        pinkOn<4> (pink, random, level, m, tone, out, n);
    else
        pinkOn<8> (pink, random, level, m, tone, out, n);
}

} // namespace ag::noise::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ag::noise
{
HWY_EXPORT (FillPink);

void fillPink (float* pink, uint32_t& random, float& level, float m, float tone, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (FillPink) (pink, random, level, m, tone, out, n);
}

} // namespace ag::noise
#endif
