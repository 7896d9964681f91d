// Audio files from anywhere: cut short, with forged headers, renamed from something else. The
// one reader every sample, SFZ region and impulse goes through must either give a playable
// sound within its limits or say it cannot read the file. The rack's own impulse decoder reads
// the same file.
//
// The first byte of an input picks the file's extension, so every format's reader is reached;
// the rest is the file.

#include "FuzzSupport.h"

#include "engine/AudioFileReader.h"
#include "engine/EffectsRack.h"

#include <cmath>

namespace
{
const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3" };
constexpr int numExtensions = 5;

juce::MemoryBlock encode (juce::AudioFormat& format, int channels, int bits, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.6f * std::sin (0.05f * (float) i * (float) (c + 1)));

    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, bits, {}, 0));
        if (writer == nullptr)
            return {};
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return block;
}

void writeSeeds (ag::fuzz::Seeds& seeds)
{
    auto addAs = [&] (const juce::String& name, char extension, const juce::MemoryBlock& file) {
        if (file.isEmpty())
            return;
        juce::MemoryBlock seed (&extension, 1);
        seed.append (file.getData(), file.getSize());
        seeds.add (name, seed);
    };

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    addAs ("wav16-mono", 0, encode (wav, 1, 16, 300, 44100.0));
    addAs ("wav24-stereo", 0, encode (wav, 2, 24, 300, 48000.0));
    addAs ("wav32-float", 0, encode (wav, 2, 32, 200, 96000.0));
    addAs ("wav8-three", 0, encode (wav, 3, 8, 100, 22050.0));
    addAs ("aiff16", 1, encode (aiff, 2, 16, 300, 44100.0));
    addAs ("flac16", 2, encode (flac, 1, 16, 600, 44100.0));
    addAs ("flac24", 2, encode (flac, 2, 24, 600, 48000.0));
    addAs ("ogg", 3, encode (ogg, 2, 16, 2000, 44100.0));
    addAs ("wav-as-mp3", 4, encode (wav, 1, 16, 100, 44100.0));

    // An MPEG-1 layer III frame header on silence, so the MP3 reader has somewhere to start.
    juce::MemoryBlock mp3;
    for (int frame = 0; frame < 3; ++frame)
    {
        const unsigned char header[] = { 0xff, 0xfb, 0x90, 0x64 };
        mp3.append (header, sizeof (header));
        juce::MemoryBlock body (413, true);
        mp3.append (body.getData(), body.getSize());
    }
    addAs ("mp3-frames", 4, mp3);

    seeds.addTruncations ("wav24-stereo", encode (wav, 2, 24, 300, 48000.0));
}

void fuzzOne (const uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    const auto file = ag::fuzz::writeInput (data + 1, size - 1, juce::String ("input") + extensions[data[0] % numExtensions]);

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String error;
    if (ag::readAudioFile (file, ag::fuzz::audioFormats(), audio, rate, error))
    {
        if (audio.getNumChannels() < 1 || audio.getNumChannels() > 2 || audio.getNumSamples() < 1)
            ag::fuzz::fail ("a read sound has no audio or too many channels");
        if (! (rate >= ag::audiofile::minSampleRate && rate <= ag::audiofile::maxSampleRate))
            ag::fuzz::fail ("a read sound has an implausible rate");
        if (audio.getNumSamples() > ag::audiofile::maxFrames)
            ag::fuzz::fail ("a read sound is longer than the cap");
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (c, i)))
                    ag::fuzz::fail ("a read sound holds a non-finite sample");
    }
    else if (error.isEmpty())
    {
        ag::fuzz::fail ("a refused file has no message");
    }

    juce::AudioBuffer<float> impulse;
    double impulseRate = 0.0;
    if (ag::EffectsRack::decodeImpulseFile (file, impulse, impulseRate).isEmpty())
    {
        if (impulse.getNumChannels() < 1 || impulse.getNumChannels() > 2 || impulse.getNumSamples() < 1
            || ! (impulseRate > 0.0))
            ag::fuzz::fail ("a decoded impulse has no audio, too many channels or no rate");
    }

    // The same file against a small budget: refused as over budget, or read within it.
    juce::AudioBuffer<float> small;
    juce::String smallError;
    const auto result = ag::readAudioFile (file, ag::fuzz::audioFormats(), small, rate, smallError, 4096);
    if (result == ag::AudioReadResult::ok && (juce::int64) small.getNumSamples() * small.getNumChannels() > 4096)
        ag::fuzz::fail ("a read went past its sample budget");
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
