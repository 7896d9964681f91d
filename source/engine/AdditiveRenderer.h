#pragma once

// Sums of sine harmonics rendered into one 2048-sample cycle through an inverse FFT. Used by the
// additive factory wavetable families and by the spectral table made from a sample.
//
// Each calling thread keeps its own transform (made on its first call, freed when the thread
// ends), so the bank thread and the message thread can build tables at the same time without
// sharing, or queueing on, one transform.

#include <functional>

namespace ag
{

// Highest harmonic a 2048-point cycle can hold below its Nyquist bin.
constexpr int kMaxAdditiveHarmonic = 1023;

// Adds sum over h = 1..min(harmonics, 1023) of (A(h) / 1024) sin(2 pi h n / 2048 + phi(h)) into
// the 2048 floats at `out`. For each h, `amplitude` is called before `phase` (callers may draw
// both from one generator); an empty `phase` means phase 0 for every harmonic.
void renderAdditiveFrame (float* out, int harmonics, const std::function<double (int)>& amplitude,
                          const std::function<double (int)>& phase);

} // namespace ag
