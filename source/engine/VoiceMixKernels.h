#pragma once

// A voice's sources onto its filter inputs and bus rows, and its filtered sub-block onto the
// engine's buses, on the widest lanes this processor has (see SimdLanes.h). Each sample's
// operations are those of the per-sample loops they replace, in the same order and with no fused
// multiply-add, so every lane width gives the same bits; the samples past the last whole vector
// go through the very same expressions one at a time.
//
// Audio thread: no allocation, no system call.

namespace ag::voicemix
{

// For s in 0 .. n: dest[s] += src[s] * (prev + step * (float) (offset + s + 1)) for each of the
// numDests rows in dests, left from srcL with prevL and stepL, right from srcR with prevR and
// stepR: a source under its gain ramp, offset samples into the ramp.
void addRamped (const float* srcL, const float* srcR, float prevL, float stepL, float prevR, float stepR, int offset,
                float* const* destsL, float* const* destsR, int numDests, int n) noexcept;

// For s in 0 .. n: dest[s] += src[s] * gain for each of the numDests rows, left and right.
void addScaled (const float* srcL, const float* srcR, float gainL, float gainR, float* const* destsL,
                float* const* destsR, int numDests, int n) noexcept;

// For s in 0 .. n: out[s] += (direct[s] + filtered[0][s] + filtered[1][s]) * amp[s], with as many
// filter rows as count (0, 1 or 2) added in their order, left and right.
void addToBus (float* outL, float* outR, const float* directL, const float* directR, const float* const* filteredL,
               const float* const* filteredR, int count, const float* amp, int n) noexcept;

// For s in 0 .. n: x[s] *= gain.
void scale (float* x, float gain, int n) noexcept;

} // namespace ag::voicemix
