#pragma once

// Measurements shared by the wavetable tests: the spectrum of one 2048-sample cycle, a factory
// frame or table built the way the bank builds it, and the 48-bit generator the seeded families
// are specified with, written out independently of the framework's own.

#include "engine/FactoryWavetables.h"
#include "engine/Wavetable.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace ag::test
{

// Bin k (0..1024) of one cycle, scaled so a sine of amplitude a at harmonic k reads a: the
// magnitude is the harmonic's amplitude, the argument its phase relative to a cosine.
inline std::vector<std::complex<double>> cycleSpectrum (const float* cycle)
{
    juce::dsp::FFT fft (11);
    std::vector<float> buffer (4096, 0.0f);
    std::copy (cycle, cycle + 2048, buffer.begin());
    fft.performRealOnlyForwardTransform (buffer.data());

    std::vector<std::complex<double>> bins (1025);
    for (int k = 0; k <= 1024; ++k)
    {
        const double scale = (k == 0 || k == 1024) ? 1.0 / 2048.0 : 2.0 / 2048.0;
        bins[(size_t) k] = { buffer[(size_t) k * 2] * scale, buffer[(size_t) k * 2 + 1] * scale };
    }
    return bins;
}

inline std::vector<double> harmonicAmplitudes (const float* cycle)
{
    const auto bins = cycleSpectrum (cycle);
    std::vector<double> amplitudes (bins.size());
    for (size_t k = 0; k < bins.size(); ++k)
        amplitudes[k] = std::abs (bins[k]);
    return amplitudes;
}

inline std::vector<float> factoryFrame (int family, int variant, int frame)
{
    std::vector<float> out (2048, 0.0f);
    generateFactoryFrame (family, variant, frame, out.data());
    return out;
}

inline std::unique_ptr<Wavetable> buildFactoryTable (int index)
{
    return buildWavetable ([index] (int frame, float* out) {
        generateFactoryFrame (index / kFactoryVariantCount, index % kFactoryVariantCount, frame, out);
    });
}

// seed' = (seed x 25214903917 + 11) mod 2^48; a draw is bits 16..47 over 2^32.
struct Lcg48
{
    std::uint64_t seed;
    double next()
    {
        seed = (seed * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        return (double) (std::uint32_t) (seed >> 16) / 4294967296.0;
    }
};

} // namespace ag::test
