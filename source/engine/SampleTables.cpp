#include "SampleTables.h"

#include "AdditiveRenderer.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ag
{

namespace
{
constexpr int frameSize = Wavetable::frameSize;
constexpr int fftOrder = 13;
constexpr int fftSize = 1 << fftOrder; // 8192
constexpr int numBins = fftSize / 2;   // magnitudes kept of each spectrum
// A partial whose main lobe holds this share of the spectrum's energy (the rest 17 dB or more
// below it) is taken as the pitch.
constexpr double lonePartialShare = 0.98;
// A candidate pitch whose own partial and third harmonic hold less than this share of the energy
// of its second and fourth (30 dB below) is taken as silent there...
constexpr double nearSilentShare = 0.001;
// ... and its double as a strong partial when it is within 12 dB of the loudest one.
constexpr double strongPartialShare = 0.25;

// The symmetric Hann window of the analysis, in single precision.
std::vector<float> makeHannWindow()
{
    std::vector<float> w ((size_t) fftSize);
    for (int i = 0; i < fftSize; ++i)
        w[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (fftSize - 1));
    return w;
}

// Magnitudes of the windowed block of m starting at `start` (zero past the end).
struct Spectrum
{
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window = makeHannWindow();
    std::vector<float> work = std::vector<float> ((size_t) fftSize * 2);

    const float* at (const std::vector<float>& m, int start)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        const int len = (int) m.size();
        for (int i = 0; i < fftSize && start + i < len; ++i)
            work[(size_t) i] = window[(size_t) i] * m[(size_t) (start + i)];
        fft.performFrequencyOnlyForwardTransform (work.data());
        return work.data();
    }
};

// The largest magnitude within `reach` bins of bin k, and where it lies.
std::pair<int, double> strongestNear (const float* mags, int k, int reach)
{
    int at = std::clamp (k, 0, numBins - 1);
    for (int b = std::max (0, k - reach); b <= std::min (numBins - 1, k + reach); ++b)
        if (mags[b] > mags[at])
            at = b;
    return { at, (double) mags[at] };
}

// The harmonic product also scores well an octave below a fundamental that holds most of the
// energy: its first harmonic is then empty and its second one full. Where the chosen bin k and its
// third harmonic are next to silent while its second is a strong partial, the harmonics the product
// weighed are those of the double, and the double is the pitch. A missing fundamental is not
// moved, since its third harmonic sounds. The double is taken at its own peak bin, so the pitch
// stays on the partial; it is checked again, up to three octaves.
int octaveOfStrongDouble (const float* mags, int k)
{
    double loudest = 0.0;
    for (int b = 1; b < numBins; ++b)
        loudest = std::max (loudest, (double) mags[b]);

    for (int step = 0; step < 3 && 4 * k + 3 < numBins; ++step)
    {
        const auto energy = [&] (int h) { return std::pow (strongestNear (mags, h * k, h <= 2 ? 2 : 3).second, 2.0); };
        const double odd = energy (1) + energy (3);
        const double even = energy (2) + energy (4);
        const auto [doubleAt, doubleLevel] = strongestNear (mags, 2 * k, 2);
        if (!(odd < nearSilentShare * even && doubleLevel >= strongPartialShare * loudest))
            break;
        k = doubleAt;
    }
    return k;
}

void copyExactFrame (const std::vector<float>& m, int sourceFrame, float* out)
{
    std::copy_n (m.data() + (size_t) sourceFrame * frameSize, frameSize, out);
}

void spreadFrame (const std::vector<float>& m, int frame, float* out)
{
    const int len = (int) m.size();
    const double step = len < frameSize ? (double) len / frameSize : 1.0;
    const int span = (int) std::ceil (frameSize * step);
    const int range = std::max (len - span - 1, 0);
    const int start = (int) ((double) range * frame / 31.0);

    for (int n = 0; n < frameSize; ++n)
    {
        const double p = n * step + start;
        const int i = std::clamp ((int) p, 0, len - 1);
        const float a = m[(size_t) i];
        const float b = m[(size_t) std::min (len - 1, i + 1)];
        out[n] = a + (b - a) * (float) (p - std::trunc (p));
    }

    // Blends the end of the window into its start, so the cycle loops without a click.
    for (int j = 0; j < 128; ++j)
    {
        const float t = (float) j / 128.0f;
        out[1920 + j] = (1.0f - t) * out[1920 + j] + t * out[j];
    }
}
} // namespace

