// Stand-in: loading samples, built-in samples and impulse responses. These only record what was
// asked for (the slot's path, the rack's impulse path), so that state and presets save and
// restore it; the loading work replaces this file with the real readers.

#include "AmbergroveProcessor.h"

juce::String AmbergroveProcessor::loadSampleIntoSlot (int oscillator, const juce::File& file)
{
    if (oscillator < 0 || oscillator >= 3)
        return "Couldn't load that file.";

    // An empty file is never a readable sound.
    if (! file.existsAsFile() || file.getSize() == 0)
        return "Can't read " + file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3).";

    auto slot = std::make_shared<ag::SampleSlot>();
    slot->name = file.getFileNameWithoutExtension();
    slot->path = file.getFullPathName();
    installSampleSlot (oscillator, std::move (slot));
    return {};
}

void AmbergroveProcessor::loadFactorySample (int oscillator, int sampleIndex)
{
    if (oscillator < 0 || oscillator >= 3)
        return;

    auto slot = std::make_shared<ag::SampleSlot>();
    slot->path = "factory:" + juce::String (sampleIndex);
    installSampleSlot (oscillator, std::move (slot));
}

juce::String AmbergroveProcessor::loadImpulseResponse (int rack, const juce::File& file)
{
    if (rack < 0 || rack >= 3 || ! file.existsAsFile())
        return "File not found.";

    impulsePaths[rack] = file.getFullPathName();
    return {};
}
