#include "AdditiveRenderer.h"

#include "Wavetable.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace ag
{

namespace
{
constexpr int fftOrder = 11;
constexpr int numBins = Wavetable::frameSize;

struct ThreadTransform
{
    juce::dsp::FFT fft { fftOrder };
    std::array<float, (size_t) numBins * 2> bins {}; // interleaved re, im
};

ThreadTransform& transformForThisThread()
{
    thread_local ThreadTransform transform;
    return transform;
}
} // namespace

void renderAdditiveFrame (float* out, int harmonics, const std::function<double (int)>& amplitude,
                          const std::function<double (int)>& phase)
{
    auto& transform = transformForThisThread();
    auto& bins = transform.bins;
    std::fill (bins.begin(), bins.end(), 0.0f);

    const int count = std::min (harmonics, kMaxAdditiveHarmonic);

    // The inverse transform's real part of bin (A sin phi, -A cos phi), with its mirror image,
    // is (2A / 2048) sin(2 pi h n / 2048 + phi): A / 1024 per harmonic.
    for (int h = 1; h <= count; ++h)
    {
        const double a = amplitude (h);
        const double phi = phase ? phase (h) : 0.0;
        bins[(size_t) h * 2] = (float) (a * std::sin (phi));
        bins[(size_t) h * 2 + 1] = (float) (-a * std::cos (phi));
    }

    transform.fft.performRealOnlyInverseTransform (bins.data());

    for (int n = 0; n < Wavetable::frameSize; ++n)
        out[n] += bins[(size_t) n];
}

} // namespace ag
