// Synths: playable polyphonic patches, from string machines to FM bells.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

// One oscillator with six detuned voices carries the ensemble, and the chorus adds the slower
// movement of a string machine.
void recipeDetroitStrings (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.4f, 1.5f);
    set (b, { { "oA_table", table (analog, 1) },
              { "oA_pos", 0.66f },
              { "oA_uni", 6 },
              { "oA_det", 0.35f },
              { "f1_cutoff", 2800 },
              { "fxM_chor_on", 1 },
              { "fxM_rev_mix", 0.3f } });
}

// Osc A has eight unison voices and Osc B five, so one key sounds 13 voices and a four-note chord
// 52. That makes this one of the heavier patches, and raising either count multiplies with the
// chord size.
void recipeSupersawWall (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.05f, 0.8f);
    set (b, { { "oA_table", table (analog, 3) },
              { "oA_pos", 0.66f },
              { "oA_uni", 8 },
              { "oA_det", 0.45f },
              { "oB_on", 1 },
              { "oB_table", table (analog, 3) },
              { "oB_pos", 0.66f },
              { "oB_oct", -1 },
              { "oB_uni", 5 },
              { "oB_level", 0.5f },
              { "f1_cutoff", 5000 } });
}

// The bell table has the body and a quieter Osc B an octave higher adds the glassy edge. Decay and
// release are both 1.2 seconds, so a note fades at much the same pace whether it is held or let
// go.
void recipeGlassKeys (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 1.2f },
              { "e1_s", 0.2f },
              { "e1_r", 1.2f },
              { "oA_table", table (bell, 2) },
              { "oB_on", 1 },
              { "oB_table", table (analog, 1) },
              { "oB_oct", 1 },
              { "oB_level", 0.3f },
              { "f1_cutoff", 6000 },
              { "fxM_rev_mix", 0.3f },
              { "fxM_rev_type", 1 } }); // Plate
}

// Osc B's small fine offset of 8 against Osc A's three voices gives slow beating, which warms the
// chord without sounding out of tune.
void recipeWarmPoly (PresetBuilder& b)
{
    b.begin();
    // The filter decay of 0.6 is shorter than the amp decay of 0.8, so notes soften in tone before
    // they drop to their sustain level.
    set (b, { { "e1_a", 0.01f },
              { "e1_d", 0.8f },
              { "e1_s", 0.6f },
              { "e1_r", 0.6f },
              { "oA_table", table (analog, 2) },
              { "oA_pos", 0.7f },
              { "oA_uni", 3 },
              { "oB_on", 1 },
              { "oB_table", table (pwm, 1) },
              { "oB_pos", 0.3f },
              { "oB_fine", 8 },
              { "f1_type", filterVintageLadder },
              { "f1_cutoff", 1500 },
              { "f1_res", 0.3f },
              { "f1_env", 0.35f },
              { "e2_d", 0.6f } });
}

// Osc B runs an octave and a fifth above Osc A, 12 + 7 = 19 semitones, which is close to a 3:1
// ratio. The sidebands therefore fall near whole-number harmonics and the bell stays tuned;
// another interval would make it clangorous.
void recipeFMCrystal (PresetBuilder& b)
{
    b.begin();
    // Osc B sounds only as the modulator of Osc A's FM warp, so its own level is 0.
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 1.5f },
              { "e1_s", 0.3f },
              { "e1_r", 1 },
              { "oA_table", table (analog, 1) },
              { "oA_w1type", 10 }, // FM from B
              { "oA_w1amt", 0.35f },
              { "oB_on", 1 },
              { "oB_level", 0 },
              { "oB_oct", 1 },
              { "oB_semi", 7 },
              { "e3_d", 1 } });
    // Env 3 deepens the FM at the start and fades within a second, so the strike is bright and the
    // sustained part returns to the base amount of 0.35.
    route (b, modEnvSource(), "oA_w1amt", 0.4f);
    set (b, { { "f1_cutoff", 8000 }, { "fxM_rev_mix", 0.25f } });
}

void recipeVowelPad (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.6f, 2.0f);
    set (b, { { "oA_table", table (vocal, 4) },
              { "oA_uni", 4 },
              { "f1_type", filterFormantVowel },
              { "f1_cutoff", 400 },
              { "f1_res", 0.5f },
              { "l2_shape", 1 },  // Triangle
              { "l2_div", 2 } }); // 2 bars
    // On the formant filter, cutoff movement is heard as changing vowels. The two-bar triangle
    // moves through them at an even pace and turns round without a jump.
    route (b, lfoSource (2), "f1_cutoff", 0.35f);
    set (b, { { "fxM_rev_mix", 0.35f } });
}

} // namespace ag
