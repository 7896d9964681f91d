#include "EffectsRack.h"

namespace ag
{

void EffectsRack::prepare (double sampleRate, int maxBlock)
{
    rate = sampleRate;
    blockSize = maxBlock;
}

void EffectsRack::reset() {}

void EffectsRack::loadBuiltInHall()
{
    impulseName = "Built-in Hall";
}

} // namespace ag
