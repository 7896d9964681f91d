#pragma once

// The grain loop's wide form: several grains of one cloud rendered side by side, one grain to a
// lane, with every operation of renderGrainSpan (Grain.h) in the same order, so each grain's
// samples are the scalar form's to the bit. Each grain's samples go to a row of its own; the
// rows are then added in place order, as the scalar form adds the grains.
//
// Audio thread: no allocation, no system call.

#include "Voice.h"

namespace ag
{

// The length of a row of grain samples: the longest stretch the cloud renders at once.
constexpr int grainRowLength = 32;

// Renders n samples (at most grainRowLength) of each of the numGrains grains, every one of which
// sounds for all of them, into rowsL and rowsR (row g at g * grainRowLength, overwritten), and
// moves each grain on as renderGrainSpan does.
void renderGrainRows (Grain* const* grains, int numGrains, const OscillatorState& osc, float* rowsL, float* rowsR,
                      int n) noexcept;

// Sums the numRows rows that rowIndex names into out, sample by sample: 0 plus each row in the
// order rowIndex gives, as the scalar form adds each grain onto a zeroed sample.
void sumGrainRows (const float* rows, const int* rowIndex, int numRows, float* out, int n) noexcept;

} // namespace ag
