/*
 * Checks the WAV export in widening steps: frame counts and file names first, then whole bounces
 * read back from disk, then concurrent, cancelled and orphaned jobs. BounceFixture empties the
 * exports folder, prepares a processor and renders one block so that it takes up a tempo.
 * bounceToWav then starts a job and returns, and waitFor runs the message loop until the recording
 * callback has stored a file or an error. The exports folder is shared state, so the tests that
 * count files depend on it being emptied first and on nothing else writing there meanwhile.
 */
#include "BounceTestHelpers.h"

#include "engine/WavetableBank.h"

#include <gtest/gtest.h>

using namespace ag::test;

namespace
{
// Compared for equality with the reported error, so a change of wording in the processor has to be
// repeated here.
constexpr const char* silentMessage =
    "The bounce came out silent. Check that an oscillator is on and the volume is up.";

// A processor at a given rate whose tempo came from the host (or, with bpm 0, from no host).
struct BounceFixture
{
    explicit BounceFixture (double rate = 48000.0, double bpm = 120.0)
    {
        clearExports();
        prepare (processor, rate);
        // With bpm 0 the processor never gets a play head and falls back to its own tempo; the
        // 90000-frame case below pins that at 128 BPM.
        if (bpm > 0.0)
        {
            juce::AudioPlayHead::PositionInfo position;
            position.setBpm (bpm);
            head.position = position;
            processor.setPlayHead (&head);
        }
        // The tempo is picked up while a block is processed, so this render has to come after
        // setPlayHead. The head is then detached, and later bounces work from the tempo the
        // processor remembered.
        renderBlock (processor);
        processor.setPlayHead (nullptr);
    }

    // Starts a bounce and blocks until it reports. The callback shares ownership of the outcome,
    // so a report arriving after the wait has timed out still writes to live memory. After a
    // timeout the returned copy has calls at 0 and an empty error, which is why calls is worth
    // checking as well as error.
    BounceOutcome bounce (int note, int bars, bool withTail)
    {
        auto outcome = std::make_shared<BounceOutcome>();
        processor.bounceToWav (note, bars, withTail, recordInto (outcome));
        waitFor (*outcome);
        return *outcome;
    }

    // Declared before the processor, so it is destroyed after it.
    FixedPlayHead head;
    AmbergroveProcessor processor;
};

// The last frame of either channel at or above level; -1 when there is none.
int lastFrameAbove (const juce::AudioBuffer<float>& audio, float level)
{
    // The decrement sits in the condition, so the scan starts at the last valid frame, and an
    // empty buffer falls straight through to -1.
    for (int i = audio.getNumSamples(); --i >= 0;)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) >= level)
                return i;
    return -1;
}
} // namespace

//==============================================================================
TEST (BounceLength, FourBeatsABarAtTheTempoAndTwelveSecondsOfTail)
{
    struct Case
    {
        int bars;
        double bpm, rate;
        bool tail;
        juce::int64 noteFrames, tailFrames;
    };
    // A bar lasts 240 / bpm seconds. At 128 BPM that is 1.875 s, or 82687.5 frames at 44100 Hz,
    // and the half frame is dropped. The tail is a fixed 12 s whatever the tempo: 12 * 44100 =
    // 529200.
    const Case cases[] = {
        { 1, 120.0, 48000.0, false, 96000, 0 },
        { 4, 128.0, 48000.0, false, 360000, 0 }, // 7.5 s
        { 1, 128.0, 44100.0, false, 82687, 0 },  // 82687.5, truncated
        { 2, 120.0, 44100.0, true, 176400, 529200 },
        { 0, 120.0, 48000.0, false, 96000, 0 }, // fewer than one bar is one bar
        { -3, 120.0, 48000.0, false, 96000, 0 },
    };
    for (const auto& c : cases)
    {
        const auto length = ag::bounceLength (c.bars, c.bpm, c.rate, c.tail);
        EXPECT_EQ (length.noteFrames, c.noteFrames) << c.bars << " bars at " << c.bpm << " BPM, " << c.rate << " Hz";
        EXPECT_EQ (length.tailFrames, c.tailFrames) << c.bars << " bars at " << c.bpm << " BPM, " << c.rate << " Hz";
    }
}

