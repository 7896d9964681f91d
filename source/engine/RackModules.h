#pragma once

// Small kernels the rack modules share: the dB-to-gain rule, the compressor's envelope follower
// and gain computer, and the utility's state-variable stage. All run on the audio thread and
// never allocate.

#include <algorithm>
#include <cmath>

namespace ag
{

// A level in dB as a linear gain; at or below -100 dB the level is silence.
inline float rackGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

// The compressor's static curve and envelope follower. The coefficients and the curve are set
// once per block; computeGain runs per sample and per band.
struct Compressor
{
    float attack = 0.0f;     // exp(-1 / (attack ms x rate)): the follower's rising coefficient
    float release = 0.0f;    // the same for a falling level
    float threshold = 0.0f;  // dB
    float ratio = 1.0f;

    // Follows the level into `envelope` and returns the linear gain for it. Above the threshold
    // the level is pulled down by (1 - 1/ratio) per dB; with `upward`, a band below the threshold
    // (but above -70 dB) is lifted at half that slope, by at most 12 dB.
    float computeGain (float& envelope, float level, bool upward) const noexcept
    {
        const float c = level > envelope ? attack : release;
        envelope = (1.0f - c) * level + c * envelope;

        // 20 log10(e) and 10^(G/20) through base 2, which the library computes faster.
        const float levelDb = envelope > 0.0f ? std::max (6.0205999f * std::log2 (envelope), -100.0f) : -100.0f;
        const float slope = 1.0f - 1.0f / ratio;

        float gainDb = 0.0f;
        if (levelDb > threshold)
            gainDb = -slope * (levelDb - threshold);
        else if (upward && levelDb > -70.0f)
            gainDb = std::min (0.5f * slope * (threshold - levelDb), 12.0f);

        return gainDb > -100.0f ? std::exp2 (0.16609640f * gainDb) : 0.0f;
    }
};

// One state-variable stage with trapezoidal integration, the utility's high- and low-pass.
// Same maths as the voice filters' stage: g = tan(pi fc / rate), k = 2 - 1.98 resonance.
struct RackSvf
{
    float ic1eq = 0.0f, ic2eq = 0.0f; // the two integrator states
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;

    // Sets the coefficients only; the states carry on.
    void set (float cutoff, float resonance, float sampleRate) noexcept
    {
        const float fc = std::clamp (cutoff, 10.0f, 0.49f * sampleRate);
        const float g = std::tan (3.14159265358979f * fc / sampleRate);
        k = 2.0f - 1.98f * std::clamp (resonance, 0.0f, 1.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void clear() noexcept { ic1eq = ic2eq = 0.0f; }

    // Advances the stage by one sample; band and low are the stage's band- and low-pass outputs.
    void tick (float x, float& band, float& low) noexcept
    {
        const float e = x - ic2eq;
        band = a1 * ic1eq + a2 * e;
        low = ic2eq + a2 * ic1eq + a3 * e;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
    }

    float highPass (float x) noexcept
    {
        float band, low;
        tick (x, band, low);
        return x - k * band - low;
    }

    float lowPass (float x) noexcept
    {
        float band, low;
        tick (x, band, low);
        return low;
    }
};

} // namespace ag
