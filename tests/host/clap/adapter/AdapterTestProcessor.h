#pragma once

// A small processor with one parameter of each kind, so the adapter's pieces can be tested
// without the instrument's patch in the way.

#include <juce_audio_processors/juce_audio_processors.h>

namespace duskmoor::clap_adapter
{

class AdapterTestProcessor final : public juce::AudioProcessor
{
public:
    AdapterTestProcessor()
    {
        addParameter (cutoff = new juce::AudioParameterFloat ({ "cut", 1 }, "Cutoff", 20.0f, 20000.0f, 1000.0f));
        addParameter (steps = new juce::AudioParameterInt ({ "steps", 1 }, "Steps", 0, 8, 4));
        addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode", { "Soft", "Hard", "Fold" }, 0));
        addParameter (on = new juce::AudioParameterBool ({ "on", 1 }, "On", true));
    }

    juce::AudioParameterFloat* cutoff;
    juce::AudioParameterInt* steps;
    juce::AudioParameterChoice* mode;
    juce::AudioParameterBool* on;

    const juce::String getName() const override { return "Adapter Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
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
};

} // namespace duskmoor::clap_adapter
