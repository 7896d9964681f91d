// The render loop: sample-exact events, chunking, determinism, controllers, MPE and the gate.

#include "EngineTestSupport.h"

#include <utility>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
// Scans channel 0 only and returns -1 for a silent channel. The comparison is exact, so even a
// tiny first sample of an attack counts as the start of the note.
int firstNonZero (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

// Compares bit patterns rather than values: 0.0f and -0.0f count as different, and a single
// changed bit in one sample fails the test.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes must match first, because the memcmp below reads as many samples from b as a
    // holds.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// A patch that exercises the random generators and the matrix: drift, a sample & hold LFO on
// the master level, the per-note Random source on oscillator A's fine tune.
Snapshot busyPatch()
{
    Snapshot s;
    s.set ("drift", 1.0f).set ("l1_shape", 5.0f).set ("l1_sync", 0.0f).set ("l1_rate", 7.0f);
    s.set ("mx1_src", (float) ModSources::lfo1).set ("mx1_dst", (float) destinationOf ("master")).set ("mx1_amt", 0.2f);
    s.set ("mx2_src", (float) ModSources::random).set ("mx2_dst", (float) destinationOf ("oA_fine")).set ("mx2_amt", 0.3f);
    return s;
}

// Overlapping notes, with most events off the 32-sample grid (37, 700, 1500, 2222, 2900, 3900) so
// that they cut sub-blocks. Note 72 gets no note-off, so it is still held when the list ends and
// when the same engine renders again.
std::vector<Event> busyNotes()
{
    return { { 0, on (60) }, { 37, on (64, 90) }, { 700, on (67, 70) }, { 1500, off (60) }, { 2222, off (64) },
             { 2900, on (72) }, { 3900, off (67) } };
}
} // namespace

TEST (EngineRender, NoteStartsExactlyAtItsSample)
{
    // The positions sit on and beside the edges that could shift a note: 31, 32 and 33 around a
    // sub-block, 511 and 512 around the prepared chunk, 1023 on the last sample of the first
    // 1024-sample call. A new engine for each one keeps an earlier voice from hiding a late start.
    for (const int position : { 0, 1, 31, 32, 33, 100, 511, 512, 700, 1023 })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        const auto b = renderEvents (engine, Snapshot(), 1536, { { position, on (69) } }, 1024);
        EXPECT_EQ (firstNonZero (b), position);
    }
}

TEST (EngineRender, EventsBeyondTheBlockEndAreAppliedAfterTheLastChunk)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Sample 300 lies outside the 256-sample buffer. The event goes straight to render because
    // renderEvents would place it in the block that holds it.
    midi.addEvent (on (69), 300);
    engine.render (buffer, midi, Snapshot().data(), {});
    EXPECT_EQ (peak (buffer), 0.0f);
    // The voice exists although the buffer stayed silent, which shows that the event was applied
    // and not dropped.
    EXPECT_EQ (engine.countActiveVoices(), 1);
    // Without the clear, the second call would receive the same note-on again.
    midi.clear();
    engine.render (buffer, midi, Snapshot().data(), {});
    EXPECT_NE (buffer.getSample (0, 0), 0.0f) << "the late note sounds from the next block's first sample";
}

TEST (EngineRender, BlockSizeDoesNotChangeTheSound)
{
    const auto s = busyPatch();
    Engine whole, halves, odd;
    whole.prepare (48000.0, 512);
    halves.prepare (48000.0, 512);
    odd.prepare (48000.0, 512);
    // A 1024-sample call on an engine prepared for 512 is cut into chunks at 512, the same places
    // where the 512-sample calls end. Sub-blocks and random draws then line up, so exact equality
    // can be demanded.
    const auto a = renderEvents (whole, s, 8192, busyNotes(), 1024);
    const auto b = renderEvents (halves, s, 8192, busyNotes(), 512);
    EXPECT_GT (peak (a), 0.01f);
    EXPECT_TRUE (identical (a, b)) << "a 1024-sample call equals two 512-sample calls";

    // Blocks that do not fall on the 32-sample grid cut sub-blocks elsewhere, so the control-rate
    // values differ slightly; the sound must still be the same note for note.
    const auto c = renderEvents (odd, s, 8192, busyNotes(), 300);
    // The bound is relative: the two levels over all 8192 samples may differ by 2 % of the first.
    // 8192 samples in blocks of 300 make 27 full blocks and a last one of 92.
    EXPECT_NEAR (rms (a, 0, 0, 8192), rms (c, 0, 0, 8192), 0.02f * rms (a, 0, 0, 8192));
}

