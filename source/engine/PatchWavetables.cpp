/*
 * Predicts from plain values which factory table an oscillator will play, with the pointer
 * overload picking three values for the other to test.
 */
#include "PatchWavetables.h"

#include "ChoiceTypes.h"
#include "FactoryWavetables.h"
#include "ParameterSnapshot.h"

#include <algorithm>

namespace ag
{

int factoryTablePlayed (float on, float mode, float table) noexcept
{
    // The same tests and truncations as the oscillator's set-up.
    if (!(on >= 0.5f) || std::clamp ((int) mode, 0, oscModeCount - 1) != oscWavetable)
        return -1;
    // Negative choices play table 0, as in resolveTable.
    const int index = std::max ((int) table, 0);
    return index < kFactoryWavetableCount ? index : -1;
}

int factoryTablePlayed (const float* values, int osc) noexcept
{
    const float* p = values + slot::oscBase (osc);
    return factoryTablePlayed (p[slot::oscOn], p[slot::oscMode], p[slot::oscTable]);
}

} // namespace ag
