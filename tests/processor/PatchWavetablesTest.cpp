// The wavetables a patch plays, as the processor hands patches to the engine: applying a patch
// asks for its tables before any note does, a whole patch arrives together with its tables, an
// offline render waits for a table instead of playing a stand-in, and a real-time one keeps the
// oscillator's old table until the new one exists.
//
// Each test starts from a fresh bank (only table 0 built), so the tables it names are missing
// when it names them.

#include "engine/PatchWavetables.h"
#include "engine/WavetableBank.h"
#include "presets/FactoryPresets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

bool waitUntilReady (int index)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (!ag::isWavetableReady (index))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

bool requested (int index)
{
    return ag::Bank::getInstance()->requested[index].load();
}

// The factory table each oscillator plays with the processor's current values, or -1.
std::vector<int> tablesPlayed (AmbergroveProcessor& p)
{
    std::vector<int> tables;
    for (const char* prefix : { "oA_", "oB_", "oC_" })
    {
        const auto value = [&] (const char* key) { return ag::test::plainValue (p, juce::String (prefix) + key); };
        tables.push_back (ag::factoryTablePlayed (value ("on"), value ("mode"), value ("table")));
    }
    return tables;
}

// Renders blocks of one held note (pressed in the first block) into one interleaved run.
struct NoteRender
{
    explicit NoteRender (AmbergroveProcessor& p) : processor (p) { processor.prepareToPlay (rate, blockSize); }

    std::vector<float> blocks (int count)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < count; ++b)
        {
            juce::MidiBuffer midi;
            if (rendered++ == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    out.push_back (buffer.getSample (c, i));
        }
        return out;
    }

    AmbergroveProcessor& processor;
    int rendered = 0;
};

// Osc A alone, dry, so what it plays is what comes out.
void plainOscA (AmbergroveProcessor& p, int table)
{
    p.setParameterValue ("oA_table", (float) table);
    p.setParameterValue ("oA_pos", 0.5f);
    p.setParameterValue ("e1_a", 0.0f);
    p.setParameterValue ("noise_on", 0.0f);
    p.setParameterValue ("fxM_rev_on", 0.0f);
    p.setParameterValue ("fxM_dly_on", 0.0f);
}

class PatchWavetables : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ (ag::Bank::getInstance(), nullptr) << "a bank reference outlived its test"; }
};
} // namespace

TEST_F (PatchWavetables, EveryFactoryProgramArrivesWithTheTablesItPlays)
{
    AmbergroveProcessor processor;
    int tablesSeen = 0;

    const int programs = (int) ag::factoryPresets().size();
    for (int program = 0; program < programs; ++program)
    {
        processor.applyFactoryPreset (program);

        // No block has run since the change, so nothing but the change itself can have built them.
        for (int table : tablesPlayed (processor))
        {
            if (table < 0)
                continue;
            ++tablesSeen;
            EXPECT_TRUE (ag::isWavetableReady (table))
                << processor.getProgramName (program) << " was handed over before table " << table << " was built";
        }

        // A table an oscillator in Wavetable mode names but does not play (it is off) is asked
        // for too.
        for (const char* prefix : { "oA_", "oB_", "oC_" })
        {
            const auto value = [&] (const char* key)
            { return ag::test::plainValue (processor, juce::String (prefix) + key); };
            if (const int named = ag::factoryTablePlayed (1.0f, value ("mode"), value ("table")); named >= 0)
            {
                EXPECT_TRUE (ag::isWavetableReady (named) || requested (named))
                    << processor.getProgramName (program) << ": " << prefix << "table " << named;
            }
        }
    }
    EXPECT_GT (tablesSeen, programs) << "the programs play tables; the test must look at them";
}

