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
// can fill the snapshot without looking anything up. It also listens to every parameter of the
// tree: the tree calls it after storing a new value, on whichever thread set it, and the count of
// changes it keeps lets the audio thread leave a snapshot alone that nothing has changed since.
struct ParameterBinding : private juce::AudioProcessorValueTreeState::Listener
{
    ParameterBinding() = default;
    ~ParameterBinding() override;
    ParameterBinding (const ParameterBinding&) = delete;
    ParameterBinding& operator= (const ParameterBinding&) = delete;

    const ParameterTable* table = nullptr;
    std::vector<std::atomic<float>*> values;

    // Message thread, before any audio thread reads the binding.
    void bind (const ParameterTable& table, juce::AudioProcessorValueTreeState& tree);

    // Lock-free and allocation-free: safe on the audio thread.
    void fillSnapshot (ParameterSnapshot& snapshot) const noexcept;

    // Bumped after each stored change of any bound parameter; read it (acquire) before filling.
    unsigned changeCount() const noexcept { return changes.load (std::memory_order_acquire); }

private:
    void parameterChanged (const juce::String&, float) override;
    void unbind();

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::atomic<unsigned> changes{ 0 };
};

} // namespace ag
