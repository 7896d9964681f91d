#pragma once

// What the processor adds to the parameter definitions (engine/ParameterDefinitions.h): one
// framework parameter per entry and the binding that fills the snapshot from the tree.

#include <juce_audio_processors/juce_audio_processors.h>

#include "../engine/ParameterDefinitions.h"

#include <atomic>
#include <vector>

namespace ag
{

// One framework parameter per entry, in table order, version hint 1.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (const ParameterTable& table);

// One raw plain-value pointer of the tree per table entry, in table order, so the audio thread
// can fill the snapshot without looking anything up.
struct ParameterBinding
{
    const ParameterTable* table = nullptr;
    std::vector<std::atomic<float>*> values;

    void bind (const ParameterTable& table, juce::AudioProcessorValueTreeState& tree);

    // Lock-free and allocation-free: safe on the audio thread.
    void fillSnapshot (ParameterSnapshot& snapshot) const noexcept;
};

} // namespace ag