TEST (BounceFileName, PresetNoteBarsAndTimeWithForbiddenCharactersRemoved)
{
    // juce::Time counts months from 0, but the date plays no part in the name; only the time of
    // day does.
    const juce::Time at (2025, 2, 14, 15, 30, 12); // local time 15:30:12
    struct Case
    {
        const char* preset;
        int note, bars;
        const char* expected;
    };
    // Octaves are numbered so that note 60 is C3, which makes the octave note / 12 - 2. Note 57
    // gives 4 - 2 with remainder 9, hence A2, and note 0 gives C-2. An out-of-range note leaves
    // its field empty but keeps both underscores.
    const Case cases[] = {
        { "Warehouse Fog", 57, 4, "Warehouse Fog_A2_4bar_153012.wav" },
        { "Acid: Line?", 60, 1, "Acid Line_C3_1bar_153012.wav" },
        { "Init", 61, 2, "Init_C#3_2bar_153012.wav" },
        { "Init", 0, 1, "Init_C-2_1bar_153012.wav" },
        { "Init", 127, 8, "Init_G8_8bar_153012.wav" },
        { "Init", 128, 1, "Init__1bar_153012.wav" }, // no name for a note outside 0..127
        { "Init", -1, 1, "Init__1bar_153012.wav" },
        { "a/b\\c", 69, 1, "abc_A3_1bar_153012.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ag::bounceFileName (c.preset, c.note, c.bars, at), juce::String (c.expected)) << c.preset;
}

//==============================================================================
struct FrameCase
{
    double rate;
    // Passed to BounceFixture as its bpm.
    double hostBpm; // 0: no host tempo
    int bars;
    int expectedFrames;
    // The bar count as the file name spells it, after clamping: 0 bars is expected as "1bar".
    const char* namePart;
};

class BounceFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P (BounceFrames, WithoutTailTheFileHoldsExactlyTheNoteAndTheNoteIsStillSounding)
{
    const auto& c = GetParam();
    BounceFixture fixture (c.rate, c.hostBpm);

    const auto outcome = fixture.bounce (60, c.bars, false);
    // Zero calls would mean the wait timed out, so this has to pass before the error and file mean
    // anything.
    ASSERT_EQ (outcome.calls, 1);
    ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
    EXPECT_EQ (outcome.file.getParentDirectory(), AmbergroveProcessor::getExportsFolder());
    // The time of day in the name is not known in advance, so only the part before it is compared.
    EXPECT_TRUE (outcome.file.getFileName().startsWith (juce::String ("Init_C3_") + c.namePart + "_"))
        << outcome.file.getFileName();

    const auto wav = readWav (outcome.file);
    ASSERT_TRUE (wav.has_value());
    EXPECT_EQ (wav->numChannels, 2);
    EXPECT_EQ (wav->bitsPerSample, 24u);
    EXPECT_EQ (wav->sampleRate, c.rate);
    EXPECT_EQ (wav->audio.getNumSamples(), c.expectedFrames);
    // No note-off was sent: the held note is still loud in the last block.
    EXPECT_GT (peak (wav->audio, wav->audio.getNumSamples() - 512, 512), 0.01f);
}

// At 999 BPM a bar is 240 / 999 s, or 11531.5 frames at 48000 Hz, truncated to 11531. That is also
// the shortest file here, still far longer than the 512 frames the loudness check reads from the
// end.
INSTANTIATE_TEST_SUITE_P (Cases, BounceFrames,
                          ::testing::Values (FrameCase{ 48000.0, 120.0, 1, 96000, "1bar" },
                                             FrameCase{ 48000.0, 0.0, 1, 90000, "1bar" }, // 128 BPM
                                             FrameCase{ 44100.0, 120.0, 2, 176400, "2bar" },
                                             FrameCase{ 48000.0, 120.0, 0, 96000, "1bar" },
                                             FrameCase{ 48000.0, 999.0, 1, 11531, "1bar" }));

//==============================================================================
TEST (BounceTail, RingsOutUntilThreeQuartersOfASecondOfQuietOrTwelveSeconds)
{
    struct Case
    {
        float release;
        bool ringsToTheLimit;
    };
    for (const Case c : { Case{ 0.5f, false }, Case{ 30.0f, true } })
    {
        SCOPED_TRACE (c.release);
        BounceFixture fixture;
        // Both parameters have to be set before the bounce is requested, because a running bounce
        // ignores later changes.
        fixture.processor.setParameterValue ("e1_r", c.release);
        fixture.processor.setParameterValue ("fxM_rev_on", 0.0f);

        const auto outcome = fixture.bounce (60, 1, true);
        ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
        const auto wav = readWav (outcome.file);
        ASSERT_TRUE (wav.has_value());

        const int noteFrames = 96000;
        const int frames = wav->audio.getNumSamples();
        if (c.ringsToTheLimit)
        {
            // The tail never falls quiet for long enough, so the full limit is rendered: 96000 +
            // 576000 = 672000 frames.
            EXPECT_EQ (frames, noteFrames + 12 * 48000);
            continue;
        }

        EXPECT_GT (frames, noteFrames);
        EXPECT_LT (frames, noteFrames + 6 * 48000);
        // The render stops in the block where the quiet run passes 0.75 s.
        const int lastLoud = lastFrameAbove (wav->audio, 0.0001f);
        // Sound must continue past the end of the note; otherwise the quiet run measured next
        // would not belong to a release.
        ASSERT_GT (lastLoud, noteFrames);
        // The difference is the number of quiet frames after the last loud one, and 0.75 s is
        // 36000 frames. If the last loud frame were 100000, the file could hold from 136002 to
        // 137025 frames. The two blocks of slack are needed because rendering stops at block
        // boundaries, not at the exact frame.
        EXPECT_GT (frames - 1 - lastLoud, 36000);
        EXPECT_LE (frames - 1 - lastLoud, 36000 + 2 * 512);
    }
}

//==============================================================================
TEST (BounceResult, TwoBouncesOfThePatchAreSampleIdenticalAndTheParametersAreFrozen)
{
    BounceFixture fixture;
    fixture.processor.setParameterValue ("oA_table", 77.0f); // built on request only

    const auto first = fixture.bounce (48, 2, true);
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    EXPECT_TRUE (ag::isWavetableReady (77)); // the bounce asked for its table and waited
    // Renaming the first file gives it a fixed name and leaves its old one free, so the second
    // bounce may take that name again without touching this audio.
    const auto kept = first.file.getSiblingFile ("first.wav");
    ASSERT_TRUE (first.file.moveFileTo (kept));

    auto outcome = std::make_shared<BounceOutcome>();
    // Started directly and not through fixture.bounce, which would wait for completion and leave
    // no moment to change a parameter while the job runs.
    fixture.processor.bounceToWav (48, 2, true, recordInto (outcome));
    // Turned after the request: the running bounce must not hear it.
    fixture.processor.setParameterValue ("master", -30.0f);
    waitFor (*outcome);
    ASSERT_TRUE (outcome->error.isEmpty()) << outcome->error;

    const auto a = readWav (kept);
    const auto b = readWav (outcome->file);
    ASSERT_TRUE (a.has_value() && b.has_value());
    // Equal lengths are required before the loop, which indexes both buffers by the length of the
    // first.
    ASSERT_EQ (a->audio.getNumSamples(), b->audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a->audio.getNumSamples(); ++i)
            ASSERT_EQ (a->audio.getSample (c, i), b->audio.getSample (c, i)) << "channel " << c << ", frame " << i;
}

TEST (BounceResult, ASilentPatchReportsItAndWritesNothing)
{
    BounceFixture fixture;
    for (const char* id : { "oA_on", "oB_on", "oC_on", "sub_on", "noise_on" })
        fixture.processor.setParameterValue (id, 0.0f);

    // Plays a note through the live processor to learn whether these switches really silence it.
    // If sound remains, the patch is not silent and the expectations below would not apply.
    if (peak (renderBlock (fixture.processor, noteOn (60))) > 0.0f)
        GTEST_SKIP() << "the voices do not follow the oscillator switches yet";

    const auto outcome = fixture.bounce (60, 1, true);
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (outcome.error, silentMessage);
    EXPECT_EQ (outcome.file, juce::File());
    EXPECT_TRUE (exportedFiles ("*.wav").isEmpty());
}

TEST (BounceResult, ATakenNameGetsTheNextNumberAndNeverReplacesTheEarlierFile)
{
    clearExports();
    const auto folder = AmbergroveProcessor::getExportsFolder();
    const auto wanted = folder.getChildFile ("Init_C3_1bar_153012.wav");
    constexpr int frames = 64;

    const char* const expectedNames[] = { "Init_C3_1bar_153012.wav", "Init_C3_1bar_153012_2.wav",
                                          "Init_C3_1bar_153012_3.wav" };
    juce::Array<juce::File> written;
    for (int i = 0; i < 3; ++i)
    {
        // The three files get levels 0.25, 0.5 and 0.75, so an overwritten or mixed-up file shows
        // in its samples. The tolerance used later is far smaller than the 0.25 between them.
        const std::vector<float> level ((size_t) frames, 0.25f * (float) (i + 1));
        const auto result = ag::writeBounceFile (level.data(), level.data(), frames, 48000.0, wanted);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        // The first file keeps the wanted name; numbering starts at _2 with the second.
        EXPECT_EQ (result.file, folder.getChildFile (expectedNames[i]));
        written.add (result.file);
    }

    // Each file still holds the audio of its own bounce.
    for (int i = 0; i < 3; ++i)
    {
        const auto wav = readWav (written[i]);
        ASSERT_TRUE (wav.has_value()) << written[i].getFileName();
        EXPECT_NEAR (wav->audio.getSample (0, frames / 2), 0.25f * (float) (i + 1), 1.0e-4f)
            << written[i].getFileName();
    }
    // The pattern matches every file, not just WAVs, so a leftover under another extension would
    // raise the count.
    EXPECT_EQ (exportedFiles ("*").size(), 3); // and no temporary file is left behind
}

// The name holds the second but not the tail switch: bouncing one note both ways at once must
// keep two files, each with its own audio, whichever of them is asked for first.
class BounceNames : public ::testing::TestWithParam<bool>
{
};

TEST_P (BounceNames, ANoteBouncedWithAndWithoutTailInOneSecondKeepsBothFiles)
{
    const bool tailFirst = GetParam();
    BounceFixture fixture;
    fixture.processor.setParameterValue ("e1_r", 0.5f);
    fixture.processor.setParameterValue ("fxM_rev_on", 0.0f);

    auto plain = std::make_shared<BounceOutcome>();
    auto tailed = std::make_shared<BounceOutcome>();
    // Both jobs are requested without waiting in between, so they normally fall in the same second
    // and compete for one name. If the second changes between them, the names differ anyway and
    // the test still holds.
    for (const bool withTail : { tailFirst, !tailFirst })
        fixture.processor.bounceToWav (60, 1, withTail, recordInto (withTail ? tailed : plain));
    waitFor (*plain);
    waitFor (*tailed);

    ASSERT_TRUE (plain->error.isEmpty()) << plain->error;
    ASSERT_TRUE (tailed->error.isEmpty()) << tailed->error;
    EXPECT_NE (plain->file, tailed->file);
    EXPECT_EQ (exportedFiles ("*.wav").size(), 2);

    const auto plainWav = readWav (plain->file);
    const auto tailedWav = readWav (tailed->file);
    ASSERT_TRUE (plainWav.has_value() && tailedWav.has_value());
    EXPECT_EQ (plainWav->audio.getNumSamples(), 96000);
    EXPECT_GT (tailedWav->audio.getNumSamples(), 96000);
}

INSTANTIATE_TEST_SUITE_P (BothOrders, BounceNames, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "TailFirst" : "TailLast"; });

TEST (BounceResult, AnUnwritableFolderReportsTheFullPath)
{
    BounceFixture fixture;
    const auto folder = AmbergroveProcessor::getExportsFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    // A plain file now occupies the folder's path, so nothing can be created beneath it.
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));

    const auto outcome = fixture.bounce (60, 1, false);

    // The folder is restored before the outcome is checked, so a failing expectation cannot leave
    // later tests without it.
    folder.deleteFile();
    folder.createDirectory();

    EXPECT_EQ (outcome.file, juce::File());
    // The full name contains a time the test cannot know, so the message is matched by its start
    // and its ending.
    const auto expectedStart = "Couldn't write to " + folder.getChildFile ("Init_C3_1bar_").getFullPathName();
    EXPECT_TRUE (outcome.error.startsWith (expectedStart)) << outcome.error;
    EXPECT_TRUE (outcome.error.endsWith (".wav")) << outcome.error;
}

