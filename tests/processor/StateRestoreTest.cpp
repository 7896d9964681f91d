// Host state save and restore through the processor: the round trip, the restore rules for
// every Extra field, and restores that arrive on a host thread.

#include "engine/SampleFixtures.h"
#include "processor/StateTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using ag::test::plainValue;

namespace
{
juce::MemoryBlock stateOf (AmbergroveProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (AmbergroveProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Gives an invalid tree when the block has no Extra child; reading a property from that yields an
// empty value.
juce::ValueTree extraOf (const juce::MemoryBlock& block)
{
    return ag::StateTree::readBlock (block.getData(), (int) block.getSize()).getChildWithName ("Extra");
}

// A block made from a processor's own tree after `edit` has changed its Extra.
template <typename Edit>
juce::MemoryBlock blockWithExtra (AmbergroveProcessor& processor, Edit edit)
{
    auto tree = processor.createStateTree();
    // A ValueTree is a handle to shared data, so what `edit` does to `extra` also changes `tree`,
    // which is then written.
    auto extra = tree.getChildWithName ("Extra");
    edit (extra);
    juce::MemoryBlock block;
    ag::StateTree::writeBlock (tree, block);
    return block;
}

// Builds the comma-separated text that the grid and seq properties use: numbers (3, "0.5") gives
// "0.5,0.5,0.5".
juce::String numbers (int count, const juce::String& value)
{
    juce::StringArray tokens;
    for (int i = 0; i < count; ++i)
        tokens.add (value);
    return tokens.joinIntoString (",");
}

// Gives each instance a folder of its own and removes it with everything inside at the end of the
// test. The path is chosen by the member initialiser, before the constructor creates the folder.
struct Fixtures
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile ("state-fixtures")
                            .getNonexistentChildFile ("case", "");

    Fixtures() { folder.createDirectory(); }
    ~Fixtures() { folder.deleteRecursively(); }

    // A short, real WAV file: what a user's sample on disk looks like.
    juce::File file (const char* name)
    {
        auto f = folder.getChildFile (name);
        // One channel of 4800 samples at 48 kHz, a tenth of a second of sine.
        ag::test::writeAudioFile (f, ag::test::makeAudio (1, 4800, [] (int, int i) { return std::sin (0.05f * (float) i); }),
                                  48000.0);
        return f;
    }

    // Writes the text as it stands, whatever the extension says. Empty content gives a file that
    // exists but can't be read as audio.
    juce::File file (const char* name, const char* content)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (content);
        return f;
    }
};
} // namespace

