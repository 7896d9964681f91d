/*
 * Drives a whole AmbergroveProcessor the way a host does: preparing it, rendering blocks, choosing
 * programs, and saving and restoring state. Many tests write something on the test thread, which
 * also acts as the message thread, then render a block and look at what the engine received, since
 * values, patterns and sample slots cross over at block boundaries. Program choices made on
 * another thread take effect in two stages: the number at once, the patch when messages are
 * pumped. The later tests check that a program change is seen whole or not at all, and that the
 * reported program number stays honest after edits.
 */
#include "PresetTestHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

// Reaches the processor's private hand-off members, as the audio and message threads do.
class AmbergroveProcessorTestAccess
{
public:
    static juce::SpinLock& pendingLock (AmbergroveProcessor& p) { return p.pendingLock; }
    // Hands a slot over as pending. The engine does not have it until a later processBlock adopts
    // it, so tests render a block after calling this.
    static void install (AmbergroveProcessor& p, int osc, std::shared_ptr<ag::SampleSlot> slot)
    {
        p.installSampleSlot (osc, std::move (slot));
    }
    static size_t retiredCount (AmbergroveProcessor& p) { return p.retiredSlots.size(); }
    static void pushToScope (AmbergroveProcessor& p, const juce::AudioBuffer<float>& b) { p.pushToScope (b); }
    // The plain value of a parameter in the snapshot the engine played last.
    static float played (AmbergroveProcessor& p, const char* id)
    {
        const auto& table = ag::getParameterTable();
        return p.snapshot[table.entries[(size_t) table.indexOf (id)].slot()];
    }
};

using Access = AmbergroveProcessorTestAccess;
using ag::test::plainValue;
using ag::test::ScopedHome;

namespace
{
// Renders one block with no MIDI. Besides making sound, this is the step that lets the engine pick
// up new values, patterns and slots.
void renderBlock (AmbergroveProcessor& processor, int numSamples = 512, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// A slot with a name and no audio, enough for tests that follow which object is held and by whom.
std::shared_ptr<ag::SampleSlot> makeSlot (const char* name)
{
    auto slot = std::make_shared<ag::SampleSlot>();
    slot->name = name;
    return slot;
}
} // namespace

TEST (AmbergroveProcessor, FreshInstanceAnswersLikeTheInstrument)
{
    AmbergroveProcessor processor;

    EXPECT_EQ (processor.getName(), "Duskmoor");
    // Programs 0 to 47 are the factory presets, 48 is Init and 49 is Custom. The same numbers
    // return throughout the tests below.
    EXPECT_EQ (processor.getNumPrograms(), 50) << "48 factory programs, Init and Custom";
    EXPECT_EQ (processor.getCurrentProgram(), 48) << "the init patch is the host's Init";
    EXPECT_EQ (processor.currentProgram.load(), 0) << "stepping starts from the first program";
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getParameters().size(), 520);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.presetCategory, -1);
    for (bool locked : processor.macroLocks)
        EXPECT_FALSE (locked);
    EXPECT_EQ (processor.macroNames,
               juce::StringArray ({ "Bright", "Movement", "Space", "Grit", "Width", "Attack", "Release", "Air" }));
    // The engine plays a copy of the pattern data taken with each block's values.
    ASSERT_NE (processor.engine->patternData, nullptr);
    // Separate objects with equal content: an edit to the processor's pattern reaches the engine
    // through a rendered block, not directly.
    EXPECT_NE (processor.engine->patternData, &processor.patternData);
    EXPECT_EQ (processor.engine->patternData->grids[0][0].load(), processor.patternData.grids[0][0].load());
    for (auto& rack : processor.engine->racks)
        EXPECT_EQ (rack.getImpulseName(), "Built-in Hall");
}

TEST (AmbergroveProcessor, PreparesTheEngineForAtLeast512Samples)
{
    // A host block of 64 is raised to 512, while 2048 is kept. The rows share one processor, so
    // each prepareToPlay must also replace the previous rate and size.
    const struct
    {
        double rate;
        int block;
        int expected;
    } cases[] = { { 44100.0, 64, 512 }, { 48000.0, 512, 512 }, { 96000.0, 2048, 2048 } };

    AmbergroveProcessor processor;
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (processor.engine->getMaxBlock(), c.expected) << c.block;
        EXPECT_DOUBLE_EQ (processor.engine->getSampleRate(), c.rate);
    }
}

