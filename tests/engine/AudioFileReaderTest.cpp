/*
 * Runs ag::readAudioFile against real files on disk: a test writes or forges a file in a scratch
 * folder, reads it through an explicit format manager, then checks the buffer, rate and error text
 * that were passed in for the reader to fill. Good files are compared with signals generated by
 * formula, so a shift, a swapped channel or a wrong gain shows up. Bad ones must fail with one
 * fixed message, and lengths are held to ten minutes, to a caller's sample budget and to what the
 * file's size allows.
 */
#include "engine/AudioFileReader.h"
#include "engine/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using ag::test::ScratchFolder;

namespace
{
struct Formats : juce::AudioFormatManager
{
    Formats() { registerBasicFormats(); }
};

// Channel 0 climbs from -100/128 to 99/128 every 200 samples, and a second channel runs inverted
// at half height. At i = 150 that is 0.390625 on channel 0 and -0.1953125 on channel 1, so swapped
// or mixed channels can't pass for the right ones.
float ramp (int c, int i)
{
    return (float) ((i % 200) - 100) / 128.0f * (c == 0 ? 1.0f : -0.5f);
}
} // namespace

TEST (AudioFileReader, ReadsEveryWrittenFormatWithItsRateAndChannels)
{
    const struct
    {
        const char* name;
        int channels;
        double rate;
        int bits;
    } cases[] = {
        { "mono.wav", 1, 44100.0, 16 },  { "stereo.wav", 2, 48000.0, 24 }, { "float.wav", 2, 96000.0, 32 },
        { "stereo.aiff", 2, 44100.0, 16 }, { "mono.flac", 1, 22050.0, 16 }, { "stereo.flac", 2, 48000.0, 24 },
        { "stereo.ogg", 2, 44100.0, 16 },
    };

    ScratchFolder scratch;
    Formats formats;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = ag::test::makeAudio (c.channels, 3000, ramp);
        const auto file = scratch.file (c.name);
        ASSERT_TRUE (ag::test::writeAudioFile (file, source, c.rate, c.bits));

        // Declared inside the loop so that a read which fills nothing can't pass on the previous
        // file's result.
        juce::AudioBuffer<float> out;
        double rate = 0.0;
        juce::String error;
        ASSERT_TRUE (ag::readAudioFile (file, formats, out, rate, error)) << error;
        EXPECT_TRUE (error.isEmpty());
        EXPECT_DOUBLE_EQ (rate, c.rate);
        EXPECT_EQ (out.getNumChannels(), c.channels);

        if (file.hasFileExtension ("ogg"))
        {
            // Lossy: the length may carry encoder padding; the sound must still be there.
            EXPECT_GE (out.getNumSamples(), 3000);
            // The ramp peaks at about 0.78, so 0.3 leaves wide room for coding loss yet still
            // fails on silence.
            EXPECT_GT (out.getMagnitude (0, 0, 3000), 0.3f);
            continue;
        }
        // The loop below indexes up to this length, so a shorter buffer has to end the test here.
        ASSERT_EQ (out.getNumSamples(), 3000);
        // A stride of 97 shares no factor with the ramp's period of 200, so the 31 samples checked
        // per channel fall on 31 different points of the ramp.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 3000; i += 97)
                EXPECT_NEAR (out.getSample (ch, i), source.getSample (ch, i), 1.0e-3f) << ch << " " << i;
    }
}

TEST (AudioFileReader, KeepsTheFirstTwoOfManyChannels)
{
    ScratchFolder scratch;
    Formats formats;
    // The level names the channel: 0.1 for the first up to 0.6 for the sixth. An average of all
    // six would read 0.35, so the checks tell keeping two channels from mixing down.
    const auto source = ag::test::makeAudio (6, 512, [] (int c, int) { return 0.1f * (float) (c + 1); });
    const auto file = scratch.file ("six.wav");
    ASSERT_TRUE (ag::test::writeAudioFile (file, source, 48000.0));

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE (ag::readAudioFile (file, formats, out, rate, error));
    ASSERT_EQ (out.getNumChannels(), 2);
    EXPECT_NEAR (out.getSample (0, 100), 0.1f, 1.0e-3f);
    EXPECT_NEAR (out.getSample (1, 100), 0.2f, 1.0e-3f);
}

TEST (AudioFileReader, CutsFilesAtTenMinutes)
{
    ScratchFolder scratch;
    Formats formats;
    // 601 s at 1 kHz keeps the fixture small.
    const auto source = ag::test::makeAudio (1, 601000, [] (int, int i) { return i < 600000 ? 0.25f : 0.75f; });
    const auto file = scratch.file ("long.wav");
    ASSERT_TRUE (ag::test::writeAudioFile (file, source, 1000.0));

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE (ag::readAudioFile (file, formats, out, rate, error));
    EXPECT_EQ (out.getNumSamples(), 600000);
    EXPECT_NEAR (out.getMagnitude (0, 0, 600000), 0.25f, 1.0e-3f);
}

