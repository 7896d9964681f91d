#pragma once

// Helpers for the effect-rack tests: parameter blocks taken from the parameter table, stereo test
// signals, running a rack or one module in blocks, and measurements (RMS, dominant frequency).

#include "engine/EffectsRack.h"
#include "engine/ParameterSnapshot.h"
#include "support/SignalMeasures.h"

#include <array>
#include <functional>
#include <vector>

namespace ag::test
{

// One rack's 51 values, indexed by ag::slot::RackKey.
struct RackParams
{
    std::array<float, slot::rackCount> values {};

    float& operator[] (int key) { return values[(size_t) key]; }
    float operator[] (int key) const { return values[(size_t) key]; }
    const float* data() const { return values.data(); }
};

// The table's defaults: every module off.
RackParams defaultRackParams();

struct RackParamRange
{
    float low = 0.0f, high = 1.0f;
    bool whole = false; // Bool and Choice parameters take whole numbers
};

RackParamRange rackParamRange (int key);

// The _on key of a module type and the keys that belong to it (its _on key first).
int onKeyOf (int moduleType);
std::vector<int> keysOf (int moduleType);

struct Stereo
{
    std::vector<float> left, right;

    Stereo() = default;
    explicit Stereo (int numSamples) : left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f) {}
    int size() const { return (int) left.size(); }
    bool operator== (const Stereo& other) const { return left == other.left && right == other.right; }
};

Stereo sine (double frequency, double sampleRate, int numSamples, float amplitude);
Stereo noise (int numSamples, float amplitude, int seed);

// Runs the whole rack, or one module, over the signal in blocks of `blockSize`.
void runRack (EffectsRack& rack, Stereo& signal, const RackParams& params, int blockSize = 512, double bpm = 128.0);
void runModule (EffectsRack& rack, int moduleType, Stereo& signal, const RackParams& params, int blockSize = 512,
                double bpm = 128.0);

float decibels (float gain);

// Frequency of the strongest partial from `start` on (Hann window, 16384-point FFT, parabolic
// interpolation of the peak bin).
double dominantFrequency (const std::vector<float>& samples, double sampleRate, int start);

} // namespace ag::test
