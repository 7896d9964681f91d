#pragma once

// Stand-in: the loaded sample of one oscillator. The sample-slot work replaces this with the
// full record (audio, analysis, tables made from the sample, SFZ regions).

#include <juce_audio_basics/juce_audio_basics.h>

namespace ag
{

struct SampleSlot
{
    juce::String name;
    juce::String path;
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
};

} // namespace ag
