#pragma once

// Asks the wavetable bank for the table an oscillator in Wavetable mode names the moment the
// patch names it, on or off, not when a note first plays it: whenever an oscillator's table, mode
// or on switch changes, on whatever thread changes it. The other modes play no table of the
// bank's, so they ask for none. That covers every way a patch arrives (a program change, a
// restore, a preset file, a described or surprise preset, INIT, an edit, a host's automation on
// its audio thread): a request costs what a missed lookup does, an atomic exchange and, the
// first time only, the bank thread's wake-up.
//
// The owner must hold a BankRef for as long as this object exists.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ag
{

class WavetableRequests : private juce::AudioProcessorParameter::Listener
{
public:
    explicit WavetableRequests (juce::AudioProcessorValueTreeState& parameters);
    ~WavetableRequests() override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    struct Oscillator
    {
        juce::RangedAudioParameter* on = nullptr;
        juce::RangedAudioParameter* mode = nullptr;
        juce::RangedAudioParameter* table = nullptr;
        // The plain values the engine reads, so a request names the very table it will play.
        const std::atomic<float>* modeValue = nullptr;
        const std::atomic<float>* tableValue = nullptr;
    };
    Oscillator oscillators[3];

    JUCE_DECLARE_NON_COPYABLE (WavetableRequests)
};

} // namespace ag
