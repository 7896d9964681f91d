#pragma once

// The five built-in samples, computed rather than read from files: "Rain Field", "Metal Clang",
// "Choir Ahh", "Tape Chord" and "Drum Loop 128". Each is stereo at 48000 Hz and analysed like any
// loaded sound; the same index always gives the same audio, sample for sample.
//
// A built-in sample is synthesised once per process and the analysed slot is shared: "Choir Ahh"
// alone costs about a second, which a preset that uses it must not pay on every load. Every call
// hands out its own shared pointer (its own use count) over that one slot, so the processor's
// retired-slot list still sees when a holder has let go. The slot is read-only, like every slot
// once it has been handed over.
//
// Threads: any thread but the audio thread; concurrent first requests wait for one build.

#include "SampleSlot.h"

#include <memory>

namespace ag
{

// The five names in index order; built once, kept until exit.
const juce::StringArray& getFactorySampleNames();

// Built-in sample `index`; never fails. Indexes 0 to 3 are their own recipes, every other index
// makes a drum loop (with its own noise, an empty name and path "factory:" + index).
std::shared_ptr<SampleSlot> makeFactorySample (int index);

// Synthesises built-in sample `index` into a new, analysed slot, bypassing the shared copy.
std::shared_ptr<SampleSlot> synthesiseFactorySample (int index);

// Adds one drum hit (0 kick, 1 noise, 2 clap) at startFrame into both channels of audio, drawing
// its noise from random. A hit lasts 0.4 s or until the buffer ends.
void renderDrumHit (juce::AudioBuffer<float>& audio, int startFrame, int kind, juce::Random& random);

} // namespace ag
