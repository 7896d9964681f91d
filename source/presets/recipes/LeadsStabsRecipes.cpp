// Leads & Stabs: short hits and mono leads that cut through a mix.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

// Osc B doubles the detuned stack an octave up, at 12 semitones. With sustain at 0 the stab ends
// about 0.35 seconds after the key goes down, even if the key stays held, and the filter decay of
// 0.25 closes ahead of it.
void recipeRaveStab (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f },
              { "e1_d", 0.35f },
              { "e1_s", 0 },
              { "e1_r", 0.3f },
              { "oA_table", table (analog, 4) },
              { "oA_pos", 0.7f },
              { "oA_uni", 6 },
              { "oA_det", 0.35f },
              { "oB_on", 1 },
              { "oB_table", table (organ, 4) },
              { "oB_semi", 12 },
              { "oB_level", 0.5f },
              { "f1_cutoff", 1500 },
              { "f1_env", 0.5f },
              { "e2_d", 0.25f },
              { "fxM_rev_mix", 0.3f } });
}

// Seven widely detuned voices on a pwm table, with a PWM warp on top, make the thick scream, and
// the mono glide of 0.15 smears one note into the next.
void recipeHooverScream (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.01f },
              { "e1_s", 1 },
              { "e1_r", 0.5f },
              { "mono", 1 },
              { "glide", 0.15f },
              { "oA_table", table (pwm, 4) },
              { "oA_uni", 7 },
              { "oA_det", 0.6f },
              { "oA_w1type", 4 }, // PWM
              { "oA_w1amt", 0.4f },
              { "e3_a", 0.3f },
              { "e3_d", 0.6f } });
    // Env 3 bends the pitch down a little and back over the first second of every note.
    route (b, modEnvSource(), "oA_semi", -0.03f);
    // The chorus widens what a single mono voice would otherwise leave narrow.
    set (b, { { "f1_cutoff", 3500 }, { "fxM_chor_on", 1 }, { "fxM_rev_mix", 0.25f } });
}

// Oscillator sync changes the harmonics while the pitch stays on the note, so the lead can sweep
// without going out of tune.
void recipeSyncLead (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.003f },
              { "e1_s", 0.8f },
              { "e1_r", 0.3f },
              { "mono", 1 },
              { "glide", 0.04f },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0.66f },
              { "oA_w1type", 1 }, // Sync
              { "oA_w1amt", 0.3f },
              { "e3_d", 0.5f } });
    // Env 3 adds to the base warp of 0.3 and decays over 0.5 seconds, so each attack starts with a
    // brighter tear and settles back to the plain sync tone.
    route (b, modEnvSource(), "oA_w1amt", 0.5f);
    set (b, { { "f1_cutoff", 4000 } });
    b.masterDelay (0.2f, 0.4f);
}

// The strike comes from two decays: Env 3 moves the table for 0.3 seconds, then the amp envelope
// lets the remaining tone ring to 0.5.
void recipeMetallicPluck (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f },
              { "e1_d", 0.5f },
              { "e1_s", 0 },
              { "e1_r", 0.5f },
              { "oA_table", table (metalFm, 4) },
              { "oA_pos", 0.4f },
              { "e3_d", 0.3f } });
    route (b, modEnvSource(), "oA_pos", 0.4f);
    // f1_key at 1 lets the comb follow the played note, so its metallic colour stays the same
    // across the keyboard. A mix of 0.5 keeps the dry pluck beside the combed signal, and the
    // notches come from the two together.
    set (b, { { "f1_type", filterCombFlange },
              { "f1_cutoff", 440 },
              { "f1_res", 0.6f },
              { "f1_key", 1 },
              { "f1_mix", 0.5f } });
    b.masterDelay (0.3f, 0.5f);
}

// With the filter off, the blip is shaped by the amp envelope alone: about 0.12 seconds, then
// silence. The delay and reverb supply the space after it.
void recipeMinimalBlip (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f },
              { "e1_d", 0.12f },
              { "e1_s", 0 },
              { "e1_r", 0.1f },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0 },
              { "oA_oct", 1 },
              { "f1_on", 0 } });
    b.masterDelay (0.4f, 0.6f);
    set (b, { { "fxM_rev_mix", 0.25f } });
}

// The intervals are fixed, so the chord moves in parallel: C gives C, E flat, G and D gives D, F,
// A. Holding two keys stacks two such triads.
void recipeChordMemory (PresetBuilder& b)
{
    b.begin();
    // A minor triad from one key: three wavetable oscillators at 0, +3 and +7 semitones.
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.4f },
              { "e1_s", 0.1f },
              { "e1_r", 0.4f },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0.7f },
              { "oB_on", 1 },
              { "oB_table", table (analog, 1) },
              { "oB_pos", 0.7f },
              { "oB_semi", 3 },
              { "oB_level", 0.7f },
              { "oC_on", 1 },
              { "oC_mode", oscWavetable },
              { "oC_table", table (analog, 1) },
              { "oC_pos", 0.7f },
              { "oC_semi", 7 },
              { "oC_level", 0.7f },
              { "f1_cutoff", 900 },
              { "f1_env", 0.45f },
              { "e2_d", 0.3f } });
    // The amp decay of 0.4 with a low sustain leaves room for the repeats to be heard between
    // chords.
    b.masterDelay (0.35f, 0.6f);
}

} // namespace ag