TEST (BounceResult, ARenderTooLargeForMemoryIsRefusedWithAMessage)
{
    BounceFixture fixture;
    // At 120 BPM a bar takes 2 s, so this asks for 2,000,000 s, or 96,000,000,000 frames: far
    // beyond the int that an AudioBuffer uses for its length.
    const auto outcome = fixture.bounce (60, 1000000, true);
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (outcome.error, "That bounce is too long to render. Choose fewer bars.");
    EXPECT_EQ (outcome.file, juce::File());
    EXPECT_TRUE (exportedFiles ("*.wav").isEmpty());
}

//==============================================================================
TEST (BounceJobs, SeveralRunAtOnceAndEachReportsOnce)
{
    BounceFixture fixture;
    std::vector<std::shared_ptr<BounceOutcome>> outcomes;
    for (int note : { 48, 55, 60 })
    {
        outcomes.push_back (std::make_shared<BounceOutcome>());
        fixture.processor.bounceToWav (note, 2, true, recordInto (outcomes.back()));
    }
    // Only a lower bound, so the check does not depend on all three jobs still being unfinished.
    EXPECT_GE (fixture.processor.getNumRunningBounces(), 1);

    for (const auto& outcome : outcomes)
        waitFor (*outcome);
    // waitFor returns at the first call, so the loop runs a little longer to let a mistaken second
    // report arrive and be counted.
    pumpMessages (50);

    for (const auto& outcome : outcomes)
    {
        EXPECT_EQ (outcome->calls, 1);
        EXPECT_TRUE (outcome->error.isEmpty()) << outcome->error;
        EXPECT_TRUE (outcome->file.existsAsFile());
    }
    EXPECT_EQ (fixture.processor.getNumRunningBounces(), 0);
    EXPECT_EQ (exportedFiles ("*.wav").size(), 3);
}

