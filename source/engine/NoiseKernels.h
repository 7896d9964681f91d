#pragma once

// The noise generator's draws a vector at a time, and the pink noise filter with its independent
// one-pole states side by side, on the widest lanes this processor has (see SimdLanes.h). Each state takes the scalar
// form's multiplies and add with no fused multiply-add, and the states are summed one at a time in their order, so
// every lane width gives the scalar form's bits.
//
// Audio thread: no allocation, no system call.

#include <cstdint>

namespace ag::noise
{

// n samples of pink noise into out, drawing once per sample from random; pink holds the filter's
// seven states and level the tone filter's, all carried from call to call. See fillNoise.
void fillPink (float* pink, uint32_t& random, float& level, float m, float tone, float* out, int n) noexcept;

// n samples of white noise through the tone filter into out; see fillNoise.
void fillWhite (uint32_t& random, float& level, float m, float tone, float* out, int n) noexcept;

} // namespace ag::noise