TEST_F (PatchWavetables, NamingATableAsksForItOnTheThreadThatNamesIt)
{
    AmbergroveProcessor processor;

    // A host's automation thread, the message thread and a restore all set parameters; no block
    // runs here, so only the change itself can raise the request.
    std::thread host ([&] { processor.setParameterValue ("oB_table", 77.0f); });
    host.join();
    EXPECT_TRUE (requested (77)) << "an oscillator that is off still names its table";

    // Only Wavetable mode plays the bank's tables; turning an oscillator into it asks for the
    // table it already named.
    processor.setParameterValue ("oC_mode", 4.0f);
    processor.setParameterValue ("oC_table", 101.0f);
    EXPECT_FALSE (requested (101));
    processor.setParameterValue ("oC_mode", 0.0f);
    EXPECT_TRUE (requested (101));

    // A restore names its tables through the same parameters.
    auto tree = processor.createStateTree();
    auto row = tree.getChildWithProperty ("id", "oA_table");
    ASSERT_TRUE (row.isValid());
    row.setProperty ("value", 60.0f, nullptr);
    ASSERT_FALSE (requested (60));
    processor.applyStateTree (tree);
    EXPECT_EQ ((int) ag::test::plainValue (processor, "oA_table"), 60);
    EXPECT_TRUE (requested (60));

    // The user's own sample names no factory table.
    const int before = [&]
    {
        int count = 0;
        for (const auto& flag : ag::Bank::getInstance()->requested)
            count += flag.load() ? 1 : 0;
        return count;
    }();
    processor.setParameterValue ("oA_table", 128.0f);
    int after = 0;
    for (const auto& flag : ag::Bank::getInstance()->requested)
        after += flag.load() ? 1 : 0;
    EXPECT_EQ (after, before);
}

TEST_F (PatchWavetables, AnOfflineRenderWaitsForTheTableAndMatchesOneThatFoundItBuilt)
{
    constexpr int table = 45;
    constexpr int blocks = 40;

    AmbergroveProcessor first;
    first.setNonRealtime (true);
    plainOscA (first, table);
    NoteRender firstRender (first);
    const auto cold = firstRender.blocks (blocks);

    ASSERT_TRUE (waitUntilReady (table));
    AmbergroveProcessor second;
    second.setNonRealtime (true);
    plainOscA (second, table);
    NoteRender secondRender (second);
    const auto warm = secondRender.blocks (blocks);

    ASSERT_GT (ag::test::peak (warm, 0, (int) warm.size()), 0.01f);
    int firstDifference = -1;
    for (size_t i = 0; i < cold.size() && firstDifference < 0; ++i)
        if (cold[i] != warm[i])
            firstDifference = (int) i;
    EXPECT_EQ (firstDifference, -1) << "the render that asked first differs from frame " << firstDifference / 2;
}

TEST_F (PatchWavetables, ARealTimeTableChangeKeepsTheOldTableUntilTheNewOneIsBuilt)
{
    constexpr int oldTable = 24; // Organ 1
    constexpr int newTable = 99; // built only after the change
    constexpr int before = 8;
    const ag::BankRef bank; // keeps the tables built for one reference for the next

    // The same note through a change to `to` after `before` blocks; returns the block after it.
    const auto blockAfterChange = [] (int to)
    {
        AmbergroveProcessor p;
        plainOscA (p, oldTable);
        EXPECT_TRUE (waitUntilReady (oldTable));
        NoteRender render (p);
        render.blocks (before);
        p.setParameterValue ("oA_table", (float) to);
        return render.blocks (1);
    };

    // Reference first: the old table throughout, and table 0 taking over at the change.
    const auto keptOld = blockAfterChange (oldTable);
    const auto tableZero = blockAfterChange (0);
    ASSERT_NE (keptOld, tableZero);
    ASSERT_FALSE (ag::isWavetableReady (newTable));

    const auto changed = blockAfterChange (newTable);

    ASSERT_TRUE (waitUntilReady (newTable));
    const auto builtNew = blockAfterChange (newTable);

    EXPECT_NE (changed, tableZero) << "table 0 played while the new table was being built";
    EXPECT_TRUE (changed == keptOld || changed == builtNew)
        << "the block after the change played neither the old table nor the new one";
}