TEST (AmbergroveProcessor, ClampsTheHostTempo)
{
    AmbergroveProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    renderBlock (processor);
    EXPECT_DOUBLE_EQ (processor.currentBpm.load(), 128.0) << "no play head";

    ag::test::FixedPlayHead head;
    processor.setPlayHead (&head);

    // Tempos outside 20 to 999 are pulled to the nearer limit, but a missing or NaN tempo falls
    // back to 128. NaN needs its own handling because every ordered comparison with it is false,
    // so a plain clamp would let it through.
    const struct
    {
        std::optional<double> hostBpm;
        double expected;
    } cases[] = { { 10.0, 20.0 }, { 1500.0, 999.0 }, { 174.0, 174.0 }, { std::nullopt, 128.0 },
                  { std::numeric_limits<double>::quiet_NaN(), 128.0 } };

    for (const auto& c : cases)
    {
        juce::AudioPlayHead::PositionInfo info;
        // Without setBpm the position exists but carries no tempo, a different case from the play
        // head below that gives no position at all.
        if (c.hostBpm)
            info.setBpm (*c.hostBpm);
        head.position = info;
        renderBlock (processor);
        EXPECT_DOUBLE_EQ (processor.currentBpm.load(), c.expected);
    }

    head.position.reset(); // a play head that returns no position
    renderBlock (processor);
    EXPECT_DOUBLE_EQ (processor.currentBpm.load(), 128.0);
    // The play head is declared after the processor and so is destroyed first. Clearing the
    // pointer keeps the processor from holding a dangling one.
    processor.setPlayHead (nullptr);
}

TEST (AmbergroveProcessor, ScopeTakesEverySecondSampleAsMono)
{
    AmbergroveProcessor processor;

    // An odd length shows that the last sample counts: indexes 0, 2, 4 and 6 make four points.
    juce::AudioBuffer<float> stereo (2, 7);
    for (int i = 0; i < 7; ++i)
    {
        stereo.setSample (0, i, (float) i);
        stereo.setSample (1, i, (float) i + 10.0f);
    }
    Access::pushToScope (processor, stereo);
    EXPECT_EQ (processor.scopeWritePos.load(), 4) << "samples 0, 2, 4, 6";
    // Point k averages left 2k and right 2k + 10, which is 2k + 5; point 3, from sample 6, is 11.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (processor.scopeBuffer[k].load(), (float) (2 * k) + 5.0f);

    // Samples 1 and 3 are left unset because the scope skips them. A single channel is taken as it
    // is, without halving.
    juce::AudioBuffer<float> mono (1, 4);
    mono.setSample (0, 0, 0.25f);
    mono.setSample (0, 2, -0.5f);
    Access::pushToScope (processor, mono);
    EXPECT_FLOAT_EQ (processor.scopeBuffer[4].load(), 0.25f);
    EXPECT_FLOAT_EQ (processor.scopeBuffer[5].load(), -0.5f);
    EXPECT_EQ (processor.scopeWritePos.load(), 6);

    // 2038 samples make 1019 points. Starting from position 6 that reaches 1025, which is 1 in a
    // ring of 1024.
    juce::AudioBuffer<float> wrap (1, 2 * 1018 + 2);
    wrap.clear();
    Access::pushToScope (processor, wrap);
    EXPECT_EQ (processor.scopeWritePos.load(), 1) << "1024 wraps to 0";
}

