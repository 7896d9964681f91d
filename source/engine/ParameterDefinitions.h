#pragma once

// The one description of all 520 parameters: id, names, help, kind, range, default, choices,
// whether the modulation matrix may move it, and its fixed slot in ag::ParameterSnapshot.
// Built once per process on first use and read-only afterwards, so any thread may read it.
// The engine reads it through this header, which needs nothing of the processor; the table is
// filled by processor/ParameterCatalogue.cpp, and processor/ParameterTable.h adds the framework's
// parameter layout and the binding to the parameter tree.

#include "ParameterSnapshot.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ag
{

enum class ParameterKind : int
{
    Float = 0,
    Int = 1,
    Bool = 2,
    Choice = 3
};

struct ParameterDef
{
    juce::String id;
    juce::String name;
    juce::String label;
    juce::String help;
    juce::String group;
    ParameterKind kind = ParameterKind::Float;
    juce::NormalisableRange<float> range{ 0.0f, 1.0f };
    float defaultValue = 0.0f;
    juce::StringArray choices;
    int64_t offset = 0; // byte position in the snapshot: 4 x slot
    bool modDest = false;

    int slot() const noexcept { return (int) (offset / 4); }
};

struct ParameterTable;

// Adds the definitions of one group; offsets are byte positions within the group.
struct ParameterGroup
{
    ParameterTable& table;
    int64_t base = 0;
    juce::String prefix;
    juce::String groupName;

    ParameterDef& add (int64_t offset, const juce::String& key, const juce::String& name, const juce::String& label,
                       const juce::String& help);
    ParameterDef& addFloat (int64_t offset, const juce::String& key, const juce::String& name,
                            const juce::String& label, float min, float max, float defaultValue,
                            const juce::String& help, float centre, bool modDest);
    ParameterDef& addInt (int64_t offset, const juce::String& key, const juce::String& name, const juce::String& label,
                          int min, int max, int defaultValue, const juce::String& help, bool modDest);
    ParameterDef& addBool (int64_t offset, const juce::String& key, const juce::String& name, const juce::String& label,
                           bool defaultValue, const juce::String& help);
    ParameterDef& addChoice (int64_t offset, const juce::String& key, const juce::String& name,
                             const juce::String& label, const juce::StringArray& choices, int defaultIndex,
                             const juce::String& help);
};

struct ParameterTable
{
    std::vector<ParameterDef> entries;
    std::vector<int> destinations;      // table index of destination d at element d - 1
    juce::StringArray destinationNames; // display names, same order
    std::map<juce::String, int> idMap;

    void fill();
    void addEffectsRack (ParameterGroup& group);

    // Table index of the entry with this id, or -1.
    int indexOf (const juce::String& id) const;

    // Table index of destination number d (1..252), or -1 for 0 and numbers out of range.
    int destinationIndex (int destination) const noexcept;
};

// The process-wide table; built on first call (thread-safe) and kept until the program ends.
const ParameterTable& getParameterTable();

std::unique_ptr<ParameterTable> buildParameterTable();

} // namespace ag
