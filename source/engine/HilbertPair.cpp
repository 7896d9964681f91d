#include "HilbertPair.h"

namespace ag
{

namespace
{
constexpr float realCoefficients[4] = { 0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f };
constexpr float imaginaryCoefficients[4] = { 0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f };
} // namespace

float HilbertPair::runChain (Chain& chain, const float (&coefficients)[4], float x) noexcept
{
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        auto& s = chain[i];
        const float y = coefficients[i] * (x + s.y2) - s.x2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        x = y;
    }
    return x;
}

void HilbertPair::process (float x, float& re, float& im) noexcept
{
    // The first chain's coefficients are the ones that need the extra sample: with it the two
    // outputs stay 90 degrees apart within a degree from 20 Hz to 20 kHz.
    re = delayedReal;
    delayedReal = runChain (realChain, realCoefficients, x);
    im = runChain (imaginaryChain, imaginaryCoefficients, x);
}

void HilbertPair::reset() noexcept
{
    realChain = {};
    imaginaryChain = {};
    delayedReal = 0.0f;
}

} // namespace ag