TEST (AmbergroveProcessor, ScopeOfSilenceHoldsWhatWritingEveryPointWouldHold)
{
    // The ring as the scope would have it if every point were written, block after block:
    // silence, sound (with a signed zero in it), and silence long enough to refill the ring.
    struct Block
    {
        int channels, samples;
        float value;
    };
    // The first four blocks add 256 points each and fill the ring with silence, and the fifth goes
    // round again. Sound then arrives at position 256, so a shortcut for silence must still have
    // kept the write position moving. The odd lengths 7, 301, 513 and 1 round up to 4, 151, 257
    // and 1 points.
    const Block blocks[] = { { 2, 512, 0.0f }, { 2, 512, 0.0f }, { 2, 512, 0.0f },  { 2, 512, 0.0f },
                             { 2, 512, 0.0f }, { 2, 7, 0.25f },  { 2, 512, -0.0f }, { 1, 301, 0.0f },
                             { 2, 512, 0.0f }, { 2, 512, 0.0f }, { 2, 512, 0.0f },  { 2, 512, 0.0f },
                             { 2, 513, 0.0f }, { 1, 1, 0.5f },   { 2, 2048, 0.0f }, { 2, 2048, 0.0f },
                             { 2, 64, 0.0f } };
    AmbergroveProcessor processor;
    float expected[1024]{};
    int expectedPos = 0;
    int b = 0;
    for (const auto& block : blocks)
    {
        juce::AudioBuffer<float> buffer (block.channels, block.samples);
        buffer.clear();
        // Sets every third sample while the scope reads every second, so a point carries the value
        // when its sample index is a multiple of 6. The 7-sample block gives 0.25, 0, 0, 0.25.
        for (int c = 0; c < block.channels; ++c)
            for (int i = 0; i < block.samples; i += 3)
                buffer.setSample (c, i, block.value);
        Access::pushToScope (processor, buffer);

        // The plain reference: write each point and advance. Masking with 1023 wraps the position
        // because the ring length is a power of two.
        for (int i = 0; i < block.samples; i += 2)
        {
            const float l = buffer.getSample (0, i);
            expected[expectedPos] = block.channels > 1 ? (l + buffer.getSample (1, i)) * 0.5f : l;
            expectedPos = (expectedPos + 1) & 1023;
        }
        ASSERT_EQ (processor.scopeWritePos.load(), expectedPos) << "block " << b;
        // Compares bytes, not values, since -0.0 == 0.0 is true and would hide a lost sign. The
        // whole ring is checked after each block, so old sound left behind or cleared too early
        // shows at once.
        for (int k = 0; k < 1024; ++k)
        {
            const float got = processor.scopeBuffer[k].load();
            ASSERT_EQ (std::memcmp (&got, &expected[k], sizeof got), 0) << "block " << b << " point " << k;
        }
        ++b;
    }
}

TEST (AmbergroveProcessor, EveryWriteReachesTheBlockAfterBlocksThatChangedNothing)
{
    // Quiet blocks leave the block's values and pattern as they are; each kind of write after
    // them must still reach the very next block.
    AmbergroveProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Both readers look at the engine's copy of the pattern, so they change when a block has
    // carried the write across, not when the processor's own pattern is edited.
    const auto engineCell = [&] { return processor.engine->patternData->grids[3][5].load(); };
    const auto engineVelocity = [&] { return processor.engine->patternData->clips[1][2].velocity.load(); };

    // One way of writing and the engine-side check that it got there. The rows run in order on one
    // processor and build on each other.
    struct Write
    {
        const char* what;
        std::function<void()> write;
        std::function<bool()> arrived;
    };
    const Write writes[] = {
        { "a parameter from the host",
          [&] { processor.parameters.getParameter ("e1_a")->setValueNotifyingHost (0.75f); },
          [&]
          {
              // The host writes a normalised 0.75, while the snapshot holds plain values, so the
              // expected value goes through the parameter's own range.
              auto* parameter = processor.parameters.getParameter ("e1_a");
              return Access::played (processor, "e1_a") == parameter->convertFrom0to1 (0.75f);
          } },
        { "a parameter through the processor", [&] { processor.setParameterValue ("f1_cutoff", 1234.0f); },
          [&] { return std::abs (Access::played (processor, "f1_cutoff") - 1234.0f) < 0.5f; } },
        { "a grid cell drawn",
          [&]
          {
              // Drawing a cell is a store followed by touch(), in that order, so the change is
              // announced once the value is in place.
              processor.patternData.grids[3][5].store (0.375f);
              processor.patternData.touch();
          },
          [&] { return engineCell() == 0.375f; } },
        { "a clip step drawn",
          [&]
          {
              processor.patternData.clips[1][2].velocity.store (0.125f);
              processor.patternData.touch();
          },
          [&] { return engineVelocity() == 0.125f; } },
        { "a whole patch", [&] { processor.resetPatch(); },
          [&] {
              // Relies on the rows above: the 0.375 cell and the 0.125 velocity are still there
              // until the reset removes them.
              return engineCell() != 0.375f && engineVelocity() != 0.125f &&
                     Access::played (processor, "e1_a") != 0.75f;
          } },
    };
    for (const auto& w : writes)
    {
        // Four blocks without a write bring the processor to the state where nothing is changing.
        // The check before the write proves that the one block after it made the difference.
        for (int i = 0; i < 4; ++i)
            renderBlock (processor);
        ASSERT_FALSE (w.arrived()) << w.what << " before the write";
        w.write();
        renderBlock (processor);
        EXPECT_TRUE (w.arrived()) << w.what;
    }
}