TEST (EngineRender, TwoEnginesFedTheSameBlocksAreBitIdentical)
{
    const auto s = busyPatch();
    Engine first, second;
    first.prepare (44100.0, 256);
    second.prepare (44100.0, 256);
    // Both engines need the same rate, prepared size, block size and events, since any of these
    // can move the sub-block cuts and with them the control-rate values.
    const auto a = renderEvents (first, s, 20000, busyNotes(), 256);
    const auto b = renderEvents (second, s, 20000, busyNotes(), 256);
    EXPECT_GT (peak (a), 0.01f);
    EXPECT_TRUE (identical (a, b));

    // The same engine does not repeat itself: its generators run on across notes.
    const auto c = renderEvents (first, s, 20000, busyNotes(), 256);
    EXPECT_FALSE (identical (a, c));
}

TEST (EngineRender, PrepareSetsRateAndBlockWithAFloorOf32)
{
    Engine engine;
    // These two checks run before prepare and pin the values a newly built engine reports.
    EXPECT_EQ (engine.getSampleRate(), 48000.0);
    EXPECT_EQ (engine.getMaxBlock(), 512);
    engine.prepare (96000.0, 16);
    EXPECT_EQ (engine.getSampleRate(), 96000.0);
    EXPECT_EQ (engine.getMaxBlock(), 32);
    // With the block limit at 32, this single 1000-sample call needs 31 full chunks and a last one
    // of 8 samples.
    const auto b = renderEvents (engine, Snapshot(), 1000, { { 5, on (60) } }, 1000);
    EXPECT_EQ (firstNonZero (b), 5) << "a block larger than the prepared size is rendered in chunks";
}

TEST (EngineRender, AllSoundOffAndAllNotesOffSilenceFromTheirSample)
{
    for (const int controller : { 120, 123 })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        Snapshot s;
        // In seconds: 5.0 is 240000 samples at 48 kHz, far beyond the 2048 rendered here, so the
        // silence can only come from the controller.
        s.set ("e1_r", 5.0f); // a long release that a plain note-off would leave ringing
        const auto b = renderEvents (engine, s, 2048,
                                     { { 0, on (60) }, { 0, on (64) }, { 777, juce::MidiMessage::controllerEvent (1, controller, 0) } });
        // The sample just before the controller must still sound. Together with the next check
        // this places the cut at exactly 777, neither early nor late.
        EXPECT_GT (std::abs (b.getSample (0, 776)), 0.0f);
        EXPECT_EQ (b.getMagnitude (0, 777, 2048 - 777), 0.0f) << controller;
        EXPECT_EQ (engine.countActiveVoices(), 0);
    }

    // Other controllers, sustain included, change nothing. They arrive on the 32-sample grid, so
    // they cut the sub-blocks where the plain run cuts them too (gains glide per sub-block).
    Engine a, b;
    a.prepare (48000.0, 512);
    b.prepare (48000.0, 512);
    const std::vector<Event> plain { { 0, on (60) }, { 1000, off (60) } };
    // Appending out of time order is harmless: renderEvents picks events by their sample and
    // MidiBuffer keeps them sorted by position.
    auto withPedal = plain;
    withPedal.push_back ({ 32, juce::MidiMessage::controllerEvent (1, 64, 127) });
    withPedal.push_back ({ 64, juce::MidiMessage::controllerEvent (1, 7, 3) });
    EXPECT_TRUE (identical (renderEvents (a, Snapshot(), 4096, plain), renderEvents (b, Snapshot(), 4096, withPedal)));
}

