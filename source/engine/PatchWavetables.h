#pragma once

// Which factory wavetables a patch plays, read from plain parameter values the way the
// oscillators read them: an oscillator that is on, in Wavetable mode, with one of the 128 factory
// tables chosen. Whoever hands a patch to the engine uses this to have those tables built before
// a note can ask for them. Pure functions; any thread.

namespace ag
{

// The factory table an oscillator with these plain values plays, or -1 when it plays none.
int factoryTablePlayed (float on, float mode, float table) noexcept;

// The factory table oscillator `osc` (0..2) plays with the block values `values` (a
// ParameterSnapshot's, by slot), or -1.
int factoryTablePlayed (const float* values, int osc) noexcept;

} // namespace ag