TEST (AmbergroveProcessor, PendingSlotWaitsWhileTheLockIsHeld)
{
    AmbergroveProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    auto first = makeSlot ("first");
    Access::install (processor, 1, first);

    {
        // The test thread holds the lock and renders on the same thread. A SpinLock is not
        // re-entrant, so a processBlock that waited for it would hang here; it has to try, give up
        // and leave the slot for a later block.
        const juce::SpinLock::ScopedLockType held (Access::pendingLock (processor));
        renderBlock (processor);
        EXPECT_EQ (processor.engine->sampleSlots[1], nullptr) << "adoption must not wait for the lock";
    }

    // With the lock free, the next block adopts the same object that was installed, not a copy.
    renderBlock (processor);
    EXPECT_EQ (processor.engine->sampleSlots[1], first);
    EXPECT_EQ (processor.sampleSlots[1], first);

    // Replacing the slot retires the old one until the engine and everyone else let go of it.
    Access::install (processor, 1, makeSlot ("second"));
    EXPECT_EQ (Access::retiredCount (processor), 1u);
    // The timer drops a retired slot when nobody else refers to it. Keeping it on the retired list
    // until then means the audio thread does not become the last owner and free the memory.
    processor.timerCallback();
    EXPECT_EQ (Access::retiredCount (processor), 1u) << "engine and test still hold it";

    // The order matters: this block makes the engine swap to the new slot and let go of the old
    // one, then the test drops its own reference, and only then can the timer empty the list.
    renderBlock (processor);
    EXPECT_EQ (processor.engine->sampleSlots[1]->name, "second");
    first.reset();
    processor.timerCallback();
    EXPECT_EQ (Access::retiredCount (processor), 0u);
}

TEST (AmbergroveProcessor, ProgramChangesStayInRange)
{
    AmbergroveProcessor processor;
    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };

    // 50 is the first number past Custom. A number out of range changes nothing, makes no
    // announcement and has an empty name.
    for (int index : { -1, 50, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 48);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (processor.presetName, "Init");

    processor.setCurrentProgram (4);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_EQ (processor.presetName, "Neon Haze");
    EXPECT_EQ (processor.presetCategory, 0);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (processor.getProgramName (47), "Bode Swirl");
    EXPECT_EQ (processor.getProgramName (48), "Init");
    EXPECT_EQ (processor.getProgramName (49), "Custom");

    // Custom keeps the patch; Init applies the init patch.
    processor.setCurrentProgram (49);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (processor.presetName, "Neon Haze");
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    // Init is a real change of patch, so it announces itself, yet it leaves the stepping position
    // at 4.
    processor.setCurrentProgram (48);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.getCurrentProgram(), 48);
    EXPECT_EQ (processor.currentProgram.load(), 4) << "stepping goes on from the last factory program";
}

TEST (AmbergroveProcessor, ProgramChangeFromAHostThreadAppliesOnTheMessageThread)
{
    AmbergroveProcessor processor;
    // Joining at once keeps the message thread from running in between, so the checks below see
    // the state after the choice and before it is applied.
    std::thread hostThread ([&processor] { processor.setCurrentProgram (7); });
    hostThread.join();

    EXPECT_EQ (processor.getCurrentProgram(), 7) << "the host sees the new program at once";
    EXPECT_EQ (processor.presetName, "Init") << "names are written on the message thread only";

    ag::test::pumpMessages (100);
    EXPECT_EQ (processor.presetName, "Choir Cloud");
    EXPECT_EQ (processor.presetCategory, 1);
}