// A musician's panic: from the controller's sample on the output is silent, whatever the racks
// hold (reverb, echoes, modulation and filter states), wherever in a chunk the controller falls.
TEST (EngineRender, AllSoundOffAndAllNotesOffClearTheRackTailsFromTheirSample)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    // Keys lack the rack prefix, so the same list serves all three racks: "fxA_" and "rev_on"
    // become "fxA_rev_on" when the snapshot is filled.
    const Settings everything{ { "dist_on", 1 },    { "shift_on", 1 },   { "chor_on", 1 }, { "phas_on", 1 },
                               { "dly_on", 1 },     { "dly_mix", 0.5f }, { "rev_on", 1 },  { "rev_type", 4 },
                               { "rev_mix", 0.5f }, { "eq_on", 1 },      { "eq_low", 6 },  { "comp_on", 1 },
                               { "util_on", 1 },    { "util_hp", 200 } };
    struct Case
    {
        const char* what;
        const char* rack; // parameter prefix; the oscillator feeds that rack's bus
        Settings settings;
    };
    const Case cases[] = {
        { "room reverb", "fxM_", { { "rev_on", 1 }, { "rev_type", 0 }, { "rev_mix", 0.5f } } },
        { "plate reverb", "fxM_", { { "rev_on", 1 }, { "rev_type", 1 }, { "rev_mix", 0.5f } } },
        { "hall reverb", "fxM_", { { "rev_on", 1 }, { "rev_type", 2 }, { "rev_mix", 0.5f } } },
        { "vast reverb", "fxM_", { { "rev_on", 1 }, { "rev_type", 3 }, { "rev_mix", 1 } } },
        { "convolution reverb", "fxM_", { { "rev_on", 1 }, { "rev_type", 4 }, { "rev_mix", 1 } } },
        { "stereo delay",
          "fxM_",
          { { "dly_on", 1 }, { "dly_mode", 0 }, { "dly_time", 0 }, { "dly_fb", 0.8f }, { "dly_mix", 1 } } },
        { "ping-pong delay", "fxM_", { { "dly_on", 1 }, { "dly_mode", 1 }, { "dly_time", 0 }, { "dly_fb", 0.8f } } },
        { "tape delay", "fxM_", { { "dly_on", 1 }, { "dly_mode", 2 }, { "dly_time", 0 }, { "dly_fb", 0.8f } } },
        { "chorus", "fxM_", { { "chor_on", 1 }, { "chor_mix", 1 } } },
        { "phaser", "fxM_", { { "phas_on", 1 }, { "phas_mix", 1 }, { "phas_fb", 0.9f } } },
        { "frequency shifter", "fxM_", { { "shift_on", 1 }, { "shift_mix", 1 } } },
        { "tube distortion", "fxM_", { { "dist_on", 1 }, { "dist_tone", 0 } } },
        { "bitcrusher", "fxM_", { { "dist_on", 1 }, { "dist_mode", 3 }, { "dist_drive", 1 } } },
        { "rectifier", "fxM_", { { "dist_on", 1 }, { "dist_mode", 4 }, { "dist_drive", 0.6f } } },
        { "eq", "fxM_", { { "eq_on", 1 }, { "eq_low", 18 }, { "eq_mid", 12 }, { "eq_midf", 200 } } },
        { "compressor", "fxM_", { { "comp_on", 1 }, { "comp_mode", 1 }, { "comp_rel", 1000 } } },
        { "utility filters",
          "fxM_",
          { { "util_on", 1 }, { "util_hp", 300 }, { "util_lp", 600 }, { "util_mono", 200 } } },
        { "everything on the master rack", "fxM_", everything },
        { "everything on the bus A rack", "fxA_", everything },
        { "everything on the bus B rack", "fxB_", everything },
    };

    // One engine per case plays four phrases; each ends in a controller at another place in its
    // chunk, the last one in the second chunk of a call.
    constexpr int block = 1024; // two chunks of the prepared 512 per call
    // 24576 samples per phrase: notes on at its start, off at 6000, the controller 12 blocks in
    // (12288 plus the position), and the rest must be silent.
    constexpr int phrase = 24 * block;
    // Offsets within the 1024-sample call: its first sample, a point on the 32-sample grid (7 x
    // 32), the last sample of the first chunk, and sample 188 of the second chunk.
    const int positions[] = { 0, 224, 511, 700 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Snapshot s;
        // The release outlasts the 6288 or more samples between note-off and controller, so the
        // voices still feed the rack when the cut comes.
        s.set ("e1_r", 5.0f);
        // The master rack needs no routing. For the other two the oscillator is sent to bus 1 (A)
        // or bus 2 (B); otherwise the rack under test would get no input.
        if (juce::String (c.rack) != "fxM_")
            s.set ("oA_route", 3.0f).set ("oA_bus", juce::String (c.rack) == "fxA_" ? 1.0f : 2.0f);
        for (const auto& [key, value] : c.settings)
            s.set (juce::String (c.rack) + key, value);

        std::vector<Event> events;
        for (int k = 0; k < 4; ++k)
        {
            const int start = k * phrase;
            // Phrases 0 and 2 end in All Sound Off (120), phrases 1 and 3 in All Notes Off (123),
            // so both controllers meet two of the four positions.
            const int controller = k % 2 == 0 ? 120 : 123;
            events.push_back ({ start, on (60) });
            events.push_back ({ start, on (64) });
            events.push_back ({ start + 6000, off (60) });
            events.push_back (
                { start + 12 * block + positions[k], juce::MidiMessage::controllerEvent (1, controller, 0) });
        }

        Engine engine;
        // Only cases with the convolution reverb (rev_type 4) load the hall. The second test
        // compares the keys as pointers, which works because those cases hold copies of the list
        // `everything`. A new case that spells out the same settings should not rely on it.
        if (juce::String (c.what).contains ("convolution") || c.settings == everything)
            for (auto& rack : engine.racks)
                rack.loadBuiltInHall();
        engine.prepare (48000.0, 512);
        const auto b = renderEvents (engine, s, 4 * phrase, events, block);
        for (int k = 0; k < 4; ++k)
        {
            // For phrase 1, at = 24576 + 12288 + 224 = 37088 and silent = 49152 - 37088 = 12064,
            // which reaches exactly to the next phrase's first note.
            const int at = k * phrase + 12 * block + positions[k];
            const int silent = (k + 1) * phrase - at;
            // The 32 samples before the controller must be audible, or the silence after it would
            // prove nothing about clearing the rack.
            EXPECT_GT (b.getMagnitude (0, at - 32, 32), 0.0f) << "phrase " << k;
            EXPECT_EQ (b.getMagnitude (0, at, silent), 0.0f) << "controller at " << positions[k];
            EXPECT_EQ (b.getMagnitude (1, at, silent), 0.0f) << "controller at " << positions[k];
        }
    }
}

