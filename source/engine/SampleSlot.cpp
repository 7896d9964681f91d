/*
 * Turns a slot's audio into the data that playback looks up later, and answers those lookups.
 * Loading reads a file into a new slot, names it, then analyses it, tables last. The zero-crossing
 * lookup depends on that analysis, while the region lookup reads only the regions, which the
 * analysis does not fill.
 */
#include "SampleSlot.h"

#include "AudioFileReader.h"
#include "SampleAnalysis.h"
#include "SampleTables.h"
#include "Wavetable.h"

#include <algorithm>

namespace ag
{

SampleSlot::SampleSlot() = default;
SampleSlot::~SampleSlot() = default;

void SampleSlot::analyse()
{
    const int n = audio.getNumSamples();
    framePairs.clear();
    // An empty sound keeps its other fields as they were; only framePairs is cleared.
    if (n == 0 || audio.getNumChannels() == 0)
        return;

    if (n <= maxFramePairs)
    {
        const float* left = audio.getReadPointer (0);
        const float* right = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
        framePairs.resize (2 * (size_t) n);
        for (int i = 0; i < n; ++i)
        {
            framePairs[2 * (size_t) i] = left[i];
            framePairs[2 * (size_t) i + 1] = right[i];
        }
    }

    zeroCrossings = findRisingZeroCrossings (audio);
    slices = findOnsetSlices (audio, sampleRate);

    // findOnsetSlices puts 0 in an otherwise empty list, so front() always exists.
    transientStart = slices.front();
    transientLength = std::min (n - transientStart, (int) (sampleRate * 0.04));

    // The spectral table needs 256 frames, so a sound of 64 to 255 frames gets a wavetable but a
    // null spectralTable.
    if (n >= 64)
        buildTables();
}

void SampleSlot::buildTables()
{
    wavetable = buildWavetableFromSample (audio);
    spectralTable = buildSpectralTable (audio, sampleRate);
}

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
        // Strictly nearer, so a tie keeps the earlier region: note 55 between keys 40-50 and 60-70
        // is 5 from both and takes the first.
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
    return nearestEntry (zeroCrossings, frame);
}

bool SampleSlot::isWavetableShaped() const noexcept
{
    return ! multisample && isWavetableShapedLength (audio.getNumSamples());
}

std::shared_ptr<SampleSlot> loadSampleFile (const juce::File& file, juce::AudioFormatManager& formats,
                                            juce::String& error)
{
    auto slot = std::make_shared<SampleSlot>();
    if (! readAudioFile (file, formats, slot->audio, slot->sampleRate, error))
        return nullptr;

    slot->name = file.getFileNameWithoutExtension();
    slot->path = file.getFullPathName();
    slot->analyse();
    return slot;
}

} // namespace ag
