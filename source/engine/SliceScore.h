#pragma once

// The slice score: a standard MIDI file (format 1, 960 ticks per quarter note) with one note per
// detected hit of a sample, so a host can replay or re-trigger the sample's rhythm. A tempo track
// comes first, then the note track; hit i plays note 36 + i (127 from the 92nd hit on) with a
// velocity from the hit's first 30 ms.
//
// Message thread (it writes a file).

#include "SampleSlot.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ag
{

enum class SliceScoreResult
{
    written,
    noSlices,
    writeFailed
};

// Builds the score of a slot's slices at a tempo (clamped to 20..999 BPM).
juce::MidiFile makeSliceScore (const SampleSlot& slot, double bpm);

// Writes the score next to target and moves it into place, so a failed write leaves any older
// score at target as it was.
SliceScoreResult writeSliceScore (const SampleSlot& slot, const juce::File& target, double bpm);

// The text to show for a score that was not written: "No hits found in that sample." or, for a
// file that could not be written, "Couldn't write " + file name + ".". Empty for written.
juce::String describeSliceScoreResult (SliceScoreResult result, const juce::File& target);

} // namespace ag
