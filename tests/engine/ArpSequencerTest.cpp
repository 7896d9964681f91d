// The arpeggiator and the clip sequencer, observed the way a listener would: which notes start
// and end at which sample. Rendering one sample per call gives sample-exact timings.

#include "engine/Engine.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
using namespace ag;

struct NoteEvent
{
    // Index of the one-sample render call in which the change was seen, counted from the Player's
    // creation across all its run() calls.
    int sample;
    int note;
    bool on;
    // Taken from the voice at a start. Ends carry 0, and operator== ignores it.
    float velocity;
    bool operator== (const NoteEvent& o) const { return sample == o.sample && note == o.note && on == o.on; }
};

// Builds the array the engine reads, indexed by slot. A slot without a table entry stays 0.
std::vector<float> defaultSnapshot()
{
    std::vector<float> values ((size_t) kNumParameters, 0.0f);
    for (const auto& def : getParameterTable().entries)
        values[(size_t) def.slot()] = def.defaultValue;
    return values;
}

// Drives one engine with its own pattern and parameters. The engine keeps a raw pointer to the
// pattern member, so a copied Player would still play the pattern of the one it was copied from.
struct Player
{
    Engine engine;
    PatternData pattern;
    std::vector<float> snapshot = defaultSnapshot();
    // Stopped at 120 BPM by default, so steps are timed from the key press. Tests about host sync
    // replace it with a playing transport.
    Transport transport { 120.0, false, 0.0 };
    std::vector<NoteEvent> events;
    int now = 0;
    // The startOrder last logged for each voice. It begins at 0, so a start is only noticed if the
    // engine numbers its voices from something other than 0.
    uint64_t starts[16] {};
    bool held[16] {};

    Player()
    {
        pattern.setDefaults();
        engine.patternData = &pattern;
        engine.prepare (48000.0, 512);
        // Pins the gate so that note lengths don't depend on the table's default.
        set (slot::arpGate, 0.6f);
    }

    // Changes the snapshot only. The engine sees the value at the next rendered sample, and the
    // returned reference allows chaining.
    Player& set (int s, float v)
    {
        snapshot[(size_t) s] = v;
        return *this;
    }

    // Renders `samples` samples one at a time; `midi` events land at their offset from now.
    void run (int samples, std::vector<std::pair<int, juce::MidiMessage>> midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 1);
        for (int i = 0; i < samples; ++i)
        {
            juce::MidiBuffer block;
            // Offsets count from the start of this call, and one at or past `samples` is never
            // sent. Messages sharing an offset keep their list order, which the As Played case
            // depends on.
            for (const auto& [at, message] : midi)
                if (at == i)
                    block.addEvent (message, 0);
            engine.render (buffer, block, snapshot.data(), transport);
            // Advances after rendering, so each sample is rendered with its own position. At 120
            // BPM this adds 1/24000 beat per sample.
            if (transport.isPlaying)
                transport.ppqPosition += transport.bpm / 60.0 / 48000.0;
            // Must come before now is incremented, so that a change is logged at the sample that
            // caused it.
            observe();
            ++now;
        }
    }

    // Compares each voice with what was last logged for it. Voices are scanned by index, so events
    // on one sample come in voice order, not pitch order.
    void observe()
    {
        for (int v = 0; v < 16; ++v)
        {
            const auto& voice = engine.getVoice (v);
            // A changed startOrder reveals a voice restarted without a release in between. In that
            // case only the new start is logged, with no end for the earlier note.
            if (voice.active && voice.startOrder != starts[v])
            {
                starts[v] = voice.startOrder;
                events.push_back ({ now, voice.note, true, voice.velocity });
                held[v] = true;
            }
            else if (held[v] && ! voice.held)
            {
                // An end is the moment the voice stops being held. It may still be active and
                // fading out.
                events.push_back ({ now, voice.note, false, 0.0f });
                held[v] = false;
            }
        }
    }

    std::vector<int> notesOn() const
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if (e.on)
                notes.push_back (e.note);
        return notes;
    }

    // Notes of a chord share one entry. Comparing with the last entry is enough because events are
    // logged in time order.
    std::vector<int> onTimes() const
    {
        std::vector<int> times;
        for (const auto& e : events)
            if (e.on && (times.empty() || times.back() != e.sample))
                times.push_back (e.sample);
        return times;
    }
};

