#pragma once

// Small audio fixtures for the sample, SFZ and loading tests: a scratch folder under the test
// run's temporary HOME, audio files written with the framework's writers, and hand-made WAV
// headers for files no writer would produce.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace ag::test
{

// A fresh folder under HOME, removed with everything in it when the fixture goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    const juce::File& folder() const noexcept { return root; }
    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

private:
    juce::File root;
};

// A buffer of `frames` frames whose sample i of channel c is fn (c, i).
juce::AudioBuffer<float> makeAudio (int channels, int frames, const std::function<float (int, int)>& fn);

// Writes buffer with the framework's writer for the file's extension (".wav", ".aiff", ".flac",
// ".ogg"), creating missing folders. bits 32 writes a floating-point WAV. False on failure.
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 16);

// The bytes of a 16-bit PCM WAV header (RIFF, fmt, data) with the given claims, followed by
// `payloadBytes` zero bytes. Nothing is checked: it is for forging hostile files.
juce::MemoryBlock forgeWavHeader (int channels, juce::uint32 rate, int bits, juce::uint32 claimedDataBytes,
                                  size_t payloadBytes);

// The bytes of an AIFF file at 44.1 kHz (FORM, COMM, then SSND unless `withSoundChunk` is false)
// claiming `frames` frames of `bits`-bit samples, followed by `payloadBytes` zero bytes. Nothing is
// checked: it is for forging hostile files.
juce::MemoryBlock forgeAiffHeader (int channels, int bits, juce::uint32 frames, size_t payloadBytes,
                                   bool withSoundChunk = true);

} // namespace ag::test
