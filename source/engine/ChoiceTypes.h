#pragma once

// The numbers behind the choice parameters the engine switches on: a parameter's plain value is
// one of these. Their display names are the lists of the same order in processor/ChoiceNames.h
// (`oscModeNames`, `noiseTypeNames`, `filterTypeNames`, `filterRouteNames`); the warp types are
// in Warp.h.

namespace ag
{

enum OscMode : int
{
    oscWavetable = 0,
    oscSample,
    oscMultisample,
    oscGranular,
    oscSpectral,
    oscModeCount
};

enum NoiseType : int
{
    noiseWhite = 0,
    noisePink,
    noiseCrackle,
    noiseDigital,
    noiseWind,
    noiseTypeCount
};

enum FilterType : int
{
    filterLow12 = 0,
    filterLow24,
    filterHigh12,
    filterHigh24,
    filterBand,
    filterNotch,
    filterPeak,
    filterCombPlus,
    filterCombMinus,
    filterCombFlange,
    filterDjSweep,
    filterVintageLadder,
    filterAcidDiode,
    filterScreamer,
    filterWarmSvf,
    filterFormantVowel,
    filterTypeCount
};

// Where a source goes: into one filter, into both, or past them straight to its bus.
enum FilterRoute : int
{
    routeFilter1 = 0,
    routeFilter2,
    routeBothFilters,
    routeNoFilter,
    filterRouteCount
};

// Any value that names no filter route goes past the filters, as "No Filter" does.
inline bool reachesAFilter (int route) noexcept
{
    return route == routeFilter1 || route == routeFilter2 || route == routeBothFilters;
}

} // namespace ag
