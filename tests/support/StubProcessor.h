#pragma once

// A processor that makes no sound, has no editor, one program and no state, for tests that need
// a juce::AudioProcessor to hang parameters on. A test derives from it and adds the parameters
// or the tree it needs.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ag::test
{

class StubProcessor : public juce::AudioProcessor
{
public:
    // The framework's default buses: stereo in and out.
    StubProcessor (juce::String stubName, bool takesMidi) : name (std::move (stubName)), midiIn (takesMidi) {}

    StubProcessor (juce::String stubName, bool takesMidi, const BusesProperties& buses)
        : AudioProcessor (buses), name (std::move (stubName)), midiIn (takesMidi)
    {
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return midiIn; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const juce::String name;
    const bool midiIn;
};

} // namespace ag::test
