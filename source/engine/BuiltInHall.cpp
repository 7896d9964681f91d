#include "BuiltInHall.h"

#include <cmath>

namespace ag
{

juce::AudioBuffer<float> makeBuiltInHall (double sampleRate)
{
    const int length = (int) (3.5 * sampleRate);
    const int fadeLength = (int) (0.01 * sampleRate);
    const float rate = (float) sampleRate;
    const float fadeSamples = (float) (0.01 * sampleRate);

    juce::AudioBuffer<float> hall (2, juce::jmax (1, length));
    hall.clear();

    // One generator for both channels: the right channel continues the left one's draws, so the
    // two sides are decorrelated.
    juce::Random random (42);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = hall.getWritePointer (channel);
        float state = 0.0f;

        for (int j = 0; j < length; ++j)
        {
            const float t = (float) j / rate;
            const float g = std::min (0.2f + 0.25f * t, 0.95f);
            const float r = random.nextFloat();
            state = (2.0f * r - 1.0f) + g * state;
            const float ramp = j < fadeLength ? (float) j / fadeSamples : 1.0f;
            out[j] = (1.0f - g) * state * std::exp (-2.0f * t) * ramp;
        }
    }

    return hall;
}

} // namespace ag