// A rack whose distortion rectifies at full mix is silent while nothing plays, before the first
// note and once a note has died away: the mode's constant never reaches the output.
TEST (EngineRender, ARectifyingRackIsSilentWhileNothingPlays)
{
    for (const char* rack : { "fxM_", "fxA_", "fxB_" })
    {
        SCOPED_TRACE (rack);
        Snapshot s;
        s.set ("e1_r", 0.1f);
        if (juce::String (rack) != "fxM_")
            s.set ("oA_route", 3.0f).set ("oA_bus", juce::String (rack) == "fxA_" ? 1.0f : 2.0f);
        s.set (juce::String (rack) + "dist_on", 1.0f).set (juce::String (rack) + "dist_mode", 4.0f);
        s.set (juce::String (rack) + "dist_mix", 1.0f);

        Engine engine;
        engine.prepare (48000.0, 512);
        // No event has been sent yet, so exact zero is required: a constant offset from the
        // rectifier would show here in either channel.
        const auto before = renderEvents (engine, s, 24000, {});
        EXPECT_EQ (before.getMagnitude (0, 0, 24000), 0.0f);
        EXPECT_EQ (before.getMagnitude (1, 0, 24000), 0.0f);

        const auto played = renderEvents (engine, s, 96000, { { 0, on (48) }, { 12000, off (48) } });
        EXPECT_GT (played.getMagnitude (0, 0, 12000), 0.1f);
        // The note ends at 12000 and its 0.1 s release 4800 samples later, so this window opens
        // 55200 samples after the voice is done. A small residue is allowed here, unlike before
        // the first note.
        EXPECT_LT (played.getMagnitude (0, 72000, 24000), 1.0e-4f);
        EXPECT_LT (played.getMagnitude (1, 72000, 24000), 1.0e-4f);
    }
}

