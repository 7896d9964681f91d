#include "EffectsRack.h"

namespace ag
{

void EffectsRack::prepare (double sampleRate, int maxBlock)
{
    rate = sampleRate;
    blockSize = maxBlock;
}

void EffectsRack::reset() {}

void EffectsRack::process (float* left, float* right, int numSamples, const float* busParams, double bpm) noexcept
{
    for (int k = 0; k < 9; ++k)
        processModule ((int) ((slotOrder >> (4 * k)) & 15), left, right, numSamples, busParams, bpm);
}

void EffectsRack::processModule (int, float*, float*, int, const float*, double) noexcept {}

void EffectsRack::loadImpulseResponse (const juce::File& file)
{
    impulseName = file.getFileName();
}

void EffectsRack::loadBuiltInHall()
{
    impulseName = "Built-in Hall";
}

} // namespace ag
