/*
 * Checks that a take recorded by the processor holds the audio it put out, and that recording
 * leaves that audio unchanged. The helpers form one path: play collects the rendered blocks in
 * memory while the recorder writes them to disk, then expectRecorded reads the file back and
 * compares it frame by frame. Each test clears the exports folder first, since they share it and
 * one of them counts its files. The processor is prepared before startRecording, and a file is
 * compared with the played audio only once its take has ended.
 */
#include "BounceTestHelpers.h"

#include <gtest/gtest.h>

using namespace ag::test;

namespace
{
// One 24-bit step, and a little room for the conversion's rounding.
constexpr float wavTolerance = 1.5f / 8388608.0f;

// Call this before prepare, so the processor is prepared with the layout the test then renders. A
// failed ASSERT here leaves only this helper, not the test that called it.
void useChannels (AmbergroveProcessor& processor, int channels)
{
    AmbergroveProcessor::BusesLayout layout;
    layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
}

// Plays a held note for `blocks` blocks and returns everything the processor put out. With
// `pace`, the recorder thread gets a moment after each block, as it would in real time, so no
// block is dropped for want of FIFO room.
juce::AudioBuffer<float> play (AmbergroveProcessor& processor, int blocks, int channels = 2, bool pace = true)
{
    juce::AudioBuffer<float> all (channels, blocks * 512);
    for (int b = 0; b < blocks; ++b)
    {
        // Only the first block carries the note-on and no note-off follows, so the note stays held
        // over all the blocks.
        auto block = renderBlock (processor, b == 0 ? noteOn (57) : juce::MidiBuffer(), 512, channels);
        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, b * 512, block, c, 0, 512);
        if (pace)
            juce::Thread::sleep (1);
    }
    return all;
}

void expectRecorded (const juce::File& file, const juce::AudioBuffer<float>& played)
{
    const auto wav = readWav (file);
    ASSERT_TRUE (wav.has_value()) << file.getFullPathName();
    EXPECT_EQ (wav->numChannels, 2);
    EXPECT_EQ (wav->bitsPerSample, 24u);
    EXPECT_EQ (wav->sampleRate, 48000.0);
    // The lengths must match before the loop below, which indexes both buffers by the played
    // length.
    ASSERT_EQ (wav->audio.getNumSamples(), played.getNumSamples());

    // The file has two channels even for a mono take. With one played channel, c = 1 gives jmin
    // (1, 0) = 0, so the right side is compared with channel 0. Played samples are clamped first,
    // because fixed-point WAV data can't hold values beyond full scale.
    for (int c = 0; c < 2; ++c)
    {
        // A mono output feeds its one channel to both sides.
        const int source = juce::jmin (c, played.getNumChannels() - 1);
        for (int i = 0; i < played.getNumSamples(); ++i)
            ASSERT_NEAR (wav->audio.getSample (c, i), juce::jlimit (-1.0f, 1.0f, played.getSample (source, i)),
                         wavTolerance)
                << "channel " << c << ", frame " << i;
    }
}
} // namespace

//==============================================================================
class RecordingChannels : public ::testing::TestWithParam<int>
{
};

TEST_P (RecordingChannels, TheFileHoldsWhatWasPlayed)
{
    const int channels = GetParam();
    clearExports();
    AmbergroveProcessor processor;
    useChannels (processor, channels);
    prepare (processor, 48000.0);

    EXPECT_FALSE (processor.isRecording());
    ASSERT_TRUE (processor.startRecording());
    EXPECT_TRUE (processor.isRecording());

    const auto played = play (processor, 188, channels); // about two seconds
    // Guards against an empty success: a silent take would match a silent file.
    ASSERT_GT (peak (played), 0.01f);

    // The file is read straight after this call, so stopRecording must not return before the
    // queued audio and the final header are written.
    const auto file = processor.stopRecording();
    EXPECT_FALSE (processor.isRecording());
    EXPECT_EQ (file, processor.getRecordingFile());
    EXPECT_EQ (file.getParentDirectory(), AmbergroveProcessor::getExportsFolder());
    EXPECT_TRUE (file.getFileName().startsWith ("Recording_")) << file.getFileName();
    expectRecorded (file, played);
}

INSTANTIATE_TEST_SUITE_P (StereoAndMono, RecordingChannels, ::testing::Values (2, 1));

