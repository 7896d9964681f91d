#pragma once

// Stand-in: one of the three effect racks (0 Bus A, 1 Bus B, 2 Master). It passes audio through
// untouched until the rack modules are built; only the interface the processor uses is here.

#include <juce_audio_basics/juce_audio_basics.h>

namespace ag
{

class EffectsRack
{
public:
    void prepare (double sampleRate, int maxBlock);
    void reset();

    // Generates the default impulse and makes it the convolution reverb's impulse.
    void loadBuiltInHall();

    juce::String getImpulseName() const { return impulseName; }

private:
    double rate = 48000.0;
    int blockSize = 512;
    juce::String impulseName;
};

} // namespace ag
