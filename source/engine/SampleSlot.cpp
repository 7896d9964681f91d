// Stand-in: the slot's out-of-line methods in their simplest form, so the engine can play slots
// that tests build by hand. The sample-loading work replaces this file with the real analysis,
// tables and file reader.

#include "SampleSlot.h"

#include "Wavetable.h"

#include <algorithm>

namespace ag
{

SampleSlot::SampleSlot() = default;
SampleSlot::~SampleSlot() = default;

void SampleSlot::analyse() {}

const SampleRegion* SampleSlot::findRegion (int note, int velocity) const noexcept
{
    const SampleRegion* nearest = nullptr;
    int nearestDistance = 1000;
    for (const auto& region : regions)
    {
        if (velocity < region.loVel || velocity > region.hiVel)
            continue;
        if (note >= region.loKey && note <= region.hiKey)
            return &region;
        const int distance = note < region.loKey ? region.loKey - note : note - region.hiKey;
        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = &region;
        }
    }
    return nearest;
}

int SampleSlot::nearestZeroCrossing (int frame) const noexcept
{
    if (zeroCrossings.empty())
        return frame;
    const auto later = std::lower_bound (zeroCrossings.begin(), zeroCrossings.end(), frame);
    if (later == zeroCrossings.end())
        return zeroCrossings.back();
    if (later == zeroCrossings.begin())
        return *later;
    const int before = *(later - 1);
    return frame - before < *later - frame ? before : *later;
}

bool SampleSlot::isWavetableShaped() const noexcept
{
    return false;
}

bool SampleSlot::exportSlicesAsMidi (const juce::File&, double) const
{
    return false;
}

std::shared_ptr<SampleSlot> loadSampleFile (const juce::File&, juce::AudioFormatManager&, juce::String& error)
{
    error = "Couldn't load that file.";
    return nullptr;
}

} // namespace ag
