/*
 * Supplies temporary folders, generated audio, encoded audio files and hand-built WAV and AIFF
 * headers. The folder object ties files on disk to its own lifetime, so it must outlive their use.
 * The header builders return bytes in memory, and their claimed sizes are independent of the
 * payload that follows.
 */
#include "SampleFixtures.h"

namespace ag::test
{

ScratchFolder::ScratchFolder()
{
    // Picks a name not yet taken, so a folder left from an earlier run is not reused.
    root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
               .getChildFile ("fixtures")
               .getNonexistentChildFile ("scratch", {}, false);
    root.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    // Removes everything the test wrote below this folder; the parent folder stays.
    root.deleteRecursively();
}

// Calls the function with channel and frame, finishing one channel before the next, which matters
// if it keeps state.
juce::AudioBuffer<float> makeAudio (int channels, int frames, const std::function<float (int, int)>& fn)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, fn (c, i));
    return buffer;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".aiff" || extension == ".aif")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        return false;

    file.getParentDirectory().createDirectory();
    // JUCE's output stream appends to an existing file, so old content has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    // The writer takes over the stream only on success. Until then the unique_ptr keeps it, so a
    // null writer leaves the stream to be freed here.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, extension == ".ogg" ? 5 : 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    // The writer is destroyed on return, which completes the file and closes it.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::MemoryBlock forgeWavHeader (int channels, juce::uint32 rate, int bits, juce::uint32 claimedDataBytes,
                                  size_t payloadBytes)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = (juce::uint16) (channels * bits / 8);
    out.write ("RIFF", 4);
    // The 36 bytes are the WAVE tag, the 24-byte fmt chunk and the data chunk's 8-byte header.
    // Adding in 64 bits and capping keeps a claim of 0xffffffff from wrapping round to 35.
    out.writeInt ((int) (juce::uint32) juce::jmin ((juce::uint64) 0xffffffffu, (juce::uint64) claimedDataBytes + 36));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) claimedDataBytes);
    // The real payload is zeros and may be far shorter than the claimed size.
    out.writeRepeatedByte (0, payloadBytes);
    return out.getMemoryBlock();
}

juce::MemoryBlock forgeAiffHeader (int channels, int bits, juce::uint32 frames, size_t payloadBytes, bool withSoundChunk)
{
    juce::MemoryOutputStream out;
    // A sound chunk adds 16 bytes: 8 for its tag and size, 8 for offset and block size. Without it
    // the payload directly follows the COMM chunk.
    const auto soundBytes = withSoundChunk ? 16 + payloadBytes : payloadBytes;
    out.write ("FORM", 4);
    // Counts the AIFF tag (4), the whole COMM chunk (8 + 18) and the sound bytes, but not the
    // claimed frame count.
    out.writeIntBigEndian ((int) (4 + 26 + soundBytes));
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 }; // 80-bit extended
    out.write (rate44100, sizeof (rate44100));
    if (withSoundChunk)
    {
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + payloadBytes));
        out.writeIntBigEndian (0); // offset
        out.writeIntBigEndian (0); // block size
    }
    out.writeRepeatedByte (0, payloadBytes);
    return out.getMemoryBlock();
}

} // namespace ag::test
