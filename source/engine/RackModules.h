#pragma once

// Small kernels the rack modules share: the dB-to-gain rule and the compressor's envelope
// follower and gain computer (the utility's filters are the StateVariable.h stage). All run on
// the audio thread and never allocate.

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

} // namespace ag