TEST (StateRestore, RoundTripIntoAFreshProcessorKeepsEverything)
{
    Fixtures fixtures;
    const auto sample = fixtures.file ("pad.wav");
    const auto impulse = fixtures.file ("room.wav");

    AmbergroveProcessor source;
    // The fixed seed gives every run the same values, so a failure can be repeated.
    juce::Random random (17);
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    source.presetName = "Round Trip";
    source.presetCategory = 5;
    for (int i = 0; i < 8; ++i)
    {
        source.macroNames.set (i, "Label " + juce::String (i));
        // Locks macros 0, 3 and 6, a mixed pattern that would show a shifted or inverted restore.
        source.macroLocks[i] = i % 3 == 0;
    }
    source.loadFactorySample (0, 2);
    ASSERT_EQ (source.loadSampleIntoSlot (1, sample), "");
    ASSERT_EQ (source.loadImpulseResponse (1, impulse), "");

    for (auto& grid : source.patternData.grids)
        for (auto& cell : grid)
            cell.store (random.nextFloat());
    for (auto& clip : source.patternData.clips)
        for (auto& step : clip)
        {
            // Stored as exactly 0 or 1, because a restore snaps `on` and any other value would not
            // come back unchanged.
            step.on.store (random.nextBool() ? 1.0f : 0.0f);
            // The range's end is exclusive, so pitches run from -24 to 24.
            step.pitch.store ((float) random.nextInt ({ -24, 25 }));
            step.velocity.store (random.nextFloat());
            step.length.store (random.nextFloat());
            step.modA.store (random.nextFloat());
            step.modB.store (random.nextFloat());
        }

    AmbergroveProcessor target;
    restore (target, stateOf (source));

    for (auto* parameter : source.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        // Compared in the parameter's own units, by ID, so the order of the parameters plays no
        // part.
        EXPECT_FLOAT_EQ (plainValue (target, id), plainValue (source, id)) << id;
    }

    EXPECT_EQ (target.presetName, "Round Trip");
    EXPECT_EQ (target.presetCategory, 5);
    EXPECT_EQ (target.macroNames, source.macroNames);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (target.macroLocks[i], source.macroLocks[i]) << i;
    ASSERT_NE (target.sampleSlots[0], nullptr);
    EXPECT_EQ (target.sampleSlots[0]->path, "factory:2");
    ASSERT_NE (target.sampleSlots[1], nullptr);
    EXPECT_EQ (target.sampleSlots[1]->path, sample.getFullPathName());
    // Slot 2 was never loaded in the source and has to stay empty, as does impulse path 0.
    EXPECT_EQ (target.sampleSlots[2], nullptr);
    EXPECT_EQ (target.impulsePaths[0], "");
    EXPECT_EQ (target.impulsePaths[1], impulse.getFullPathName());

    // Counts every comparison, so the loops can't pass by skipping cells. Grids and clips are
    // saved as text, and the tolerance of 0.0005 accepts values rounded to three decimals.
    int cells = 0;
    for (int g = 0; g < ag::kNumLfos; ++g)
        for (int k = 0; k < ag::kGridSteps; ++k, ++cells)
            EXPECT_NEAR (target.patternData.grids[g][k].load(), source.patternData.grids[g][k].load(), 0.0005f);
    for (int c = 0; c < ag::kNumClips; ++c)
        for (int k = 0; k < ag::kClipSteps; ++k)
        {
            const auto& a = source.patternData.clips[c][k];
            const auto& b = target.patternData.clips[c][k];
            // Pairs the six fields of a step by address, so one loop body reads both sides in
            // place and no field is copied.
            for (auto [x, y] : { std::pair { &a.on, &b.on }, { &a.pitch, &b.pitch }, { &a.velocity, &b.velocity },
                                 { &a.length, &b.length }, { &a.modA, &b.modA }, { &a.modB, &b.modB } })
            {
                EXPECT_NEAR (y->load(), x->load(), 0.0005f) << "clip " << c << " step " << k;
                ++cells;
            }
        }
    // 640 grid values plus 4 clips * 64 steps * 6 fields = 1536 make 2176.
    EXPECT_EQ (cells, 2176);
}

TEST (StateRestore, WrongGridCountIsIgnoredWhileSeqApplies)
{
    AmbergroveProcessor processor;
    const auto block = blockWithExtra (processor, [] (juce::ValueTree& extra) {
        // One value short of the 640 a full grid list has. The list must be refused as a whole:
        // filling in what is there would set grids[0][0] to 0.25 instead of leaving it at 1.
        extra.setProperty ("grid", numbers (639, "0.25"), nullptr);
        extra.setProperty ("seq", numbers (1536, "0.5"), nullptr);
    });

    restore (processor, block);
    EXPECT_FLOAT_EQ (processor.patternData.grids[0][0].load(), 1.0f) << "grids keep the defaults";
    EXPECT_FLOAT_EQ (processor.patternData.grids[9][2].load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.patternData.clips[3][63].velocity.load(), 0.5f);
    // The stored 0.5 reaches `velocity` unchanged, but for `on` it counts as off, as only values
    // above 0.5 play.
    EXPECT_FLOAT_EQ (processor.patternData.clips[0][0].on.load(), 0.0f) << "on snaps to 0 or 1";
}