juce::MidiMessage down (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage up (int note) { return juce::MidiMessage::noteOff (1, note); }

constexpr int sixteenth = 6000; // 1/16 at 120 BPM and 48 kHz
} // namespace

TEST (Arpeggiator, StepsEverySixteenthWithGatedNotesFromTheKeysSample)
{
    Player p;
    p.set (slot::arpOn, 1.0f);
    // Idles first so the keys land on sample 100, away from any multiple of the step length.
    p.run (100);
    p.run (3 * sixteenth, { { 0, down (60) }, { 0, down (64) }, { 0, down (67) } });

    ASSERT_GE (p.events.size(), 6u);
    // Gate 0.6 x 0.98 of a step is 3528 samples; the float parameter may push the end one
    // sample later.
    const std::vector<NoteEvent> expected {
        { 100, 60, true, 0 },  { 100 + 3528, 60, false, 0 },
        { 100 + sixteenth, 64, true, 0 }, { 100 + sixteenth + 3528, 64, false, 0 },
        { 100 + 2 * sixteenth, 67, true, 0 }, { 100 + 2 * sixteenth + 3528, 67, false, 0 },
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (p.events[i].note, expected[i].note) << i;
        EXPECT_EQ (p.events[i].on, expected[i].on) << i;
        EXPECT_NEAR (p.events[i].sample, expected[i].sample, 1) << i;
    }
    EXPECT_EQ (p.events[2].sample, 100 + sixteenth) << "the first step is a whole step long although the key came mid-chunk";
}

