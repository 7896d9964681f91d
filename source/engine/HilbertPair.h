#pragma once

#include <array>
#include <cstddef>

namespace ag
{

// Splits one signal into two outputs that stand 90 degrees apart over the audio band: the
// frequency shifter's analytic signal. Two chains of four second-order allpass stages share the
// input; each stage computes y = c (x + y[n-2]) - x[n-2]. The first chain's output is delayed
// by one sample, which completes the quadrature between the chains: the second chain's output
// then leads the first by 90 degrees.
//
// process runs on the audio thread and never allocates; reset clears the state only.
class HilbertPair
{
public:
    void process (float x, float& re, float& im) noexcept;
    void reset() noexcept;

private:
    struct Stage
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    using Chain = std::array<Stage, 4>;

    static float runChain (Chain& chain, const float (&coefficients)[4], float x) noexcept;

    Chain realChain {}, imaginaryChain {};
    float delayedReal = 0.0f;
};

} // namespace ag