TEST (AmbergroveProcessor, ProgramChangesFasterThanTheMessageThreadApplyOnlyTheLatest)
{
    // A host sweeping its program parameter: every choice made before the message thread gets
    // round to it is replaced by the next, so one apply follows however many choices there were.
    AmbergroveProcessor processor;
    // The sweep ends on 24, which differs from the last looped choice, 199 % 48 = 7, so the result
    // shows which one won.
    std::thread hostThread ([&processor] {
        for (int i = 0; i < 200; ++i)
            processor.setCurrentProgram (i % 48);
        processor.setCurrentProgram (24);
    });
    hostThread.join();

    int announcements = 0;
    // Attached after the host thread has finished but before any message is handled, so it counts
    // every apply that the 201 choices cause.
    processor.onPresetChanged = [&announcements] { ++announcements; };
    ag::test::pumpMessages (200);
    EXPECT_EQ (announcements, 1);
    EXPECT_EQ (processor.presetName, "Chord Gate 128");
    EXPECT_EQ (processor.getCurrentProgram(), 24);

    // A later choice posts again.
    std::thread ([&processor] { processor.setCurrentProgram (0); }).join();
    ag::test::pumpMessages (200);
    EXPECT_EQ (announcements, 2);
    EXPECT_EQ (processor.presetName, "Warehouse Fog");
}

TEST (AmbergroveProcessor, ProgramChangePostedToAGoneProcessorIsSkipped)
{
    {
        // The inner scope destroys the processor while its program change is still waiting in the
        // message queue.
        AmbergroveProcessor processor;
        std::thread hostThread ([&processor] { processor.setCurrentProgram (3); });
        hostThread.join();
    }
    ag::test::pumpMessages (50); // must not touch the deleted processor
    SUCCEED();
}

TEST (AmbergroveProcessor, ARestoreFromTheHostThreadReplacesAProgramStillWaiting)
{
    // The cutoff edit makes the saved state differ from the untouched program 30 as well as from
    // program 7, so the checks at the end can tell which one was loaded.
    AmbergroveProcessor saved;
    saved.applyFactoryPreset (30);
    saved.setParameterValue ("f1_cutoff", 4321.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    // The host picks a program, then loads its session, both before the message thread runs.
    AmbergroveProcessor processor;
    std::thread (
        [&]
        {
            processor.setCurrentProgram (7);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        })
        .join();
    // The number is right before any message is handled. The same check after pumping shows that
    // the waiting program 7 did not come back over the restored patch.
    EXPECT_EQ (processor.getCurrentProgram(), 49) << "the restored patch is none of the programs";
    ag::test::pumpMessages (200);

    EXPECT_EQ (processor.presetName, saved.presetName);
    EXPECT_FLOAT_EQ (plainValue (processor, "f1_cutoff"), 4321.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 49);
}

TEST (AmbergroveProcessor, AcceptsMonoAndStereoOutputsOnly)
{
    AmbergroveProcessor processor;
    const struct
    {
        juce::AudioChannelSet set;
        bool accepted;
    } cases[] = { { juce::AudioChannelSet::mono(), true },
                  { juce::AudioChannelSet::stereo(), true },
                  { juce::AudioChannelSet::create5point1(), false },
                  { juce::AudioChannelSet::disabled(), false } };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // Each layout has one output bus and no inputs, matching an instrument. A disabled output
        // is refused just like one with too many channels.
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.set.getDescription();
    }
}

