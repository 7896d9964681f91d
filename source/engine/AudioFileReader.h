#pragma once

// The one audio-file reader of the program: sample slots, SFZ regions and impulse responses all
// come through it. Files come from anywhere, so nothing a header claims is trusted: the rate must
// be plausible, the frame count is capped by time, by an absolute limit and by what the file's
// size can hold, allocation failure is caught, a failed read is a failure and non-finite
// samples become 0. Only regular files are opened, so a FIFO or a device named *.wav cannot
// block the calling thread.
//
// Threads: any thread but the audio thread (it allocates and reads files); the message thread
// in practice. The format manager is not shared with another thread while a read runs.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace ag
{

namespace audiofile
{
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;
constexpr int maxSeconds = 600;           // longer files are cut, silently
constexpr juce::int64 maxFrames = 57600000; // 600 s at 96 kHz, whatever rate the file claims
constexpr int maxFileChannels = 64;       // more is no sample; huge counts stall some readers
constexpr juce::int64 maxFramesPerCompressedByte = 1024;
} // namespace audiofile

enum class AudioReadResult
{
    ok,
    unreadable,  // no reader, implausible header, failed read, no audio, out of memory
    overBudget   // the file would take the caller's sample budget past its end
};

// Reads one audio file into out: at most two channels (the file's first two; 1 when the file
// reports none) and at most 600 s. On failure sets error, returns false and leaves out and
// sampleRate untouched.
bool readAudioFile (const juce::File& file, juce::AudioFormatManager& formats, juce::AudioBuffer<float>& out,
                    double& sampleRate, juce::String& error);

// The same, refusing a file whose decoded audio (frames x channels) exceeds sampleBudget. On
// overBudget neither out nor error is touched: the caller words its own message.
AudioReadResult readAudioFile (const juce::File& file, juce::AudioFormatManager& formats,
                               juce::AudioBuffer<float>& out, double& sampleRate, juce::String& error,
                               juce::int64 sampleBudget);

// "Can't read " + file name + " (use WAV, AIFF, FLAC, OGG or MP3)."
juce::String cantReadAudioMessage (const juce::File& file);

// The readers an impulse response may come through: WAV, AIFF and FLAC, the types the impulse
// chooser offers. Lossy files are refused as impulses: their decoders put padding silence before
// the first sample, which would delay the whole reverb.
void registerImpulseFormats (juce::AudioFormatManager& formats);

// "Can't read " + file name + " (use WAV, AIFF or FLAC)."
juce::String cantReadImpulseMessage (const juce::File& file);

// True for the framework's WAV and AIFF readers, whose frames are plain samples of a fixed size.
bool isPcmFormat (const juce::AudioFormatReader& reader);

// False for a WAV or AIFF reader whose header claims a sample size other than 8, 16, 24 or 32
// bits. The framework's readers take the header's word for it: with under a byte per frame they
// divide by zero, with a frame larger than their read buffer they never advance, and with any
// other size they leave the samples undecoded.
bool hasDecodableSampleSize (const juce::AudioFormatReader& reader);

// True for an existing regular file (after following links): not a folder, FIFO, socket or device.
bool isRegularFile (const juce::File& file);

} // namespace ag
