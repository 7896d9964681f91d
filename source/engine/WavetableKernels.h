#pragma once

// The wavetable and spectral modes' unison copies over a sub-block, on the widest lanes this
// processor has (see SimdLanes.h), and the warps over a run of values on the same lanes. Each
// gives the bits of its scalar form, which stays as the reference and serves single samples.

#include "Voice.h"
#include "Warp.h"

namespace ag::wide
{

// Zeroes left and right and adds every unison copy of osc into them for n samples (n at most
// maxVoiceBlock; left, right and each source in in hold maxVoiceBlock values, and left and right
// may be written past n, up to a whole vector), advancing the copies' phases. osc.frameA must be
// set.
void renderUnisonCopies (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                         float* left, float* right, int n) noexcept;

// The same, one copy at a time and one value at a time: the reference.
void renderUnisonCopiesScalar (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2,
                               const WarpSources& in, float* left, float* right, int n) noexcept;

// A warp over values[0 .. n) on the lanes (n at most maxVoiceBlock; the sources as above).
void phaseWarp (const PreparedWarp& w, double* phases, int n, const WarpSources& in) noexcept;
void amplitudeWarp (const PreparedWarp& w, float* values, int n, const WarpSources& in) noexcept;

} // namespace ag::wide