TEST (AmbergroveProcessor, SetParameterValueSnapsToTheRange)
{
    AmbergroveProcessor processor;
    // Values are given in plain units and brought into range: 3.6 semitones becomes 4, 99 stops at
    // 24 and a 5 Hz cutoff rises to 20.
    const struct
    {
        const char* id;
        float value;
        float expected;
    } cases[] = {
        { "oA_semi", 3.6f, 4.0f },     // Int: nearest whole number
        { "oA_semi", 99.0f, 24.0f },   // clamped
        { "f1_cutoff", 5.0f, 20.0f },  // clamped to 20..20000
        { "f1_type", 6.4f, 6.0f },     // Choice index
        { "master", -6.0f, -6.0f },
        { "mono", 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        processor.setParameterValue (c.id, c.value);
        EXPECT_NEAR (plainValue (processor, c.id), c.expected, 1e-3f) << c.id << " <- " << c.value;
    }

    processor.setParameterValue ("no_such_parameter", 1.0f); // ignored
}

TEST (AmbergroveProcessor, BypassedBlocksAreSilent)
{
    AmbergroveProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // A new AudioBuffer has undefined content, so the silence measured below must be written by
    // the bypass itself.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The note arrives in the first block and is not released, so an engine that still played
    // while bypassed would be heard in one of the four blocks.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int block = 0; block < 4; ++block)
    {
        processor.processBlockBypassed (buffer, midi);
        midi.clear();
        EXPECT_EQ (ag::test::peak (buffer), 0.0f);
    }
}

namespace
{
// Returns the loudest sample over several blocks. The MIDI goes into the first block alone, so
// notes started there are held through the rest, and through later calls, unless a note-off is
// sent.
float peakOfBlocks (AmbergroveProcessor& processor, int blocks, juce::MidiBuffer first = {})
{
    float peak = 0.0f;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi = first;
        buffer.clear();
        processor.processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }
    return peak;
}

// The part of the saved state that holds properties other than parameters, such as the preset
// name.
juce::ValueTree extraOf (AmbergroveProcessor& processor)
{
    return processor.createStateTree().getChildWithName ("Extra");
}

// Reads a parameter from a freshly made state tree, which shows what a save at this moment would
// store and not what the parameter holds.
float savedPlain (AmbergroveProcessor& processor, const char* id)
{
    return (float) processor.createStateTree().getChildWithProperty ("id", id)["value"];
}

// Looks at the processor from inside a program change: every parameter the change writes calls
// this synchronously, in the middle of the write.
struct MidChangeProbe : juce::AudioProcessorListener
{
    explicit MidChangeProbe (AmbergroveProcessor& p) : processor (p) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++calls;
        // Rendering inside the callback puts an audio block in the middle of the change on every
        // run, without needing a second thread and lucky timing.
        renderBlock (processor);
        playedAttack.push_back (Access::played (processor, "e1_a"));
        playedSlot.push_back (processor.engine->sampleSlots[2] != nullptr);
        savedName.add (extraOf (processor)["preset"].toString());
        savedAttack.push_back (savedPlain (processor, "e1_a"));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    AmbergroveProcessor& processor;
    int calls = 0;
    // Each callback adds one entry to every list, so index i describes the same moment in all of
    // them.
    std::vector<float> playedAttack, savedAttack;
    std::vector<bool> playedSlot;
    juce::StringArray savedName;
};
} // namespace

TEST (AmbergroveProcessor, ProgramChangeIsOneStepForTheAudioThreadAndTheSave)
{
    AmbergroveProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    renderBlock (processor);
    // The baseline, taken before the probe is attached: during the change every block and every
    // save must still show this attack.
    const float initAttack = Access::played (processor, "e1_a");
    ASSERT_EQ (processor.engine->sampleSlots[2], nullptr);

    // Cathedral Void: a 4 s attack, a built-in sample in Osc C, its own name.
    MidChangeProbe probe (processor);
    processor.addListener (&probe);
    processor.applyFactoryPreset (2);
    processor.removeListener (&probe);

    // Without enough callbacks the loop below would pass while checking little or nothing.
    ASSERT_GT (probe.calls, 100);
    // Until the change is complete, blocks must play the old attack without the new slot, and
    // saves must hold the old name with the old values. A mixture would be a patch that never
    // existed.
    for (int i = 0; i < probe.calls; ++i)
    {
        ASSERT_EQ (probe.playedAttack[(size_t) i], initAttack) << "call " << i;
        ASSERT_FALSE (probe.playedSlot[(size_t) i]) << "call " << i;
        ASSERT_EQ (probe.savedName[i], "Init") << "call " << i;
        ASSERT_EQ (probe.savedAttack[(size_t) i], initAttack) << "call " << i;
    }

    // The next block takes all of it at once, and so does the next save.
    renderBlock (processor);
    EXPECT_FLOAT_EQ (Access::played (processor, "e1_a"), 4.0f);
    ASSERT_NE (processor.engine->sampleSlots[2], nullptr);
    EXPECT_EQ (processor.engine->sampleSlots[2]->path, "factory:2");
    EXPECT_EQ (extraOf (processor)["preset"].toString(), "Cathedral Void");
    EXPECT_FLOAT_EQ (savedPlain (processor, "e1_a"), 4.0f);
}

