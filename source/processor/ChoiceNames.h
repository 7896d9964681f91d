#pragma once

// The names of every choice parameter's options, plus the factory wavetable and modulation-source
// lists. They are built during static initialisation, before main runs, and never change after, so
// any thread may read them. Do not read them from another file's static initialisers: the order of
// initialisation across files is unspecified.

#include "../engine/ChoiceTypes.h"
#include "../engine/ModSources.h"

#include <juce_core/juce_core.h>

#include <array>

namespace ag
{

extern const juce::StringArray oscModeNames; // in `OscMode` order
extern const juce::StringArray filterRouteNames; // in `FilterRoute` order
extern const juce::StringArray busNames;
extern const juce::StringArray warpNames; // in `WarpType` order
extern const juce::StringArray sliceModeNames;
extern const juce::StringArray subShapeNames;
extern const juce::StringArray subOctaveNames;
extern const juce::StringArray noiseTypeNames;  // in `NoiseType` order
extern const juce::StringArray filterTypeNames; // in `FilterType` order
extern const juce::StringArray lfoShapeNames;
extern const juce::StringArray lfoDivisionNames;
extern const juce::StringArray lfoModeNames;
extern const juce::StringArray filterRoutingNames;
extern const juce::StringArray arpModeNames;
extern const juce::StringArray stepRateNames;
extern const juce::StringArray clipChainNames;
extern const juce::StringArray groovePatternNames;
extern const juce::StringArray gateRateNames;
extern const juce::StringArray noteNames;
extern const juce::StringArray scaleNames;
extern const juce::StringArray distortionModeNames;
extern const juce::StringArray shifterModeNames;
extern const juce::StringArray delayModeNames;
extern const juce::StringArray delayTimeNames;
extern const juce::StringArray reverbTypeNames;
extern const juce::StringArray compressorModeNames;
extern const juce::StringArray midSideModeNames;
extern const juce::StringArray presetCategoryNames;

// The factory wavetables come in 16 families of 8 variants: table number = family x 8 + variant - 1.
constexpr int kNumWavetableFamilies = 16;
constexpr int kWavetableVariants = 8;
constexpr int kNumFactoryWavetables = kNumWavetableFamilies * kWavetableVariants;

inline constexpr std::array<const char*, kNumWavetableFamilies> wavetableFamilyNames {
    "Analog", "PWM",   "Vocal",      "Metal FM", "Organ",    "Reso Sweep", "Air Noise",   "Sync",
    "Fold",   "Crush", "Phase Dist", "Bell",     "Odd Even", "Comb",       "Random Harm", "Pulse Train"
};

// Family name + " " + variant for the 128 factory tables, then the entry that turns the
// oscillator's own loaded sample into a wavetable (index kNumFactoryWavetables).
extern const juce::StringArray wavetableNames;

// Named in the order of `ModSources`, one entry per source.
extern const juce::StringArray modSourceNames;

// The two computed lists above are made by these, once, during static initialisation.
juce::StringArray buildWavetableNames();
juce::StringArray buildModSourceNames();

} // namespace ag
