#pragma once

// The grain loop's wide form: several grains of one cloud rendered side by side, one grain to a
// lane, with every operation of renderGrainSpan (Grain.h) in the same order, so each grain's
// samples are the scalar form's to the bit. Each grain's samples go to a row of its own; the
// rows are then added in place order, as the scalar form adds the grains.
//
// Audio thread: no allocation, no system call.

#include "Voice.h"
#include "Warp.h"

namespace ag
{

// The length of a row of grain samples: the longest stretch the cloud renders at once.
constexpr int grainRowLength = 32;

// Renders n samples (at most grainRowLength) of each of the numGrains grains, every one of which
// sounds for all of them, into rowsL and rowsR (row g at g * grainRowLength, overwritten), and
// moves each grain on as renderGrainSpan does. pairs, when given, holds the sound's two channels
// side by side (see SampleSlot::framePairs), which the grains then read instead: one load a frame.
void renderGrainRows (Grain* const* grains, int numGrains, const OscillatorState& osc, float* rowsL, float* rowsR,
                      int n, const float* pairs = nullptr) noexcept;

// Sums the numRows rows that rowIndex names into out, sample by sample: 0 plus each row in the
// order rowIndex gives, as the scalar form adds each grain onto a zeroed sample.
void sumGrainRows (const float* rows, const int* rowIndex, int numRows, float* out, int n) noexcept;

// renderGrainRows into rows 0 to numGrains - 1 of rowsL and rowsR, then sumGrainRows of the rows
// rowIndex names into left and right: the rows of the grains sounding throughout and those
// already in the rows past them (the other places), added in rowIndex's order. A null rowIndex
// says the rows are the grains', in order (numRows is numGrains): the grains' samples then go
// onto the sums without passing through the rows, with the same sums.
void renderGrainCloud (Grain* const* grains, int numGrains, const int* rowIndex, int numRows, float* rowsL,
                       float* rowsR, const OscillatorState& osc, float* left, float* right, int n,
                       const float* pairs = nullptr) noexcept;

// The cloud's sum made the oscillator's output, n samples (at most grainRowLength): each sample
// times gain, then through w1 and w2 (only amplitude warps act), and both channels of a sample
// zeroed when either is not finite, the same steps as sample by sample. A ring warp's source in
// `in` holds n values rounded up to whole vectors (as the voice's run of sources does).
void finishGrainBlock (float gain, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                       float* left, float* right, int n) noexcept;

} // namespace ag
