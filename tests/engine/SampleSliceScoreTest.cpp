/*
 * Checks how a sample's slice positions become a two-track MIDI file, by writing real files into a
 * scratch folder and reading them back. slotWithSlices builds a silent one-channel slot with one
 * spike per hit, so a test steers velocities through sample values alone. The slot goes through
 * ag::writeSliceScore or its own exportSlicesAsMidi, then readScore and notesOf reduce the file to
 * plain records that compare directly. The failure cases look at the result code, its message and
 * what is left on disk.
 */
#include "engine/SampleFixtures.h"
#include "engine/SliceScore.h"

#include <gtest/gtest.h>

namespace
{
// Every slice must lie below frames, because a sample is written at that index. The loop has to
// run before slices is moved into the slot. At the default level a hit scores velocity 63, from
// 0.5 * 127 = 63.5.
std::shared_ptr<ag::SampleSlot> slotWithSlices (std::vector<int> slices, int frames, double rate, float level = 0.5f)
{
    auto slot = std::make_shared<ag::SampleSlot>();
    slot->sampleRate = rate;
    slot->audio.setSize (1, frames);
    slot->audio.clear();
    for (int s : slices)
        slot->audio.setSample (0, s, level);
    slot->slices = std::move (slices);
    return slot;
}

juce::MidiFile readScore (const juce::File& file)
{
    juce::MidiFile score;
    juce::FileInputStream in (file);
    EXPECT_TRUE (in.openedOk());
    // readFrom keeps times in ticks and, by default, links note-ons to their note-offs; notesOf
    // relies on both.
    EXPECT_TRUE (score.readFrom (in));
    return score;
}

struct Note
{
    int note, velocity, onTick, offTick;
    bool operator== (const Note& o) const
    {
        return note == o.note && velocity == o.velocity && onTick == o.onTick && offTick == o.offTick;
    }
};

std::vector<Note> notesOf (const juce::MidiMessageSequence& track)
{
    std::vector<Note> notes;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto* event = track.getEventPointer (i);
        // A note-on without a matching note-off gets offTick -1, so a missing end shows as a
        // mismatch.
        if (event->message.isNoteOn())
            notes.push_back ({ event->message.getNoteNumber(), event->message.getVelocity(),
                               (int) event->message.getTimeStamp(),
                               event->noteOffObject != nullptr ? (int) event->noteOffObject->message.getTimeStamp() : -1 });
    }
    return notes;
}
} // namespace

TEST (SampleSliceScore, WritesATempoTrackThenOneNotePerHit)
{
    ag::test::ScratchFolder scratch;
    const auto target = scratch.file ("hits_score.mid");
    // 48 kHz at 120 BPM: 24000 frames are one quarter note, 960 ticks.
    const auto slot = slotWithSlices ({ 0, 24000, 36000 }, 48000, 48000.0);
    slot->audio.setSample (0, 24000 + 1439, 1.0f); // inside the first 30 ms of the second hit
    slot->audio.setSample (0, 36000, 0.05f);       // a faint hit still gets velocity 20
    slot->audio.setSample (0, 36000 + 1441, 1.0f); // past the 30 ms window: ignored

    ASSERT_EQ (ag::writeSliceScore (*slot, target, 120.0), ag::SliceScoreResult::written);
    const auto score = readScore (target);

    EXPECT_EQ (score.getTimeFormat(), 960);
    ASSERT_EQ (score.getNumTracks(), 2);

    const auto& tempo = *score.getTrack (0);
    ASSERT_GE (tempo.getNumEvents(), 1);
    EXPECT_TRUE (tempo.getEventPointer (0)->message.isTempoMetaEvent());
    EXPECT_EQ (tempo.getEventPointer (0)->message.getTimeStamp(), 0.0);
    EXPECT_DOUBLE_EQ (tempo.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5);

    // The third hit starts at 36000 / 24000 * 960 = tick 1440, and a note ends one tick before the
    // next hit or the sample's end at tick 1920. The second hit gets 127 from the spike at frame
    // 1439 of its 1440-frame window.
    const std::vector<Note> expected { { 36, 63, 0, 959 }, { 37, 127, 960, 1439 }, { 38, 20, 1440, 1919 } };
    EXPECT_EQ (notesOf (*score.getTrack (1)), expected);
}

TEST (SampleSliceScore, HitsFromThe92ndOnAllPlayNote127)
{
    ag::test::ScratchFolder scratch;
    const auto target = scratch.file ("many_score.mid");
    std::vector<int> slices;
    for (int i = 0; i < 100; ++i)
        slices.push_back (i * 4800);
    const auto slot = slotWithSlices (slices, 100 * 4800, 48000.0);

    ASSERT_TRUE (slot->exportSlicesAsMidi (target, 128.0));
    const auto notes = notesOf (*readScore (target).getTrack (1));
    ASSERT_EQ (notes.size(), 100u);
    // Index 90 plays 126 and index 91 reaches 127, so the last nine hits share one pitch and must
    // still read back as separate notes.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (notes[(size_t) i].note, i < 91 ? 36 + i : 127) << i;
}

TEST (SampleSliceScore, TellsNoHitsFromAFailedWrite)
{
    ag::test::ScratchFolder scratch;

    const auto empty = slotWithSlices ({}, 1000, 48000.0);
    const auto target = scratch.file ("empty_score.mid");
    EXPECT_EQ (ag::writeSliceScore (*empty, target, 120.0), ag::SliceScoreResult::noSlices);
    EXPECT_FALSE (empty->exportSlicesAsMidi (target, 120.0));
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (ag::describeSliceScoreResult (ag::SliceScoreResult::noSlices, target), "No hits found in that sample.");

    const auto slot = slotWithSlices ({ 0 }, 1000, 48000.0);
    // The parent folder does not exist, and the writer is expected to fail rather than create it.
    const auto unreachable = scratch.file ("no such folder/x_score.mid");
    EXPECT_EQ (ag::writeSliceScore (*slot, unreachable, 120.0), ag::SliceScoreResult::writeFailed);
    EXPECT_EQ (ag::describeSliceScoreResult (ag::SliceScoreResult::writeFailed, unreachable),
               "Couldn't write x_score.mid.");

    // A target that cannot be replaced (here a folder) stays as it was and leaves no stray file.
    const auto blocked = scratch.file ("blocked_score.mid");
    blocked.createDirectory();
    blocked.getChildFile ("keep").create();
    EXPECT_EQ (ag::writeSliceScore (*slot, blocked, 120.0), ag::SliceScoreResult::writeFailed);
    EXPECT_TRUE (blocked.getChildFile ("keep").existsAsFile());
    // Only the top level is counted, so "keep" does not show here but a leftover temporary file
    // would.
    EXPECT_EQ (scratch.folder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (SampleSliceScore, ReplacesAnOlderScoreWhole)
{
    ag::test::ScratchFolder scratch;
    const auto target = scratch.file ("loop_score.mid");
    // 16 characters repeated 4000 times make 64000 bytes, so a size below 200 at the end proves
    // that no old tail remains.
    target.replaceWithText (juce::String::repeatedString ("old score bytes ", 4000));

    const auto slot = slotWithSlices ({ 0, 24000 }, 48000, 48000.0);
    ASSERT_EQ (ag::writeSliceScore (*slot, target, 120.0), ag::SliceScoreResult::written);
    EXPECT_EQ (notesOf (*readScore (target).getTrack (1)).size(), 2u);
    EXPECT_LT (target.getSize(), 200);
}
