#pragma once

// The voice's noise generator: White, Pink, Crackle, Digital and Wind, all drawn from the voice's
// own generator so a voice fed the same notes makes the same noise. The tone coefficient m and
// the Wind band-pass are set once per sub-block; one call is one sample.

#include "Voice.h"
#include "Xorshift.h"

namespace ag
{

enum NoiseType : int { noiseWhite = 0, noisePink, noiseCrackle, noiseDigital, noiseWind };

// One noise sample of `type` at `tone` 0..1; m = 1 - exp (-2 pi 200 x 100^tone / rate) is the
// tone filter's coefficient.
inline float nextNoiseSample (Voice& voice, int type, float tone, float m) noexcept
{
    const float w = xorshiftBipolar (voice.randomState);
    switch (type)
    {
        case noiseWhite:
            voice.noiseLevel += (w - voice.noiseLevel) * m;
            return voice.noiseLevel + (w - voice.noiseLevel) * tone * 0.3f;

        case noisePink:
        {
            float* b = voice.pink;
            b[0] = 0.99886f * b[0] + 0.0555179f * w;
            b[1] = 0.99332f * b[1] + 0.0750759f * w;
            b[2] = 0.969f * b[2] + 0.153852f * w;
            b[3] = 0.8665f * b[3] + 0.3104856f * w;
            b[4] = 0.55f * b[4] + 0.5329522f * w;
            b[5] = -0.7616f * b[5] - 0.016898f * w;
            const float p = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.18f;
            b[6] = 0.115926f * w;
            voice.noiseLevel += (p - voice.noiseLevel) * m;
            return voice.noiseLevel + (p - voice.noiseLevel) * tone * 0.3f;
        }

        case noiseCrackle:
            if (xorshiftUnit (voice.randomState) < tone * 0.002f + 0.0008f)
                return (2.0f * xorshiftUnit (voice.randomState) - 1.0f) * 2.0f;
            return 0.0f;

        case noiseDigital:
            voice.noiseCounter += 1.0f;
            if (voice.noiseCounter >= (1.0f - tone) * 60.0f + 1.0f)
            {
                voice.noiseCounter = 0.0f;
                voice.noiseLevel = xorshiftBipolar (voice.randomState);
            }
            return voice.noiseLevel;

        case noiseWind:
        {
            auto& f = voice.wind;
            const float band = f.ic1eq * f.a1 + f.a2 * (w - f.ic2eq);
            const float low = f.ic1eq * f.a2 + f.ic2eq + f.a3 * (w - f.ic2eq);
            f.ic1eq = 2.0f * band - f.ic1eq;
            f.ic2eq = 2.0f * low - f.ic2eq;
            return 2.5f * band;
        }

        default: return 0.0f;
    }
}

} // namespace ag
