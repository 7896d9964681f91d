/*
 * Checks the export of a loaded sample's hits as a MIDI score, from the refusal on an empty
 * oscillator to the notes in the written file. The main test gives the processor a tempo through a
 * play head, loads a generated drum loop, exports it, then reads the result both as raw bytes and
 * as parsed tracks. The order matters: a block has to be rendered while the play head is set, or
 * the processor never sees the tempo.
 */
#include "BounceTestHelpers.h"

#include <gtest/gtest.h>

using namespace ag::test;

TEST (SliceScoreExport, AnEmptyOscillatorAsksForASampleAndWritesNothing)
{
    clearExports();
    AmbergroveProcessor processor;
    // Slots 0 to 2 exist but are empty, while -1 and 3 lie outside the range; both kinds must give
    // the same message. The error starts as "stale" to show that the call overwrites it.
    for (int slot : { 0, 1, 2, -1, 3 })
    {
        juce::String error = "stale";
        const auto file = processor.exportSampleHitsAsMidi (slot, error);
        EXPECT_EQ (file, juce::File()) << slot;
        EXPECT_EQ (error, "Load a sample into that oscillator first.") << slot;
    }
    EXPECT_TRUE (exportedFiles ("*").isEmpty());
}

namespace
{
// Eight short bursts half a second apart, at a rate whose level blocks line up with the hits.
juce::File writeDrumLoop (const juce::File& file)
{
    constexpr double rate = 64000.0;
    juce::AudioBuffer<float> audio (1, (int) rate * 4);
    audio.clear();
    juce::uint32 noise = 2463534242u;
    for (int hit = 0; hit < 8; ++hit)
    {
        // Hits start 32000 samples apart. The last begins at 7 * 32000 = 224000 and lasts about
        // 1280 samples, well inside the 256000 of the buffer.
        const int start = hit * (int) (rate / 2);
        for (int i = 0; i < (int) (rate * 0.02); ++i)
        {
            // A xorshift generator with a fixed seed gives the same noise on every run. Its state
            // must not be zero, as it would then stay zero and the bursts would be silent.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const float white = (float) noise / 4294967295.0f * 2.0f - 1.0f;
            audio.setSample (0, start + i, 0.8f * white * (1.0f - (float) i / (float) (rate * 0.02)));
        }
    }

    // FileOutputStream appends to an existing file, so an old one has to go first. The writer owns
    // the stream and closes the file when this function returns, before the caller loads it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}
} // namespace

TEST (SliceScoreExport, OneNotePerHitAtTheCurrentTempoAfterATempoTrack)
{
    clearExports();
    AmbergroveProcessor processor;
    prepare (processor, 48000.0);
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    FixedPlayHead head;
    head.position = position;
    processor.setPlayHead (&head);
    renderBlock (processor);
    // The tempo has to outlast the play head: the export below still uses 120 BPM.
    processor.setPlayHead (nullptr);

    const auto source = writeDrumLoop (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Loop: Eight?.wav"));
    ASSERT_EQ (processor.loadSampleIntoSlot (1, source), juce::String());

    juce::String error;
    const auto file = processor.exportSampleHitsAsMidi (1, error);
    // Deleted before the assertion, so a failed export doesn't leave the loop in the home folder.
    source.deleteFile();
    ASSERT_TRUE (error.isEmpty()) << error;
    // The colon and question mark of the sample's name are dropped from the score's file name.
    EXPECT_EQ (file, AmbergroveProcessor::getExportsFolder().getChildFile ("Loop Eight_score.mid"));

    // Header: format 1, two tracks, 960 ticks per quarter note.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), (size_t) 14);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) b, 4), "MThd");
    // MIDI header numbers are big-endian: 960 is stored as the bytes 3 and 192, and (3 << 8) | 192
    // gives it back.
    EXPECT_EQ ((b[8] << 8) | b[9], 1);
    EXPECT_EQ ((b[10] << 8) | b[11], 2);
    EXPECT_EQ ((b[12] << 8) | b[13], 960);

    juce::MidiFile score;
    juce::FileInputStream in (file);
    ASSERT_TRUE (score.readFrom (in));
    ASSERT_EQ (score.getNumTracks(), 2);

    const auto* tempo = score.getTrack (0);
    bool hasTempo = false;
    for (int i = 0; i < tempo->getNumEvents(); ++i)
        if (tempo->getEventPointer (i)->message.isTempoMetaEvent())
            hasTempo = tempo->getEventPointer (i)->message.getTempoSecondsPerQuarterNote() == 0.5;
    EXPECT_TRUE (hasTempo);

    std::vector<int> notes, ticks;
    const auto* track = score.getTrack (1);
    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto& message = track->getEventPointer (i)->message;
        if (message.isNoteOn())
        {
            notes.push_back (message.getNoteNumber());
            // Timestamps are still in ticks, because the file was not converted to seconds.
            ticks.push_back ((int) message.getTimeStamp());
        }
    }
    ASSERT_EQ (notes.size(), (size_t) 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (notes[(size_t) i], 36 + i);
    EXPECT_EQ (ticks[0], 0);
    EXPECT_EQ (ticks[1], 960); // the hit at 0.5 s, at 120 BPM
}