std::vector<float> mixToMono (const juce::AudioBuffer<float>& audio)
{
    const int channels = audio.getNumChannels();
    std::vector<float> mono ((size_t) audio.getNumSamples(), 0.0f);
    if (channels == 0)
        return mono;

    const float scale = 1.0f / (float) channels;
    for (int c = 0; c < channels; ++c)
    {
        const float* data = audio.getReadPointer (c);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] += data[i] * scale;
    }
    return mono;
}

std::unique_ptr<Wavetable> buildWavetableFromSample (const juce::AudioBuffer<float>& audio)
{
    if (audio.getNumSamples() < 64)
        return nullptr;

    const auto m = mixToMono (audio);
    const int len = (int) m.size();
    const int sourceFrames = len / frameSize;
    const bool exact = len % frameSize == 0 && sourceFrames <= 256;

    return buildWavetable ([&] (int frame, float* out) {
        if (exact)
        {
            const int k = sourceFrames == 1 ? 0 : (int) std::lround ((double) frame / 31.0 * (sourceFrames - 1));
            copyExactFrame (m, k, out);
        }
        else
        {
            spreadFrame (m, frame, out);
        }
    });
}

double spectralPitch (const std::vector<float>& m, double sampleRate)
{
    if (m.empty() || !(sampleRate > 0.0))
        return 110.0;

    const int len = (int) m.size();
    const double binWidth = sampleRate / fftSize;
    Spectrum spectrum;

    // Pitch: the bin whose first four harmonics together stand out most (a harmonic product).
    double f0 = 110.0;
    const int start = len / 4 > 4096 ? len / 4 - 4096 : 0;
    const float* mags = spectrum.at (m, start);
    double best = 0.0;
    const int first = (int) (40.0 / binWidth);
    const int last = (int) (1000.0 / binWidth);
    for (int k = first; k < last; ++k)
    {
        double score = 1.0;
        for (int h = 1; h <= 4; ++h)
            score *= (h * k < numBins ? (double) mags[h * k] : 0.0) + 1e-9;
        if (score > best)
        {
            best = score;
            f0 = k * binWidth;
        }
    }

    // The product cannot tell a lone partial's own pitch: a sine scores as well at a third of its
    // frequency, and the table would then carry it on its third harmonic (three times the key's
    // pitch). When one partial holds nearly all of the spectrum, it is the fundamental.
    int peak = first;
    double total = 0.0;
    for (int k = first; k < numBins; ++k)
    {
        total += (double) mags[k] * mags[k];
        if (mags[k] > mags[peak])
            peak = k;
    }
    double lobe = 0.0;
    for (int k = std::max (first, peak - 3); k <= std::min (numBins - 1, peak + 3); ++k)
        lobe += (double) mags[k] * mags[k];

    if (total > 0.0 && lobe >= lonePartialShare * total)
        return peak * binWidth;

    return octaveOfStrongDouble (mags, (int) std::lround (f0 / binWidth)) * binWidth;
}

std::unique_ptr<Wavetable> buildSpectralTable (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumSamples() < 256 || !(sampleRate > 0.0))
        return nullptr;

    const auto m = mixToMono (audio);
    const int len = (int) m.size();
    const double binWidth = sampleRate / fftSize;
    Spectrum spectrum;

    const double f0 = spectralPitch (m, sampleRate);

    std::vector<double> phases (1024);
    juce::Random random (77);
    for (auto& phase : phases)
        phase = random.nextDouble() * juce::MathConstants<double>::twoPi;

    return buildWavetable ([&] (int frame, float* out) {
        const int start = (int) ((double) std::max (len - fftSize, 0) * frame / 31.0);
        const float* mags = spectrum.at (m, start);

        auto amplitude = [&] (int h) -> double {
            const double b = h * f0 / binWidth;
            if (b >= 4094.0)
                return 0.0;
            const int k = (int) b;
            const float below = k <= 0 ? 0.0f : mags[k - 1];
            return std::max ({ below, mags[k], mags[k + 1] });
        };
        auto phase = [&] (int h) -> double { return phases[(size_t) (h % 1024)]; };

        renderAdditiveFrame (out, 1000, amplitude, phase);
    });
}

} // namespace ag