// A restore snaps a step's `on` to 0 or 1 with the sequencer's own test, so a step that was
// silent before saving stays silent after loading, and one that played still plays.
TEST (StateRestore, ClipStepOnSnapsTheWayTheSequencerPlaysIt)
{
    // The values crowd around the threshold: 0.5 itself is off and 0.5001 is on. 7 and -1 show
    // that values outside 0 to 1 also end up at one of the two ends.
    const struct
    {
        const char* stored;
        float restored;
    } cases[] = {
        { "0", 0.0f }, { "0.25", 0.0f }, { "0.4999", 0.0f }, { "0.5", 0.0f }, { "0.5001", 1.0f },
        { "0.75", 1.0f }, { "1", 1.0f }, { "7", 1.0f }, { "-1", 0.0f },
    };

    // The list is given its full 1536 values, so a wrong count can't be the reason a step stays
    // off.
    juce::StringArray seq;
    for (int i = 0; i < 1536; ++i)
        seq.add ("0");
    // Each step takes six values in a row with `on` first, so case 4 goes to index 24 and lands in
    // step 4.
    for (int i = 0; i < (int) std::size (cases); ++i)
        seq.set (6 * i, cases[i].stored); // `on` of clip A's step i

    AmbergroveProcessor processor;
    const auto block = blockWithExtra (processor, [&seq] (juce::ValueTree& extra) {
        extra.setProperty ("seq", seq.joinIntoString (","), nullptr);
    });
    restore (processor, block);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const float on = processor.patternData.clips[0][i].on.load();
        EXPECT_FLOAT_EQ (on, cases[i].restored) << cases[i].stored;
        // Asks the sequencer's own test about the stored number and the restored one; the two
        // answers must agree even if the threshold is moved.
        EXPECT_EQ (ag::clipStepPlays (on), ag::clipStepPlays (juce::String (cases[i].stored).getFloatValue()))
            << cases[i].stored << " plays differently after the restore";
    }
}

TEST (StateRestore, SlotTextsLoadOrEmptyTheirSlots)
{
    Fixtures fixtures;
    const auto kept = fixtures.file ("kept.wav");
    const auto deleted = fixtures.file ("deleted.wav");
    // Created and then deleted, so the path is well formed and absolute and only the file is
    // absent.
    ASSERT_TRUE (deleted.deleteFile());
    const auto unreadable = fixtures.file ("empty.wav", "");

    // A factory text with no number loads sample 0. Text that leads to no readable sample empties
    // the slot instead of keeping its old content, and that includes a Windows path and a relative
    // one.
    const struct
    {
        juce::String stored;
        juce::String expectedPath; // empty: the slot is emptied
    } cases[] = {
        { "factory:3", "factory:3" },
        { "factory:", "factory:0" },
        { kept.getFullPathName(), kept.getFullPathName() },
        { deleted.getFullPathName(), "" },
        { unreadable.getFullPathName(), "" },
        { "", "" },
        { "C:\\Users\\me\\Samples\\pad.wav", "" },
        { "relative/pad.wav", "" },
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each case, so no slot content carries over from the one before.
        AmbergroveProcessor processor;
        processor.loadFactorySample (1, 4); // something to replace or empty
        const auto block = blockWithExtra (processor, [&c] (juce::ValueTree& extra) {
            extra.setProperty ("slot1", c.stored, nullptr);
        });

        restore (processor, block);
        const auto& slot = processor.sampleSlots[1];
        // An empty slot is a null pointer, turned into an empty string here so one comparison
        // covers both outcomes.
        EXPECT_EQ (slot != nullptr ? slot->path : juce::String(), c.expectedPath) << c.stored;
    }
}