TEST (Arpeggiator, ModeOrders)
{
    // Notes that start on the same step are listed in ascending order.
    const struct
    {
        const char* what;
        int mode, octaves, perStep, steps;
        std::vector<int> keys;
        std::vector<int> expected;
    } cases[] = {
        { "Up over two octaves", 0, 2, 1, 7, { 60, 64, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "Down", 1, 1, 1, 4, { 60, 64, 67 }, { 67, 64, 60, 67 } },
        { "Up & Down", 2, 1, 1, 8, { 60, 64, 67 }, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "Up & Down with two keys alternates", 2, 1, 1, 4, { 60, 64 }, { 60, 64, 60, 64 } },
        { "As Played", 4, 1, 1, 4, { 67, 60, 64 }, { 67, 60, 64, 67 } },
        { "three notes per step: entries 0 1 2, then 3 0 1", 0, 1, 3, 2, { 60, 62, 64, 65 }, { 60, 62, 64, 60, 62, 65 } },
        { "Chord includes the extra octave", 5, 2, 1, 2, { 60, 64 }, { 60, 64, 72, 76, 60, 64, 72, 76 } },
        { "octaves never pass note 127", 0, 3, 1, 4, { 110, 120 }, { 110, 120, 122, 110 } },
    };

    for (const auto& c : cases)
    {
        Player p;
        p.set (slot::arpOn, 1.0f).set (slot::arpMode, (float) c.mode).set (slot::arpOct, (float) c.octaves);
        // Sixteen voices let the largest chords start without taking over voices from the previous
        // step.
        p.set (slot::arpChord, (float) c.perStep).set (slot::poly, 16.0f);
        std::vector<std::pair<int, juce::MidiMessage>> keys;
        for (int key : c.keys)
            keys.push_back ({ 0, down (key) });
        // Stops 100 samples before the next step would start: seven steps render 41900 samples,
        // with the last start at 36000 and the next due at 42000.
        p.run (sixteenth * c.steps - 100, keys);

        std::map<int, std::vector<int>> bySample;
        for (const auto& e : p.events)
            if (e.on)
                bySample[e.sample].push_back (e.note);
        std::vector<int> notes;
        for (auto& [sample, group] : bySample)
        {
            // Voice order within a step is not part of the expectation, so each group is sorted
            // before being joined.
            std::sort (group.begin(), group.end());
            notes.insert (notes.end(), group.begin(), group.end());
        }
        EXPECT_EQ (notes, c.expected) << c.what;
        // The flattened list loses the step boundaries, so the count confirms the notes were
        // spread over the right number of steps.
        EXPECT_EQ ((int) bySample.size(), c.steps) << c.what;
        for (const auto& e : p.events)
            EXPECT_LE (e.note, 127) << c.what;
    }
}

TEST (Arpeggiator, RandomOrderStaysInsideTheList)
{
    Player p;
    p.set (slot::arpOn, 1.0f).set (slot::arpMode, 3.0f).set (slot::arpOct, 4.0f).set (slot::arpRate, 3.0f);
    p.run (48000, { { 0, down (60) }, { 0, down (63) } });
    // Both keys raised by 0, 12, 24 and 36 semitones. The order is random, so only membership is
    // checked.
    const std::vector<int> allowed { 60, 63, 72, 75, 84, 87, 96, 99 };
    // 48000 samples hold sixteen 1/32 steps of 3000 samples, which leaves room above this bound.
    ASSERT_GT (p.notesOn().size(), 10u);
    for (int note : p.notesOn())
        EXPECT_NE (std::find (allowed.begin(), allowed.end(), note), allowed.end()) << note;
}

TEST (Arpeggiator, SwingDelaysEveryOddStep)
{
    Player p;
    p.set (slot::arpOn, 1.0f).set (slot::arpSwing, 1.0f);
    p.run (4 * sixteenth, { { 0, down (60) } });
    // 0.33 of a 1/16 step is 0.0825 beats: 1980 samples at 120 BPM.
    const std::vector<int> expected { 0, sixteenth + 1980, 2 * sixteenth, 3 * sixteenth + 1980 };
    EXPECT_EQ (p.onTimes(), expected);
}

TEST (Arpeggiator, FollowsTheHostBeatFromTheNextStepBoundary)
{
    Player p;
    p.set (slot::arpOn, 1.0f).set (slot::arpRate, 0.0f); // 1/4
    p.transport = { 120.0, true, 3.1 };
    // Long enough for beat 4 at 21600 samples but not for beat 5 at 45600. The key itself must not
    // sound at sample 0.
    p.run (30000, { { 0, down (60) } });
    ASSERT_FALSE (p.onTimes().empty());
    EXPECT_NEAR (p.onTimes().front(), 21600, 1) << "beat 4 is 0.9 beats after 3.1";
}

TEST (Arpeggiator, HostJumpBackAndRateChangeKeepItStepping)
{
    Player p;
    p.set (slot::arpOn, 1.0f).set (slot::arpGate, 1.0f);
    p.transport = { 120.0, true, 16.0 };
    p.run (3 * sixteenth, { { 0, down (60) }, { 0, down (67) } });
    // Also the index of the first onset after the jump, as used below.
    const size_t before = p.onTimes().size();
    ASSERT_GE (before, 3u);

    p.transport.ppqPosition = 0.0; // the host loops back to bar 1
    const int jumpedAt = p.now;
    p.run (3 * sixteenth);
    const auto times = p.onTimes();
    ASSERT_GE (times.size(), before + 2) << "a loop back must not stall the arpeggiator";
    EXPECT_LE (times[before] - jumpedAt, sixteenth);

    // Every note that started has ended or is the one sounding now: nothing hangs.
    int sounding = 0;
    for (int v = 0; v < 16; ++v)
        sounding += p.engine.getVoice (v).held ? 1 : 0;
    // With one key per step, a second held voice would be a note whose end was lost in the jump.
    EXPECT_LE (sounding, 1);

    p.set (slot::arpRate, 3.0f); // 1/32: 3000 samples
    const size_t atChange = p.onTimes().size();
    p.run (4 * 3000);
    EXPECT_GE (p.onTimes().size(), atChange + 3);
}

TEST (Sequencer, ChainPublishesClipAndStep)
{
    Player p;
    p.set (slot::seqOn, 1.0f).set (slot::seqChain, 1.0f).set (slot::seqRate, 3.0f); // 1/32 steps
    std::vector<int> seen;
    // A single sample puts the first reading at the start of step 0. Each later run of 3000 then
    // ends on the first sample of the following step.
    p.run (1, { { 0, down (48) } });
    seen.push_back (p.engine.sequencerStep.load());
    for (int i = 0; i < 33; ++i)
    {
        p.run (3000);
        seen.push_back (p.engine.sequencerStep.load());
    }
    std::vector<int> expected;
    for (int s = 0; s < 16; ++s)
        expected.push_back (s);
    // The published value is clip * 1000 + step, so the second clip reads 1000 to 1015. The chain
    // then returns to the first clip, giving 34 readings in total.
    for (int s = 0; s < 16; ++s)
        expected.push_back (1000 + s);
    expected.push_back (0);
    expected.push_back (1);
    EXPECT_EQ (seen, expected);

    p.set (slot::seqOn, 0.0f);
    p.run (1);
    // -1 is published while the sequencer is off.
    EXPECT_EQ (p.engine.sequencerStep.load(), -1);
}

TEST (Sequencer, StepPitchRoundsAndVelocityHasAFloor)
{
    Player p;
    p.set (slot::seqOn, 1.0f).set (slot::velo, 1.0f);
    auto& first = p.pattern.clips[0][0];
    first.pitch.store (7.5f);
    first.velocity.store (0.0f);
    first.on.store (1.0f);
    auto& second = p.pattern.clips[0][1];
    second.pitch.store (-2.5f);
    second.velocity.store (1.0f);

    // The 10 extra samples take the run past the start of the second step at sample 6000.
    p.run (sixteenth + 10, { { 0, down (60) } });
    ASSERT_GE (p.events.size(), 2u);
    EXPECT_EQ (p.events[0].note, 68) << "+7.5 rounds away from zero";
    // A stored velocity of 0 still plays, raised to 0.05.
    EXPECT_NEAR (p.events[0].velocity, 0.05f, 1e-6f);
    // The offset is rounded before it is added to the key: -2.5 becomes -3, giving 57. Rounding
    // the sum 57.5 away from zero would give 58.
    EXPECT_EQ (p.notesOn()[1], 57);
}

TEST (Sequencer, TakesPrecedenceOverTheArpeggiator)
{
    Player p;
    p.set (slot::seqOn, 1.0f).set (slot::arpOn, 1.0f).set (slot::arpOct, 2.0f);
    // Every step plays at offset 0, so any pitch other than the held key must come from the
    // arpeggiator.
    for (int j = 0; j < kClipSteps; ++j)
    {
        p.pattern.clips[0][j].on.store (1.0f);
        p.pattern.clips[0][j].pitch.store (0.0f);
    }
    p.run (4 * sixteenth, { { 0, down (50) } });
    ASSERT_GE (p.notesOn().size(), 3u);
    for (int note : p.notesOn())
        EXPECT_EQ (note, 50) << "the arpeggiator's octave would give 62";
}

TEST (Sequencer, NeedsPatternDataToRun)
{
    Player p;
    p.engine.patternData = nullptr;
    p.set (slot::seqOn, 1.0f);
    p.run (3 * sixteenth, { { 0, down (60) } });
    // Without a pattern the sequencer stays silent, and the held key is not played directly
    // either.
    EXPECT_TRUE (p.notesOn().empty());
}

TEST (Players, LastKeyUpEndsEverything)
{
    for (int player : { (int) slot::arpOn, (int) slot::seqOn })
    {
        Player p;
        // Full gate, and full step length for the sequencer, keep the first note sounding when the
        // keys go up at sample 3000, halfway through the step.
        p.set (player, 1.0f).set (slot::arpGate, 1.0f);
        p.pattern.clips[0][0].length.store (1.0f);
        p.run (3000, { { 0, down (60) }, { 0, down (64) } });
        p.run (10, { { 0, up (60) }, { 0, up (64) } });
        for (int v = 0; v < 16; ++v)
            EXPECT_FALSE (p.engine.getVoice (v).held) << "player slot " << player;
        p.run (3 * sixteenth);
        // After three more steps' worth of time the last event is still an end, so no new note
        // started once the keys were up.
        EXPECT_FALSE (p.events.back().on);
    }
}
