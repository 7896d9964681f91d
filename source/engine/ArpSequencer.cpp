// The arpeggiator and the clip sequencer: two players driven by the held keys, stepping on the
// engine's beat clock (the host's position while it plays, the free-running clock otherwise).
// Both only ever schedule forward; whatever makes their clock disagree with the beat (a jump
// back, a rate change) re-anchors them as at a clock start, so they never stall and never leave
// a note without its end. Gate and swing can be modulated, so they come from the modulated
// global values; everything else is read as set.

#include "Engine.h"

#include "Xorshift.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ag
{

namespace
{
// Makes a step that falls exactly on a sub-block start fire now rather than one sample late.
constexpr double onTheBeat = 0.000000001;

double stepLength (float rateChoice) noexcept
{
    return stepRates[(size_t) std::clamp ((int) rateChoice, 0, (int) stepRates.size() - 1)];
}
} // namespace

bool Engine::arpeggiatorRuns() const noexcept
{
    return raw[slot::arpOn] > 0.5f && ! heldNotes.empty() && raw[slot::seqOn] < 0.5f;
}

bool Engine::sequencerRuns() const noexcept
{
    return raw[slot::seqOn] > 0.5f && ! heldNotes.empty() && patternData != nullptr;
}

void Engine::anchorPlayerClock (PlayerClock& clock, double rate) noexcept
{
    double keyBeat = 0.0;
    if (playing)
    {
        keyBeat = chunkStartBeat + subBlockOffset * beatsPerSample;
    }
    else
    {
        // The free-running clock restarts at the key's own sample, so the first step is a whole
        // step long however far into the chunk the key arrived.
        chunkStartBeat = -subBlockOffset * beatsPerSample;
        freeRunBeat = 0.0;
    }

    clock.rateBeats = rate;
    clock.step = playing ? PlayerClock::firstStepAtOrAfter (keyBeat, rate) : 0;
    clock.nextBeat = clock.step * rate;
    lastPlayerBeat = keyBeat;
}

void Engine::startArpClock() noexcept
{
    anchorPlayerClock (arpClock, stepLength (raw[slot::arpRate]));
    arpIndex = 0;
}

void Engine::startSequencerClock() noexcept
{
    anchorPlayerClock (seqClock, stepLength (raw[slot::seqRate]));
}

void Engine::advanceArpAndSequencer (int offset) noexcept
{
    const double beat = offset * beatsPerSample + chunkStartBeat + onTheBeat;
    const bool jumpedBack = beat < lastPlayerBeat - 0.000001;

    if (arpeggiatorRuns())
    {
        const double rate = stepLength (raw[slot::arpRate]);
        if (jumpedBack || rate != arpClock.rateBeats)
        {
            releaseArpNotes();
            arpClock.restartAt (beat, rate);
            arpIndex = 0;
        }
        advanceArpeggiator (beat);
    }

    if (sequencerRuns())
    {
        const double rate = stepLength (raw[slot::seqRate]);
        if (jumpedBack || rate != seqClock.rateBeats)
        {
            releaseSequencerNote();
            seqClock.restartAt (beat, rate);
        }
        advanceSequencer (beat);
    }

    lastPlayerBeat = beat;
}

void Engine::advanceArpeggiator (double beat) noexcept
{
    if (arpClock.noteEndsBy (beat))
    {
        releaseArpNotes();
        arpClock.noteOffBeat = -1.0;
    }

    if (beat < arpClock.nextBeat)
        return;

    releaseArpNotes();

    const int mode = std::clamp ((int) raw[slot::arpMode], 0, 5);
    const auto& base = mode == 4 ? playedOrder : heldNotes;
    const int octaves = std::clamp ((int) raw[slot::arpOct], 1, 4);

    arpList.clear();
    for (int octave = 0; octave < octaves; ++octave)
        for (const int key : base)
            if (key + 12 * octave <= 127)
                arpList.append (key + 12 * octave);

    if (mode == 1)
    {
        KeyList<512> reversed;
        for (int i = arpList.size() - 1; i >= 0; --i)
            reversed.append (arpList[i]);
        arpList = reversed;
    }
    else if (mode == 2 && arpList.size() >= 3)
    {
        for (int i = arpList.size() - 2; i >= 1; --i)
            arpList.append (arpList[i]);
    }

    const int size = arpList.size();
    const int count = mode == 5 ? size : std::clamp ((int) raw[slot::arpChord], 1, 8);

    if (size > 0)
    {
        for (int u = 0; u < count; ++u)
        {
            const int index = mode == 3 ? std::min ((int) (xorshiftUnit (arpRandom) * (float) size), size - 1)
                                        : (u + arpIndex) % size;
            const int note = arpList[index];
            if (! arpNotes.contains (note))
            {
                noteOn (note, lastVelocity, false);
                arpNotes.append (note);
            }
        }
        arpIndex = (arpIndex + (mode == 5 ? 0 : count)) % std::max (size, 1);
    }

    arpClock.noteOffBeat = arpClock.nextBeat + global[slot::arpGate] * arpClock.rateBeats * 0.98;
    arpClock.scheduleNextStep (beat, global[slot::arpSwing]);
}

void Engine::advanceSequencer (double beat) noexcept
{
    if (seqClock.noteEndsBy (beat))
    {
        releaseSequencerNote();
        seqClock.noteOffBeat = -1.0;
    }

    if (beat < seqClock.nextBeat)
        return;

    releaseSequencerNote();

    const int length = std::clamp ((int) raw[slot::seqLength], 1, kClipSteps);
    const int clips = std::clamp ((int) raw[slot::seqChain] + 1, 1, kNumClips);
    const int total = clips * length;
    const int position = (total + seqClock.step % total) % total;
    const int clip = position / length;
    const int step = position % length;

    sequencerStep.store (clip * 1000 + step, std::memory_order_relaxed);

    const auto& cell = patternData->clips[clip][step];
    seqModA = cell.modA.load (std::memory_order_relaxed);
    seqModB = cell.modB.load (std::memory_order_relaxed);
    seqVelocity = cell.velocity.load (std::memory_order_relaxed);

    if (clipStepPlays (cell.on.load (std::memory_order_relaxed)) && seqRoot >= 0)
    {
        float pitch = cell.pitch.load (std::memory_order_relaxed);
        float length01 = cell.length.load (std::memory_order_relaxed);
        if (! std::isfinite (pitch))
            pitch = 0.0f;
        if (! std::isfinite (length01))
            length01 = 0.5f;

        const int note = std::clamp ((int) std::round (pitch) + seqRoot, 0, 127);
        const float velocity = std::isfinite (seqVelocity) ? std::clamp (seqVelocity, 0.05f, 1.0f) : 1.0f;
        noteOn (note, velocity, false);
        seqNote = note;
        seqClock.noteOffBeat = seqClock.nextBeat + std::max (length01, 0.05f) * seqClock.rateBeats * 1.9;
    }

    seqClock.scheduleNextStep (beat, global[slot::seqSwing]);
}

int Engine::samplesToNextStep (int offset) const noexcept
{
    double next = 1.0e18;

    if (arpeggiatorRuns())
        next = arpClock.nextEventBeat();
    if (sequencerRuns())
        next = std::min (next, seqClock.nextEventBeat());

    if (next > 1.0e17 || beatsPerSample <= 0.0)
        return INT_MAX;

    const double samples = (next - (offset * beatsPerSample + chunkStartBeat)) / beatsPerSample;
    if (samples <= 0.0)
        return 0;
    return samples >= (double) INT_MAX ? INT_MAX : (int) std::ceil (samples);
}

} // namespace ag
