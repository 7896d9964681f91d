/*
 * Turns a sample's slice positions into MIDI notes and saves them as a file. The writer refuses a
 * slot without slices, builds the score in memory, streams it to a temporary file and swaps that
 * into place. Each outcome comes back as a result code, which can be turned into a message or,
 * through the slot's own method, into a plain bool.
 */
#include "SliceScore.h"

#include <cmath>

namespace ag
{

namespace
{
constexpr int ticksPerQuarter = 960;

double safeTempo (double bpm) noexcept
{
    // The finite test comes first because clamping can't repair a NaN; infinities also become 120
    // rather than a limit.
    return std::isfinite (bpm) ? juce::jlimit (20.0, 999.0, bpm) : 120.0;
}
} // namespace

juce::MidiFile makeSliceScore (const SampleSlot& slot, double bpm)
{
    bpm = safeTempo (bpm);
    const double rate = slot.sampleRate > 0.0 ? slot.sampleRate : 44100.0;
    // Frames to seconds to quarter notes to ticks: frame 22050 at 44100 Hz and 120 BPM is tick
    // 960.
    const auto tickOf = [rate, bpm] (int frame) { return frame / rate * bpm / 60.0 * ticksPerQuarter; };

    const int frames = slot.audio.getNumSamples();
    const float* channel0 = slot.audio.getNumChannels() > 0 ? slot.audio.getReadPointer (0) : nullptr;
    const int peakWindow = (int) (rate * 0.03);

    juce::MidiMessageSequence notes;
    const auto& slices = slot.slices;
    for (size_t i = 0; i < slices.size(); ++i)
    {
        const int start = slices[i];
        const int end = i + 1 < slices.size() ? slices[i + 1] : frames;

        float peak = 0.0f;
        if (channel0 != nullptr)
            for (int f = juce::jmax (0, start); f < juce::jmin (start + peakWindow, end, frames); ++f)
                peak = juce::jmax (peak, std::abs (channel0[f]));

        // A peak of 0.5 gives velocity 63. The floor of 20 keeps silent hits audible as notes,
        // since a note-on with velocity 0 means note-off.
        const int velocity = juce::jlimit (20, 127, (int) (peak * 127.0f));
        const int note = juce::jmin (127, 36 + (int) i);

        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), tickOf (start));
        // Ending one tick early puts the note-off ahead of the next hit's note-on, which matters
        // once successive hits share note 127.
        notes.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), tickOf (end) - 1.0);
    }
    notes.updateMatchedPairs();

    juce::MidiMessageSequence tempo;
    // The tempo event holds microseconds per quarter in three bytes, high byte first: 120 BPM
    // gives 500000. The 20 BPM minimum gives 3000000, which still fits 24 bits.
    const auto microsPerQuarter = (int) (60000000.0 / bpm);
    const juce::uint8 tempoEvent[] = { 0xff, 0x51, 0x03, (juce::uint8) (microsPerQuarter >> 16),
                                       (juce::uint8) (microsPerQuarter >> 8), (juce::uint8) microsPerQuarter };
    tempo.addEvent (juce::MidiMessage (tempoEvent, (int) sizeof (tempoEvent), 0.0));

    juce::MidiFile score;
    score.setTicksPerQuarterNote (ticksPerQuarter);
    score.addTrack (tempo);
    score.addTrack (notes);
    return score;
}

SliceScoreResult writeSliceScore (const SampleSlot& slot, const juce::File& target, double bpm)
{
    if (slot.slices.empty())
        return SliceScoreResult::noSlices;

    const auto score = makeSliceScore (slot, bpm);

    // The score is written beside the target and only then moved over it, so a full disk or a
    // vanished folder never leaves a half-written score where the old one was.
    juce::TemporaryFile temporary (target);
    {
        // This inner scope closes the stream before the temporary file is moved.
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (! stream.openedOk())
            return SliceScoreResult::writeFailed;
        if (! score.writeTo (stream, 1))
            return SliceScoreResult::writeFailed;
        // Buffered bytes may fail only when they reach the disk, so flush before checking the
        // status.
        stream.flush();
        if (stream.getStatus().failed())
            return SliceScoreResult::writeFailed;
    }

    return temporary.overwriteTargetFileWithTemporary() ? SliceScoreResult::written
                                                        : SliceScoreResult::writeFailed;
}

juce::String describeSliceScoreResult (SliceScoreResult result, const juce::File& target)
{
    switch (result)
    {
        case SliceScoreResult::written:     return {};
        case SliceScoreResult::noSlices:    return "No hits found in that sample.";
        case SliceScoreResult::writeFailed: return "Couldn't write " + target.getFileName() + ".";
    }
    return {};
}

bool SampleSlot::exportSlicesAsMidi (const juce::File& target, double bpm) const
{
    return writeSliceScore (*this, target, bpm) == SliceScoreResult::written;
}

} // namespace ag
