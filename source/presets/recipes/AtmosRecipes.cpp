// Atmos: slow, wide pads that fill a room.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

// Sets a noise table against a vocal table one octave lower at half level, darkened by a resonant
// low-pass at 900. begin() comes first, as in the other recipes, and the calls after it write on
// top of what it leaves, so a parameter missing from the list keeps the value begin() gave it.
void recipeWarehouseFog (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (2.5f, 5.0f);
    set (b, { { "oA_table", table (airNoise, 3) },
              { "oA_uni", 5 },
              { "oA_det", 0.3f },
              { "oB_on", 1 },
              { "oB_table", table (vocal, 2) },
              { "oB_oct", -1 },
              { "oB_level", 0.5f },
              { "f1_type", filterLow24 },
              { "f1_cutoff", 900 },
              { "f1_res", 0.25f },
              { "fxM_rev_mix", 0.45f },
              { "fxM_rev_type", 3 }, // Vast
              { "fxM_rev_size", 0.8f },
              { "m3", 0.4f },
              { "m2", 0.6f },
              { "fxM_chor_on", 1 } });
}

// Osc B sits seven semitones above Osc A, so one key sounds as an open fifth: C brings G with it.
void recipeDawnOverBerlin (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (3.0f, 6.0f);
    // With l2_sync at 0, LFO 2 leaves the tempo and runs at l2_rate, so the filter drift does not
    // line up with the bars.
    set (b, { { "oA_table", table (organ, 3) },
              { "oA_uni", 4 },
              { "oA_det", 0.25f },
              { "oB_on", 1 },
              { "oB_table", table (analog, 2) },
              { "oB_semi", 7 },
              { "oB_level", 0.4f },
              { "oB_uni", 3 },
              { "f1_cutoff", 1600 },
              { "l2_shape", 6 }, // Smooth Random
              { "l2_sync", 0 },
              { "l2_rate", 0.08f } });
    // lfoSource() counts from 1 like the l2_ ids, so 2 is the LFO shaped just above. A wrong
    // number would still compile and leave the filter following another LFO.
    route (b, lfoSource (2), "f1_cutoff", 0.15f);
    set (b, { { "fxM_rev_mix", 0.5f }, { "fxM_rev_type", 2 } }); // Hall
    b.masterDelay (0.2f, 0.5f);
    set (b, { { "m2", 0.5f } });
}

void recipeCathedralVoid (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (4.0f, 8.0f);
    set (b, { { "oA_table", table (oddEven, 4) },
              { "oA_uni", 6 },
              { "oA_det", 0.35f },
              { "oC_on", 1 },
              { "oC_mode", oscGranular } });
    // The load names the oscillator it fills, which must match the oC_ ids around it. The grain
    // values come after it, so they have the last word whatever the load sets.
    b.loadFactorySample (oscC, choirAhh);
    // Grains of 400 at density 25 are longer and sparser than the 60 at 60 in recipeGranularDust,
    // which gives a smooth choir instead of dust.
    set (b, { { "oC_gsize", 400 },
              { "oC_gdens", 25 },
              { "oC_gspray", 0.3f },
              { "oC_level", 0.6f },
              { "f1_cutoff", 2200 },
              { "fxM_rev_type", 3 }, // Vast
              { "fxM_rev_size", 1 },
              { "fxM_rev_mix", 0.6f },
              { "m2", 0.4f } });
}

void recipeSubmerged (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (2.0f, 4.0f);
    set (b, { { "oA_table", table (resoSweep, 5) },
              { "oA_uni", 3 },
              { "f1_type", filterLow24 },
              { "f1_cutoff", 500 },
              { "f1_res", 0.4f },
              { "l2_shape", 0 },  // Sine
              { "l2_div", 2 } }); // 2 bars
    // LFO 2 takes two bars for a cycle, 4 seconds at 120 BPM in 4/4, so the cutoff swells around
    // 500 in time with the song.
    route (b, lfoSource (2), "f1_cutoff", 0.2f);
    set (b, { { "fxM_phas_on", 1 }, { "fxM_phas_rate", 0.1f } });
    b.masterDelay (0.25f, 0.55f);
    set (b, { { "fxM_rev_mix", 0.4f }, { "m2", 0.7f } });
}

// The bell table is an octave up at a quarter level, a glint above the seven detuned pwm voices.
void recipeNeonHaze (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (1.2f, 3.0f);
    set (b, { { "oA_table", table (pwm, 5) },
              { "oA_uni", 7 },
              { "oA_det", 0.4f },
              { "oB_on", 1 },
              { "oB_table", table (bell, 3) },
              { "oB_oct", 1 },
              { "oB_level", 0.25f },
              { "f1_cutoff", 3000 },
              { "fxM_chor_on", 1 },
              { "fxM_chor_mix", 0.7f },
              { "fxM_rev_mix", 0.4f },
              { "m2", 0.5f } });
}

void recipeRainOnConcrete (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (2.0f, 5.0f);
    set (b, { { "oA_level", 0.4f },
              { "oA_table", table (analog, 1) },
              { "oA_pos", 0.1f },
              { "oC_on", 1 },
              { "oC_mode", oscGranular } });
    b.loadFactorySample (oscC, rainField);
    // The rain at 0.8 is twice as loud as Osc A at 0.4, so the tone stays a bed under the sample.
    set (b, { { "oC_gsize", 250 },
              { "oC_gdens", 30 },
              { "oC_gspray", 0.6f },
              { "oC_level", 0.8f },
              { "oC_skey", 0 },
              { "f1_cutoff", 4000 },
              { "fxM_rev_mix", 0.45f },
              { "fxM_rev_type", 2 } }); // Hall
}

} // namespace ag
