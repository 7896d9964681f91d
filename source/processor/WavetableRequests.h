#pragma once

// Asks the wavetable bank for the table an oscillator names the moment the patch names it, not
// when a note first plays it: whenever an oscillator's table, mode or on switch changes, on
// whatever thread changes it. That covers every way a patch arrives (a program change, a
// restore, a preset file, a described or surprise preset, INIT, an edit, a host's automation on
// its audio thread): a request costs what a missed lookup does, an atomic exchange and, the
// first time only, the bank thread's wake-up.
//
// The owner must hold a BankRef for as long as this object exists.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ag
{

class WavetableRequests : private juce::AudioProcessorParameter::Listener
{
public:
    explicit WavetableRequests (juce::AudioProcessorValueTreeState& parameters);
    ~WavetableRequests() override;

    // The factory table oscillator `osc` (0..2) names now, whether or not it plays it; -1 when
    // it names the oscillator's own sample.
    int namedTable (int osc) const noexcept;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    struct Oscillator
    {
        juce::RangedAudioParameter* on = nullptr;
        juce::RangedAudioParameter* mode = nullptr;
        juce::RangedAudioParameter* table = nullptr;
    };
    Oscillator oscillators[3];

    JUCE_DECLARE_NON_COPYABLE (WavetableRequests)
};

} // namespace ag
