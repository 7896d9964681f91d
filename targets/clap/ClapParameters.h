#pragma once

// The processor's parameters as CLAP sees them: one entry per juce parameter, in the
// processor's order (the parameter table's order), each with a stable CLAP id, plain-unit range,
// flags and a module path taken from the parameter's group.
//
// Stable ids: the id of a parameter is the 32-bit FNV-1a hash of its parameter id string (for
// example "oA_on"), top bit cleared. It depends on nothing but that string, so adding,
// removing or reordering parameters in a later version never moves the automation a host stored
// for the others. A collision (none exists in the current table; the host test checks) is
// resolved by taking the next free number in table order.
//
// build() runs on the main thread; everything else is read-only afterwards and safe on any
// thread. Values cross as plain units (the host's side) and normalised 0..1 (the framework's).

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ag::clap
{

class Parameters
{
public:
    void build (juce::AudioProcessor& processor);

    int count() const noexcept { return (int) entries.size(); }

    // Index of the parameter with this CLAP id, or -1.
    int indexOf (clap_id id) const noexcept;
    clap_id idAt (int index) const noexcept { return entries[(size_t) index].id; }
    juce::RangedAudioParameter& parameterAt (int index) const noexcept { return *entries[(size_t) index].parameter; }

    bool fillInfo (int index, clap_param_info_t& info) const;

    double plainValue (int index) const noexcept;
    double toPlain (int index, float normalised) const noexcept;

    // False for a value that is not finite or lies outside the parameter's range; with clamp set,
    // a finite value outside the range is clamped instead.
    bool toNormalised (int index, double plain, bool clamp, float& normalised) const noexcept;

    bool valueToText (int index, double plain, char* buffer, uint32_t capacity) const;
    bool textToValue (int index, const char* text, double& plain) const;

    static clap_id hashId (const juce::String& parameterId) noexcept;

private:
    struct Entry
    {
        clap_id id;
        juce::RangedAudioParameter* parameter;
        juce::String module;
        uint32_t flags;
    };

    std::vector<Entry> entries;
    std::vector<std::pair<clap_id, int>> byId; // sorted by id
};

} // namespace ag::clap