TEST (EngineRender, MpeBendMovesOnlyItsChannelAndChannelOneBendsAll)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    Snapshot s;
    s.set ("mpe", 1.0f).set ("bend", 2.0f);
    // The wheel is a 14-bit value centred on 8192, so 4096 steps above the centre are half of the
    // upward range.
    const int bendUp = 8192 + 4096; // +0.5
    // Notes 60 and 64 are on member channels 2 and 3, note 67 on channel 1. Only channel 3 is
    // bent, by 0.5 x 48 = 24 semitones, so 64 goes to 88.
    renderEvents (engine, s, 1024,
                  { { 0, on (60, 100, 2) }, { 0, on (64, 100, 3) }, { 0, on (67, 100, 1) },
                    { 100, juce::MidiMessage::pitchWheel (3, bendUp) } });
    struct Case
    {
        int note;
        float pitch;
    };
    // A member channel bends +-48 semitones; the other voices do not move.
    for (const Case c : { Case { 60, 60.0f }, Case { 64, 64.0f + 24.0f }, Case { 67, 67.0f } })
    {
        // Without this flag a missing voice would skip the pitch check and let the loop pass.
        bool found = false;
        for (int v = 0; v < kNumVoices; ++v)
            if (engine.getVoice (v).active && engine.getVoice (v).note == c.note)
            {
                found = true;
                EXPECT_NEAR (engine.getVoice (v).oscillators[0].pitch, c.pitch, 1e-4f) << c.note;
            }
        EXPECT_TRUE (found) << c.note;
    }

    // The notes are still held from the first call. Channel 1 uses the "bend" range of 2, so half
    // a wheel adds 1 semitone to every voice, on top of channel 3's own 24: 64 + 24 + 1 = 89.
    renderEvents (engine, s, 512, { { 0, juce::MidiMessage::pitchWheel (1, bendUp) } });
    for (const Case c : { Case { 60, 61.0f }, Case { 64, 64.0f + 25.0f }, Case { 67, 68.0f } })
    {
        for (int v = 0; v < kNumVoices; ++v)
        {
            if (engine.getVoice (v).active && engine.getVoice (v).note == c.note)
            {
                EXPECT_NEAR (engine.getVoice (v).oscillators[0].pitch, c.pitch, 1e-4f) << c.note;
            }
        }
    }

    // Without MPE every channel's wheel is the global one.
    Engine plain;
    plain.prepare (48000.0, 512);
    Snapshot p;
    p.set ("bend", 2.0f);
    // The note is on channel 2 and the wheel on channel 3, yet the pitch moves by 0.5 x 2 = 1
    // semitone.
    renderEvents (plain, p, 1024, { { 0, on (60, 100, 2) }, { 100, juce::MidiMessage::pitchWheel (3, bendUp) } });
    EXPECT_NEAR (plain.getVoice (0).oscillators[0].pitch, 61.0f, 1e-4f);
}

TEST (EngineRender, TheInitVoicePlaysTheNotePitch)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    const auto b = renderEvents (engine, Snapshot(), 48000, { { 0, on (69) } });
    // Measuring from 0.1 s skips the onset. The 40000 samples hold about 366 cycles, so a crossing
    // found one sample off hardly moves the average; 0.5 Hz is about 2 cents.
    EXPECT_NEAR (zeroCrossingFrequency (b, 4800, 40000, 48000.0), 440.0, 0.5);
}

TEST (EngineRender, HalfTimeGateClosesTheSecondHalfOfEachFourBeats)
{
    // 120 BPM at 48 kHz: one beat is 24000 samples; four beats make the sixteen 1/16 steps.
    Snapshot s;
    s.set ("gate_on", 1.0f).set ("gate_pat", 7.0f).set ("gate_rate", 1.0f).set ("gate_depth", 1.0f);
    s.set ("gate_smooth", 0.0f).set ("e1_s", 1.0f);
    Transport t;
    t.bpm = 120.0;
    t.isPlaying = true;
    Engine engine;
    engine.prepare (48000.0, 512);
    const auto b = renderEvents (engine, s, 4 * 24000, { { 0, on (60) } }, 512, t);

    EXPECT_GT (rms (b, 0, 1000, 47000), 0.05f) << "beats 0 to 2 are open (in 70 % pulses)";
    // The window opens 500 samples after beat 2 and ends 500 before beat 4, so the edges of the
    // gate stay out of the measurement.
    EXPECT_LT (rms (b, 0, 48000 + 500, 47000), 1e-6f) << "beats 2 to 4 are closed";
    // Inside an open step the gate closes after 70 % of the step (step = 6000 samples).
    EXPECT_GT (rms (b, 0, 6000 + 500, 3500), 0.05f);
    // Step 1 spans 6000 to 12000 and closes at 6000 + 4200 = 10200. The open window above ends at
    // 10000; this one covers 10400 to 11900.
    EXPECT_LT (rms (b, 0, 6000 + 4400, 1500), 1e-4f);

    s.set ("gate_depth", 0.0f);
    // Copied after the depth is set to 0, so the two patches differ in gate_on alone.
    Snapshot off = s;
    off.set ("gate_on", 0.0f);
    Engine withDepth0, without;
    withDepth0.prepare (48000.0, 512);
    without.prepare (48000.0, 512);
    EXPECT_TRUE (identical (renderEvents (withDepth0, s, 24000, { { 0, on (60) } }, 512, t),
                            renderEvents (without, off, 24000, { { 0, on (60) } }, 512, t)))
        << "depth 0 changes nothing";
}

