// Grooves: patches that play in time by themselves, through the gate, the arpeggiator, the clip
// sequencer or a drawn LFO grid.

#include "RecipeSteps.h"

#include "../../engine/PatternData.h"

namespace ag
{
using namespace recipe;

// The amp envelope only opens the sound; the Rolling gate pattern cuts the held chord into rhythm.
// gate_smooth at 0.15 keeps the edges harder than the 0.6 of recipePumpingPad.
void recipeChordGate128 (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.01f, 0.5f);
    set (b, { { "oA_table", table (analog, 2) },
              { "oA_pos", 0.7f },
              { "oA_uni", 4 },
              { "gate_on", 1 },
              { "gate_pat", 2 }, // Rolling
              { "gate_smooth", 0.15f },
              { "f1_cutoff", 2500 } });
    b.masterDelay (0.25f, 0.45f);
}

// In Chord mode the arpeggiator repeats the held keys together on eighths, and Osc B adds a fifth
// to each key.
void recipeDubStabMachine (PresetBuilder& b)
{
    b.begin();
    // The decay of 0.25 seconds equals an eighth at 120 BPM, and sustain is 0, so a stab has died
    // away as the next one arrives. A longer decay would blur the hits.
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.25f },
              { "e1_s", 0 },
              { "e1_r", 0.25f },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0.66f },
              { "oB_on", 1 },
              { "oB_table", table (analog, 1) },
              { "oB_pos", 0.66f },
              { "oB_semi", 7 },
              { "oB_level", 0.6f },
              { "f1_cutoff", 700 },
              { "f1_env", 0.45f },
              { "e2_d", 0.2f },
              { "f1_res", 0.3f },
              { "arp_on", 1 },
              { "arp_mode", 5 }, // Chord
              { "arp_rate", 1 }, // 1/8
              { "arp_swing", 0.3f } });
    b.masterDelay (0.45f, 0.7f);
    set (b, { { "fxM_rev_mix", 0.3f } });
}

// The sequencer plays the line from one held key, and the mono voice keeps it to a single note at
// a time. seq_length and the number of steps filled below must agree: a longer sequence would run
// into steps this recipe does not write.
void recipeRollingSequence (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.2f },
              { "e1_s", 0.2f },
              { "e1_r", 0.15f },
              { "oA_table", table (pwm, 3) },
              { "mono", 1 },
              { "f1_type", filterAcidDiode },
              { "f1_cutoff", 600 },
              { "f1_res", 0.6f },
              { "f1_env", 0.4f },
              { "e2_d", 0.15f },
              { "seq_on", 1 },
              { "seq_length", 16 } });
    route (b, seqModASource, "f1_cutoff", 0.3f);

    // Clip A, a one-bar line in semitones above the held key; velocity and the mod lanes keep
    // their reset values.
    static constexpr float pitches[16] = { 0, 0, 12, 0, 0, 7, 0, 12, 0, 0, 10, 0, 0, 7, 12, 0 };
    // Pattern data lives outside the parameter list, so it is written through the builder
    // directly. The reference matters, since the stores must land in the builder's own clip.
    auto& clip = b.patternData().clips[0];
    for (int s = 0; s < 16; ++s)
    {
        // All 16 steps are switched on, so a pitch of 0 is the held key and not a rest. Holding C
        // gives C, C, C an octave up, C, C, G for the first six steps.
        clip[s].on.store (1.0f);
        clip[s].pitch.store (pitches[s]);
        clip[s].length.store (0.4f);
    }

    b.masterDelay (0.2f, 0.4f);
}

void recipeHypnoticLoop (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.3f },
              { "e1_s", 0 },
              { "e1_r", 0.2f },
              { "oA_table", table (metalFm, 2) },
              { "oA_pos", 0.3f },
              { "arp_on", 1 },
              { "arp_mode", 0 }, // Up
              { "arp_rate", 2 }, // 1/16
              { "arp_oct", 2 },
              { "arp_gate", 0.4f },
              { "l2_shape", 0 }, // Sine
              { "l2_div", 1 } }); // 4 bars
    route (b, lfoSource (2), "oA_pos", 0.4f);
    set (b, { { "f1_cutoff", 2000 }, { "f1_env", 0.3f } });
    b.masterDelay (0.3f, 0.55f);
}

// The Offbeat gate stands in for a sidechain pump. A depth of 0.85 leaves some of the pad between
// pulses, and the high smoothing rounds them into swells.
void recipePumpingPad (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.2f, 1.0f);
    // Rate choices have separate lists: index 0 is 1/8 for the gate, while the arpeggiator uses 1
    // for 1/8.
    set (b, { { "oA_table", table (organ, 4) },
              { "oA_uni", 5 },
              { "gate_on", 1 },
              { "gate_pat", 1 }, // Offbeat
              { "gate_rate", 0 }, // 1/8
              { "gate_smooth", 0.6f },
              { "gate_depth", 0.85f },
              { "fxM_rev_mix", 0.3f } });
}

// A drawn LFO shape works as a step sequencer for the filter, while the amp envelope leaves the
// note sounding underneath.
void recipeBrokenGrid (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.4f },
              { "e1_s", 0.5f },
              { "e1_r", 0.3f },
              { "oA_table", table (sync, 3) },
              { "l2_shape", 7 }, // Grid (Draw)
              { "l2_div", 3 }, // 1 bar
              { "l2_steps", 16 },
              { "l2_mode", 0 } }); // Free
    // The LFO's shape, its step count and the grid filled below work together: l2_steps at 16
    // matches the 16 stored values, each lasting a sixteenth of the one-bar cycle.
    route (b, lfoSource (2), "f1_cutoff", 0.4f);
    set (b, { { "f1_cutoff", 800 }, { "f1_res", 0.4f } });

    // LFO 2's grid: sixteen steps of broken filter accents over the bar.
    static constexpr float steps[16] = { 1, 0, 0.6f, 0, 1, 0.3f, 0, 0.8f, 0, 1, 0, 0.5f, 1, 0, 0.7f, 0.2f };
    // Grids are indexed from 0 while lfoSource() counts from 1, so LFO 2 owns grids[1]. Using 2
    // here would draw the accents for another LFO.
    auto& grid = b.patternData().grids[1];
    for (int s = 0; s < 16; ++s)
        grid[s].store (steps[s]);

    b.masterDelay (0.2f, 0.4f);
}

} // namespace ag
