#pragma once

// The 48 factory presets: six per category, categories in index order. The list index is the
// host's program number; names are matched exactly elsewhere (the text-prompt search).

#include "PresetBuilder.h"

#include "../engine/ModSources.h"

#include <functional>
#include <vector>

namespace ag
{

struct FactoryPreset
{
    juce::String name;
    int category = 0; // 0..7, index into ag::presetCategoryNames
    std::function<void (PresetBuilder&)> recipe;
};

// Built on first use from any thread (function-local static), then read-only.
const std::vector<FactoryPreset>& factoryPresets();

void buildFactoryPresets (std::vector<FactoryPreset>& list);
void addFactoryPreset (std::vector<FactoryPreset>& list, const char* name, int category,
                       std::function<void (PresetBuilder&)> recipe);

// The recipe vocabulary.
// Envelope 3, the one the recipes modulate with; LFO n and macro n count from 1.
constexpr int modEnvSource() noexcept
{
    return ModSources::env1 + 2;
}
constexpr int lfoSource (int n) noexcept
{
    return ModSources::lfo1 + n - 1;
}
constexpr int macroSource (int n) noexcept
{
    return ModSources::macro1 + n - 1;
}
constexpr float wavetableIndex (int family, int variant) noexcept { return (float) (family * 8 + variant - 1); }

} // namespace ag
