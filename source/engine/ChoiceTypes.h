#pragma once

// The numbers behind the choice parameters the engine switches on: a parameter's plain value is
// one of these. Their display names are the lists of the same order in processor/ChoiceNames.h
// (`oscModeNames`, `noiseTypeNames`, `filterTypeNames`); the warp types are in Warp.h.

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

} // namespace ag
