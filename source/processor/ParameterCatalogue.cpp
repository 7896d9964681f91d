// Every parameter definition, group by group. Families of like groups (oscillators, filters,
// envelopes, LFOs, macros, effect racks, modulation slots) are written once as rows and looped;
// where members of a family differ it is only in a few defaults, listed beside the loop.
//
// Row order is table order and snapshot order within a group: a row's index is its slot in the
// group, so reordering rows breaks stored automation and the engine's slot numbers.

#include "ChoiceNames.h"
#include "ParameterTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

namespace ag
{
namespace
{

// A Row is a plain aggregate so that whole tables can be constexpr. It holds numbers and pointers
// to string literals and choice lists, and it owns none of them. One struct serves all four kinds:
// ints, bools and choice indices are widened to float here, and addRows turns them back according
// to kind. The helpers below fill it by position, so adding or moving a member means changing each
// helper in the same way.
struct Row
{
    // The key need only be unique within its group: "on" and "level" recur in several tables, and
    // the prefix given to the ParameterGroup, such as "oA_" or "sub_", tells them apart. Default
    // overrides are matched against this short key, without the prefix.
    const char* key;
    const char* name;
    const char* label;
    ParameterKind kind;
    const juce::StringArray* choices; // Choice rows; null when the list is made while filling
    float min, max, defaultValue, centre;
    bool modDest;
    const char* help;
};

// Floats without a natural centre pass -1. Where -1 lies strictly inside a range the skew rule
// still applies (the oscillators' fine tune, master, EQ gains, compressor threshold, utility gain),
// so -1, not 0, sits at the middle of those knobs. Hosts store automation as normalised values,
// so these skews are kept exactly as they are.
constexpr float noCentre = -1.0f;
// These names let the tables read as words: dest and fixed fill the modDest argument, on and off
// fill the default of a bool row. They are plain aliases of true and false, so the compiler
// accepts one pair where the other is meant.
constexpr bool dest = true, fixed = false;
constexpr bool on = true, off = false;

// The centre is the value that sits at the middle of the knob. Cutoff runs from 20 to 20000 with
// centre 1000, so half the travel covers 20 to 1000, although the arithmetic midpoint is 10010.
// With noCentre, a pan of -1 to 1 has the marker on its edge and the phaser feedback of -0.95 to
// 0.95 has it outside, so neither is skewed.
constexpr Row floatRow (const char* key, const char* name, const char* label, float min, float max,
                        float defaultValue, float centre, bool modDest, const char* help)
{
    return { key, name, label, ParameterKind::Float, nullptr, min, max, defaultValue, centre, modDest, help };
}

// The limits and the default pass through float and are cast back to int in addRows. A float holds
// whole numbers up to 2^24 exactly and the largest value in these tables is 64, so a range of 1 to
// 64 comes back unchanged.
constexpr Row intRow (const char* key, const char* name, const char* label, int min, int max,
                      int defaultValue, bool modDest, const char* help)
{
    // noCentre is only filler here: the Int case of addRows does not pass the centre on.
    return { key,      name,     label, ParameterKind::Int, nullptr, (float) min, (float) max, (float) defaultValue,
             noCentre, modDest, help };
}

// There is no modDest argument. The flag is stored as false, which keeps switches out of the list
// of modulation destinations.
constexpr Row boolRow (const char* key, const char* name, const char* label, bool defaultValue, const char* help)
{
    // The default becomes 1 or 0 so that an override can replace it through the same float field
    // as any other row. addRows reads it back as value > 0.5f.
    return { key, name, label, ParameterKind::Bool, nullptr, 0.0f, 1.0f, defaultValue ? 1.0f : 0.0f,
             noCentre, false, help };
}

// The list is kept by address, so the argument must be an object with static storage; a temporary
// could not be used in a constexpr table. Taking the address does not read the list, which is why
// the tables can be compile-time constants although a StringArray is built at run time. The lists
// must be constructed before fill() runs, because addRows dereferences them then.
constexpr Row choiceRow (const char* key, const char* name, const char* label, const juce::StringArray& list,
                         int defaultIndex, const char* help)
{
    // The two zeros stand in for min and max, which the Choice case of addRows does not read. The
    // default index counts from 0 and is not compared with the length of the list here.
    return { key, name, label, ParameterKind::Choice, &list, 0.0f, 0.0f, (float) defaultIndex,
             noCentre, false, help };
}

// A modulation slot's destination: "None" plus every destination, known only once the
// parameters before the slots have been added.
constexpr Row destinationRow (const char* key, const char* name, const char* label, const char* help)
{
    // The null list is the signal for addRows to use its computedChoices argument instead. The
    // default of 0 selects the first entry, "None", so a slot starts without a destination. All
    // such rows in one addRows call share the same computed list.
    return { key, name, label, ParameterKind::Choice, nullptr, 0.0f, 0.0f, 0.0f, noCentre, false, help };
}

// Replaces the default of one row for one member of a family, leaving its name, range and help
// shared. The value is in the row's own terms: 0 or 1 for a switch, an index for a choice, the
// real value for a float.
struct DefaultOverride
{
    // This must equal the row's short key, so "on" and not "oB_on". The comparison is by text.
    const char* key;
    float value;
};

// Oscillators A, B, C; the defaults are Osc A's.
constexpr Row oscRows[] = {
    boolRow ("on", "On", "ON", on,
             "Turns this oscillator on or off."),
    choiceRow ("mode", "Mode", "MODE", oscModeNames, 0,
               "Wavetable = classic synth tones. Sample = plays your audio. Multisample = an SFZ instrument. Granular = turns audio into clouds. Spectral = re-synthesises a sample's harmonics."),
    choiceRow ("table", "Wavetable", "TABLE", wavetableNames, 0,
               "Picks the wavetable. The last entry turns this oscillator's loaded sample into a wavetable."),
    floatRow ("pos", "Position", "POSITION", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Wavetable: morphs through the table. Sample: start point. Granular: where grains come from. Spectral: scans through the sample."),
    boolRow ("smooth", "Smooth Morph", "SMOOTH", on,
             "On = glides smoothly between wavetable frames. Off = steps between them (digital, glitchy)."),
    intRow ("oct", "Octave", "OCT", -4, 4, 0, fixed,
            "Shift up or down in octaves."),
    intRow ("semi", "Semitone", "SEMI", -24, 24, 0, dest,
            "Shift by semitones. +7 = fifth, +12 = octave."),
    floatRow ("fine", "Fine", "FINE", -100.0f, 100.0f, 0.0f, -1.0f, dest,
              "Tiny detune in cents."),
    intRow ("uni", "Unison Voices", "VOICES", 1, 8, 1, fixed,
            "Stacks copies for a huge, wide sound."),
    floatRow ("det", "Unison Detune", "DETUNE", 0.0f, 1.0f, 0.2f, noCentre, dest,
              "How far apart unison voices are tuned."),
    floatRow ("width", "Unison Width", "WIDTH", 0.0f, 1.0f, 0.8f, noCentre, dest,
              "Stereo spread of unison voices."),
    floatRow ("level", "Level", "LEVEL", 0.0f, 1.0f, 0.75f, noCentre, dest,
              "Volume of this oscillator."),
    floatRow ("pan", "Pan", "PAN", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "Left/right position."),
    choiceRow ("route", "Filter Route", "ROUTE", filterRouteNames, 0,
               "Which filter this oscillator goes through."),
    choiceRow ("bus", "FX Bus", "BUS", busNames, 0,
               "Which effects rack this oscillator goes to (used for 'No Filter' routing)."),
    floatRow ("phase", "Start Phase", "PHASE", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Where in the wave each note starts."),
    floatRow ("rand", "Phase Random", "RANDOM", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "Randomises the start phase per note. 0 = same punch every time (basses), 1 = natural (pads)."),
    choiceRow ("w1type", "Warp 1", "WARP 1", warpNames, 0,
               "First warp: reshapes the oscillator (sync, bend, FM, ring mod, distortion...)."),
    floatRow ("w1amt", "Warp 1 Amount", "AMT 1", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "How strong warp 1 is."),
    choiceRow ("w2type", "Warp 2", "WARP 2", warpNames, 0,
               "Second warp, stacked after the first."),
    floatRow ("w2amt", "Warp 2 Amount", "AMT 2", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "How strong warp 2 is."),
    boolRow ("sloop", "Sample Loop", "LOOP", on,
             "Loops the sample while the key is held."),
    floatRow ("slstart", "Loop Start", "L START", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Start of the loop region (modulate it for scanning loops)."),
    floatRow ("slend", "Loop End", "L END", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "End of the loop region."),
    boolRow ("ssnap", "Loop Snap", "SNAP", on,
             "Snaps loop points to zero crossings so loops don't click."),
    floatRow ("srate", "Rate", "RATE", 0.0f, 2.0f, 1.0f, noCentre, dest,
              "Playback speed. Modulate it down to 0 for a tape-stop effect."),
    choiceRow ("sslices", "Slices", "SLICES", sliceModeNames, 0,
               "Chops the sample into slices mapped across the keyboard (from C1 up). Auto finds the hits for you."),
    boolRow ("skey", "Key Track", "KEYTRACK", on,
             "On = the sample follows the keys you play. Off = always original pitch."),
    boolRow ("srev", "Reverse", "REVERSE", off,
             "Plays the sample backwards."),
    floatRow ("gsize", "Grain Size", "GRAIN", 5.0f, 1000.0f, 120.0f, 100.0f, dest,
              "Length of each grain. Short = glitchy, long = smooth washes."),
    floatRow ("gdens", "Grain Density", "DENSITY", 1.0f, 100.0f, 20.0f, 20.0f, dest,
              "Grains per second. More = thicker cloud."),
    floatRow ("gspray", "Grain Spray", "SPRAY", 0.0f, 1.0f, 0.1f, noCentre, dest,
              "Scatters grains around the position."),
    floatRow ("gpitch", "Grain Pitch Random", "PITCH RND", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Random pitch per grain (up to an octave). Creates shimmering textures."),
    floatRow ("grev", "Grain Reverse", "REV PROB", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Chance that a grain plays backwards."),
    floatRow ("partials", "Spectral Partials", "PARTIALS", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "How many harmonics are re-synthesised. Lower = smoother, simpler tone."),
    floatRow ("transient", "Spectral Transient", "TRANSIENT", 0.0f, 1.0f, 0.5f, noCentre, dest,
              "Adds back the original attack (detected automatically) on each note."),
};

// Only two of the 36 oscillator rows differ for Osc B; the rest keep Osc A's defaults. The 8 is a
// position in wavetableNames counted from 0, so inserting a name ahead of it would make this
// default select another table.
constexpr DefaultOverride oscBDefaults[] = { { "on", 0.0f }, { "table", 8.0f } }; // PWM 1
// The 3 is likewise a position, in oscModeNames, and depends on the order of that list.
constexpr DefaultOverride oscCDefaults[] = { { "on", 0.0f }, { "mode", 3.0f } };  // Granular

// Sub oscillator.
constexpr Row subRows[] = {
    boolRow ("on", "On", "ON", off,
             "Turns the sub oscillator on."),
    choiceRow ("shape", "Shape", "SHAPE", subShapeNames, 0,
               "Sine = clean weight, Square/Saw = buzzier bass."),
    choiceRow ("oct", "Octave", "OCT", subOctaveNames, 1,
               "How far below the note the sub sits."),
    floatRow ("level", "Level", "LEVEL", 0.0f, 1.0f, 0.6f, noCentre, dest,
              "Volume of the sub."),
    floatRow ("pan", "Pan", "PAN", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "Left/right position (keep centred for club systems)."),
    choiceRow ("route", "Filter Route", "ROUTE", filterRouteNames, 3,
               "Which filter the sub goes through."),
    choiceRow ("bus", "FX Bus", "BUS", busNames, 0,
               "Which effects rack it goes to when not filtered."),
};

// Noise.
constexpr Row noiseRows[] = {
    boolRow ("on", "On", "ON", off,
             "Turns the noise generator on."),
    choiceRow ("type", "Type", "TYPE", noiseTypeNames, 0,
               "White = hiss, Pink = softer, Crackle = vinyl dust, Digital = stepped, Wind = breathy sweeping."),
    floatRow ("tone", "Tone", "TONE", 0.0f, 1.0f, 0.7f, noCentre, dest,
              "Darker or brighter noise."),
    floatRow ("level", "Level", "LEVEL", 0.0f, 1.0f, 0.3f, noCentre, dest,
              "Volume of the noise."),
    floatRow ("pan", "Pan", "PAN", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "Left/right position."),
    choiceRow ("route", "Filter Route", "ROUTE", filterRouteNames, 0,
               "Which filter the noise goes through."),
    choiceRow ("bus", "FX Bus", "BUS", busNames, 0,
               "Which effects rack it goes to when not filtered."),
};

// Filters 1 and 2; the defaults are filter 1's.
constexpr Row filterRows[] = {
    boolRow ("on", "On", "ON", on,
             "Turns this filter on. When off, sound passes through unchanged."),
    choiceRow ("type", "Type", "TYPE", filterTypeNames, 1,
               "Low = warm, High = thin, Band = nasal, Comb = metallic, DJ = one-knob sweep, Vintage models = analog character."),
    floatRow ("cutoff", "Cutoff", "CUTOFF", 20.0f, 20000.0f, 2500.0f, 1000.0f, dest,
              "The most important knob! Sweeps the filter from dark to bright."),
    floatRow ("res", "Resonance", "RES", 0.0f, 1.0f, 0.15f, noCentre, dest,
              "Adds a squelchy peak. High = acid."),
    floatRow ("drive", "Drive", "DRIVE", 0.0f, 1.0f, 0.1f, noCentre, dest,
              "Pushes the filter into warm saturation."),
    floatRow ("key", "Key Follow", "KEY", 0.0f, 1.0f, 0.3f, noCentre, dest,
              "Higher notes open the filter more."),
    floatRow ("env", "Env 2 Amount", "ENV 2", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "How much Envelope 2 opens (or closes) the filter on each note."),
    floatRow ("mix", "Mix", "MIX", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "Blend between unfiltered and filtered."),
    floatRow ("level", "Level", "LEVEL", 0.0f, 1.5f, 1.0f, noCentre, dest,
              "Output level of this filter."),
    floatRow ("pan", "Pan", "PAN", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "Left/right position of this filter's output."),
    choiceRow ("bus", "FX Bus", "BUS", busNames, 0,
               "Which effects rack this filter's output goes to."),
};

// Filter 2 is off, a 12 dB high-pass at 80 Hz.
constexpr DefaultOverride filter2Defaults[] = { { "on", 0.0f }, { "type", 2.0f }, { "cutoff", 80.0f } };

// Envelopes 1 to 4, times in seconds; the defaults are envelope 1's (the amplitude envelope).
constexpr Row envRows[] = {
    floatRow ("a", "Attack", "ATTACK", 0.0005f, 20.0f, 0.005f, 0.5f, dest,
              "Fade-in time. Short = punchy, long = swelling."),
    floatRow ("h", "Hold", "HOLD", 0.0f, 10.0f, 0.0f, 0.5f, dest,
              "How long it stays at the top before decaying."),
    floatRow ("d", "Decay", "DECAY", 0.001f, 20.0f, 1.0f, 0.8f, dest,
              "How fast it falls to the sustain level."),
    floatRow ("s", "Sustain", "SUSTAIN", 0.0f, 1.0f, 0.8f, noCentre, dest,
              "Level while the key is held."),
    floatRow ("r", "Release", "RELEASE", 0.001f, 30.0f, 0.3f, 1.0f, dest,
              "Fade-out after letting go."),
    floatRow ("curve", "Curve", "CURVE", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "Shape of the slopes: left = linear, right = snappy exponential."),
};

// Envelopes 2 to 4.
constexpr DefaultOverride laterEnvDefaults[] = { { "a", 0.01f }, { "d", 0.4f }, { "s", 0.0f }, { "r", 0.4f } };

// LFOs 1 to 10, all alike.
constexpr Row lfoRows[] = {
    choiceRow ("shape", "Shape", "SHAPE", lfoShapeNames, 0,
               "Shape of the movement. Grid = draw your own steps. Lorenz/Rossler = chaotic, never-repeating motion."),
    boolRow ("sync", "Tempo Sync", "SYNC", on,
             "Locks the LFO to Ableton's tempo."),
    floatRow ("rate", "Rate", "RATE", 0.01f, 30.0f, 1.0f, 1.5f, dest,
              "Speed in Hz (when SYNC is off)."),
    choiceRow ("div", "Division", "DIV", lfoDivisionNames, 5,
               "Speed in musical time (when SYNC is on)."),
    choiceRow ("mode", "Trigger Mode", "TRIG", lfoModeNames, 0,
               "Free = runs continuously in time with the song. Retrigger = restarts every note. One-Shot = plays once like an envelope."),
    floatRow ("rise", "Rise", "RISE", 0.0f, 10.0f, 0.0f, 1.0f, dest,
              "Fades the LFO in over this many seconds after each note."),
    intRow ("steps", "Grid Steps", "STEPS", 1, 64, 16, fixed,
            "Number of steps in the drawable grid (Grid shape)."),
    floatRow ("smooth", "Smooth", "SMOOTH", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Smooths out jumps (great for Grid and Sample & Hold)."),
};

// One text shared by all eight macros, which fill() adds by direct calls rather than from a row
// table.
constexpr const char* macroHelp =
    "MACRO: one knob that moves several things at once. Each preset sets up what its macros do.";

// Global settings: no prefix and no group name.
constexpr Row globalRows[] = {
    boolRow ("mono", "Mono", "MONO", off,
             "One note at a time (basslines and leads). Off = chords."),
    boolRow ("legato", "Legato", "LEGATO", on,
             "In mono: overlapping notes slide without restarting the envelopes."),
    floatRow ("glide", "Glide", "GLIDE", 0.0f, 2.0f, 0.0f, 0.2f, dest,
              "Slides pitch between notes."),
    intRow ("poly", "Polyphony", "VOICES", 1, 16, 12, fixed,
            "How many notes can play at once."),
    floatRow ("drift", "Analog Drift", "DRIFT", 0.0f, 1.0f, 0.1f, noCentre, dest,
              "Slow random pitch wander like an old analog synth. Brings drones to life."),
    floatRow ("velo", "Velocity Sens", "VELOCITY", 0.0f, 1.0f, 0.5f, noCentre, dest,
              "How much playing harder makes it louder."),
    intRow ("bend", "Bend Range", "BEND", 0, 24, 2, fixed,
            "Pitch bend range in semitones."),
    floatRow ("master", "Master Volume", "VOLUME", -36.0f, 6.0f, -6.0f, -1.0f, dest,
              "Overall output level in dB. A safety limiter prevents clipping."),
    choiceRow ("f_routing", "Filter Routing", "ROUTING", filterRoutingNames, 0,
               "Parallel = two separate filters. Series = filter 1 feeds into filter 2."),
    boolRow ("mpe", "MPE", "MPE", off,
             "MPE controllers (Push 3, Roli, Linnstrument, Osmose): each note bends on its own (+/-48 semitones), pressure drives the Aftertouch source and slide (CC74) the Mod Wheel source, per note."),
};

// Arpeggiator.
constexpr Row arpRows[] = {
    boolRow ("on", "On", "ARP", off,
             "Hold a chord and the arpeggiator plays its notes one after another, in time."),
    choiceRow ("mode", "Mode", "ORDER", arpModeNames, 0,
               "Order the notes are played in. Chord = whole chord on every step."),
    choiceRow ("rate", "Rate", "RATE", stepRateNames, 2,
               "How fast notes are played."),
    intRow ("oct", "Octaves", "OCTAVES", 1, 4, 1, fixed,
            "Spread the pattern over more octaves."),
    floatRow ("gate", "Gate", "GATE", 0.05f, 1.0f, 0.6f, noCentre, dest,
              "Note length: short = staccato blips, long = legato."),
    floatRow ("swing", "Swing", "SWING", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Delays every second step for a shuffled groove."),
    intRow ("chord", "Notes per Step", "NOTES/STEP", 1, 8, 1, fixed,
            "Plays this many notes on each step (up to 8)."),
};

// Clip sequencer.
constexpr Row seqRows[] = {
    boolRow ("on", "On", "SEQ", off,
             "Clip sequencer: hold one key and it plays the programmed pattern, transposed to that key."),
    choiceRow ("rate", "Rate", "RATE", stepRateNames, 2,
               "Step speed."),
    floatRow ("swing", "Swing", "SWING", 0.0f, 1.0f, 0.0f, noCentre, dest,
              "Shuffle amount."),
    intRow ("length", "Length", "STEPS", 1, 64, 16, fixed,
            "Steps per clip (up to 64)."),
    choiceRow ("chain", "Clip Chain", "CHAIN", clipChainNames, 0,
               "Play one clip, or chain clips one after another for longer patterns."),
};

// Groove gate.
constexpr Row gateRows[] = {
    boolRow ("on", "On", "GATE", off,
             "GROOVE GATE: chops the sound in rhythm with Ableton. Instant techno groove from any pad."),
    choiceRow ("pat", "Pattern", "PATTERN", groovePatternNames, 0,
               "The rhythm of the chop."),
    choiceRow ("rate", "Rate", "STEP", gateRateNames, 1,
               "How fast the pattern runs."),
    floatRow ("depth", "Depth", "DEPTH", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "How deep the chop cuts."),
    floatRow ("smooth", "Smooth", "SMOOTH", 0.0f, 1.0f, 0.2f, noCentre, dest,
              "Softens the chop edges. Low = tight and clicky, high = pumping."),
};

// Snap to key and the key/scale link.
constexpr Row keyRows[] = {
    boolRow ("on", "Snap To Key", "SNAP", off,
             "SNAP TO KEY: every note you play, and every arp and sequencer note, is moved to the nearest note of the key below. No wrong notes."),
    choiceRow ("root", "Key", "KEY", noteNames, 9,
               "The key notes snap to. With ORVANE LINK on, it follows Trelvix."),
    choiceRow ("scale", "Scale", "SCALE", scaleNames, 0,
               "The scale notes snap to."),
    boolRow ("link", "Orvane Link", "LINK", on,
             "ORVANE LINK: shares the key and scale with Trelvix and the other Orvane plugins in your project. Change it in one, the others follow."),
};

// Effect racks Bus A, Bus B and Master, row for row alike.
constexpr Row rackRows[] = {
    boolRow ("dist_on", "Distortion On", "DIST", off,
             "Turns the distortion module on."),
    choiceRow ("dist_mode", "Distortion Mode", "MODE", distortionModeNames, 0,
               "Tube = warm, Overdrive = gritty amp, Wavefold = metallic, Bitcrush = lo-fi digital, Rectify = buzzy."),
    floatRow ("dist_drive", "Distortion Drive", "DRIVE", 0.0f, 1.0f, 0.4f, noCentre, dest,
              "How hard the signal is pushed. More = dirtier."),
    floatRow ("dist_tone", "Distortion Tone", "TONE", 0.0f, 1.0f, 0.7f, noCentre, dest,
              "Darkens (left) or brightens (right) the distorted sound."),
    floatRow ("dist_mix", "Distortion Mix", "MIX", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "Blend between clean and distorted."),
    boolRow ("shift_on", "Freq Shifter On", "SHIFT", off,
             "Turns the frequency shifter on."),
    choiceRow ("shift_mode", "Freq Shifter Mode", "MODE", shifterModeNames, 0,
               "Up/Down shift all frequencies; Bode Stereo shifts left up and right down for a swirling stereo effect."),
    floatRow ("shift_amt", "Freq Shift Amount", "AMOUNT", 0.0f, 1.0f, 0.1f, 0.2f, dest,
              "How far to shift (0 to 2 kHz). Tiny amounts = slow phasing, big = metallic, inharmonic."),
    floatRow ("shift_mix", "Freq Shifter Mix", "MIX", 0.0f, 1.0f, 0.5f, noCentre, dest,
              "Blend between dry and shifted."),
    boolRow ("chor_on", "Chorus On", "CHORUS", off,
             "Turns the chorus on."),
    floatRow ("chor_rate", "Chorus Rate", "RATE", 0.05f, 5.0f, 0.6f, 0.8f, dest,
              "Speed of the chorus movement."),
    floatRow ("chor_depth", "Chorus Depth", "DEPTH", 0.0f, 1.0f, 0.4f, noCentre, dest,
              "Intensity of the chorus."),
    floatRow ("chor_mix", "Chorus Mix", "MIX", 0.0f, 1.0f, 0.5f, noCentre, dest,
              "Blend between dry and chorus."),
    boolRow ("phas_on", "Phaser On", "PHASER", off,
             "Turns the phaser on."),
    floatRow ("phas_rate", "Phaser Rate", "RATE", 0.02f, 5.0f, 0.3f, 0.5f, dest,
              "Speed of the phaser sweep."),
    floatRow ("phas_depth", "Phaser Depth", "DEPTH", 0.0f, 1.0f, 0.6f, noCentre, dest,
              "How far the phaser sweeps."),
    floatRow ("phas_fb", "Phaser Feedback", "FDBK", -0.95f, 0.95f, 0.5f, noCentre, dest,
              "Makes the phaser more resonant and whooshy."),
    floatRow ("phas_mix", "Phaser Mix", "MIX", 0.0f, 1.0f, 0.5f, noCentre, dest,
              "Blend between dry and phased."),
    boolRow ("dly_on", "Delay On", "DELAY", off,
             "Turns the tempo-synced delay on."),
    choiceRow ("dly_mode", "Delay Mode", "MODE", delayModeNames, 1,
               "Stereo = echoes both sides, Ping-Pong = bounces left/right, Tape = warm wobbly dub echoes."),
    choiceRow ("dly_time", "Delay Time", "TIME", delayTimeNames, 2,
               "Echo length in musical time. 3/16 is the classic dub-techno delay."),
    floatRow ("dly_fb", "Delay Feedback", "FDBK", 0.0f, 0.98f, 0.45f, noCentre, dest,
              "How many echoes. High = long dub trails."),
    floatRow ("dly_tone", "Delay Tone", "TONE", 0.0f, 1.0f, 0.55f, noCentre, dest,
              "Darker (left) or brighter (right) echoes."),
    floatRow ("dly_mix", "Delay Mix", "MIX", 0.0f, 1.0f, 0.25f, noCentre, dest,
              "How loud the echoes are."),
    boolRow ("rev_on", "Reverb On", "REVERB", off,
             "Turns the reverb on."),
    choiceRow ("rev_type", "Reverb Type", "TYPE", reverbTypeNames, 2,
               "Room/Plate/Hall/Vast are algorithmic. Convolution uses a real space (load your own impulse response in the SAMPLES page)."),
    floatRow ("rev_size", "Reverb Size", "SIZE", 0.0f, 1.0f, 0.6f, noCentre, dest,
              "Size of the space."),
    floatRow ("rev_damp", "Reverb Damping", "DAMP", 0.0f, 1.0f, 0.4f, noCentre, dest,
              "Absorbs highs: more damping = darker, softer tail."),
    floatRow ("rev_width", "Reverb Width", "WIDTH", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "Stereo width of the reverb."),
    floatRow ("rev_mix", "Reverb Mix", "MIX", 0.0f, 1.0f, 0.25f, noCentre, dest,
              "How much reverb."),
    boolRow ("eq_on", "EQ On", "EQ", off,
             "Turns the 3-band EQ on."),
    floatRow ("eq_low", "EQ Low", "LOW", -18.0f, 18.0f, 0.0f, -1.0f, dest,
              "Boost or cut bass (around 120 Hz)."),
    floatRow ("eq_mid", "EQ Mid", "MID", -18.0f, 18.0f, 0.0f, -1.0f, dest,
              "Boost or cut the mids."),
    floatRow ("eq_midf", "EQ Mid Freq", "MID HZ", 200.0f, 8000.0f, 1000.0f, 1000.0f, dest,
              "Which mid frequency to boost or cut."),
    floatRow ("eq_high", "EQ High", "HIGH", -18.0f, 18.0f, 0.0f, -1.0f, dest,
              "Boost or cut treble (around 8 kHz)."),
    boolRow ("comp_on", "Compressor On", "COMP", off,
             "Turns the compressor on."),
    choiceRow ("comp_mode", "Compressor Mode", "MODE", compressorModeNames, 0,
               "Single Band = classic glue. Multiband (OTT) = squashes lows, mids and highs separately for a loud, in-your-face sound."),
    floatRow ("comp_thresh", "Comp Threshold", "THRESH", -48.0f, 0.0f, -18.0f, -1.0f, dest,
              "Level above which compression starts."),
    floatRow ("comp_ratio", "Comp Ratio", "RATIO", 1.0f, 20.0f, 4.0f, 4.0f, dest,
              "How strongly loud parts are turned down."),
    floatRow ("comp_amt", "Comp Amount", "AMOUNT", 0.0f, 1.0f, 1.0f, noCentre, dest,
              "Blend of compressed and dry signal (parallel compression)."),
    floatRow ("comp_atk", "Comp Attack", "ATTACK", 0.1f, 100.0f, 10.0f, 10.0f, dest,
              "How fast it reacts. Slow attack keeps punchy transients."),
    floatRow ("comp_rel", "Comp Release", "RELEASE", 10.0f, 1000.0f, 120.0f, 150.0f, dest,
              "How fast it lets go. Tune it to the groove for pumping."),
    floatRow ("comp_gain", "Comp Makeup", "GAIN", 0.0f, 24.0f, 3.0f, noCentre, dest,
              "Turns the compressed signal back up."),
    boolRow ("util_on", "Utility On", "UTILITY", off,
             "Turns the utility module on (gain, pan, width, mono bass, filters, mid/side)."),
    floatRow ("util_gain", "Utility Gain", "GAIN", -24.0f, 12.0f, 0.0f, -1.0f, dest,
              "Volume in dB."),
    floatRow ("util_pan", "Utility Pan", "PAN", -1.0f, 1.0f, 0.0f, noCentre, dest,
              "Left/right balance."),
    floatRow ("util_width", "Utility Width", "WIDTH", 0.0f, 2.0f, 1.0f, noCentre, dest,
              "0 = mono, 1 = normal, 2 = extra wide."),
    floatRow ("util_mono", "Mono Bass", "MONO LO", 0.0f, 400.0f, 0.0f, 120.0f, dest,
              "Makes everything below this frequency mono (0 = off). Keeps techno low end solid on big systems."),
    floatRow ("util_hp", "Utility High-Pass", "HP", 20.0f, 2000.0f, 20.0f, 150.0f, dest,
              "Removes low rumble below this frequency."),
    floatRow ("util_lp", "Utility Low-Pass", "LP", 500.0f, 20000.0f, 20000.0f, 5000.0f, dest,
              "Removes harsh highs above this frequency."),
    choiceRow ("util_ms", "Mid/Side Mode", "M/S", midSideModeNames, 0,
               "Listen to only the middle, only the sides, or swap left and right."),
};

// Modulation slots 1 to 16, all alike; none of them is a destination.
constexpr Row modRows[] = {
    choiceRow ("src", "Source", "SOURCE", modSourceNames, 0,
               "MOD SOURCE: what does the moving (an LFO, envelope, macro, velocity...)."),
    destinationRow ("dst", "Destination", "DEST",
                    "MOD DESTINATION: which knob gets moved."),
    floatRow ("amt", "Amount", "AMOUNT", -1.0f, 1.0f, 0.0f, noCentre, fixed,
              "How much it moves (as a share of the knob's full range). Negative = opposite direction."),
    choiceRow ("aux", "Aux Source", "AUX", modSourceNames, 0,
               "AUX: a second source that scales the depth. E.g. Mod Wheel = the wheel controls how much the LFO does."),
    floatRow ("curve", "Curve", "CURVE", -1.0f, 1.0f, 0.0f, noCentre, fixed,
              "Bends the response: left = gentle start, right = fast start."),
};

// These assertions tie the row tables to the slot numbers at compile time: each table must have as
// many rows as its group has slots, here 36. They check sizes and where groups meet, not the order
// inside a group. Swapping two rows still compiles but moves both parameters to different slots.
static_assert (std::size (oscRows) == slot::oscCount);
// The second half checks that the sub's slots end exactly where the noise slots begin, so that a
// row added to one group cannot run into the next group or leave a gap.
static_assert (std::size (subRows) == slot::subCount && slot::subBase + slot::subCount == slot::noiseBase);
static_assert (std::size (noiseRows) == slot::noiseCount && slot::noiseBase + slot::noiseCount == slot::filterBase (0));
// A base function called with the number of members gives the slot just past the last one.
// filterBase (2) is therefore the end of filter 2, which must be the start of envelope 1. The
// envelope, LFO, macro and modulation checks use the same idea.
static_assert (std::size (filterRows) == slot::filterCount && slot::filterBase (2) == slot::envBase (0));
static_assert (std::size (envRows) == slot::envCount && slot::envBase (4) == slot::lfoBase (0));
static_assert (std::size (lfoRows) == slot::lfoCount && slot::lfoBase (10) == slot::macro (0));
// In the snapshot the modulation slots come straight after the macros and before the global
// settings, but fill() adds them to the table last. A parameter's index in entries is therefore
// not its snapshot slot in general, and the two must not be used in place of each other.
static_assert (slot::macro (8) == slot::modBase (0));
static_assert (std::size (modRows) == slot::modCount && slot::modBase (16) == slot::mono);
// These groups have named slots rather than a count, so the size is last minus first plus one:
// mono to mpe is ten slots for ten rows. A row added at the end needs a new last slot name here as
// well as in the table.
static_assert (std::size (globalRows) == slot::mpe - slot::mono + 1 && slot::mpe + 1 == slot::arpOn);
static_assert (std::size (arpRows) == slot::arpChord - slot::arpOn + 1 && slot::arpChord + 1 == slot::seqOn);
static_assert (std::size (seqRows) == slot::seqChain - slot::seqOn + 1 && slot::seqChain + 1 == slot::gateOn);
static_assert (std::size (gateRows) == slot::gateSmooth - slot::gateOn + 1 && slot::gateSmooth + 1 == slot::keyOn);
// The key group is the last of the single groups in the snapshot, and the first effect rack must
// start right after keyLink.
static_assert (std::size (keyRows) == slot::keyLink - slot::keyOn + 1 && slot::keyLink + 1 == slot::rackBase (0));
// The racks share one table of 51 rows, so a row added to it adds three parameters, one per rack.
static_assert (std::size (rackRows) == slot::rackCount);

// Converts a slot number to a byte offset, one float per slot: with a four-byte float, slot 3 is
// at byte 12. Ints, switches and choices take a float-sized slot too. The slot is widened before
// multiplying, so the product is computed in 64 bits.
constexpr int64_t bytes (int snapshotSlot) noexcept { return (int64_t) snapshotSlot * (int64_t) sizeof (float); }

// Gives the value a row starts with for one member of a family. For Osc B, "table" finds its
// override and returns 8, while "mode" matches nothing and returns the row's own 0.
float defaultFor (const Row& row, std::span<const DefaultOverride> overrides)
{
    // The first match wins, so a second override with the same key would have no effect. strcmp is
    // needed because comparing the pointers would compare addresses, and equal literals need not
    // share one.
    for (const auto& o : overrides)
        if (std::strcmp (o.key, row.key) == 0)
            return o.value;

    // This is also the path for an empty span, which is how the first member of each family and
    // the groups without variants are filled.
    return row.defaultValue;
}

// Adds a group's rows in order; row i lands at slot i of the group.
void addRows (ParameterGroup& group, std::span<const Row> rows, std::span<const DefaultOverride> overrides = {},
              const juce::StringArray* computedChoices = nullptr)
{
    // Every override must name a row of the group.
    jassert (std::all_of (overrides.begin(), overrides.end(), [&] (const DefaultOverride& o) {
        // The check exists because defaultFor ignores a key that matches no row: a misspelt
        // override would silently leave the shared default in place. jassert acts in debug builds
        // only.
        return std::any_of (rows.begin(), rows.end(), [&] (const Row& r) { return std::strcmp (r.key, o.key) == 0; });
    }));

    // Each pass adds one parameter, so the loop index is the row's slot within the group and also
    // fixes the order in which entries grow.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // This offset is relative to the group. The group was constructed with the offset of its
        // first slot, so the same table can be placed at several bases: row 3 goes to the fourth
        // slot of whichever oscillator is being filled.
        const auto offset = bytes ((int) i);
        // The override is applied before the switch, so it works alike for all four kinds and each
        // case below only converts the result.
        const auto value = defaultFor (row, overrides);

        // There is no default case. A kind added to the enum needs a case here, or its rows would
        // add nothing and later parameters would move up in the table.
        switch (row.kind)
        {
            case ParameterKind::Float:
                group.addFloat (offset, row.key, row.name, row.label, row.min, row.max, value, row.help,
                                row.centre, row.modDest);
                break;
            case ParameterKind::Int:
                // The casts truncate towards zero. Limits and defaults are whole numbers, so
                // nothing is lost, but an override of 3.7 would become 3.
                group.addInt (offset, row.key, row.name, row.label, (int) row.min, (int) row.max, (int) value,
                              row.help, row.modDest);
                break;
            case ParameterKind::Bool:
                group.addBool (offset, row.key, row.name, row.label, value > 0.5f, row.help);
                break;
            case ParameterKind::Choice:
            {
                // A row's own list takes precedence. In these tables only the modulation
                // destination has a null list, so computedChoices matters for that row alone.
                const auto* list = row.choices != nullptr ? row.choices : computedChoices;
                jassert (list != nullptr);
                // The two branches differ in type and value category, so the expression makes a
                // temporary StringArray, a copy of the list or an empty one, which lives until the
                // call returns. The null test keeps a release build from dereferencing a missing
                // list, since the assertion above is inactive there.
                group.addChoice (offset, row.key, row.name, row.label, list != nullptr ? *list : juce::StringArray(),
                                 (int) value, row.help);
                break;
            }
        }
    }
}

} // namespace

// Builds the whole table by appending groups in a fixed order, which sets each parameter's index
// in entries. The modulation slots must come last because their destination choices are collected
// from everything added before them. Nothing is cleared first, so the table has to be empty on
// entry; a second call would append a second set and fail the count check at the end.
void ParameterTable::fill()
{
    // Reserving the final size up front lets the entries be appended without the storage being
    // moved as it grows.
    entries.reserve ((size_t) kNumParameters);

    // The letters and the overrides below are parallel arrays indexed by the same i as oscBase.
    // The first span is empty because Osc A uses the table's own defaults; B and C follow in
    // order.
    const juce::String oscLetters[] = { "A", "B", "C" };
    const std::span<const DefaultOverride> oscDefaults[] = { {}, oscBDefaults, oscCDefaults };
    for (int i = 0; i < 3; ++i)
    {
        // For i = 1 this gives the prefix "oB_", the name "Osc B" and the offset of the second
        // oscillator's first slot.
        ParameterGroup group { *this, bytes (slot::oscBase (i)), "o" + oscLetters[i] + "_", "Osc " + oscLetters[i] };
        addRows (group, oscRows, oscDefaults[i]);
    }

    {
        ParameterGroup sub { *this, bytes (slot::subBase), "sub_", "Sub" };
        addRows (sub, subRows);
        ParameterGroup noise { *this, bytes (slot::noiseBase), "noise_", "Noise" };
        addRows (noise, noiseRows);
    }

    for (int n = 1; n <= 2; ++n)
    {
        // Members are numbered from 1 in prefixes and names but from 0 in slots, hence n - 1 in
        // the base. The number is made a juce::String first because "f" + n with an int would be
        // pointer arithmetic on the literal, not text.
        const juce::String number (n);
        ParameterGroup group { *this, bytes (slot::filterBase (n - 1)), "f" + number + "_", "Filter " + number };
        // The empty span is spelled out because braces cannot be an operand of the conditional
        // operator. The array in the other branch then converts to the same span type.
        addRows (group, filterRows, n == 1 ? std::span<const DefaultOverride>() : filter2Defaults);
    }

    for (int n = 1; n <= 4; ++n)
    {
        const juce::String number (n);
        ParameterGroup group { *this, bytes (slot::envBase (n - 1)), "e" + number + "_", "Env " + number };
        // Envelopes 2 to 4 replace attack, decay, sustain and release. Hold and curve are not
        // listed, so they keep the table's values. For example, attack is 0.005 s for envelope 1
        // and 0.01 s for the others.
        addRows (group, envRows, n == 1 ? std::span<const DefaultOverride>() : laterEnvDefaults);
    }

    for (int n = 1; n <= 10; ++n)
    {
        const juce::String number (n);
        ParameterGroup group { *this, bytes (slot::lfoBase (n - 1)), "l" + number + "_", "LFO " + number };
        addRows (group, lfoRows);
    }

    {
        // This group has offset 0 and no prefix, so the calls below pass the full slot offset and
        // the full key, unlike addRows, which passes offsets relative to the group.
        ParameterGroup macros { *this, 0, {}, {} };
        for (int m = 1; m <= 8; ++m)
        {
            const juce::String number (m);
            // Key, name and label contain the number, which a shared constexpr row could not hold.
            // Macro 1 has the key "m1" and slot macro (0). The last argument keeps macros out of
            // the destination list, so they can be modulation sources but not targets.
            macros.addFloat (bytes (slot::macro (m - 1)), "m" + number, "Macro " + number, "Macro " + number,
                             0.0f, 1.0f, 0.0f, macroHelp, noCentre, false);
        }
    }

    {
        // With an empty prefix the row keys stand alone, so a key added to the global table must
        // not collide with any complete prefixed key from another group.
        ParameterGroup global { *this, bytes (slot::mono), {}, {} };
        addRows (global, globalRows);
        ParameterGroup arp { *this, bytes (slot::arpOn), "arp_", "Arp" };
        addRows (arp, arpRows);
        ParameterGroup seq { *this, bytes (slot::seqOn), "seq_", "Seq" };
        addRows (seq, seqRows);
        ParameterGroup gate { *this, bytes (slot::gateOn), "gate_", "Gate" };
        addRows (gate, gateRows);
        ParameterGroup key { *this, bytes (slot::keyOn), "key_", "Key" };
        addRows (key, keyRows);
    }

    // Both arrays follow the slot order of the racks: index 0 is Bus A, 1 is Bus B and 2 is
    // Master. Reordering one without the other would put a rack's parameters under the wrong name.
    const char* rackPrefixes[] = { "fxA_", "fxB_", "fxM_" };
    const char* rackNames[] = { "Bus A", "Bus B", "Master" };
    for (int r = 0; r < 3; ++r)
    {
        ParameterGroup group { *this, bytes (slot::rackBase (r)), rackPrefixes[r], rackNames[r] };
        addEffectsRack (group);
    }

    // The destination list is taken before the modulation slots are added, so a slot can never
    // modulate another slot.
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        // Only rows marked dest qualify, so switches, choices, macros and rows marked fixed are
        // passed over.
        if (entries[(size_t) i].modDest)
        {
            // The index and the name are appended together, so position k in destinations and
            // position k in destinationNames describe the same parameter. In Osc A the first three
            // are position, semitone and fine, at table indices 3, 6 and 7.
            destinations.push_back (i);
            destinationNames.add (entries[(size_t) i].name);
        }
    }

    // "None" takes index 0, so a choice value v of 1 or more refers to destinations[v - 1]: 1 is
    // Osc A's position and 2 its semitone. Marking another row as dest, or clearing the mark,
    // shifts the index of every destination after it, which changes what a stored choice index
    // means.
    juce::StringArray destinationChoices;
    destinationChoices.add ("None");
    destinationChoices.addArray (destinationNames);

    for (int n = 1; n <= 16; ++n)
    {
        const juce::String number (n);
        ParameterGroup group { *this, bytes (slot::modBase (n - 1)), "mx" + number + "_", "Mod " + number };
        // The empty braces are needed to reach the fourth parameter. The list is passed by pointer
        // and is complete by now, so all sixteen slots offer the same destinations in the same
        // order.
        addRows (group, modRows, {}, &destinationChoices);
    }

    // The groups above add up to 520 entries: 108 for the oscillators, 14 for sub and noise, 22
    // for the filters, 24 for the envelopes, 80 for the LFOs, 8 macros, 31 global, arp, sequencer,
    // gate and key settings, 153 for the racks and 80 for the modulation slots. Adding a row to a
    // shared table changes the total by the number of members in its family.
    jassert (entries.size() == (size_t) kNumParameters);
    // If two parameters had the same id they would share one key in the map, leaving it smaller
    // than the table, so this check catches duplicates across groups.
    jassert (idMap.size() == entries.size());
}

// Fills one rack; the caller's group decides which one through its offset and prefix. No overrides
// are passed, so the three racks start with identical defaults and every module switched off.
void ParameterTable::addEffectsRack (ParameterGroup& group)
{
    addRows (group, rackRows);
}

} // namespace ag
