#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ag
{

// The default impulse of every rack's convolution reverb, generated in code so the product reads
// no content file: 3.5 s of stereo noise that decays as e^(-2t) and darkens over time (a one-pole
// low-pass whose coefficient rises from 0.2 towards 0.95), with a 10 ms fade-in. The same rate
// always gives the same samples (the noise generator is seeded with 42).
juce::AudioBuffer<float> makeBuiltInHall (double sampleRate);

inline const char* const builtInHallName = "Built-in Hall";

} // namespace ag
