#pragma once

// Helpers of the export tests: a prepared processor, reading a written WAV back, waiting for a
// bounce's completion, and the exports folder's WAV files.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace ag::test
{

struct WavContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    int numChannels = 0;
};

// The whole file, or nothing when it is no readable WAV.
inline std::optional<WavContents> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;

    WavContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    contents.numChannels = (int) reader->numChannels;
    contents.audio.setSize (contents.numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return contents;
}

inline void prepare (AmbergroveProcessor& processor, double rate, int block = 512)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

// Renders one block, with the given MIDI, and returns it.
inline juce::AudioBuffer<float> renderBlock (AmbergroveProcessor& processor, juce::MidiBuffer midi = {},
                                             int numSamples = 512, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    processor.processBlock (buffer, midi);
    return buffer;
}

inline juce::MidiBuffer noteOn (int note, int offset = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), offset);
    return midi;
}

// What a bounce's completion received, and how often.
struct BounceOutcome
{
    int calls = 0;
    juce::File file;
    juce::String error;
};

inline std::function<void (const juce::File&, const juce::String&)> recordInto (std::shared_ptr<BounceOutcome> outcome)
{
    return [outcome] (const juce::File& file, const juce::String& error)
    {
        ++outcome->calls;
        outcome->file = file;
        outcome->error = error;
    };
}

// Runs the message loop until the completion has been called (or a generous limit passes).
inline void waitFor (const BounceOutcome& outcome, int limitMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (outcome.calls == 0 && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
}

inline juce::Array<juce::File> exportedFiles (const juce::String& pattern)
{
    return AmbergroveProcessor::getExportsFolder().findChildFiles (juce::File::findFiles, false, pattern);
}

// Empties the exports folder, so each test sees only the files it wrote.
inline void clearExports()
{
    for (const auto& file :
         AmbergroveProcessor::getExportsFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
        file.deleteRecursively();
}

} // namespace ag::test
