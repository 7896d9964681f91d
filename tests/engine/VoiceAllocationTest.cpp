// Voice choice, stealing, mono and legato, glide, the held-key lists and slice key mapping.

#include "EngineTestSupport.h"

using namespace ag;
using namespace ag::test;

namespace
{
// Every test gets a fresh engine and patch from this fixture. Within one test both persist between
// play calls, so parameters set earlier stay in force and voices carry over.
struct VoiceAllocation : ::testing::Test
{
    Engine engine;
    Snapshot patch;
    int now = 0;

    void SetUp() override
    {
        engine.prepare (48000.0, 512);
        patch.set ("e1_r", 10.0f); // released voices stay active for the whole test
    }

    // Plays the events at the start of a short block, then renders it.
    void play (std::vector<juce::MidiMessage> messages, int samples = 64)
    {
        // All messages land on sample 0 and keep their order in the vector, so a key's on has to
        // be listed before its off.
        std::vector<Event> events;
        for (auto& m : messages)
            events.push_back ({ 0, m });
        renderEvents (engine, patch, samples, events, samples);
        now += samples;
    }

    // Searches by sounding note, which differs from the played key once a scale is on. Releasing
    // voices count too. The result is -1 when no voice has the note, so check it before using it
    // as a voice index.
    int voiceOf (int note) const
    {
        for (int v = 0; v < kNumVoices; ++v)
            if (engine.getVoice (v).active && engine.getVoice (v).note == note)
                return v;
        return -1;
    }

