#pragma once

// The voice's noise generator: White, Pink, Crackle, Digital and Wind, all drawn from the voice's
// own generator so a voice fed the same notes makes the same noise. The tone coefficient m and
// the Wind band-pass are set once per sub-block; one call fills a stretch of samples.

#include "ChoiceTypes.h"
#include "NoiseKernels.h"
#include "Voice.h"
#include "Xorshift.h"

#include <algorithm>

namespace ag
{

// numSamples noise samples of `type` at `tone` 0..1 into out; m = 1 - exp (-2 pi 200 x 100^tone
// / rate) is the tone filter's coefficient. The type is chosen once and the states stay in
// registers; every sample draws first from the voice's generator, whatever the type. This is the
// reference form: fillNoise gives its bits, with the pink filter's states on lanes.
inline void fillNoiseScalar (Voice& voice, int type, float tone, float m, float* out, int numSamples) noexcept
{
    uint32_t random = voice.randomState;
    float level = voice.noiseLevel;
    const int n = numSamples;
    switch (type)
    {
        case noiseWhite:
            for (int s = 0; s < n; ++s)
            {
                const float w = xorshiftBipolar (random);
                level += (w - level) * m;
                out[s] = level + (w - level) * tone * 0.3f;
            }
            break;

        case noisePink:
        {
            float b[7];
            std::copy (voice.pink, voice.pink + 7, b);
            for (int s = 0; s < n; ++s)
            {
                const float w = xorshiftBipolar (random);
                b[0] = 0.99886f * b[0] + 0.0555179f * w;
                b[1] = 0.99332f * b[1] + 0.0750759f * w;
                b[2] = 0.969f * b[2] + 0.153852f * w;
                b[3] = 0.8665f * b[3] + 0.3104856f * w;
                b[4] = 0.55f * b[4] + 0.5329522f * w;
                b[5] = -0.7616f * b[5] - 0.016898f * w;
                const float p = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.18f;
                b[6] = 0.115926f * w;
                level += (p - level) * m;
                out[s] = level + (p - level) * tone * 0.3f;
            }
            std::copy (b, b + 7, voice.pink);
            break;
        }

        case noiseCrackle:
            for (int s = 0; s < n; ++s)
            {
                xorshiftStep (random);
                out[s] = xorshiftUnit (random) < tone * 0.002f + 0.0008f ? (2.0f * xorshiftUnit (random) - 1.0f) * 2.0f
                                                                         : 0.0f;
            }
            break;

        case noiseDigital:
        {
            float counter = voice.noiseCounter;
            const float hold = (1.0f - tone) * 60.0f + 1.0f;
            for (int s = 0; s < n; ++s)
            {
                xorshiftStep (random);
                counter += 1.0f;
                if (counter >= hold)
                {
                    counter = 0.0f;
                    level = xorshiftBipolar (random);
                }
                out[s] = level;
            }
            voice.noiseCounter = counter;
            break;
        }

        case noiseWind:
        {
            auto f = voice.wind;
            for (int s = 0; s < n; ++s)
            {
                const float w = xorshiftBipolar (random);
                out[s] = 2.5f * f.tick (w).band;
            }
            voice.wind = f;
            break;
        }

        default:
            for (int s = 0; s < n; ++s)
            {
                xorshiftStep (random);
                out[s] = 0.0f;
            }
            break;
    }
    voice.randomState = random;
    voice.noiseLevel = level;
}

inline void fillNoise (Voice& voice, int type, float tone, float m, float* out, int numSamples) noexcept
{
    if (type == noisePink)
        noise::fillPink (voice.pink, voice.randomState, voice.noiseLevel, m, tone, out, numSamples);
    else if (type == noiseWhite)
        noise::fillWhite (voice.randomState, voice.noiseLevel, m, tone, out, numSamples);
    else
        fillNoiseScalar (voice, type, tone, m, out, numSamples);
}

// One noise sample; see fillNoise.
inline float nextNoiseSample (Voice& voice, int type, float tone, float m) noexcept
{
    float out = 0.0f;
    fillNoise (voice, type, tone, m, &out, 1);
    return out;
}

} // namespace ag
