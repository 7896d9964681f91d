// FX: risers, drops, zaps and sample tricks for transitions.

#include "RecipeSteps.h"

namespace ag
{
using namespace recipe;

// White noise gives the sweep its body but no note, so the rise is heard purely as the filter
// moving. The sustain of 1 keeps the level up for as long as the key is held; eight bars last 16
// seconds at 120 BPM in 4/4, and an early release cuts the riser short with a 2 second tail.
void recipeRiser8Bars (PresetBuilder& b)
{
    b.begin();
    // A tempo-synced one-shot rising saw sweeps the band filter over eight bars of white noise.
    set (b, { { "e1_a", 0.01f },
              { "e1_s", 1 },
              { "e1_r", 2 },
              { "oA_on", 0 },
              { "noise_level", 0.8f },
              { "noise_type", noiseWhite },
              { "f1_type", filterBand },
              { "f1_cutoff", 200 },
              { "f1_res", 0.5f },
              { "l2_shape", 2 }, // Saw Up
              { "l2_sync", 1 },
              { "l2_div", 0 },     // 8 bars
              { "l2_mode", 2 } }); // One-Shot
    // The cutoff climbs from its base of 200. One-Shot makes the saw stop after a single cycle; a
    // repeating one would fall back and start the climb again.
    route (b, lfoSource (2), "f1_cutoff", 0.6f);
    set (b, { { "fxM_rev_mix", 0.4f } });
}

// The amp envelope and Env 3 share an attack of 0.001, a decay of 3 and a sustain of 0, so level,
// pitch and brightness fall together. A change to one decay should be matched in the other, or the
// sound fades before the drop ends.
void recipeDownlifter (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f },
              { "e1_d", 3 },
              { "e1_s", 0 },
              { "e1_r", 3 },
              { "oA_table", table (airNoise, 5) },
              { "noise_level", 0.5f },
              { "e3_a", 0.001f },
              { "e3_d", 3 },
              { "e3_s", 0 } });
    // A positive amount from a decaying envelope starts high and falls back, so the oscillator
    // lands on the played note.
    route (b, modEnvSource(), "oA_semi", 0.3f);
    route (b, modEnvSource(), "f1_cutoff", 0.5f);
    set (b, { { "f1_cutoff", 300 }, { "fxM_rev_mix", 0.5f } });
}

void recipeTapeStopHit (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f }, { "e1_d", 1.5f }, { "e1_s", 0 }, { "e1_r", 1 }, { "oA_mode", oscSample } });
    b.loadFactorySample (oscA, drumLoop128);
    // Env 3 holds at full after its slow rise, pulling the playback rate down: the tape stop.
    set (b, { { "oA_sloop", 0 }, { "e3_a", 1.2f }, { "e3_d", 0.1f }, { "e3_s", 1 }, { "e3_curve", 0.5f } });
    // The pull reaches its full depth at 1.2 seconds while the amp envelope fades out at about
    // 1.5, so the slowest part is heard only at the end of the hit.
    route (b, modEnvSource(), "oA_srate", -0.5f);
    set (b, { { "oA_srate", 1 }, { "f1_on", 0 } });
}

// The pitch falls back to two octaves above the key in 0.25 seconds, just inside the 0.3 second
// amp decay, so the whole dive is heard.
void recipeLaserZap (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f },
              { "e1_d", 0.3f },
              { "e1_s", 0 },
              { "e1_r", 0.2f },
              { "oA_table", table (analog, 1) },
              { "oA_oct", 2 },
              { "e3_a", 0.001f },
              { "e3_d", 0.25f },
              { "e3_s", 0 } });
    route (b, modEnvSource(), "oA_semi", 0.5f);
    b.masterDelay (0.4f, 0.6f);
}

// With sustain at 1 and looping off, a slice plays at full level to its own end; the 0.05 release
// softens the cut when the key is let go early.
void recipeDrumSlicer (PresetBuilder& b)
{
    b.begin();
    set (b, { { "e1_a", 0.001f }, { "e1_s", 1 }, { "e1_r", 0.05f }, { "oA_mode", oscSample } });
    b.loadFactorySample (oscA, drumLoop128);
    set (b, { { "oA_sslices", 1 }, // Auto (transients)
              { "oA_sloop", 0 },
              { "f1_on", 0 },
              { "fxM_rev_mix", 0.1f } });
}

// A frequency shifter adds the same number of hertz to each partial, so harmonics lose their
// whole-number ratios: a 5 Hz shift turns 100, 200 and 300 into 105, 205 and 305. The small amount
// here gives swirl instead of clang.
void recipeBodeSwirl (PresetBuilder& b)
{
    b.begin();
    b.ampEnvelope (1.0f, 4.0f);
    set (b, { { "oA_table", table (analog, 1) },
              { "oA_pos", 0.66f },
              { "oA_uni", 3 },
              { "fxM_shift_on", 1 },
              { "fxM_shift_mode", 2 }, // Bode Stereo
              { "fxM_shift_amt", 0.05f },
              { "fxM_shift_mix", 0.6f } });
    b.masterDelay (0.35f, 0.7f);
    set (b, { { "fxM_rev_mix", 0.4f } });
}

} // namespace ag
