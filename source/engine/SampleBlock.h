#pragma once

// The sample and multisample modes of an oscillator over a run of samples. The per-sample form
// (Engine::renderOscillatorSample) stays the reference: this gives its bits and leaves the
// oscillator in its state, for an oscillator that does not read its own output. Audio thread.

#include "Voice.h"
#include "Warp.h"

namespace ag
{

// numSamples (1 to maxVoiceBlock) samples of a sample or multisample oscillator into left and
// right; in holds what its FM and ring warps read, one value per sample. Moves the read
// position, ends or wraps the playback and sets lastOutput as sample by sample.
void renderSampleBlock (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                        float* left, float* right, int numSamples) noexcept;

} // namespace ag
