#include "FactorySampleWarmUp.h"

#include "../engine/FactorySamples.h"

namespace ag
{

FactorySampleWarmUp::FactorySampleWarmUp() : juce::Thread ("AG Sample Warm-up")
{
    startThread (juce::Thread::Priority::background);
}

FactorySampleWarmUp::~FactorySampleWarmUp()
{
    // No sample build can be cut short; the longest takes about a second on a slow machine.
    signalThreadShouldExit();
    stopThread (30000);
}

void FactorySampleWarmUp::run()
{
    // The slowest first, so that even a change that comes very early waits the least.
    for (int index : { 2, 0, 3, 1, 4 })
    {
        if (threadShouldExit())
            return;
        makeFactorySample (index);
    }
}

} // namespace ag
