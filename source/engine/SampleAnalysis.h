#pragma once

// The measurements a sample slot keeps about its sound: where channel 0 rises through zero, where
// the hits start, and whether the sound is shaped like a wavetable. Plain functions over a
// buffer, so the loaders, the tests and the benchmarks can run them on any audio.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ag
{

// Ascending frames i (1 <= i < n) where channel 0's sample i-1 is at most 0 and sample i is above
// 0. Empty for a buffer without channels.
std::vector<int> findRisingZeroCrossings (const juce::AudioBuffer<float>& audio);

// Start frames of the detected hits, ascending, the first being 0 or an onset no later than
// 0.05 s. The sound is measured in whole blocks of 256 frames (a partial last block is dropped);
// a block fires when its level clears 3 % of the loudest block and the running mean of the
// blocks before it by a margin, and hits closer than 0.06 s to the previous one are dropped.
std::vector<int> findOnsetSlices (const juce::AudioBuffer<float>& audio, double sampleRate);

// Whether a single sound of this many frames can be played frame by frame as a wavetable: 1 to
// 256 whole cycles of 2048 frames.
bool isWavetableShapedLength (int frames) noexcept;

// The entry of an ascending list nearest to value (a tie goes to the later entry); value itself
// when the list is empty.
int nearestEntry (const std::vector<int>& ascending, int value) noexcept;

} // namespace ag