TEST (Recording, TheOutputIsTheSameWithAndWithoutARecording)
{
    clearExports();
    AmbergroveProcessor plain, recording;
    prepare (plain, 48000.0);
    prepare (recording, 48000.0);
    ASSERT_TRUE (recording.startRecording());

    // Unpaced, because only the two outputs are compared and the file is never read; a block the
    // recorder dropped would not matter here. The match is exact, with no tolerance, over 100 *
    // 512 = 51200 frames.
    const auto a = play (plain, 100, 2, false);
    const auto b = play (recording, 100, 2, false);
    recording.stopRecording();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", frame " << i;
}

TEST (Recording, DestroyingTheProcessorClosesTheFileWithEveryQueuedSample)
{
    clearExports();
    // Declared outside the inner scope, since both are needed after the processor is gone. The
    // path has to be fetched while it still exists.
    juce::File file;
    juce::AudioBuffer<float> played;
    {
        AmbergroveProcessor processor;
        prepare (processor, 48000.0);
        ASSERT_TRUE (processor.startRecording());
        file = processor.getRecordingFile();
        // Fewer samples than the writer's FIFO holds, pushed at once: all of them are queued.
        played = play (processor, 40, 2, false);
    }
    expectRecorded (file, played);
}

TEST (Recording, EveryTakeIsANewCompleteFileEvenInTheSameSecond)
{
    clearExports();
    AmbergroveProcessor processor;
    prepare (processor, 48000.0);

    ASSERT_TRUE (processor.startRecording());
    const auto first = processor.getRecordingFile();
    const auto firstPlayed = play (processor, 20);

    // Starting again ends the running take.
    ASSERT_TRUE (processor.startRecording());
    // No stop came before this second start, so the first file must already be finished with its
    // 20 * 512 = 10240 frames and take none of the next take's audio.
    const auto second = processor.getRecordingFile();
    const auto secondPlayed = play (processor, 30);

    processor.stopRecording();
    ASSERT_TRUE (processor.startRecording());
    const auto third = processor.getRecordingFile();
    const auto thirdPlayed = play (processor, 10);
    processor.stopRecording();

    EXPECT_NE (first, second);
    EXPECT_NE (second, third);
    EXPECT_NE (first, third);
    expectRecorded (first, firstPlayed);
    expectRecorded (second, secondPlayed);
    expectRecorded (third, thirdPlayed);
    EXPECT_EQ (exportedFiles ("Recording_*.wav").size(), 3);
}

TEST (Recording, AFileThatCannotBeOpenedDoesNotStart)
{
    clearExports();
    AmbergroveProcessor processor;
    prepare (processor, 48000.0);
    const auto folder = AmbergroveProcessor::getExportsFolder();
    // With a plain file at the folder's path, no recording can be created beneath it, which makes
    // the start fail whatever the user's permissions are.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));

    const bool started = processor.startRecording();
    const bool recording = processor.isRecording();
    renderBlock (processor); // no writer to feed

    // The folder is put back before the expectations, so later tests find it usable even if these
    // fail.
    folder.deleteFile();
    folder.createDirectory();

    EXPECT_FALSE (started);
    EXPECT_FALSE (recording);
    EXPECT_EQ (processor.getRecordingFile(), juce::File());
}

TEST (Recording, ARunningTakeIsReadableAfterAboutASecond)
{
    clearExports();
    AmbergroveProcessor processor;
    prepare (processor, 48000.0);
    ASSERT_TRUE (processor.startRecording());
    play (processor, 188);

    // The header on disk catches up once the writer has flushed; a crash from here on would
    // leave at least the first second.
    juce::int64 readable = 0;
    // Polls for up to 200 * 10 ms, about two seconds plus reading time, and stops early once 48000
    // frames can be read. The take holds 188 * 512 = 96256 frames, so one second is reachable
    // without stopping it. A failed read leaves the last count in place.
    for (int attempt = 0; attempt < 200 && readable < 48000; ++attempt)
    {
        juce::Thread::sleep (10);
        if (const auto wav = readWav (processor.getRecordingFile()))
            readable = wav->audio.getNumSamples();
    }
    EXPECT_TRUE (processor.isRecording());
    EXPECT_GE (readable, 48000);
    processor.stopRecording();
}