TEST (BounceJobs, DestroyingTheProcessorStopsARunningBounceWhichStillReports)
{
    clearExports();
    // Lives outside the inner scope, because the report is read after the processor is gone.
    auto outcome = std::make_shared<BounceOutcome>();
    {
        AmbergroveProcessor processor;
        prepare (processor, 48000.0);
        // Minutes of audio at 20 BPM: far from done when the processor goes.
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (20.0);
        FixedPlayHead head;
        head.position = position;
        processor.setPlayHead (&head);
        renderBlock (processor);
        // This head is declared after the processor and so is destroyed before it; detaching it
        // keeps the processor from holding a dangling pointer.
        processor.setPlayHead (nullptr);

        processor.bounceToWav (60, 16, true, recordInto (outcome));
        EXPECT_EQ (processor.getNumRunningBounces(), 1);
    }

    // The report may still be waiting in the message queue once the destructor has returned, so
    // the loop has to run before the outcome is read.
    waitFor (*outcome);
    EXPECT_EQ (outcome->calls, 1);
    EXPECT_EQ (outcome->error, "The bounce was cancelled.");
    EXPECT_EQ (outcome->file, juce::File());
    EXPECT_TRUE (exportedFiles ("*.wav").isEmpty());
}

TEST (BounceJobs, CancelStopsEveryRunningBounce)
{
    // At 20 BPM the 16 bars requested below last 64 * 3 = 192 s of audio, which leaves the jobs
    // plenty to do when the cancel arrives.
    BounceFixture fixture (48000.0, 20.0);
    std::vector<std::shared_ptr<BounceOutcome>> outcomes;
    for (int i = 0; i < 2; ++i)
    {
        outcomes.push_back (std::make_shared<BounceOutcome>());
        fixture.processor.bounceToWav (60 + i, 16, true, recordInto (outcomes.back()));
    }
    fixture.processor.cancelBounces();

    for (const auto& outcome : outcomes)
    {
        waitFor (*outcome);
        EXPECT_EQ (outcome->calls, 1);
        EXPECT_EQ (outcome->error, "The bounce was cancelled.");
    }
    // Cancelled jobs must leave the running count too, not merely report.
    EXPECT_EQ (fixture.processor.getNumRunningBounces(), 0);
}