TEST (EngineRender, GateFollowsTheFreeRunningClockWhileStopped)
{
    Snapshot s;
    s.set ("gate_on", 1.0f).set ("gate_pat", 1.0f).set ("gate_rate", 0.0f).set ("gate_depth", 1.0f);
    s.set ("gate_smooth", 0.0f).set ("e1_s", 1.0f);
    Transport t;
    t.bpm = 120.0; // one 1/8 step = 12000 samples; Offbeat opens the odd steps
    Engine engine;
    engine.prepare (48000.0, 512);
    // The transport is left stopped, so renderEvents does not advance its position and the steps
    // must come from the engine's own clock. Steps 0 and 2 are closed; step 1 opens at 12000 for
    // 70 % of its length, to 20400, and the window from 12500 to 19500 lies inside that.
    const auto b = renderEvents (engine, s, 48000, { { 0, on (60) } }, 512, t);
    EXPECT_LT (rms (b, 0, 500, 11000), 1e-6f);
    EXPECT_GT (rms (b, 0, 12500, 7000), 0.05f);
    EXPECT_LT (rms (b, 0, 24500, 11000), 1e-6f);
}

TEST (EngineRender, AReleasedVoiceIsFreedWhenItsEnvelopeEnds)
{
    Snapshot s;
    s.set ("e1_r", 0.05f);
    Engine engine;
    engine.prepare (48000.0, 512);
    const auto b = renderEvents (engine, s, 9600, { { 0, on (60) }, { 2400, off (60) } });
    EXPECT_GT (rms (b, 0, 2400, 480), 0.01f) << "the release still sounds";
    EXPECT_EQ (engine.countActiveVoices(), 0);
    // The 0.05 s release is 2400 samples, so it ends at 4800. One sub-block of 32 is allowed on
    // top, and everything from 4832 to 9600 must be exactly zero.
    EXPECT_EQ (b.getMagnitude (0, 2400 + 2400 + 32, 9600 - 4832), 0.0f) << "silent once the release has ended";
}

TEST (EngineRender, VelocitySensitivityScalesTheLevel)
{
    struct Case
    {
        float velo;
        int velocity;
    };
    // Gain 1 - (1 - velocity) x velo: full sensitivity follows the velocity, none ignores it.
    const Case cases[] = { { 1.0f, 64 }, { 1.0f, 1 }, { 0.0f, 1 }, { 0.5f, 1 }, { 0.25f, 100 } };
    for (const auto& c : cases)
    {
        Snapshot s;
        s.set ("velo", c.velo).set ("e1_s", 1.0f);
        Engine soft, full;
        soft.prepare (48000.0, 512);
        full.prepare (48000.0, 512);
        const auto a = renderEvents (soft, s, 4800, { { 0, on (69, c.velocity) } });
        const auto b = renderEvents (full, s, 4800, { { 0, on (69, 127) } });
        // At velocity 127 the gain is 1 whatever velo is, so that engine serves as the reference.
        // Example: velo 0.5 and velocity 1 give 1 - (1 - 1/127) x 0.5, about 0.504.
        const float expected = 1.0f - (1.0f - (float) c.velocity / 127.0f) * c.velo;
        // Both levels are taken over the second half of the render, where full sustain holds the
        // envelope steady and the ratio of the two is the velocity gain alone.
        EXPECT_NEAR (rms (a, 0, 2400, 2400), expected * rms (b, 0, 2400, 2400), 1e-4f)
            << "velo " << c.velo << " velocity " << c.velocity;
    }
}
