// Loading impulse files into a rack: the names, what the convolution then plays, and bad files,
// which give the exact message and leave the rack's impulse as it was.

#include "RackModuleTestSupport.h"
#include "engine/SampleFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace ag;
using namespace ag::test;

namespace
{
// Builds small audio files, writes them to a folder that lives as long as one test, and passes
// them to a rack's loader or straight to its decoder. Both return an empty string on success and a
// message on failure. A loaded impulse is judged by ear, so to speak: known input runs through the
// convolution and the output is compared with a fixed gain, or with a second rack given the same
// calls. Order matters: an impulse loaded before prepare plays from the first sample, while a
// prepared rack changes over later, so that test has to poll.
constexpr double rate = 48000.0;

// A plain RIFF WAVE file: 44-byte header, then interleaved samples (16-bit PCM, or 32-bit float).
juce::MemoryBlock wavBytes (int channels, int sampleRate, const std::vector<float>& interleaved, bool asFloat = false)
{
    juce::MemoryOutputStream out;
    const int bytesPerSample = asFloat ? 4 : 2;
    const int dataBytes = (int) interleaved.size() * bytesPerSample;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36 header bytes plus the data.
    out.writeInt (36 + dataBytes);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    // Format tag 1 is integer PCM, 3 is IEEE float. The fields that follow sit at fixed offsets
    // which the bad-file cases patch: channels at 22, sample rate at 24, data size at 40. Adding
    // or moving a field here breaks those cases.
    out.writeShort ((short) (asFloat ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * channels * bytesPerSample);
    out.writeShort ((short) (channels * bytesPerSample));
    out.writeShort ((short) (bytesPerSample * 8));
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (float x : interleaved)
    {
        // Floats go out unchanged, so a NaN survives into the file; the 16-bit path scales and
        // clamps, 1.0 becoming 32767.
        if (asFloat)
            out.writeFloat (x);
        else
            out.writeShort ((short) juce::jlimit (-32768, 32767, (int) std::lround (x * 32767.0f)));
    }
    return out.getMemoryBlock();
}

// Overwrites size bytes at offset, lowest byte first as WAVE stores them: 0x7fffff00 over 4 bytes
// becomes 00 ff ff 7f. The range must lie inside the block.
void patchInt (juce::MemoryBlock& bytes, size_t offset, int value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

// A click: the first sample 1, the rest silent.
std::vector<float> click (int channels, int frames)
{
    // Samples are interleaved, so the first entries, one per channel, form frame 0: click (2, 100)
    // holds 200 values with a 1 at indexes 0 and 1.
    std::vector<float> data ((size_t) (channels * frames), 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        data[(size_t) ch] = 1.0f;
    return data;
}

// Owns its folder: the destructor deletes it with all its contents, so files are usable only while
// the object lives. Pass it by reference, as the file makers below do; a copy going out of scope
// would delete the folder too.
struct TempFolder
{
    // Inside the run's own HOME: two test processes picking the same free name in the shared
    // temporary folder deleted each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("rack-impulses", "", false);
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

RackParams convolutionOnly()
{
    auto p = defaultRackParams();
    p[slot::revOn] = 1.0f;
    // Type 4 is the convolution reverb, the one that plays the impulse.
    p[slot::revType] = 4.0f;
    p[slot::revMix] = 1.0f;
    return p;
}

// What the rack's convolution reverb makes of a click.
Stereo clickThroughReverb (EffectsRack& rack)
{
    // At 48 kHz 2048 samples cover about 43 ms of the response. The call leaves its tail in the
    // rack, so two racks can be compared this way only if their histories match.
    Stereo s (2048);
    s.left[0] = s.right[0] = 1.0f;
    runModule (rack, EffectsRack::reverb, s, convolutionOnly());
    return s;
}

juce::String cantRead (const juce::String& fileName)
{
    return "Can't read " + fileName + " (use WAV, AIFF or FLAC).";
}
} // namespace

TEST (EffectsRackImpulse, NamesTheImpulseAfterTheFileWithoutItsExtension)
{
    TempFolder temp;
    const auto bytes = wavBytes (2, 48000, click (2, 100));
    struct Case
    {
        const char* fileName;
        const char* expected;
    };
    // Only the last extension goes, a leading dot doesn't start one, and a file without an
    // extension must still load, so the content has to be enough to recognise the format.
    for (const auto& c : { Case { "Church.large.wav", "Church.large" }, Case { ".wav", ".wav" }, Case { "Plate", "Plate" } })
    {
        // A new rack for each case keeps a name from an earlier load from passing for this one.
        EffectsRack rack;
        EXPECT_EQ (rack.loadImpulseResponse (temp.write (c.fileName, bytes)), juce::String()) << c.fileName;
        EXPECT_EQ (rack.impulseName, c.expected);
    }
}

TEST (EffectsRackImpulse, PlaysTheLoadedFileFromTheFirstSampleWhenLoadedBeforePrepare)
{
    // A one-sample impulse, normalised by the framework to 0.125: at mix 1 the output is
    // 0.5 x dry + 0.125 x dry.
    TempFolder temp;
    EffectsRack rack;
    ASSERT_EQ (rack.loadImpulseResponse (temp.write ("click.wav", wavBytes (1, 48000, click (1, 64)))), juce::String());
    rack.prepare (rate, 512);

    const auto input = noise (4096, 0.5f, 3);
    auto s = input;
    runModule (rack, EffectsRack::reverb, s, convolutionOnly());
    for (int i = 0; i < s.size(); ++i)
    {
        // The file is mono, yet both sides must carry it at the same gain.
        ASSERT_NEAR (s.left[(size_t) i], 0.625f * input.left[(size_t) i], 1.0e-4f) << i;
        ASSERT_NEAR (s.right[(size_t) i], 0.625f * input.right[(size_t) i], 1.0e-4f) << i;
    }
}

TEST (EffectsRackImpulse, ARunningRackPicksUpANewImpulseWithinAFewBlocks)
{
    TempFolder temp;
    EffectsRack rack;
    rack.loadBuiltInHall();
    rack.prepare (rate, 512);
    // Makes the hall actually sound before the load, so the change happens in a convolution that
    // is already in use.
    clickThroughReverb (rack);

    // The file's 44100 Hz differs from the rack's 48000 Hz, and the gain expected below is still
    // 0.625.
    ASSERT_EQ (rack.loadImpulseResponse (temp.write ("click.wav", wavBytes (2, 44100, click (2, 64)))), juce::String());
    EXPECT_EQ (rack.impulseName, "click");

    // The convolution builds it on its loader thread and cross-fades to it over 50 ms.
    const auto params = convolutionOnly();
    // Bounds the wait, so an impulse that fails to arrive ends in a failed assertion instead of a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    bool switched = false;
    while (! switched && std::chrono::steady_clock::now() < deadline)
    {
        Stereo block (512);
        std::fill (block.left.begin(), block.left.end(), 0.4f);
        std::fill (block.right.begin(), block.right.end(), 0.4f);
        runModule (rack, EffectsRack::reverb, block, params);
        // A constant 0.4 should settle at 0.625 x 0.4 = 0.25. Both ends of the block must match,
        // because a fade or hall tail passing through 0.25 could satisfy one of them by chance.
        // The 50 ms fade is 2400 samples, so it spans about five blocks.
        switched = std::abs (block.left.back() - 0.625f * 0.4f) < 2.0e-3f && std::abs (block.left[0] - 0.625f * 0.4f) < 2.0e-3f;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_TRUE (switched);

    // Resets keep the new impulse: right after each one the click plays through it.
    for (int round = 0; round < 2; ++round)
    {
        // Five seconds between resets give the spare convolution time to be cleaned, so that the
        // second reset can swap it in again. Two rounds therefore test the impulse in both
        // convolutions.
        Stereo later (5 * 48000);
        runModule (rack, EffectsRack::reverb, later, params);
        rack.reset();
        const auto input = noise (2048, 0.5f, round);
        auto s = input;
        runModule (rack, EffectsRack::reverb, s, params);
        for (int i = 0; i < s.size(); ++i)
            ASSERT_NEAR (s.left[(size_t) i], 0.625f * input.left[(size_t) i], 1.0e-4f) << "round " << round << " sample " << i;
    }
}

TEST (EffectsRackImpulse, DecodingKeepsTwoChannelsAndAtMostTenSeconds)
{
    TempFolder temp;
    juce::AudioBuffer<float> impulse;
    double impulseRate = 0.0;

    // 12 s at 8000 Hz is 96000 frames, and the 10 s limit leaves 80000. The limit counts time at
    // the file's own rate, which is also the rate reported back.
    std::vector<float> long12s ((size_t) (12 * 8000), 0.25f);
    EXPECT_EQ (EffectsRack::decodeImpulseFile (temp.write ("long.wav", wavBytes (1, 8000, long12s)), impulse, impulseRate),
               juce::String());
    EXPECT_EQ (impulse.getNumSamples(), 80000);
    EXPECT_EQ (impulse.getNumChannels(), 1);
    EXPECT_EQ (impulseRate, 8000.0);

    // Reuses the buffer from the longer decode, so the 500 frames checked below also show that its
    // old size doesn't linger.
    EXPECT_EQ (EffectsRack::decodeImpulseFile (temp.write ("quad.wav", wavBytes (4, 48000, click (4, 500))), impulse, impulseRate),
               juce::String());
    EXPECT_EQ (impulse.getNumChannels(), 2);
    EXPECT_EQ (impulse.getNumSamples(), 500);
}

//==============================================================================
struct BadFile
{
    // Becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    // Must equal the name of the file that make returns, since the expected message is built from
    // it; not used when notFound is set.
    const char* fileName;
    // Called inside the test, because the folder it writes to doesn't exist when the parameter
    // list is built.
    std::function<juce::File (const TempFolder&)> make;
    bool notFound;
};

class BadImpulseFile : public ::testing::TestWithParam<BadFile>
{
};

TEST_P (BadImpulseFile, GivesTheMessageAndKeepsTheImpulse)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto file = c.make (temp);

    // The control rack goes through the same loads, prepares and click as the other one. Any
    // difference in the exact comparison at the end can then come only from the refused file, so a
    // call added to one rack must be added to the other.
    EffectsRack untouched;
    untouched.loadBuiltInHall();
    untouched.prepare (rate, 512);

    EffectsRack rack;
    rack.loadBuiltInHall();
    rack.prepare (rate, 512);
    EXPECT_EQ (rack.loadImpulseResponse (file), c.notFound ? juce::String ("File not found.") : cantRead (c.fileName));
    EXPECT_EQ (rack.impulseName, "Built-in Hall");

    // Preparing again would install anything that had been handed over: nothing was.
    rack.prepare (rate, 512);
    untouched.prepare (rate, 512);
    EXPECT_TRUE (clickThroughReverb (rack) == clickThroughReverb (untouched));
}

INSTANTIATE_TEST_SUITE_P (
    Files, BadImpulseFile,
    ::testing::Values (
        BadFile{ "Missing", "gone.wav", [] (const TempFolder& t) { return t.folder.getChildFile ("gone.wav"); }, true },
        BadFile{ "Folder", "sub",
                 [] (const TempFolder& t)
                 {
                     // The path exists but is a folder, which must be reported like a missing
                     // file.
                     auto sub = t.folder.getChildFile ("sub");
                     sub.createDirectory();
                     return sub;
                 },
                 true },
        BadFile{ "EmptyPath", "", [] (const TempFolder&) { return juce::File(); }, true },
        BadFile{ "EmptyFile", "empty.wav",
                 [] (const TempFolder& t)
                 {
                     auto file = t.folder.getChildFile ("empty.wav");
                     // Created directly because replaceWithData, which write uses, deletes the
                     // file when given no bytes; the case would then test a missing file.
                     file.create();
                     return file;
                 },
                 false },
        BadFile{ "GarbageBytes", "noise.wav",
                 [] (const TempFolder& t)
                 {
                     juce::MemoryBlock bytes (3000);
                     // The fixed seed gives the same 3000 bytes on each run.
                     juce::Random random (5);
                     for (size_t i = 0; i < bytes.getSize(); ++i)
                         bytes[i] = (char) random.nextInt (256);
                     return t.write ("noise.wav", bytes);
                 },
                 false },
        BadFile{ "TruncatedWav", "cut.wav",
                 [] (const TempFolder& t)
                 {
                     auto bytes = wavBytes (2, 48000, click (2, 4800));
                     // The header still promises 4800 frames x 4 bytes = 19200 data bytes, but
                     // only 1000 remain.
                     bytes.setSize (44 + 1000);
                     return t.write ("cut.wav", bytes);
                 },
                 false },
        BadFile{ "ZeroChannels", "none.wav",
                 [] (const TempFolder& t)
                 {
                     auto bytes = wavBytes (2, 48000, click (2, 4800));
                     // Zeroes the 16-bit channel count and leaves the rest of the header as it
                     // was.
                     patchInt (bytes, 22, 0, 2);
                     return t.write ("none.wav", bytes);
                 },
                 false },
        BadFile{ "HugeClaimedLength", "huge.wav",
                 [] (const TempFolder& t)
                 {
                     auto bytes = wavBytes (2, 48000, click (2, 4800));
                     // Claims 2147483392 data bytes, about 537 million frames, where 19200 bytes
                     // follow. The file has to be refused, not cut to the ten-second limit.
                     patchInt (bytes, 40, 0x7fffff00, 4);
                     return t.write ("huge.wav", bytes);
                 },
                 false },
        BadFile{ "ZeroSampleRate", "rate.wav",
                 [] (const TempFolder& t)
                 {
                     auto bytes = wavBytes (2, 48000, click (2, 4800));
                     // Zeroes the sample rate only; the byte rate that follows it keeps its value.
                     patchInt (bytes, 24, 0, 4);
                     return t.write ("rate.wav", bytes);
                 },
                 false },
        BadFile{ "AiffOfNoBits", "bits.aiff",
                 [] (const TempFolder& t)
                 { return t.write ("bits.aiff", ag::test::forgeAiffHeader (2, 0, 300, 1200, false)); },
                 false },
        BadFile{ "LossyOgg", "room.ogg",
                 [] (const TempFolder& t)
                 {
                     const auto file = t.folder.getChildFile ("room.ogg");
                     // The samples are finite and audible, ten frames at 0.5, so they give no
                     // reason for the refusal.
                     ag::test::writeAudioFile (
                         file, ag::test::makeAudio (2, 4800, [] (int, int i) { return i < 10 ? 0.5f : 0.0f; }),
                         48000.0);
                     return file;
                 },
                 false },
        BadFile{ "NoSamples", "short.wav",
                 [] (const TempFolder& t) { return t.write ("short.wav", wavBytes (2, 48000, {})); }, false },
        BadFile{ "NotANumber", "nan.wav",
                 [] (const TempFolder& t)
                 {
                     auto samples = click (2, 100);
                     // Index 50 in interleaved stereo is the left sample of frame 25, past the
                     // click. The file must be float, as 16-bit samples can't hold a NaN.
                     samples[50] = std::numeric_limits<float>::quiet_NaN();
                     return t.write ("nan.wav", wavBytes (2, 48000, samples, true));
                 },
                 false }),
    [] (const auto& info) { return std::string (info.param.name); });
