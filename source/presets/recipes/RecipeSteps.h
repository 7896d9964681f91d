#pragma once

// The small vocabulary the recipe files share: runs of parameter values, a route in the recipe
// form (no auxiliary source, linear curve), and names for wavetable families, oscillators and
// factory samples, so a recipe reads like the sound it makes.

#include "../../engine/ChoiceTypes.h"
#include "../../engine/ModSources.h"
#include "../FactoryPresets.h"
#include "../FactoryRecipes.h"

#include <initializer_list>

namespace ag::recipe
{

struct Value
{
    const char* id;
    float value; // plain units; a choice's index, a bool's 0 or 1
};

// Sets each value in the order given.
inline void set (PresetBuilder& builder, std::initializer_list<Value> values)
{
    for (const auto& v : values)
        builder.set (v.id, v.value);
}

inline void route (PresetBuilder& builder, int source, const char* destinationId, float amount)
{
    builder.addMod (source, destinationId, amount, 0, 0.0f);
}

// Wavetable families in bank order.
enum Family : int
{
    analog = 0, pwm, vocal, metalFm, organ, resoSweep, airNoise, sync,
    fold, crush, phaseDist, bell, oddEven, comb, randomHarm, pulseTrain
};

// The table of a family's variant (1..8), as the value of an oscillator's table parameter.
constexpr float table (Family family, int variant) noexcept { return wavetableIndex (family, variant); }

enum Oscillator : int { oscA = 0, oscB = 1, oscC = 2 };

enum FactorySample : int { rainField = 0, metalClang = 1, choirAhh = 2, tapeChord = 3, drumLoop128 = 4 };

constexpr int seqModASource = ModSources::seqModA;

} // namespace ag::recipe
