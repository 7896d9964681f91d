#include "ParameterTable.h"

#include <algorithm>

namespace ag
{

//==============================================================================
ParameterDef& ParameterGroup::add (int64_t offset, const juce::String& key, const juce::String& name,
                                   const juce::String& label, const juce::String& help)
{
    ParameterDef def;
    def.id = prefix + key;
    // The group name goes in front, so group "Osc 1" and name "Level" give "Osc 1 Level"; an
    // ungrouped name gets no leading space.
    def.name = groupName.isEmpty() ? name : groupName + " " + name;
    def.label = label;
    def.help = help;
    def.group = groupName;
    def.kind = ParameterKind::Float;
    def.range = juce::NormalisableRange<float> (0.0f, 1.0f);
    // Offsets are relative to the group: base 100 and offset 8 store 108.
    def.offset = base + offset;

    // Taken before the push, the size is the index the new entry will get. A repeated id would map
    // to the later entry, while both stay in the list.
    table.idMap[def.id] = (int) table.entries.size();
    table.entries.push_back (std::move (def));
    // A later push may move the entries, so finish with this reference before adding another.
    return table.entries.back();
}

// The skew puts the centre at the middle of the normalised range: 0 to 10 with centre 2.5 gives a
// skew of 0.5, and 0.5 squared times 10 is 2.5.
ParameterDef& ParameterGroup::addFloat (int64_t offset, const juce::String& key, const juce::String& name,
                                        const juce::String& label, float min, float max, float defaultValue,
                                        const juce::String& help, float centre, bool modDest)
{
    auto& def = add (offset, key, name, label, help);
    def.range = juce::NormalisableRange<float> (min, max);

    // The framework's centre skew, ln 0.5 / ln ((centre - min) / (max - min)) in single precision.
    // A centre outside the open range (-1 when there is none) leaves the range linear.
    if (min < centre && centre < max)
        def.range.setSkewForCentre (centre);

    def.defaultValue = defaultValue;
    def.modDest = modDest;
    return def;
}

ParameterDef& ParameterGroup::addInt (int64_t offset, const juce::String& key, const juce::String& name,
                                      const juce::String& label, int min, int max, int defaultValue,
                                      const juce::String& help, bool modDest)
{
    auto& def = add (offset, key, name, label, help);
    def.kind = ParameterKind::Int;
    // The interval of 1 snaps values to whole numbers.
    def.range = juce::NormalisableRange<float> ((float) min, (float) max, 1.0f);
    def.defaultValue = (float) defaultValue;
    def.modDest = modDest;
    return def;
}

ParameterDef& ParameterGroup::addBool (int64_t offset, const juce::String& key, const juce::String& name,
                                       const juce::String& label, bool defaultValue, const juce::String& help)
{
    auto& def = add (offset, key, name, label, help);
    def.kind = ParameterKind::Bool;
    def.range = juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f);
    def.defaultValue = defaultValue ? 1.0f : 0.0f;
    return def;
}

ParameterDef& ParameterGroup::addChoice (int64_t offset, const juce::String& key, const juce::String& name,
                                         const juce::String& label, const juce::StringArray& choices,
                                         int defaultIndex, const juce::String& help)
{
    auto& def = add (offset, key, name, label, help);
    def.kind = ParameterKind::Choice;
    def.choices = choices;
    // A range needs two distinct ends, so a list of fewer than two names still spans 0..1.
    def.range = juce::NormalisableRange<float> (0.0f, (float) std::max (choices.size() - 1, 1), 1.0f);
    // The plain value of a choice is its zero-based index, so four names span 0 to 3.
    def.defaultValue = (float) defaultIndex;
    return def;
}

//==============================================================================
int ParameterTable::indexOf (const juce::String& id) const
{
    // The -1 for an unknown id lets StateTree::mendParameters skip children the table does not
    // know.
    const auto found = idMap.find (id);
    return found != idMap.end() ? found->second : -1;
}

int ParameterTable::destinationIndex (int destination) const noexcept
{
    // Destinations count from 1, so with five of them 5 reads element 4 and 0 gives -1. The check
    // must precede the subtraction, since 0 - 1 cast to size_t would be a huge index.
    if (destination < 1 || destination > (int) destinations.size())
        return -1;

    return destinations[(size_t) (destination - 1)];
}

std::unique_ptr<ParameterTable> buildParameterTable()
{
    auto table = std::make_unique<ParameterTable>();
    table->fill(); // should it throw, the unique_ptr frees the half-built table on the way out
    return table;
}

const ParameterTable& getParameterTable()
{
    // Built on the first call, which allocates; concurrent first callers wait for it. Later calls
    // return the same table, so its address can be kept.
    static const std::unique_ptr<ParameterTable> table = buildParameterTable();
    return *table;
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (const ParameterTable& table)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& def : table.entries)
    {
        const juce::ParameterID id { def.id, 1 };

        // A kind without a case here would add no parameter, and bind would then store null for
        // its id.
        switch (def.kind)
        {
            case ParameterKind::Float:
                layout.add (std::make_unique<juce::AudioParameterFloat> (id, def.name, def.range, def.defaultValue));
                break;
            case ParameterKind::Int:
                // The table keeps integer bounds as floats, so they are rounded back to int here.
                layout.add (std::make_unique<juce::AudioParameterInt> (id, def.name, juce::roundToInt (def.range.start),
                                                                       juce::roundToInt (def.range.end),
                                                                       juce::roundToInt (def.defaultValue)));
                break;
            case ParameterKind::Bool:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, def.name, def.defaultValue > 0.5f));
                break;
            case ParameterKind::Choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, def.name, def.choices,
                                                                          juce::roundToInt (def.defaultValue)));
                break;
        }
    }

    return layout;
}

//==============================================================================
ParameterBinding::~ParameterBinding()
{
    unbind();
}

void ParameterBinding::unbind()
{
    if (tree != nullptr && table != nullptr)
        for (const auto& def : table->entries)
            tree->removeParameterListener (def.id, this);
    tree = nullptr;
}

void ParameterBinding::bind (const ParameterTable& tableToUse, juce::AudioProcessorValueTreeState& treeToUse)
{
    unbind();
    table = &tableToUse;
    tree = &treeToUse;
    values.clear();
    values.reserve (tableToUse.entries.size());

    for (const auto& def : tableToUse.entries)
    {
        values.push_back (treeToUse.getRawParameterValue (def.id));
        treeToUse.addParameterListener (def.id, this);
    }
    changes.fetch_add (1, std::memory_order_release);
}

void ParameterBinding::parameterChanged (const juce::String&, float)
{
    changes.fetch_add (1, std::memory_order_release);
}

// Each load is atomic by itself, but a change made during the loop can leave old and new values of
// different parameters side by side.
void ParameterBinding::fillSnapshot (ParameterSnapshot& snapshot) const noexcept
{
    // Before the first bind the snapshot keeps what it had.
    if (table == nullptr)
        return;

    const auto* defs = table->entries.data();
    // The smaller count keeps both arrays in bounds if the table's size has changed since bind.
    const auto count = std::min (values.size(), table->entries.size());

    // A tree that lacks an id leaves that slot as it was rather than reading through null.
    for (size_t i = 0; i < count; ++i)
        if (const auto* value = values[i])
            snapshot[defs[i].slot()] = value->load (std::memory_order_relaxed);
}

} // namespace ag
