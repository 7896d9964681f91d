// Bass: mono patches with a solid, mono low end for club systems.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

// The sub oscillator is the sound source here: Osc A is switched off explicitly, and the 300
// cutoff trims what lies above the fundamental. The other bass recipes use the same pattern of
// mono voice and no or nearly no reverb.
void recipeRumbleSub (PresetBuilder& b)
{
    b.begin();
    // sub_oct is a choice index, not an octave count: 0 is the 0 Oct entry and 1 is -1 Oct. oA_oct
    // and oB_oct are signed octaves instead, so the two cannot be copied across.
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.8f },
              { "e1_s", 0.6f },
              { "e1_r", 0.3f },
              { "mono", 1 },
              { "oA_on", 0 },
              { "sub_on", 1 },
              { "sub_oct", 0 }, // 0 Oct
              { "sub_level", 0.9f },
              { "sub_route", 0 }, // Filter 1
              { "f1_cutoff", 300 },
              { "fxM_rev_mix", 0 },
              { "fxM_util_on", 1 },
              { "fxM_util_mono", 150 },
              { "oA_rand", 0 } });
}

// The line comes from high resonance and a short filter decay of 0.25 seconds against 0.3 for the
// amp. The filter has closed by the time the level settles at its sustain of 0.5, so each note
// opens with a squelch and then darkens.
void recipeAcidLine (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.002f },
              { "e1_d", 0.3f },
              { "e1_s", 0.5f },
              { "e1_r", 0.08f },
              { "mono", 1 },
              { "glide", 0.06f },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0.66f },
              { "oA_rand", 0 },
              { "f1_type", filterAcidDiode },
              { "f1_cutoff", 350 },
              { "f1_res", 0.75f },
              { "f1_env", 0.55f },
              { "e2_d", 0.25f },
              { "f1_drive", 0.3f },
              { "fxM_rev_mix", 0.05f },
              { "m4", 0.3f } });
}

// Both oscillators use the same table, position and octave, so the movement comes from their
// tuning: Osc A's detuned pair beats against Osc B's fine offset of 18. Setting both offsets to 0
// would leave a static tone.
void recipeReesePressure (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.005f },
              { "e1_s", 1 },
              { "e1_r", 0.2f },
              { "mono", 1 },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0.66f },
              { "oA_oct", -1 },
              { "oA_uni", 2 },
              { "oA_det", 0.35f },
              { "oB_on", 1 },
              { "oB_table", table (analog, 1) },
              { "oB_pos", 0.66f },
              { "oB_oct", -1 },
              { "oB_fine", 18 },
              { "f1_type", filterLow24 },
              { "f1_cutoff", 700 },
              { "l2_shape", 0 },  // Sine
              { "l2_div", 4 } }); // 1/2
    // Half a bar is 1 second at 120 BPM in 4/4, so the filter sways twice a bar over the faster
    // beating.
    route (b, lfoSource (2), "f1_cutoff", 0.12f);
    // The zero reverb mix is written out because a parameter left unset keeps begin()'s value,
    // which need not be dry.
    set (b, { { "fxM_util_on", 1 }, { "fxM_util_mono", 120 }, { "fxM_rev_mix", 0 } });
}

// The arpeggiator retriggers a short sub note on sixteenths, 0.125 seconds apart at 120 BPM. With
// sustain at 0 a held key still gives separate hits, and the filter decay of 0.08 puts the click
// at the front of each.
void recipeRollingKickBass (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f },
              { "e1_d", 0.15f },
              { "e1_s", 0 },
              { "e1_r", 0.1f },
              { "mono", 1 },
              { "oA_on", 0 },
              { "sub_on", 1 },
              { "sub_oct", 1 }, // -1 Oct
              { "sub_level", 1 },
              { "sub_shape", 1 }, // Triangle
              { "f1_cutoff", 500 },
              { "f1_env", 0.4f },
              { "e2_d", 0.08f },
              { "arp_on", 1 },
              { "arp_rate", 2 }, // 1/16
              { "arp_gate", 0.5f },
              { "fxM_rev_mix", 0 },
              { "fxM_util_on", 1 },
              { "fxM_util_mono", 200 } });
}

void recipeWobbleWarehouse (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.003f },
              { "e1_s", 1 },
              { "e1_r", 0.2f },
              { "mono", 1 },
              { "oA_table", table (fold, 2) },
              { "oA_oct", -1 },
              { "sub_on", 1 },
              { "sub_level", 0.6f },
              { "f1_type", filterLow24 },
              { "f1_cutoff", 400 },
              { "f1_res", 0.45f },
              { "l2_shape", 0 },  // Sine
              { "l2_div", 6 } }); // 1/8
    // This route and the next share LFO 2, so cutoff and table position rise and fall together and
    // the wobble reads as one gesture. At 1/8 a cycle lasts 0.25 seconds at 120 BPM.
    route (b, lfoSource (2), "f1_cutoff", 0.35f);
    route (b, lfoSource (2), "oA_pos", 0.3f);
    set (b, { { "fxM_rev_mix", 0 }, { "m4", 0.2f } });
}

// Osc A is an octave down and Osc B seven semitones up, so they lie 19 semitones apart, close to a
// 3:1 ratio. With Osc A at 55 Hz, Osc B is near 165 Hz, and ringing the fundamentals adds about
// 110 and 220 Hz, which stays in tune with the note.
void recipeIndustrialGrowl (PresetBuilder& b)
{
    b.begin();
    // Osc B is silent on its own: it only feeds the ring modulation of Osc A's second warp.
    set (b, { { "e1_a", 0.003f },
              { "e1_s", 1 },
              { "e1_r", 0.2f },
              { "mono", 1 },
              { "oA_table", table (phaseDist, 4) },
              { "oA_oct", -1 },
              { "oA_w1type", 17 }, // Wavefold
              { "oA_w1amt", 0.3f },
              { "oA_w2type", 14 }, // Ring from B
              { "oA_w2amt", 0.4f },
              { "oB_on", 1 },
              { "oB_level", 0 },
              { "oB_semi", 7 },
              { "f1_type", filterScreamer },
              { "f1_cutoff", 900 },
              { "f1_res", 0.5f },
              { "fxM_rev_mix", 0 },
              { "m4", 0.5f } });
}

} // namespace ag
