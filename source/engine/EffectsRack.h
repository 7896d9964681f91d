#pragma once

// Stand-in: one of the three effect racks (0 Bus A, 1 Bus B, 2 Master). It passes audio through
// untouched until the rack modules are built; only the interface the processor uses is here.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace ag
{

class EffectsRack
{
public:
    void prepare (double sampleRate, int maxBlock);
    void reset();

    // Runs the nine modules in slot order, in place; busParams is the rack's 51-value block.
    void process (float* left, float* right, int numSamples, const float* busParams, double bpm) noexcept;
    void processModule (int type, float* left, float* right, int numSamples, const float* busParams,
                        double bpm) noexcept;

    // Generates the default impulse and makes it the convolution reverb's impulse.
    void loadBuiltInHall();
    void loadImpulseResponse (const juce::File& file);

    juce::String impulseName { "Built-in Hall" };
    juce::uint64 slotOrder = 0x876543210ull; // module type of slot k = (slotOrder >> 4k) & 15

    juce::String getImpulseName() const { return impulseName; }

private:
    double rate = 48000.0;
    int blockSize = 512;
};

} // namespace ag
