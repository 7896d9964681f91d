#include "Wavetable.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ag
{

namespace
{
constexpr int fftOrder = 11; // 2048 points: one frame
constexpr int numBins = Wavetable::frameSize;
constexpr int nyquistBin = Wavetable::frameSize / 2;

// Tested on the bit pattern rather than with std::isfinite, so the check survives any
// floating-point optimisation setting: an all-ones exponent is an infinity or a NaN.
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}
} // namespace

std::unique_ptr<Wavetable> buildWavetable (const FrameSource& frameSource)
{
    return buildWavetable (frameSource, {});
}

std::unique_ptr<Wavetable> buildWavetable (const FrameSource& frameSource, const std::function<bool()>& shouldStop)
{
    auto table = std::make_unique<Wavetable>();
    table->samples.assign ((size_t) Wavetable::numFloats, 0.0f);

    juce::dsp::FFT fft (fftOrder);
    std::vector<float> frame ((size_t) Wavetable::frameSize);
    std::vector<float> spectrum ((size_t) numBins * 2); // interleaved re, im
    std::vector<float> levelSpectrum ((size_t) numBins * 2);

    for (int f = 0; f < Wavetable::numFrames; ++f)
    {
        if (shouldStop && shouldStop())
            return nullptr;

        std::fill (frame.begin(), frame.end(), 0.0f);
        if (frameSource)
            frameSource (f, frame.data());

        for (auto& x : frame)
            if (isNonFinite (x))
                x = 0.0f;

        std::fill (spectrum.begin(), spectrum.end(), 0.0f);
        std::copy (frame.begin(), frame.end(), spectrum.begin());
        fft.performRealOnlyForwardTransform (spectrum.data(), false);

        spectrum[0] = 0.0f; // DC, every level
        spectrum[1] = 0.0f;

        float gain = 1.0f;

        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            std::copy (spectrum.begin(), spectrum.end(), levelSpectrum.begin());

            // Bins above the level's highest harmonic, up to Nyquist. The inverse transform
            // mirrors the lower half into the upper one, so bins past Nyquist need no care.
            for (int bin = Wavetable::highestHarmonic (level) + 1; bin <= nyquistBin; ++bin)
            {
                levelSpectrum[(size_t) bin * 2] = 0.0f;
                levelSpectrum[(size_t) bin * 2 + 1] = 0.0f;
            }

            // Scaled by 1/2048, so forward then inverse gives back the input.
            fft.performRealOnlyInverseTransform (levelSpectrum.data());

            if (level == 0)
            {
                float peak = 0.0f;
                for (int n = 0; n < Wavetable::frameSize; ++n)
                    peak = std::max (peak, std::abs (levelSpectrum[(size_t) n]));

                // A silent frame is stored as exact zeros at every level.
                gain = peak > 1.0e-9f ? 1.0f / peak : 0.0f;
            }

            float* out = table->samples.data() + Wavetable::offsetOf (f, level);
            for (int n = 0; n < Wavetable::frameSize; ++n)
                out[n] = gain * levelSpectrum[(size_t) n];
            out[Wavetable::frameSize] = out[0];
        }
    }

    return table;
}

} // namespace ag