TEST (StateRestore, ImpulsePathsThatNameNoFileKeepTheRacksImpulse)
{
    Fixtures fixtures;
    const auto current = fixtures.file ("current.wav");
    const auto replacement = fixtures.file ("replacement.wav");
    const auto deleted = fixtures.file ("deleted.wav");
    ASSERT_TRUE (deleted.deleteFile());

    // Unlike a sample slot, which a bad path empties, an impulse keeps what was loaded when the
    // stored text names no file. A folder counts as no file although its path exists.
    const struct
    {
        juce::String stored;
        juce::String expected;
    } cases[] = {
        { replacement.getFullPathName(), replacement.getFullPathName() },
        { deleted.getFullPathName(), current.getFullPathName() },
        { "D:\\Impulses\\hall.wav", current.getFullPathName() },
        { fixtures.folder.getFullPathName(), current.getFullPathName() },
        { "", current.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        AmbergroveProcessor processor;
        // Index 2 matches the "ir2" property below; the impulse must be loaded before the restore,
        // or there would be nothing to keep.
        ASSERT_EQ (processor.loadImpulseResponse (2, current), "");
        const auto block = blockWithExtra (processor, [&c] (juce::ValueTree& extra) {
            extra.setProperty ("ir2", c.stored, nullptr);
        });
        restore (processor, block);
        EXPECT_EQ (processor.impulsePaths[2], c.expected) << c.stored;
    }
}

TEST (StateRestore, MissingExtraPropertiesTakeTheDefaults)
{
    AmbergroveProcessor processor;
    processor.presetName = "Before";
    processor.presetCategory = 4;
    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };

    auto tree = processor.createStateTree();
    tree.removeChild (tree.getChildWithName ("Extra"), nullptr);
    // Carries only a lock and a category, so the name and the labels have to come from the
    // defaults and not from the "Before" the processor holds.
    juce::ValueTree sparse ("Extra");
    sparse.setProperty ("lock4", "1", nullptr);
    sparse.setProperty ("category", "12", nullptr);
    tree.appendChild (sparse, nullptr);
    juce::MemoryBlock block;
    ag::StateTree::writeBlock (tree, block);

    restore (processor, block);
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.presetCategory, -1) << "12 is no category";
    EXPECT_TRUE (processor.macroLocks[4]);
    // Default labels count from one, so index 7 is "Macro 8".
    EXPECT_EQ (processor.macroNames[7], "Macro 8");
    EXPECT_EQ (calls, 1);

    // Without an Extra child the non-parameter part stays as it is.
    processor.presetName = "Kept";
    tree.removeChild (tree.getChildWithName ("Extra"), nullptr);
    ag::StateTree::writeBlock (tree, block);
    restore (processor, block);
    EXPECT_EQ (processor.presetName, "Kept");
    // Still one call: a state without Extra changes no preset data, so it must not report a preset
    // change either.
    EXPECT_EQ (calls, 1);
}

TEST (StateRestore, StoredValuesAreMendedBeforeTheParametersSeeThem)
{
    AmbergroveProcessor processor;
    processor.setParameterValue ("f1_cutoff", 300.0f);
    processor.setParameterValue ("mono", 0.0f);

    auto tree = processor.createStateTree();
    for (auto child : tree)
    {
        // Text that is not a finite number gives the default. The 300 set above must not survive,
        // as that would mean the bad entry was merely ignored.
        if (child["id"].toString() == "f1_cutoff")
            child.setProperty ("value", "nan", nullptr);
        if (child["id"].toString() == "mono")
            child.setProperty ("value", "0.7", nullptr);
        if (child["id"].toString() == "f1_res")
            tree.removeChild (child, nullptr);
    }
    // Set after the tree was taken, so the 0.9 exists only in the live processor and shows up
    // below if the restore leaves an absent parameter alone.
    processor.setParameterValue ("f1_res", 0.9f);
    juce::MemoryBlock block;
    ag::StateTree::writeBlock (tree, block);

    restore (processor, block);
    const auto& table = ag::getParameterTable();
    EXPECT_FLOAT_EQ (plainValue (processor, "f1_cutoff"), table.entries[(size_t) table.indexOf ("f1_cutoff")].defaultValue);
    EXPECT_FLOAT_EQ (plainValue (processor, "mono"), 1.0f) << "bools are snapped to 0 or 1";
    EXPECT_FLOAT_EQ (plainValue (processor, "f1_res"), table.entries[(size_t) table.indexOf ("f1_res")].defaultValue)
        << "a parameter the state lacks takes its default";
}

