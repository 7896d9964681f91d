// Textures: grains, spectra and loops of the factory samples, and lo-fi motion.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

void recipeGranularDust (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.8f, 3.0f);
    set (b, { { "oA_on", 0 }, { "oC_on", 1 }, { "oC_mode", oscGranular } });
    b.loadFactorySample (oscC, rainField);
    set (b, { { "oC_gsize", 60 },
              { "oC_gdens", 60 },
              { "oC_gspray", 0.8f },
              { "oC_gpitch", 0.3f },
              { "oC_level", 0.9f },
              { "l2_shape", 8 }, // Lorenz Chaos
              { "l2_sync", 0 },
              { "l2_rate", 0.3f } });
    // The chaos LFO wanders through the sample, so the grains are taken from changing places.
    route (b, lfoSource (2), "oC_pos", 0.4f);
    set (b, { { "f1_cutoff", 6000 }, { "fxM_rev_mix", 0.35f } });
}

// Grains of 300 at density 30 are five times longer and half as dense as those in
// recipeGranularDust, which blurs the choir into a cloud.
void recipeChoirCloud (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (2.0f, 5.0f);
    set (b, { { "oA_on", 0 }, { "oC_on", 1 }, { "oC_mode", oscGranular } });
    b.loadFactorySample (oscC, choirAhh);
    set (b, { { "oC_gsize", 300 },
              { "oC_gdens", 30 },
              { "oC_gspray", 0.4f },
              { "oC_level", 0.9f },
              { "l2_shape", 6 }, // Smooth Random
              { "l2_sync", 0 },
              { "l2_rate", 0.15f } });
    // Smooth Random glides from one value to the next, so the read position moves through the
    // vowel without audible jumps.
    route (b, lfoSource (2), "oC_pos", 0.5f);
    set (b, { { "f1_cutoff", 5000 }, { "fxM_rev_mix", 0.5f }, { "fxM_rev_type", 3 } }); // Vast
}

// Two metallic sources are layered: a quantized FM table and reversed or forward grains of the
// clang sample. The resonant comb and the small frequency shift then pull both away from clean
// harmonics.
void recipeRustedMachinery (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.3f, 2.5f);
    set (b, { { "oA_table", table (metalFm, 6) },
              { "oA_w1type", 8 }, // Quantize
              { "oA_w1amt", 0.4f },
              { "oC_on", 1 },
              { "oC_mode", oscGranular } });
    b.loadFactorySample (oscC, metalClang);
    set (b, { { "oC_gsize", 40 },
              { "oC_gdens", 40 },
              { "oC_gspray", 0.5f },
              { "oC_grev", 0.5f },
              { "f1_type", filterCombMinus },
              { "f1_cutoff", 220 },
              { "f1_res", 0.6f },
              { "fxM_shift_on", 1 },
              { "fxM_shift_amt", 0.08f },
              { "fxM_shift_mix", 0.4f },
              { "m4", 0.3f } });
}

// The tape chord is resynthesised from its spectrum, with transients at 0 and fewer partials, so
// the attack and some detail are gone and a soft outline remains.
void recipeSpectralGhost (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (1.5f, 4.0f);
    set (b, { { "oA_mode", oscSpectral } });
    b.loadFactorySample (oscA, tapeChord);
    set (b, { { "oA_uni", 4 },
              { "oA_det", 0.2f },
              { "oA_partials", 0.7f },
              { "oA_transient", 0 },
              { "l2_shape", 0 }, // Sine
              { "l2_div", 1 } }); // 4 bars
    // Moving the position over four bars, 8 seconds at 120 BPM in 4/4, takes the ghost slowly back
    // and forth through the chord.
    route (b, lfoSource (2), "oA_pos", 0.5f);
    set (b, { { "fxM_rev_mix", 0.5f }, { "fxM_rev_type", 3 } }); // Vast
}

// The arpeggiator picks held notes at random over three octaves on 1/32 steps, 0.0625 seconds
// apart at 120 BPM. The 1.5 second release makes these drops overlap into rain.
void recipeBitRain (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.01f },
              { "e1_d", 0.3f },
              { "e1_s", 0.2f },
              { "e1_r", 1.5f },
              { "oA_table", table (crush, 4) },
              { "oA_w1type", 18 }, // Bitcrush
              { "oA_w1amt", 0.5f },
              { "arp_on", 1 },
              { "arp_mode", 3 }, // Random
              { "arp_rate", 3 }, // 1/32
              { "arp_oct", 3 },
              { "arp_gate", 0.3f },
              { "f1_cutoff", 5000 } });
    b.masterDelay (0.35f, 0.5f);
}

void recipeTapeMemory (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (0.5f, 3.0f);
    set (b, { { "oA_mode", oscSample } });
    b.loadFactorySample (oscA, tapeChord);
    // The loop runs from 0.2 to 0.8 of the sample, so its middle 60 percent repeats, clear of the
    // recording's start and end.
    set (b, { { "oA_sloop", 1 },
              { "oA_slstart", 0.2f },
              { "oA_slend", 0.8f },
              { "l2_shape", 6 }, // Smooth Random
              { "l2_sync", 0 },
              { "l2_rate", 0.5f } });
    // A tiny random change of the playback rate bends pitch and speed together, as worn tape does.
    // A much larger amount would sound out of tune.
    route (b, lfoSource (2), "oA_srate", 0.03f);
    set (b, { { "f1_cutoff", 2500 } });
    b.masterDelay (0.3f, 0.5f);
    // The mode is written after masterDelay() so that it holds whatever that call sets.
    set (b, { { "fxM_dly_mode", 2 } }); // Tape
}

} // namespace ag
