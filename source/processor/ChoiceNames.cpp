/*
 * Defines the option texts as fixed lists, then computes the two long lists from counts and family
 * names. An entry's position is the index its option is known by, so entries must keep their order
 * and new ones belong at the end. Both builders read only compile-time constants and literals, so
 * they do not depend on the lists above them.
 */
#include "ChoiceNames.h"

namespace ag
{

const juce::StringArray oscModeNames { "Wavetable", "Sample", "Multisample", "Granular", "Spectral" };
const juce::StringArray filterRouteNames { "Filter 1", "Filter 2", "Both Filters", "No Filter" };
const juce::StringArray busNames { "Main", "Bus A", "Bus B" };
// Inserting an entry in the middle shifts all later ones: a new warp before "FM from A" (9) would
// move "Tube Drive" from 16 to 17.
const juce::StringArray warpNames {
    "Off", "Sync", "Bend +", "Bend -", "PWM", "Asym", "Mirror", "Phase Dist", "Quantize", "FM from A",
    "FM from B", "FM from C", "FM from Noise", "Ring from A", "Ring from B", "Ring from C", "Tube Drive",
    "Wavefold", "Bitcrush", "Rectify"
};
// From index 2 on, the slice count is 2 to the power of index - 1: index 2 is "2" and index 6 is
// "32".
const juce::StringArray sliceModeNames { "Off", "Auto (transients)", "2", "4", "8", "16", "32" };
const juce::StringArray subShapeNames { "Sine", "Triangle", "Saw", "Square" };
const juce::StringArray subOctaveNames { "0 Oct", "-1 Oct", "-2 Oct" };
const juce::StringArray noiseTypeNames { "White", "Pink", "Crackle", "Digital", "Wind" };
const juce::StringArray filterTypeNames {
    "Low 12", "Low 24", "High 12", "High 24", "Band", "Notch", "Peak", "Comb +", "Comb -", "Comb Flange",
    "DJ Sweep", "Vintage Ladder", "Acid Diode", "Screamer", "Warm SVF", "Formant Vowel"
};
const juce::StringArray lfoShapeNames {
    "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Sample & Hold", "Smooth Random", "Grid (Draw)",
    "Lorenz Chaos", "Rossler Chaos"
};
// Not sorted by length: indices 0 to 8 halve from 8 bars to 1/32, 9 to 11 are the "T" entries and
// 12 to 13 the "D" entries.
const juce::StringArray lfoDivisionNames {
    "8 bars", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4 T", "1/8 T", "1/16 T",
    "1/4 D", "1/8 D"
};
const juce::StringArray lfoModeNames { "Free", "Retrigger", "One-Shot" };
const juce::StringArray filterRoutingNames { "Parallel", "Series (1 > 2)" };
const juce::StringArray arpModeNames { "Up", "Down", "Up & Down", "Random", "As Played", "Chord" };
const juce::StringArray stepRateNames { "1/4", "1/8", "1/16", "1/32", "1/8 T", "1/16 T" };
const juce::StringArray clipChainNames { "Clip A only", "A > B", "A > B > C", "A > B > C > D" };
const juce::StringArray groovePatternNames {
    "Straight", "Offbeat", "Rolling", "Gallop", "Broken", "Stutter", "Skipper", "Half Time"
};
const juce::StringArray gateRateNames { "1/8", "1/16", "1/32" };
// The index is the number of semitones above C, so note % 12 selects the name.
const juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const juce::StringArray scaleNames { "Minor", "Major", "Minor Pent", "Major Pent", "Chromatic" };
// Close to the end of warpNames but not aligned with it: "Wavefold" is 2 here and 17 there, while
// the tube entries are 0 and 16. An index cannot be carried over by a fixed offset.
const juce::StringArray distortionModeNames { "Tube", "Overdrive", "Wavefold", "Bitcrush", "Rectify" };
const juce::StringArray shifterModeNames { "Shift Up", "Shift Down", "Bode Stereo" };
const juce::StringArray delayModeNames { "Stereo", "Ping-Pong", "Tape" };
const juce::StringArray delayTimeNames { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2", "1 bar" };
const juce::StringArray reverbTypeNames { "Room", "Plate", "Hall", "Vast", "Convolution" };
const juce::StringArray compressorModeNames { "Single Band", "Multiband (OTT)" };
const juce::StringArray midSideModeNames { "Stereo", "Mid Only", "Side Only", "Swap L/R" };
const juce::StringArray presetCategoryNames {
    "Atmos", "Textures", "Synths", "Drones", "Grooves", "Bass", "Leads & Stabs", "FX"
};

// Families form the outer loop, so variants of one family sit together: "Vocal 3" lands at 2 * 8 +
// 3 - 1 = 18. The user entry follows the 128 factory names, at index 128.
juce::StringArray buildWavetableNames()
{
    juce::StringArray names;
    names.ensureStorageAllocated (kNumFactoryWavetables + 1);

    for (const char* family : wavetableFamilyNames)
        for (int variant = 1; variant <= kWavetableVariants; ++variant)
            names.add (juce::String (family) + " " + juce::String (variant));

    names.add ("User (this osc's sample)");
    return names;
}

// The groups are added in index order: "None" is 0, envelopes 1 to 4, LFOs 5 to 14, macros 15 to
// 22, and the named sources start at 23 with "Velocity".
juce::StringArray buildModSourceNames()
{
    juce::StringArray names;
    names.ensureStorageAllocated (ModSources::count);

    names.add ("None");
    names.add ("Env 1 (Amp)");
    for (int env = 2; env <= 4; ++env)
        names.add ("Env " + juce::String (env));
    for (int lfo = 1; lfo <= 10; ++lfo)
        names.add ("LFO " + juce::String (lfo));
    for (int macro = 1; macro <= 8; ++macro)
        names.add ("Macro " + juce::String (macro));

    for (const char* name : { "Velocity", "Note", "Mod Wheel", "Aftertouch", "Pitch Bend", "Random", "Osc A",
                              "Osc B", "Osc C", "Filter 1", "Filter 2", "Seq Mod A", "Seq Mod B", "Seq Velocity" })
        names.add (name);

    // Catches a missing or extra name in debug builds only, and compares just the count, so two
    // swapped names would pass.
    jassert (names.size() == ModSources::count);
    return names;
}

// Defined after every fixed list above so that, within this file's in-order initialisation, the
// computed lists are made last.
const juce::StringArray wavetableNames = buildWavetableNames();
const juce::StringArray modSourceNames = buildModSourceNames();

} // namespace ag
