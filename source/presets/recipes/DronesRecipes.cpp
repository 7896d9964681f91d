// Drones: long notes kept alive by drift, chaos LFOs and resonance.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

// Osc A is 12 semitones below the key and Osc B 12 - 7 = 5 below it, so the drone is a fifth built
// on the lower octave.
void recipeInfiniteHum (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (4.0f, 8.0f);
    set (b, { { "oA_table", table (organ, 1) },
              { "oA_oct", -1 },
              { "oA_uni", 3 },
              { "oA_det", 0.15f },
              { "oB_on", 1 },
              { "oB_table", table (resoSweep, 2) },
              { "oB_oct", -1 },
              { "oB_semi", 7 },
              { "oB_level", 0.4f },
              { "drift", 0.6f },
              { "l2_shape", 9 }, // Rossler Chaos
              { "l2_sync", 0 },
              { "l2_rate", 0.2f } });
    // The chaos LFO moves the table of Osc B alone, so the upper note wanders in colour while Osc
    // A holds the root steady.
    route (b, lfoSource (2), "oB_pos", 0.4f);
    set (b, { { "f1_cutoff", 1200 }, { "fxM_rev_mix", 0.4f }, { "m2", 0.5f } });
}

// Two chaos LFOs with different shapes and rates move the table and the filter separately, so the
// two motions do not lock into a shared cycle.
void recipeLorenzEngine (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (3.0f, 6.0f);
    set (b, { { "oA_table", table (randomHarm, 2) },
              { "oA_oct", -1 },
              { "oA_uni", 4 },
              { "l2_shape", 8 }, // Lorenz Chaos
              { "l2_sync", 0 },
              { "l2_rate", 0.4f },
              { "l3_shape", 9 }, // Rossler Chaos
              { "l3_sync", 0 },
              { "l3_rate", 0.3f } });
    route (b, lfoSource (2), "oA_pos", 0.6f);
    // The source number has to follow the l3_ ids, just as the route above follows the l2_ ids.
    // Giving both routes the same LFO would tie the timbre to the filter.
    route (b, lfoSource (3), "f1_cutoff", 0.25f);
    // The cutoff's resting value can be written after its route because the route carries only the
    // parameter's id and an amount.
    set (b, { { "f1_type", filterVintageLadder }, { "f1_cutoff", 900 }, { "f1_res", 0.5f }, { "fxM_rev_mix", 0.4f } });
}

// Tube drive adds harmonics to an oscillator two octaves down, so it can still be heard where its
// fundamental is very low.
void recipePowerStation (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (2.0f, 5.0f);
    set (b, { { "oA_table", table (fold, 3) },
              { "oA_oct", -2 },
              { "oA_w1type", 16 }, // Tube Drive
              { "oA_w1amt", 0.4f },
              { "sub_on", 1 },
              { "sub_oct", 0 }, // 0 Oct
              { "sub_level", 0.5f },
              { "f1_type", filterLow24 },
              { "f1_cutoff", 400 },
              { "f1_res", 0.3f },
              { "l2_shape", 0 },  // Sine
              { "l2_div", 1 } }); // 4 bars
    // One cycle lasts four bars, 8 seconds at 120 BPM in 4/4, slow enough for the folding to
    // change within a held note without sounding like a wobble.
    route (b, lfoSource (2), "oA_pos", 0.4f);
    set (b, { { "m4", 0.4f }, { "fxM_rev_mix", 0.3f } });
}

// Noise has no pitch of its own, so the note comes from the comb: tuned to 110 Hz, it rings at
// 110, 220, 330 and so on. f1_key at 1 makes that tuning follow the keyboard; without it the keys
// would sound alike. Resonance at 0.95 gives the long ring.
void recipeCombResonance (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (3.0f, 6.0f);
    // White noise rings the comb, which the second filter then tames in series.
    set (b, { { "oA_on", 0 },
              { "noise_level", 0.6f },
              { "noise_type", noiseWhite },
              { "f1_type", filterCombPlus },
              { "f1_cutoff", 110 },
              { "f1_res", 0.95f },
              { "f1_key", 1 },
              { "f2_on", 1 },
              { "f2_type", filterLow12 },
              { "f2_cutoff", 3000 },
              { "f_routing", 1 }, // Series (1 > 2)
              { "fxM_rev_mix", 0.4f } });
}

// Osc A and Osc B both read the choir sample, with Osc B an octave lower at half level.
void recipeSpectralChoirDrone (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (3.0f, 7.0f);
    set (b, { { "oA_mode", oscSpectral } });
    // Each oscillator needs its own load, and in both cases the spectral mode is set before it.
    b.loadFactorySample (oscA, choirAhh);
    set (b,
         { { "oA_uni", 6 }, { "oA_det", 0.25f }, { "oA_transient", 0 }, { "oB_on", 1 }, { "oB_mode", oscSpectral } });
    b.loadFactorySample (oscB, choirAhh);
    set (b, { { "oB_oct", -1 },
              { "oB_level", 0.5f },
              { "oB_transient", 0 },
              { "drift", 0.4f },
              { "fxM_rev_mix", 0.5f },
              { "fxM_rev_type", 3 } }); // Vast
}

void recipeDarkMatter (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (5.0f, 9.0f);
    set (b, { { "oA_table", table (airNoise, 1) },
              { "oA_oct", -2 },
              { "oA_uni", 5 },
              { "oA_det", 0.5f },
              { "f1_type", filterLow24 },
              { "f1_cutoff", 300 },
              { "f1_res", 0.5f },
              { "l2_shape", 6 }, // Smooth Random
              { "l2_sync", 0 },
              { "l2_rate", 0.05f } });
    // The LFO is free of the tempo and slower than in the other drones, at 0.05, so the dark
    // filter shifts almost unnoticed.
    route (b, lfoSource (2), "f1_cutoff", 0.2f);
    set (b, { { "fxM_rev_mix", 0.6f }, { "fxM_rev_type", 3 } }); // Vast
}

} // namespace ag
