#pragma once

// Measures of rendered signals, shared by every test program (it needs nothing but the
// framework's audio buffers): peak and RMS levels over a buffer or a stretch of it, over a
// stretch of a plain channel, and whether every sample is finite.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ag::test
{

// The largest magnitude on any channel over count samples from start; count -1 runs to the end.
inline float peak (const juce::AudioBuffer<float>& buffer, int start = 0, int count = -1)
{
    if (count < 0)
        count = buffer.getNumSamples() - start;
    float result = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = std::max (result, buffer.getMagnitude (c, start, count));
    return result;
}

// One channel's RMS level over count samples from start; count -1 runs to the end.
inline float rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int count = -1)
{
    if (count < 0)
        count = buffer.getNumSamples() - start;
    return buffer.getRMSLevel (channel, start, count);
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// The largest magnitude of samples[start] up to (not including) samples[end].
inline float peak (const std::vector<float>& samples, int start, int end)
{
    float result = 0.0f;
    for (int i = start; i < end; ++i)
        result = std::max (result, std::abs (samples[(size_t) i]));
    return result;
}

// The RMS level of samples[start] up to (not including) samples[end], summed in double.
inline float rms (const std::vector<float>& samples, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];
    return end > start ? (float) std::sqrt (sum / (end - start)) : 0.0f;
}

} // namespace ag::test
