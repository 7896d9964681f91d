/*
 * Turns the parameter table into parameter blocks for the rack, makes test signals, feeds them
 * through a rack and measures the outcome. Lookups go from a rack key to the table entry of the
 * first rack, so defaults and ranges follow the table. A test usually takes the defaults, changes
 * some keys, runs a signal through in blocks, then measures it. State between blocks lives in the
 * caller's rack, not here.
 */
#include "RackModuleTestSupport.h"

#include "processor/ParameterTable.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace ag::test
{

namespace
{
// Searches linearly for the entry whose slot is the first rack's base plus the key. An unknown key
// asserts in debug builds and otherwise yields the table's first entry.
const ParameterDef& rackEntry (int key)
{
    const auto& table = getParameterTable();
    for (const auto& entry : table.entries)
        if (entry.slot() == slot::rackBase (0) + key)
            return entry;
    jassertfalse;
    return table.entries.front();
}

// First key of each module type, in type order, plus the end of the block.
constexpr int moduleFirstKeys[] = { slot::distOn, slot::shiftOn, slot::chorOn, slot::phasOn, slot::dlyOn,
                                    slot::revOn,  slot::eqOn,    slot::compOn, slot::utilOn, slot::rackCount };
} // namespace

RackParams defaultRackParams()
{
    RackParams params;
    for (int key = 0; key < slot::rackCount; ++key)
        params[key] = rackEntry (key).defaultValue;
    return params;
}

RackParamRange rackParamRange (int key)
{
    const auto& entry = rackEntry (key);
    return { entry.range.start, entry.range.end, entry.kind != ParameterKind::Float };
}

// Accepts module types 0 to 8; the tenth array entry only marks where the last module's keys end.
int onKeyOf (int moduleType) { return moduleFirstKeys[moduleType]; }

std::vector<int> keysOf (int moduleType)
{
    std::vector<int> keys;
    // Relies on each module's keys being contiguous, so a module ends where the next one begins.
    for (int key = moduleFirstKeys[moduleType]; key < moduleFirstKeys[moduleType + 1]; ++key)
        keys.push_back (key);
    return keys;
}

Stereo sine (double frequency, double sampleRate, int numSamples, float amplitude)
{
    Stereo s (numSamples);
    for (int i = 0; i < numSamples; ++i)
        s.left[(size_t) i] = s.right[(size_t) i]
            = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    return s;
}

Stereo noise (int numSamples, float amplitude, int seed)
{
    Stereo s (numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels draw in turn from one generator, so they differ from each other, yet the
        // same seed repeats the same signal.
        s.left[(size_t) i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        s.right[(size_t) i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }
    return s;
}

void runRack (EffectsRack& rack, Stereo& signal, const RackParams& params, int blockSize, double bpm)
{
    // The last block is cut to what remains: 1200 samples in blocks of 512 run as 512, 512 and
    // 176. A block size of zero would never advance.
    for (int start = 0; start < signal.size(); start += blockSize)
        rack.process (signal.left.data() + start, signal.right.data() + start,
                      juce::jmin (blockSize, signal.size() - start), params.data(), bpm);
}

void runModule (EffectsRack& rack, int moduleType, Stereo& signal, const RackParams& params, int blockSize, double bpm)
{
    for (int start = 0; start < signal.size(); start += blockSize)
        rack.processModule (moduleType, signal.left.data() + start, signal.right.data() + start,
                            juce::jmin (blockSize, signal.size() - start), params.data(), bpm);
}

// The floor keeps silence finite, at -240 dB.
float decibels (float gain) { return 20.0f * std::log10 (std::max (gain, 1.0e-12f)); }

double dominantFrequency (const std::vector<float>& samples, double sampleRate, int start)
{
    constexpr int order = 14;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform needs twice the FFT size as working space. Samples beyond
    // the available input stay zero.
    std::vector<float> data ((size_t) size * 2, 0.0f);

    const int available = juce::jmin (size, (int) samples.size() - start);
    for (int i = 0; i < available; ++i)
    {
        const float window = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (available - 1));
        data[(size_t) i] = samples[(size_t) (start + i)] * window;
    }
    fft.performFrequencyOnlyForwardTransform (data.data());

    // Starts at bin 1 and stops short of the upper end so that both neighbours of the peak exist
    // for the interpolation.
    int best = 1;
    for (int bin = 1; bin < size / 2 - 1; ++bin)
        if (data[(size_t) bin] > data[(size_t) best])
            best = bin;

    const double a = std::log (std::max (1.0e-20f, data[(size_t) best - 1]));
    const double b = std::log (std::max (1.0e-20f, data[(size_t) best]));
    const double c = std::log (std::max (1.0e-20f, data[(size_t) best + 1]));
    const double denominator = a - 2.0 * b + c;
    // The offset moves towards the stronger neighbour: logs of -1, 0 and -3 give 0.5 * 2 / -4 =
    // -0.25 bins. Three equal values have no curvature, so the bin centre is kept.
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return ((double) best + offset) * sampleRate / size;
}

} // namespace ag::test
