#pragma once

// A voice's sources onto its filter inputs and bus rows, and its filtered sub-block onto the
// engine's buses, on the widest lanes this processor has (see SimdLanes.h). Each sample's
// operations are those of the per-sample loops they replace, in the same order and with no fused
// multiply-add, so every lane width gives the same bits; the samples past the last whole vector
// go through the very same expressions one at a time. One call covers a whole voice, so the
// dispatch is paid once per sub-block.
//
// Audio thread: no allocation, no system call.

namespace ag::voicemix
{

// One source of a voice and the rows (one or two per channel) it adds to. A ramped source's
// sample s is src[s] * (start + step * (float) (offset + s + 1)), a gain ramp offset samples in;
// a fixed one's is src[s] * start. A fresh row is one no source has added to yet: it takes
// 0 + the sample, as adding onto a zeroed row does, and the rest of the row past n is zeroed.
struct Source
{
    const float* left = nullptr;
    const float* right = nullptr;
    float startL = 0.0f, stepL = 0.0f, startR = 0.0f, stepR = 0.0f;
    bool ramped = false;
    int numRows = 0;
    float* rowsL[2]{};
    float* rowsR[2]{};
    bool fresh[2]{};
};

// Adds each of the count sources in turn onto its rows for n samples (rows are rowLength long,
// n at most rowLength), zeroes the numZeroed whole rows in zeroed, and scales the first n values
// of amp by ampGain (amp[s] *= ampGain).
void mixSources (const Source* sources, int count, int offset, float* const* zeroed, int numZeroed, int rowLength,
                 float* amp, float ampGain, int n) noexcept;

// One bus a voice reaches: out[s] += (direct[s] + filtered[0][s] + filtered[1][s]) * amp[s], with
// as many filter rows as count (0, 1 or 2) added in their order, left and right.
struct BusShare
{
    float* outL = nullptr;
    float* outR = nullptr;
    const float* directL = nullptr;
    const float* directR = nullptr;
    const float* filteredL[2]{};
    const float* filteredR[2]{};
    int count = 0;
};

// Adds each of the count shares in turn, under amp, for n samples.
void addToBuses (const BusShare* shares, int count, const float* amp, int n) noexcept;

} // namespace ag::voicemix