TEST (StateRestore, RestoreFromAHostThreadPostsTheRestAndReportsItMeanwhile)
{
    AmbergroveProcessor source;
    source.setParameterValue ("f1_cutoff", 500.0f);
    source.presetName = "From The Host";
    source.presetCategory = 3;
    source.patternData.grids[4][7].store (0.25f);
    source.loadFactorySample (2, 1);
    // Kept as the reference: the processor's own saves are compared with it byte for byte, both
    // before and after the waiting part is applied.
    const auto block = stateOf (source);

    AmbergroveProcessor processor;
    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };

    std::thread host ([&] { restore (processor, block); });
    // Joined before anything is checked, so the restore call has returned. The message loop has
    // not run since, which leaves the posted part waiting.
    host.join();

    EXPECT_NEAR (plainValue (processor, "f1_cutoff"), 500.0f, 0.01f) << "parameters apply on the host's thread";
    EXPECT_EQ (processor.presetName, "Init") << "the rest waits for the message thread";
    EXPECT_EQ (processor.sampleSlots[2], nullptr);
    EXPECT_EQ (calls, 0);

    // Saved meanwhile, the state is the restored patch, not new parameters with the old rest.
    EXPECT_EQ (stateOf (processor), block);

    // Runs the message loop on this thread, which lets the posted job apply the name, category,
    // grids and slots and make the single callback.
    ag::test::pumpMessages (50);
    EXPECT_EQ (processor.presetName, "From The Host");
    EXPECT_EQ (processor.presetCategory, 3);
    EXPECT_FLOAT_EQ (processor.patternData.grids[4][7].load(), 0.25f);
    ASSERT_NE (processor.sampleSlots[2], nullptr);
    EXPECT_EQ (processor.sampleSlots[2]->path, "factory:1");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (stateOf (processor), block);
}

TEST (StateRestore, TheLastOfSeveralThreadedRestoresWins)
{
    AmbergroveProcessor processor;
    // The blocks are all made before the first restore, from the same untouched processor, so they
    // differ only in the preset name.
    const auto named = [&processor] (const char* name) {
        return blockWithExtra (processor, [name] (juce::ValueTree& extra) { extra.setProperty ("preset", name, nullptr); });
    };
    const auto first = named ("First"), second = named ("Second"), third = named ("Third");

    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };
    // Both restores run on one thread, so "Second" is certain to be the later one.
    std::thread host ([&] {
        restore (processor, first);
        restore (processor, second);
    });
    host.join();
    // Before the message loop runs, a save already reports the newest waiting restore and not the
    // first one.
    EXPECT_EQ (extraOf (stateOf (processor))["preset"].toString(), "Second");

    ag::test::pumpMessages (50);
    EXPECT_EQ (processor.presetName, "Second");
    EXPECT_EQ (calls, 1) << "the stale job is skipped";

    // A restore on the message thread replaces one still waiting.
    std::thread again ([&] { restore (processor, first); });
    again.join();
    // On the message thread this needs no posting. The job for "First" is still queued, and if it
    // ran during the pump below it would put the older name back over "Third".
    restore (processor, third);
    ag::test::pumpMessages (50);
    EXPECT_EQ (processor.presetName, "Third");
}

TEST (StateRestore, PostedRestoreForAGoneProcessorIsSkipped)
{
    AmbergroveProcessor source;
    source.presetName = "Never Applied";
    const auto block = stateOf (source);

    // Held by pointer so the processor can be destroyed while its job is still queued. The reset
    // has to come after the join, since the host thread uses the object, and before the pump,
    // which is when the job runs.
    auto processor = std::make_unique<AmbergroveProcessor>();
    std::thread host ([&] { restore (*processor, block); });
    host.join();
    processor.reset();
    ag::test::pumpMessages (50); // the job finds no processor and does nothing
    // There is no state left to compare; getting here without a crash is the result.
    SUCCEED();
}
