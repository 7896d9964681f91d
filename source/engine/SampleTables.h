#pragma once

// The two wavetables a loaded sample can be played as: the sample cut into 32 frames (wavetable
// choice 128), and its spectrum resynthesised as 32 frames of harmonics of its detected pitch
// (the Spectral mode). Both run on the loading thread, allocate, and share nothing between calls.

#include "Wavetable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace ag
{

// One value per sample: the mean over the channels. A buffer without channels gives zeros.
std::vector<float> mixToMono (const juce::AudioBuffer<float>& audio);

// Null for fewer than 64 samples.
std::unique_ptr<Wavetable> buildWavetableFromSample (const juce::AudioBuffer<float>& audio);

// The fundamental in Hz whose harmonics the spectral table is made of, from the mono mix's
// spectrum a quarter of the way in.
double spectralPitch (const std::vector<float>& mono, double sampleRate);

// Null for fewer than 256 samples.
std::unique_ptr<Wavetable> buildSpectralTable (const juce::AudioBuffer<float>& audio, double sampleRate);

} // namespace ag