TEST (AmbergroveProcessor, HeldNoteTakesASlotThatArrivesAfterIt)
{
    AmbergroveProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Osc A plays a sample, nothing else sounds.
    processor.setParameterValue ("oA_mode", 1.0f);
    processor.setParameterValue ("oA_sloop", 1.0f);
    for (const char* off : { "oB_on", "oC_on", "sub_on", "noise_on" })
        processor.setParameterValue (off, 0.0f);

    juce::MidiBuffer chord;
    for (int note : { 48, 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    EXPECT_LT (peakOfBlocks (processor, 8, chord), 1.0e-5f) << "no slot, no sound";

    // The second call sends no MIDI, so what is heard comes from the chord already held. A voice
    // must therefore look for its slot while it plays, not just when the note starts.
    processor.loadFactorySample (0, 3); // Tape Chord
    EXPECT_GT (peakOfBlocks (processor, 8), 1.0e-3f) << "the held notes play the slot once it is there";
}

namespace
{
// The framework's 7.0.5 VST3 wrapper's program parameter, as it treats the processor: its steps,
// the value a host reads after set-up or a state load, and a host's choice, which reaches the
// processor only when it differs from the program the processor reports.
struct WrapperProgramParameter
{
    AmbergroveProcessor& processor;

    // Fifty programs make 49 steps, which puts program 0 at 0.0 and Custom at 1.0.
    int steps() const { return processor.getNumPrograms() - 1; }
    double hostValue() const { return (double) processor.getCurrentProgram() / (double) steps(); }
    void choose (int program) const
    {
        const double normalised = (double) program / (double) steps();
        // Turns the normalised value back into a program: 5 becomes 5/49, times 50 is 5.10, cut to
        // 5. At the top, 1.0 times 50 is 50, and jmin brings it back to 49.
        const int chosen = juce::jmin (steps(), (int) (normalised * (steps() + 1)));
        // This is why the reported number matters. If the processor went on reporting 5 after an
        // edit, choosing 5 again would be dropped here and the user would keep the edited patch.
        if (chosen != processor.getCurrentProgram())
            processor.setCurrentProgram (chosen);
    }
};

// The values that tell one patch from another, with the name.
struct PatchMarks
{
    juce::String name;
    std::vector<float> values;

    static PatchMarks of (AmbergroveProcessor& p)
    {
        PatchMarks marks{ p.presetName, {} };
        // A few values from different areas of the patch, compared exactly, since the same program
        // written twice should give the same numbers.
        for (const char* id : { "e1_a", "e1_r", "f1_cutoff", "oA_table", "oA_pos", "fxM_rev_mix", "m1", "m2" })
            marks.values.push_back (plainValue (p, id));
        return marks;
    }
    bool operator== (const PatchMarks& other) const { return name == other.name && values == other.values; }
};
} // namespace

TEST (AmbergroveProcessor, EveryHostChoiceOfAProgramAppliesIt)
{
    // Declared first so that it outlives the processors and the preset file placed in its folder.
    ScopedHome scoped;
    const auto presetFile = scoped.home.getChildFile ("Mine.agpreset");
    {
        AmbergroveProcessor other;
        other.applyFactoryPreset (30);
        ASSERT_TRUE (other.savePreset (presetFile));
    }

    // What each choice must give: the factory program, or the init patch for Init (48).
    std::map<int, PatchMarks> expected;
    // The first and last factory programs, Init, and 5, the program several moments below start
    // from, so choosing the same number again is covered too.
    for (int program : { 0, 5, 47, 48 })
    {
        // A fresh instance already holds the init patch, so nothing needs applying for 48.
        AmbergroveProcessor reference;
        if (program < 48)
            reference.applyFactoryPreset (program);
        expected[program] = PatchMarks::of (reference);
    }

    // A named way of bringing a new processor into some state from which the host then makes its
    // choice.
    struct Moment
    {
        const char* what;
        std::function<void (AmbergroveProcessor&, const WrapperProgramParameter&)> reach;
    };
    const auto edit = [] (AmbergroveProcessor& p) { p.setParameterValue ("f1_cutoff", 4321.0f); };
    const Moment moments[] = {
        { "a fresh instance", [] (AmbergroveProcessor&, const WrapperProgramParameter&) {} },
        { "INIT after program 5",
          [] (AmbergroveProcessor& p, const WrapperProgramParameter& host)
          {
              host.choose (5);
              p.initPatch();
          } },
        { "a preset file",
          [&] (AmbergroveProcessor& p, const WrapperProgramParameter&) { ASSERT_TRUE (p.loadPreset (presetFile)); } },
        { "a described preset",
          [] (AmbergroveProcessor& p, const WrapperProgramParameter&) { p.makePromptPreset ("huge airy pad"); } },
        { "a surprise preset",
          [] (AmbergroveProcessor& p, const WrapperProgramParameter&) { p.makeSurprisePreset (0); } },
        { "a host restore after program 5",
          [] (AmbergroveProcessor& p, const WrapperProgramParameter& host)
          {
              // The restored state comes from an untouched instance, so program 5 is replaced by a
              // patch the host loaded, not one it chose.
              host.choose (5);
              AmbergroveProcessor other;
              juce::MemoryBlock state;
              other.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "a knob edit of program 5",
          [&] (AmbergroveProcessor& p, const WrapperProgramParameter& host)
          {
              host.choose (5);
              edit (p);
          } },
        { "a knob edit of the host's Init",
          [&] (AmbergroveProcessor& p, const WrapperProgramParameter& host)
          {
              // Program 5 comes first because a fresh instance already reports 48, and choose (48)
              // would be skipped without reaching the processor.
              host.choose (5);
              host.choose (48);
              edit (p);
          } },
        { "host automation of program 5",
          [] (AmbergroveProcessor& p, const WrapperProgramParameter& host)
          {
              host.choose (5);
              // The write comes from another thread, so noticing an edit must not depend on being
              // on the message thread.
              auto* cutoff = p.parameters.getParameter ("f1_cutoff");
              std::thread ([cutoff] { cutoff->setValueNotifyingHost (0.2f); }).join();
          } },
        { "an undo after program 5",
          [&] (AmbergroveProcessor& p, const WrapperProgramParameter& host)
          {
              // The edit is committed as its own step before the program change, so there is
              // history to go back through and the undo leaves program 5.
              p.history.reset();
              edit (p);
              p.history.commit();
              host.choose (5);
              p.history.undo();
          } },
    };

    for (const auto& moment : moments)
    {
        // Each pair of moment and program gets its own processor, ten moments by four programs, so
        // no case inherits state from the one before.
        for (const auto& [program, patch] : expected)
        {
            AmbergroveProcessor processor;
            const WrapperProgramParameter host{ processor };
            const auto where = juce::String (moment.what) + ", then program " + juce::String (program);
            EXPECT_GE (host.hostValue(), 0.0) << "default";
            EXPECT_LE (host.hostValue(), 1.0) << "default";

            moment.reach (processor, host);
            // A host expects a normalised value, so whatever state was reached, the reported
            // program must lie between 0 and 49.
            EXPECT_GE (host.hostValue(), 0.0) << where;
            EXPECT_LE (host.hostValue(), 1.0) << where;

            // Both the sound and the number are checked: a dropped choice leaves the wrong patch,
            // and a wrong number would cause the next choice to be dropped.
            host.choose (program);
            EXPECT_TRUE (PatchMarks::of (processor) == expected[program]) << where << ": got " << processor.presetName;
            EXPECT_EQ (processor.getCurrentProgram(), program) << where;
        }
    }
}

TEST (AmbergroveProcessor, OnlyAnUneditedPatchReportsItsProgram)
{
    AmbergroveProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 48) << "the init patch";

    // One changed value is enough to move the report from Init to Custom.
    processor.setParameterValue ("oA_pos", 0.1f);
    EXPECT_EQ (processor.getCurrentProgram(), 49) << "an edited init patch";

    // Applying a program writes many parameters itself, and these must not be taken for user
    // edits, or each program would turn into Custom as soon as it was chosen.
    processor.applyFactoryPreset (12);
    EXPECT_EQ (processor.getCurrentProgram(), 12) << "the program's own writes are no edit";
    processor.setParameterValue ("key_root", 5.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 12) << "the key belongs to the instance, not the patch";
    processor.setParameterValue ("m3", 0.9f);
    EXPECT_EQ (processor.getCurrentProgram(), 49) << "a macro is part of the patch";

    // Choosing the program again clears the edited state, giving the shuffle below a clean program
    // to start from.
    processor.setCurrentProgram (12);
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    processor.randomiseMacros();
    EXPECT_EQ (processor.getCurrentProgram(), 49) << "a macro shuffle";
}