    // Counts active voices whose key still counts as down. Voices in their long release are active
    // but not held, so they do not show up as stuck notes.
    int soundingKeys() const
    {
        int n = 0;
        for (int v = 0; v < kNumVoices; ++v)
            n += engine.getVoice (v).active && engine.getVoice (v).held ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F (VoiceAllocation, PolyFourStealsReleasedVoicesFirstThenTheOldestHeld)
{
    patch.set ("poly", 4.0f);
    play ({ on (60), on (62), on (64), on (65) });
    ASSERT_EQ (engine.countActiveVoices(), 4);

    // All four held: the fifth steals the oldest held voice (note 60, voice 0).
    play ({ on (67) });
    EXPECT_EQ (engine.countActiveVoices(), 4);
    EXPECT_EQ (voiceOf (60), -1);
    EXPECT_EQ (voiceOf (67), 0);

    // Release two of them, newest first: a released voice goes before any held one, oldest first.
    play ({ off (65) });
    // Releasing 65 before 62 tells the two possible ages apart: by time of release 65 would go
    // first, by time of start 62 does.
    play ({ off (62) });
    play ({ on (69) });
    EXPECT_EQ (voiceOf (62), -1) << "62 started before 65, so it goes first";
    EXPECT_GE (voiceOf (65), 0);
    // 65 is now the only released voice, so it goes although 64 is older; what remains is 67, 64,
    // 69 and 71.
    play ({ on (71) });
    EXPECT_EQ (voiceOf (65), -1);
    EXPECT_GE (voiceOf (64), 0) << "held voices survive while released ones remain";
    EXPECT_EQ (engine.countActiveVoices(), 4);
}

TEST_F (VoiceAllocation, PolyLimitCountsReleasingVoicesAndSixteenIsTheMost)
{
    // 40 lies above the voice limit and must act like 16. The 20 keys below exceed even that
    // limit, so each setting is really reached.
    for (const int poly : { 1, 3, 16, 40 })
    {
        engine.reset();
        patch.set ("poly", (float) poly);
        // On and off come in the same block, so the voices counted are releasing ones. Twenty
        // blocks of 64 samples last about 27 ms, far less than the release.
        for (int k = 0; k < 20; ++k)
            play ({ on (40 + k), off (40 + k) });
        EXPECT_EQ (engine.countActiveVoices(), std::min (poly, 16)) << poly;
    }
}

TEST_F (VoiceAllocation, ARepeatedKeyReusesItsVoiceEvenWhileReleasing)
{
    // Voice count must stay at 2 later on: the second press of 60 takes back its own releasing
    // voice instead of a free one.
    play ({ on (60), on (64) });
    const int first = voiceOf (60);
    play ({ off (60) });
    EXPECT_FALSE (engine.getVoice (first).held);
    play ({ on (60) });
    EXPECT_EQ (voiceOf (60), first);
    EXPECT_TRUE (engine.getVoice (first).held);
    EXPECT_EQ (engine.countActiveVoices(), 2);
    EXPECT_EQ (engine.getVoice (first).envelopes[0].stage, Envelope::attack);
}

TEST_F (VoiceAllocation, MonoLegatoGlidesWithoutRestartingAndFallsBackToTheHeldKey)
{
    patch.set ("mono", 1.0f).set ("legato", 1.0f).set ("glide", 0.2f);
    play ({ on (60) }, 4800); // through the attack
    // Kept as a reference, so each later check reads the voice as it is after the latest play
    // call.
    const auto& v0 = engine.getVoice (0);
    ASSERT_EQ (v0.envelopes[0].stage, Envelope::decay);

    // 64 samples are 1.3 ms, too short for the glide to arrive; the 48000 samples played further
    // down give it a full second.
    play ({ on (67) }, 64);
    EXPECT_EQ (v0.envelopes[0].stage, Envelope::decay) << "a legato note does not restart the envelope";
    EXPECT_EQ (v0.targetPitch, 67.0);
    EXPECT_GT (v0.pitch, 60.0);
    EXPECT_LT (v0.pitch, 67.0) << "the pitch glides";
    EXPECT_EQ (engine.countActiveVoices(), 1);

    play ({}, 48000);
    EXPECT_NEAR (v0.pitch, 67.0, 1e-3);

    play ({ on (64) });
    // Keys 60 and 64 stay down. Since 67 leaves the list here, releasing 64 next must fall back to
    // 60 and not to 67.
    play ({ off (67) }); // not the newest key: nothing changes
    EXPECT_EQ (v0.targetPitch, 64.0);
    EXPECT_TRUE (v0.held);

    play ({ off (64) }); // back to the one still held, without restart
    EXPECT_EQ (v0.targetPitch, 60.0);
    EXPECT_EQ (v0.key, 60);
    EXPECT_NE (v0.envelopes[0].stage, Envelope::attack);
    EXPECT_TRUE (v0.held);

    play ({ off (60) });
    EXPECT_FALSE (v0.held);
    EXPECT_EQ (v0.envelopes[0].stage, Envelope::release);
}

TEST_F (VoiceAllocation, MonoWithoutLegatoRestartsFromTheCurrentLevel)
{
    patch.set ("mono", 1.0f).set ("legato", 0.0f);
    play ({ on (60) }, 4800);
    const auto& v0 = engine.getVoice (0);
    // Copied before the next note, because the reference to the voice would show the level after
    // it.
    const float level = v0.envelopes[0].level;
    ASSERT_GT (level, 0.5f);
    // A one-sample block leaves the envelope at the very start of its new attack.
    play ({ on (62) }, 1);
    EXPECT_EQ (v0.envelopes[0].stage, Envelope::attack);
    EXPECT_FLOAT_EQ (v0.envelopes[0].startLevel, level) << "no click back to zero";
    EXPECT_EQ (v0.pitch, 62.0) << "no glide at glide 0";
    EXPECT_EQ (engine.countActiveVoices(), 1);
}

TEST_F (VoiceAllocation, ModulatedGlideDoesWhatItsSlotPromises)
{
    patch.set ("mono", 1.0f).set ("legato", 1.0f).set ("glide", 0.0f).set ("m1", 1.0f);
    // The glide knob itself is at 0, so any glide comes from macro 1 through the slot. Without it
    // the pitch would stand at 72 at once; 512 samples (about 11 ms) into a long glide it must
    // still be in the lower half of the way from 48.
    patch.set ("mx1_src", (float) ModSources::macro1).set ("mx1_dst", (float) destinationOf ("glide")).set ("mx1_amt", 0.5f);
    play ({ on (48) }, 512);
    play ({ on (72) }, 512);
    EXPECT_LT (engine.getVoice (0).pitch, 60.0) << "the macro sets about one second of glide";
}

TEST_F (VoiceAllocation, KeysSnapIntoTheScaleAndNoteOffsMatchThePlayedKey)
{
    patch.set ("key_on", 1.0f).set ("key_root", 9.0f).set ("key_scale", 0.0f); // A minor
    // 61 (C sharp) is not in A minor and lies midway between 60 and 62; it goes down to 60. The
    // voice keeps both numbers, note 60 and key 61, and the note-off for 61 has to find it by key.
    play ({ on (61) });
    EXPECT_GE (voiceOf (60), 0);
    EXPECT_EQ (engine.getVoice (voiceOf (60)).key, 61);
    play ({ off (61) });
    EXPECT_FALSE (engine.getVoice (voiceOf (60)).held);
}

// Keys that went down under one rule must not sound on under another: switching a player on
// releases what the keys played, and keys released while a player runs leave the mono stack.
TEST_F (VoiceAllocation, SwitchingAPlayerLeavesNoStuckNotes)
{
    struct Step
    {
        const char* param; // set before the messages, or null
        float value;
        std::vector<juce::MidiMessage> messages;
    };
    struct Case
    {
        const char* name;
        bool mono;
        std::vector<Step> steps;
    };
    // In the third case 60 and 62 are released while the arp runs. If they stayed in the mono
    // stack, releasing 64 after the arp is off would bring one of them back and leave it sounding.
    const Case cases[] = {
        { "arp on while a key is held", false, { { nullptr, 0, { on (60) } }, { "arp_on", 1, {} } } },
        { "seq on while keys are held", false, { { nullptr, 0, { on (60), on (64) } }, { "seq_on", 1, {} } } },
        { "mono keys released under the arp do not return",
          true,
          { { nullptr, 0, { on (60), on (62) } },
            { "arp_on", 1, {} },
            { nullptr, 0, { off (60), off (62) } },
            { "arp_on", 0, { on (64) } },
            { nullptr, 0, { off (64) } } } },
    };
    for (const auto& c : cases)
    {
        engine.reset();
        // The previous case may have left a player on in the shared patch, so the switches are put
        // back first.
        patch.set ("arp_on", 0.0f).set ("seq_on", 0.0f).set ("mono", c.mono ? 1.0f : 0.0f);
        for (const auto& step : c.steps)
        {
            if (step.param != nullptr)
                patch.set (step.param, step.value);
            // A step without messages still renders a block, which is what lets the engine see the
            // changed parameter.
            play (step.messages);
        }
        EXPECT_EQ (soundingKeys(), 0) << c.name;
    }
}

TEST (VoiceSlices, NotesMapToSlicesUpwardFromNote36)
{
    struct Case
    {
        int choice;
        int note;
        int start, end;
    };
    const int frames = 1000;
    // From choice 2 up, the sound is cut into 2^(choice - 1) equal slices with bounds rounded
    // down: choice 6 gives 32, so slice 1 is 31.25 to 62.5, stored as 31 to 62, and slice 31
    // starts at 968.
    const Case cases[] = {
        { 0, 60, 0, 1000 },   // slicing off: from pos
        { 1, 50, 0, 1000 },   // Auto without onsets: the whole sound for every key
        { 2, 36, 0, 500 },    // halves
        { 2, 37, 500, 1000 },
        { 2, 38, 0, 500 },    // and repeating
        { 3, 35, 750, 1000 }, // below 36 wraps to the last quarter
        { 6, 36 + 31, 968, 1000 },
        { 6, 36 + 1, 31, 62 },
    };
    for (const auto& c : cases)
    {
        // Starting from -1, which no case expects, makes an output that was never written fail the
        // check.
        int start = -1, end = -1;
        chooseSampleRange (c.choice, nullptr, 0, frames, c.note, 0.0f, start, end);
        EXPECT_EQ (start, c.start) << c.choice << " " << c.note;
        EXPECT_EQ (end, c.end) << c.choice << " " << c.note;
    }

    const int onsets[] = { 0, 100, 420 };
    int start = -1, end = -1;
    // With onsets, note 37 picks index 37 - 36 = 1, which runs from its own onset, 100, to the
    // next one, 420.
    chooseSampleRange (1, onsets, 3, frames, 37, 0.0f, start, end);
    EXPECT_EQ (start, 100);
    EXPECT_EQ (end, 420);
    chooseSampleRange (1, onsets, 3, frames, 38, 0.0f, start, end);
    EXPECT_EQ (end, 1000) << "the last slice runs to the end";
    // 499 fits 0.5 x 999 = 499.5 rounded down: the position scales over the last frame index, not
    // over the frame count.
    chooseSampleRange (0, nullptr, 0, frames, 60, 0.5f, start, end);
    EXPECT_EQ (start, 499);
}
