// The processor's loading operations: files and built-in samples into the oscillators' sample
// slots, and impulse responses into the racks' reverbs. Everything is read, decoded and analysed
// here on the message thread before the slot is handed to the audio thread, which only ever tries
// the pending lock once per block.

#include "AmbergroveProcessor.h"

#include "../engine/AudioFileReader.h"
#include "../engine/ChoiceTypes.h"
#include "../engine/FactorySamples.h"
#include "../engine/SfzReader.h"

namespace
{
bool isSlotIndex (int slot)
{
    return slot >= 0 && slot < 3;
}

bool isSfz (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".sfz");
}
} // namespace

juce::String AmbergroveProcessor::loadSampleIntoSlot (int slot, const juce::File& file)
{
    juce::String error;
    std::shared_ptr<ag::SampleSlot> newSlot;

    if (isSlotIndex (slot))
        newSlot = isSfz (file) ? ag::loadSfz (file, formatManager, error) : ag::loadSampleFile (file, formatManager, error);

    if (newSlot == nullptr)
        return error.isNotEmpty() ? error : juce::String ("Couldn't load that file.");

    // A message the SFZ reader left behind (one region's sample failed, others loaded) is dropped.
    setSampleSlot (slot, std::move (newSlot));
    return {};
}

void AmbergroveProcessor::loadFactorySample (int slot, int index)
{
    if (isSlotIndex (slot))
        setSampleSlot (slot, ag::makeFactorySample (index));
}

void AmbergroveProcessor::setSampleSlot (int slot, std::shared_ptr<ag::SampleSlot> newSlot)
{
    if (isSlotIndex (slot))
        installSampleSlot (slot, std::move (newSlot));
}

void AmbergroveProcessor::clearSampleSlot (int slot)
{
    setSampleSlot (slot, nullptr);
}

juce::String AmbergroveProcessor::importIntoOscC (const juce::File& file)
{
    if (const auto error = loadSampleIntoSlot (2, file); error.isNotEmpty())
        return error;

    setParameterValue ("oC_on", 1.0f);

    if (isSfz (file))
    {
        setParameterValue ("oC_mode", (float) ag::oscMultisample);
        return "Loaded multisample '" + file.getFileNameWithoutExtension() + "' into Osc C (Multisample mode).";
    }

    const auto slot = sampleSlots[2];
    if (slot->isWavetableShaped())
    {
        setParameterValue ("oC_mode", (float) ag::oscWavetable);
        setParameterValue ("oC_table", 128.0f); // the oscillator's own sample
        return "Loaded '" + slot->name + "' as a wavetable into Osc C. Turn POSITION to morph through it.";
    }

    if (slot->audio.getNumSamples() / slot->sampleRate < 2.5)
    {
        setParameterValue ("oC_mode", (float) ag::oscSample);
        setParameterValue ("oC_sloop", 0.0f);
        return "Loaded '" + slot->name + "' into Osc C as a playable sample. Play keys to pitch it.";
    }

    setParameterValue ("oC_mode", (float) ag::oscGranular);
    return "Loaded '" + slot->name + "' into Osc C as a granular texture. Hold a note and turn POSITION.";
}

juce::String AmbergroveProcessor::loadImpulseResponse (int rack, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return "File not found.";
    if (! isSlotIndex (rack))
        return "Couldn't load that file.";

    // The file is decoded once, here, with the program's hardened reader: a broken, forged or
    // endless file (a FIFO named *.wav) gets its message and the rack keeps its impulse.
    juce::AudioBuffer<float> impulse;
    double rate = 0.0;
    juce::String error;
    juce::AudioFormatManager impulseFormats;
    ag::registerImpulseFormats (impulseFormats);
    if (!ag::readAudioFile (file, impulseFormats, impulse, rate, error))
        return ag::cantReadImpulseMessage (file);

    const auto longest = (int) (ag::EffectsRack::maxImpulseSeconds * rate);
    if (impulse.getNumSamples() > longest)
        impulse.setSize (impulse.getNumChannels(), longest, true);

    engine->racks[rack].loadImpulse (std::move (impulse), rate, file.getFileNameWithoutExtension());
    {
        const juce::ScopedLock lock (patchInfoLock);
        impulsePaths[rack] = file.getFullPathName();
    }
    return {};
}
