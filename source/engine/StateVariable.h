#pragma once

// One trapezoidal state-variable stage: the voice filters' stages, the rack's utility high- and
// low-pass and the Wind noise's band-pass all run this kernel. With g = tan (pi fc / fs):
//   a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2, and k = 1 / Q (2 - 1.98 res).

#include "Pi.h"

#include <algorithm>
#include <cmath>

namespace ag
{

struct SvfCoefficients
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 2.0f;

    // Coefficients only; the states keep ringing.
    void set (float cutoff, float resonance, float sampleRate) noexcept
    {
        const float fc = std::clamp (cutoff, 10.0f, 0.49f * sampleRate);
        const float g = std::tan (piF * fc / sampleRate);
        k = 2.0f - 1.98f * std::clamp (resonance, 0.0f, 1.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // The same coefficients worked out in double precision from a prewarped g and a fixed k, for
    // a stage whose frequency comes from double-precision maths (the Wind's sweep).
    void setWarped (double g, double damping) noexcept
    {
        const double d1 = 1.0 / (1.0 + g * (g + damping));
        a1 = (float) d1;
        a2 = (float) (g * d1);
        a3 = (float) (g * g * d1);
        k = (float) damping;
    }

    struct Outputs
    {
        float low, band, high;
    };

    // One sample: e = in - s2; band = s1 a1 + a2 e; low = s2 + a2 s1 + a3 e. Always inlined, so
    // that a block loop keeps the states in registers.
    [[gnu::always_inline]] Outputs tick (float in) noexcept
    {
        const float e = in - ic2eq;
        const float band = ic1eq * a1 + a2 * e;
        const float low = ic2eq + a2 * ic1eq + a3 * e;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { low, band, in - k * band - low };
    }

    void clear() noexcept { ic1eq = ic2eq = 0.0f; }
};

} // namespace ag
