// The noise on lanes. Each stretch's draws are made first (see drawBipolar), then the filters run
// over them. The pink filter's six one-pole states do not depend on one another, so they go as one
// vector per sample (two where the lanes are four wide); the unused lanes take zero coefficients and
// stay zero. The sum of the states and the tone filter stay scalar, in the scalar order.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/NoiseKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "NoiseKernels.h"
#include "Xorshift.h"

#include <algorithm>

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

// The stretch each pass covers: a voice's sub-block.
constexpr int chunk = 32;

// n bipolar draws into w, as xorshiftBipolar makes them one at a time: the generator's steps run
// first in a tight loop, then the conversions go a vector at a time. A state taken as a signed
// integer with its top bit flipped, plus 2^31, is the state exactly in double, so the conversion
// and its rounding to float are the scalar ones; the top states that round to 1 are held just
// below it by the minimum, as the scalar comparison holds them.
HWY_INLINE void drawBipolar (uint32_t& random, float* HWY_RESTRICT w, int n)
{
    const hn::CappedTag<double, 4> dd;
    const hn::Rebind<int32_t, decltype (dd)> di;
    const hn::Rebind<float, decltype (dd)> df;
    const int M = (int) hn::Lanes (dd);
    HWY_ALIGN uint32_t raw[chunk];
    uint32_t r = random;
    for (int s = 0; s < n; ++s)
        raw[s] = xorshiftStep (r);
    random = r;

    const auto flip = hn::Set (di, (int32_t) 0x80000000u);
    const auto offset = hn::Set (dd, 2147483648.0);
    const auto scale = hn::Set (dd, 1.0 / 4294967296.0);
    const auto below = hn::Set (df, 0.99999994f);
    const auto two = hn::Set (df, 2.0f), one = hn::Set (df, 1.0f);
    int s = 0;
    for (; s + M <= n; s += M)
    {
        const auto i = hn::Xor (hn::LoadU (di, reinterpret_cast<const int32_t*> (raw) + s), flip);
        const auto exact = hn::Add (hn::PromoteTo (dd, i), offset);
        const auto u = hn::Min (hn::DemoteTo (df, hn::Mul (exact, scale)), below);
        hn::StoreU (hn::Sub (hn::Mul (two, u), one), df, w + s);
    }
    for (; s < n; ++s)
    {
        const auto u = (float) ((double) raw[s] * (1.0 / 4294967296.0));
        w[s] = 2.0f * (u < 1.0f ? u : 0.99999994f) - 1.0f;
    }
}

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
    float lv = level;
    float b6 = pink[6];
    HWY_ALIGN float draws[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int length = std::min (chunk, n - start);
        drawBipolar (random, draws, length);
        float* const o = out + start;
        for (int s = 0; s < length; ++s)
        {
            const float w = draws[s];
            const auto wv = hn::Set (d, w);
            for (int k = 0; k < numVectors; ++k)
            {
                state[k] = hn::Add (hn::Mul (pole[k], state[k]), hn::Mul (gain[k], wv));
                hn::Store (state[k], d, b + k * N);
            }
            const float p = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b6 + 0.5362f * w) * 0.18f;
            b6 = 0.115926f * w;
            lv += (p - lv) * m;
            o[s] = lv + (p - lv) * tone * 0.3f;
        }
    }
    for (int k = 0; k < numVectors; ++k)
        hn::Store (state[k], d, b + k * N);
    for (int i = 0; i < 6; ++i)
        pink[i] = b[i];
    pink[6] = b6;
    level = lv;
}

void FillWhite (uint32_t& random, float& level, float m, float tone, float* out, int n)
{
    HWY_ALIGN float draws[chunk];
    float lv = level;
    for (int start = 0; start < n; start += chunk)
    {
        const int length = std::min (chunk, n - start);
        drawBipolar (random, draws, length);
        float* const o = out + start;
        for (int s = 0; s < length; ++s)
        {
            const float w = draws[s];
            lv += (w - lv) * m;
            o[s] = lv + (w - lv) * tone * 0.3f;
        }
    }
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
HWY_EXPORT (FillWhite);

void fillPink (float* pink, uint32_t& random, float& level, float m, float tone, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (FillPink) (pink, random, level, m, tone, out, n);
}

void fillWhite (uint32_t& random, float& level, float m, float tone, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (FillWhite) (random, level, m, tone, out, n);
}

} // namespace ag::noise
#endif