TEST (AudioFileReader, ReplacesNonFiniteSamplesByZero)
{
    ScratchFolder scratch;
    Formats formats;
    const float specials[] = { std::nanf (""), INFINITY, -INFINITY, 0.5f };
    // Index 3 of each group of four is the only finite value, which puts bad samples directly on
    // both sides of a good one.
    const auto source = ag::test::makeAudio (2, 400, [&] (int, int i) { return specials[i % 4]; });
    const auto file = scratch.file ("nan.wav");
    // Integer samples can't carry NaN or infinity, so the file has to be written at 32 bits.
    ASSERT_TRUE (ag::test::writeAudioFile (file, source, 48000.0, 32));

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE (ag::readAudioFile (file, formats, out, rate, error));
    // The comparison is exact: 0.5 survives float storage unchanged, and a NaN left in place
    // equals nothing, so it fails too.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 400; ++i)
            EXPECT_EQ (out.getSample (c, i), i % 4 == 3 ? 0.5f : 0.0f) << c << " " << i;
}

// Every hostile file gets the reader's text, and the caller's buffer and rate stay as they were.
TEST (AudioFileReader, RefusesHostileFilesWithItsMessage)
{
    ScratchFolder scratch;
    Formats formats;

    // Writes the bytes at once and returns the file, so building the table below also puts its
    // forged files on disk before the first read.
    const auto writeBytes = [&] (const char* name, const juce::MemoryBlock& bytes) {
        const auto file = scratch.file (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    // Goes through the real writer with silence, so that the frame count or the file name is the
    // only unusual thing. The clear is needed because a new AudioBuffer's samples are
    // uninitialised.
    const auto wavOfFrames = [&] (const char* name, int frames, double rate) {
        const auto file = scratch.file (name);
        juce::AudioBuffer<float> audio (1, frames);
        audio.clear();
        ag::test::writeAudioFile (file, audio, rate);
        return file;
    };

    const auto full = ag::test::forgeWavHeader (1, 48000, 16, 2000, 2000);
    // 30 bytes stop short of the 44 that a plain WAVE header takes, inside its format chunk.
    const juce::MemoryBlock truncatedHeader (full.getData(), 30);

    const juce::File fifo = scratch.file ("pipe.wav");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the
    // reader must turn it down without waiting. If creation failed, the case would merely repeat
    // the missing file.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    scratch.file ("folder.wav").createDirectory();

    const struct
    {
        const char* what;
        juce::File file;
    } cases[] = {
        { "missing file", scratch.file ("missing.wav") },
        { "garbage bytes", writeBytes ("garbage.wav", juce::MemoryBlock ("not audio at all, just text", 27)) },
        { "truncated header", writeBytes ("truncated.wav", truncatedHeader) },
        { "rate of 0 Hz", writeBytes ("zero-rate.wav", ag::test::forgeWavHeader (1, 0, 16, 2000, 2000)) },
        { "rate of 10 Hz", writeBytes ("slow.wav", ag::test::forgeWavHeader (1, 10, 16, 2000, 2000)) },
        { "rate of 4 GHz", writeBytes ("fast.wav", ag::test::forgeWavHeader (1, 4000000000u, 16, 2000, 2000)) },
        { "header only, no frames", writeBytes ("empty-data.wav", ag::test::forgeWavHeader (2, 48000, 16, 0, 0)) },
        { "zero frames", wavOfFrames ("zero.wav", 0, 48000.0) },
        { "thousands of channels", writeBytes ("channels.wav", ag::test::forgeWavHeader (2000, 48000, 24, 60000, 60000)) },
        // The framework's AIFF reader takes any sample size: a frame of under one byte divided
        // by zero, one larger than its read buffer never got anywhere and looped for ever.
        { "AIFF of 0-bit samples, no sound chunk",
          writeBytes ("zero-bits.aiff", ag::test::forgeAiffHeader (2, 0, 300, 1200, false)) },
        { "AIFF of 4-bit mono samples", writeBytes ("nibbles.aiff", ag::test::forgeAiffHeader (1, 4, 300, 1200)) },
        { "AIFF of 60000-bit samples", writeBytes ("wide.aiff", ag::test::forgeAiffHeader (1, 60000, 4, 32000)) },
        { "AIFF of 12-bit samples", writeBytes ("twelve.aiff", ag::test::forgeAiffHeader (1, 12, 300, 1200)) },
        { "FIFO named .wav", fifo },
        { "folder named .wav", scratch.file ("folder.wav") },
        { "unknown extension", wavOfFrames ("sound.xyz", 100, 48000.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Seven samples and a rate of 12345 are marks that no file in the table would produce, so
        // a partial write by a failed read is noticed.
        juce::AudioBuffer<float> out (1, 7);
        out.clear();
        double rate = 12345.0;
        juce::String error;
        EXPECT_FALSE (ag::readAudioFile (c.file, formats, out, rate, error));
        // The message holds the bare file name with its extension, never the folder path.
        EXPECT_EQ (error, "Can't read " + c.file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3).");
        EXPECT_EQ (out.getNumSamples(), 7);
        EXPECT_EQ (rate, 12345.0);
    }
}

// A header may claim far more data than the file holds (a truncated download, or a forgery
// meant to make the reader allocate gigabytes); what is read is bounded by the file's size.
TEST (AudioFileReader, BoundsAClaimedLengthByWhatTheFileHolds)
{
    ScratchFolder scratch;
    Formats formats;
    const auto file = scratch.file ("claims-4gb.wav");
    // Stereo at 16 bits takes 4 bytes a frame: the 4000 bytes present are 1000 frames, while the
    // claim amounts to over a billion.
    const auto bytes = ag::test::forgeWavHeader (2, 48000, 16, 0xffff0000u, 4000);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE (ag::readAudioFile (file, formats, out, rate, error));
    // The file's size includes the header, so this bound lies slightly above 1000 frames; the next
    // check makes sure none of the real ones are lost.
    EXPECT_LE (out.getNumSamples(), (int) (file.getSize() / 4));
    EXPECT_GE (out.getNumSamples(), 1000);
}

TEST (AudioFileReader, RefusesAFileOverTheCallersBudget)
{
    ScratchFolder scratch;
    Formats formats;
    const auto file = scratch.file ("budget.wav");
    ASSERT_TRUE (ag::test::writeAudioFile (file, ag::test::makeAudio (2, 1000, ramp), 48000.0));

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String error;
    // The budget counts samples over all channels: 2 x 1000 = 2000, so 1999 is one too few. This
    // refusal has its own result and leaves the error text empty, which lets a caller tell it from
    // an unreadable file.
    EXPECT_EQ (ag::readAudioFile (file, formats, out, rate, error, 1999), ag::AudioReadResult::overBudget);
    EXPECT_EQ (out.getNumSamples(), 0);
    EXPECT_TRUE (error.isEmpty());
    // Exactly 2000 passes, so the limit is inclusive. The same outputs are used again, showing
    // that the refusal left nothing behind that upsets a later read.
    EXPECT_EQ (ag::readAudioFile (file, formats, out, rate, error, 2000), ag::AudioReadResult::ok);
    EXPECT_EQ (out.getNumSamples(), 1000);
}

// Junk under every extension the readers claim: a clear refusal, never a crash or a hang.
TEST (AudioFileReader, RefusesJunkUnderEveryExtension)
{
    ScratchFolder scratch;
    Formats formats;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random random (7);
    juce::MemoryBlock junk (20000);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = (char) random.nextInt (256);

    for (const char* name : { "junk.wav", "junk.aiff", "junk.aif", "junk.flac", "junk.ogg", "junk.mp3" })
    {
        SCOPED_TRACE (name);
        const auto file = scratch.file (name);
        file.replaceWithData (junk.getData(), junk.getSize());
        juce::AudioBuffer<float> out;
        double rate = 0.0;
        juce::String error;
        EXPECT_FALSE (ag::readAudioFile (file, formats, out, rate, error));
        EXPECT_EQ (error, "Can't read " + file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3).");
    }
}

// The same for a compressed file: a FLAC header claiming billions of frames decodes to no more
// than a small file can plausibly hold, not to gigabytes of silence.
TEST (AudioFileReader, BoundsAForgedFlacLength)
{
    ScratchFolder scratch;
    Formats formats;
    const auto file = scratch.file ("forged.flac");
    // Starting from a genuine file keeps the audio frames decodable, so only the claimed length is
    // false.
    ASSERT_TRUE (ag::test::writeAudioFile (file, ag::test::makeAudio (1, 1000, ramp), 48000.0));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The byte offsets below count from this marker: 4 bytes of it, 4 of block header, then 13
    // into STREAMINFO, which is byte 21.
    ASSERT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "fLaC");
    // STREAMINFO's 36-bit total sample count ends byte 25: claim every bit of it.
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    // Only the low four bits of this byte belong to the count; the upper four are part of the
    // sample size, so they are kept by OR. With the four full bytes after it, the claim is 2^36 -
    // 1 frames.
    b[21] |= 0x0f;
    b[22] = b[23] = b[24] = b[25] = 0xff;
    file.replaceWithData (bytes.getData(), bytes.getSize());

    juce::AudioBuffer<float> out;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE (ag::readAudioFile (file, formats, out, rate, error)) << error;
    // Widened to 64 bits so that the product of file size and frames per byte is compared without
    // narrowing.
    EXPECT_LE ((juce::int64) out.getNumSamples(), file.getSize() * ag::audiofile::maxFramesPerCompressedByte);
    EXPECT_LT (out.getNumSamples(), 48000 * 600) << "not the ten minutes the claim would give";
    // Sample 150 is 0.390625, so bounding the length must not cost the real audio at the front.
    EXPECT_NEAR (out.getSample (0, 150), ramp (0, 150), 1.0e-3f);
}
