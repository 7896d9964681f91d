#pragma once

// Small sounds for the editor's sample tests: files on disk for the loaders, slots made in memory
// for the display, and colour checks for its snapshots.

#include "engine/SampleFixtures.h"
#include "engine/SampleSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace ag::test
{

// A sine of `frames` frames at amplitude 0.5, written as a 16-bit WAV.
inline juce::File writeSineWav (const ScratchFolder& scratch, const juce::String& name, int frames,
                                double rate = 44100.0)
{
    const auto file = scratch.file (name);
    writeAudioFile (file, makeAudio (1, frames, [] (int, int i) { return 0.5f * std::sin ((float) i * 0.05f); }), rate);
    return file;
}

// Two 2048-frame cycles (a sine, then a square): the smallest file that loads as a wavetable.
inline juce::File writeTwoFrameWavetable (const ScratchFolder& scratch)
{
    const auto file = scratch.file ("two frames.wav");
    writeAudioFile (file,
                    makeAudio (1, 4096,
                               [] (int, int i)
                               {
                                   const float phase = (float) (i % 2048) / 2048.0f;
                                   if (i < 2048)
                                       return 0.8f * std::sin (juce::MathConstants<float>::twoPi * phase);
                                   return phase < 0.5f ? 0.8f : -0.8f;
                               }),
                    48000.0);
    return file;
}

// One second of four decaying drum-like bursts at 0, 0.25, 0.5 and 0.75 s: a loop with hits.
inline juce::AudioBuffer<float> makeSlicedLoop (double rate = 44100.0)
{
    const int frames = (int) rate;
    juce::Random random (7);
    auto noise = makeAudio (1, frames, [&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
    return makeAudio (1, frames,
                      [&] (int, int i)
                      {
                          const int hit = (int) (rate / 4.0);
                          const float age = (float) (i % hit) / (float) rate;
                          return 0.9f * noise.getSample (0, i) * std::exp (-age * 40.0f);
                      });
}

// An analysed slot holding audio, named name.
inline std::shared_ptr<SampleSlot> makeSlot (juce::AudioBuffer<float> audio, const juce::String& name,
                                             double rate = 44100.0)
{
    auto slot = std::make_shared<SampleSlot>();
    slot->audio = std::move (audio);
    slot->sampleRate = rate;
    slot->name = name;
    slot->path = name;
    slot->analyse();
    return slot;
}

// An SFZ instrument with three zones over one WAV, written next to it.
inline juce::File writeThreeZoneSfz (const ScratchFolder& scratch, const juce::String& name = "three.sfz")
{
    writeSineWav (scratch, "zone.wav", 4410);
    const auto file = scratch.file (name);
    file.replaceWithText ("<region> sample=zone.wav lokey=0 hikey=40 pitch_keycenter=36\n"
                          "<region> sample=zone.wav lokey=41 hikey=80 pitch_keycenter=60\n"
                          "<region> sample=zone.wav lokey=81 hikey=127 pitch_keycenter=96\n");
    return file;
}

inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// What `colour` at `alpha` looks like painted over an opaque background.
inline juce::Colour over (juce::Colour background, juce::Colour colour, juce::uint8 alpha)
{
    return background.overlaidWith (colour.withAlpha (alpha));
}

} // namespace ag::test
