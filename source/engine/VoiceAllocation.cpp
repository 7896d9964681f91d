// Held-key bookkeeping, scale snap, voice choice and stealing, and the start of a voice.

#include "Engine.h"

#include "ScaleSnap.h"
#include "Xorshift.h"

#include <algorithm>
#include <cmath>

namespace ag
{

// Every key is recorded first, whatever plays it. Then the sequencer takes precedence over the
// arpeggiator, and the key sounds directly only when both are off.
void Engine::handleNoteOn (int note, float velocity) noexcept
{
    const bool wasEmpty = heldNotes.empty();
    if (! heldNotes.contains (note))
    {
        heldNotes.append (note);
        playedOrder.append (note);
    }
    heldNotes.sortAscending();
    lastVelocity = velocity;

    if (raw[slot::seqOn] > 0.5f)
    {
        seqRoot = note;
        // Only the first key starts the clock; later ones change the root while it runs on.
        if (wasEmpty)
            startSequencerClock();
        return;
    }

    if (raw[slot::arpOn] <= 0.5f)
    {
        // Removing before appending keeps each key on the stack once and moves a repeated one to
        // the top.
        monoStack.removeAll (note);
        monoStack.append (note);
        noteOn (note, velocity, true);
        return;
    }

    if (wasEmpty)
        startArpClock();
}

void Engine::handleNoteOff (int note) noexcept
{
    heldNotes.removeAll (note);
    playedOrder.removeAll (note);

    // The mono stack forgets the key whatever drives the notes now, so a key released while a
    // player runs cannot come back later as a mono fallback.
    const bool wasTop = ! monoStack.empty() && monoStack.back() == note;
    monoStack.removeAll (note);

    const bool seqOn = raw[slot::seqOn] > 0.5f;
    const bool arpOn = raw[slot::arpOn] > 0.5f;

    if (! seqOn && ! arpOn)
    {
        // Letting go of the newest mono key returns to the one below it. noteOn reuses voice 0 and
        // gives it the new key, so the old key needs no release.
        if (raw[slot::mono] > 0.5f && wasTop && ! monoStack.empty())
        {
            noteOn (monoStack.back(), lastVelocity, true);
            return;
        }
        releaseNote (note);
        return;
    }

    // A player's notes end only with the last held key; until then, a released key just leaves the
    // lists.
    if (heldNotes.empty())
    {
        releaseArpNotes();
        releaseSequencerNote();
        seqRoot = -1;
    }
    else if (seqOn)
    {
        // Falls back to the most recently pressed key still held. playedOrder gains and loses keys
        // together with heldNotes, so it is not empty here.
        seqRoot = playedOrder.back();
    }
}

void Engine::releaseArpNotes() noexcept
{
    for (const int n : arpNotes)
        releaseNote (n);
    arpNotes.clear();
}

void Engine::releaseSequencerNote() noexcept
{
    if (seqNote >= 0)
        releaseNote (seqNote);
    seqNote = -1;
}

// Also releases directly played keys and forgets which keys are down, so a later note-off for one
// of them finds nothing in the lists.
void Engine::releasePlayerNotes() noexcept
{
    releaseArpNotes();
    releaseSequencerNote();
    seqRoot = -1;
    for (const int key : monoStack)
        releaseNote (key);
    monoStack.clear();
    heldNotes.clear();
    playedOrder.clear();
}

int Engine::snapToScale (int note) const noexcept
{
    if (raw[slot::keyOn] < 0.5f)
        return note;
    return snapNoteToScale (note, (int) raw[slot::keyRoot], (int) raw[slot::keyScale]);
}

// The voice sounds the snapped, clamped note but stores the note as passed in as its key, because
// releaseNote matches on that.
void Engine::noteOn (int note, float velocity, bool allowLegato) noexcept
{
    // Player notes reach above the keyboard (octaves, transposition); voices play 0..127 only.
    const int n = std::clamp (snapToScale (note), 0, 127);
    lastNote = (float) n;

    if (raw[slot::mono] > 0.5f)
    {
        // Mono plays on voice 0 alone, so voices left over from polyphonic playing are sent into
        // release.
        for (int i = 1; i < kNumVoices; ++i)
        {
            auto& v = voices[i];
            if (v.active && ! v.envelopes[0].isIdle())
                v.envelopes[0].startRelease();
        }
        auto& v0 = voices[0];
        // Legato needs a voice whose key is still down; one already in release gets a full
        // restart.
        const bool retrigger = ! (allowLegato && raw[slot::legato] > 0.5f && v0.active && v0.held);
        startVoice (v0, n, velocity, retrigger);
        v0.key = note;
        lastVoice = 0;
        return;
    }

    const int poly = std::clamp ((int) raw[slot::poly], 1, kNumVoices);
    int active = 0;
    for (int i = 0; i < kNumVoices; ++i)
        active += voices[i].active ? 1 : 0;

    int chosen = -1;
    // A voice already on this note is reused before the limit is considered, so two keys snapped
    // to the same note share one voice, and the later key takes over its release.
    for (int i = 0; i < kNumVoices && chosen < 0; ++i)
        if (voices[i].active && voices[i].note == n)
            chosen = i;

    if (chosen < 0 && active < poly)
        for (int i = 0; i < kNumVoices && chosen < 0; ++i)
            if (! voices[i].active)
                chosen = i;

    if (chosen < 0)
    {
        // Released voices go first, oldest first; then held voices, oldest first.
        uint64_t best = ~uint64_t (0);
        for (int i = 0; i < kNumVoices; ++i)
        {
            const auto& v = voices[i];
            if (! v.active)
                continue;
            // Bit 40 ranks held voices behind released ones: a released voice started 900th scores
            // 900 and is taken before a held one started 5th, which scores 2^40 + 5.
            const uint64_t score = v.startOrder + (v.held ? (uint64_t (1) << 40) : 0);
            if (chosen < 0 || score < best)
            {
                best = score;
                chosen = i;
            }
        }
    }

    if (chosen < 0)
        chosen = 0;

    startVoice (voices[chosen], n, velocity, true);
    voices[chosen].key = note;
    lastVoice = chosen;
}

void Engine::startVoice (Voice& voice, int note, float velocity, bool retrigger) noexcept
{
    const bool wasActive = voice.active;
    voice.note = note;
    voice.velocity = velocity;
    voice.held = true;
    voice.active = true;
    voice.startOrder = ++voiceCounter;
    voice.channel = lastChannel;
    voice.targetPitch = note;
    // Glide is a modulation destination: a sounding voice's own modulated value decides.
    if (! wasActive || voice.params[slot::glide] < 0.001f)
        voice.pitch = note;

    // Legato stops here: envelopes, LFOs and oscillators run on, and only the note, its velocity
    // and the target pitch have changed.
    if (! retrigger)
        return;

    // The fresh copy drops the last note's modulation. The version and the zero count must go with
    // it, or the next sub-block would work from the previous note's bookkeeping.
    std::copy (raw, raw + kNumParameters, voice.params);
    voice.rawVersion = rawVersion;
    voice.numModulated = 0;

    // Drawn before the sources are collected below, so the matrix sees this note's value and not
    // the last one's.
    voice.random = xorshiftUnit (voice.randomState);

    for (auto& env : voice.envelopes)
        env.start();

    for (int k = 0; k < 10; ++k)
    {
        // A free-running LFO picks up the engine's phase, so notes join it mid-cycle. The others
        // are reseeded, with k added to give each its own seed.
        if ((int) raw[slot::lfoBase (k) + slot::lfoMode] == Lfo::freeRunning)
            voice.lfos[k].phase = lfos[k].phase;
        else
            voice.lfos[k].reseed (voice.randomState + (uint32_t) k);
    }

    // The note's own modulation applies from its first sample, so the start phase and its
    // randomness can be modulated too (velocity to phase, for instance).
    float vs[ModSources::count];
    collectVoiceSources (voice, vs);
    applyVoiceMatrix (voice, vs);

    startVoiceSources (voice, wasActive);
}

void Engine::releaseNote (int key) noexcept
{
    for (int i = 0; i < kNumVoices; ++i)
    {
        auto& v = voices[i];
        // The held test keeps a repeated note-off from restarting the release. The voice stays
        // active so that its tail can sound.
        if (v.active && v.held && v.key == key)
        {
            v.held = false;
            for (auto& env : v.envelopes)
                env.startRelease();
        }
    }
}

} // namespace ag
