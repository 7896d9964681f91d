#pragma once

// A small processor with one parameter of each kind, so the adapter's pieces can be tested
// without the instrument's patch in the way.

#include "support/StubProcessor.h"

namespace duskmoor::clap_adapter
{

class AdapterTestProcessor final : public ag::test::StubProcessor
{
public:
    AdapterTestProcessor() : StubProcessor ("Adapter Test", true)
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
};

} // namespace duskmoor::clap_adapter
