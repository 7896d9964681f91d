// The whole engine with the voices' filters side by side against voice by voice: every factory
// preset with sixteen notes, and filter settings the presets do not reach (series and parallel,
// driven ladders, combs and formants, types mixed), to the bit on every lane width.

#include "engine/Engine.h"
#include "engine/ParameterSnapshot.h"
#include "engine/PatternData.h"
#include "engine/WavetableBank.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetBuilder.h"

#include "EngineTestSupport.h"
#include "LaneTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using ag::test::onEveryTarget;
using ag::test::sameBits;

constexpr double rate = 48000.0;

// A factory preset's values, as the processor would apply them, into an engine snapshot.
struct SnapshotBuilder : ag::PresetBuilder
{
    ag::test::Snapshot snapshot;
    ag::PatternData pattern;

    void set (const juce::String& id, float plainValue) override
    {
        const auto& table = ag::getParameterTable();
        const int index = table.indexOf (id);
        if (index >= 0)
            snapshot[table.entries[(size_t) index].slot()] = plainValue;
    }
    void setMacroName (int, const juce::String&) override {}
    void loadFactorySample (int, int) override {}
    ag::PatternData& patternData() override { return pattern; }
};

// The three oscillators' tables built before the render, so neither engine meets a table that is
// still being made while the other meets it finished. The caller holds the bank.
void waitForTables (const ag::test::Snapshot& s)
{
    for (const char* id : { "oA_table", "oB_table", "oC_table" })
    {
        const int index = (int) s.values[(size_t) ag::test::slotOf (id)];
        if (index < 0 || index >= ag::kFactoryWavetableCount)
            continue;
        ag::getWavetable (index);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (!ag::isWavetableReady (index) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (ag::isWavetableReady (index)) << "table " << index;
    }
}

// Sixteen notes in, released, a second chord, then its tails; events inside blocks, so the
// sub-blocks come in every length.
std::vector<ag::test::Event> sixteenNoteChords()
{
    std::vector<ag::test::Event> events;
    for (int i = 0; i < 16; ++i)
    {
        events.push_back ({ 3 * i, ag::test::on (36 + 3 * i, 60 + 4 * i) });
        events.push_back ({ 24000 + 7 * i, ag::test::off (36 + 3 * i) });
        events.push_back ({ 30011 + 5 * i, ag::test::on (38 + 3 * i, 100) });
        events.push_back ({ 60000 + 11 * i, ag::test::off (38 + 3 * i) });
    }
    return events;
}

void expectSameRender (const ag::test::Snapshot& snapshot, const std::string& name)
{
    waitForTables (snapshot);
    ag::Engine lanes, reference;
    reference.filtersAcrossVoices = false;
    lanes.prepare (rate, 512);
    reference.prepare (rate, 512);
    const auto events = sixteenNoteChords();
    const auto a = ag::test::renderEvents (lanes, snapshot, 72000, events);
    const auto b = ag::test::renderEvents (reference, snapshot, 72000, events);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_TRUE (sameBits (a.getSample (c, i), b.getSample (c, i)))
                << name << ", channel " << c << ", sample " << i << ": " << a.getSample (c, i) << " against "
                << b.getSample (c, i);
}
} // namespace

TEST (VoiceFiltersAcrossVoices, EveryFactoryPresetRendersAsVoiceByVoiceOnEveryTarget)
{
    const ag::BankRef bank;
    const auto& presets = ag::factoryPresets();
    onEveryTarget (
        [&] (const char* target)
        {
            for (const auto& preset : presets)
            {
                SnapshotBuilder builder;
                builder.snapshot.set ("poly", 16.0f).set ("mono", 0.0f);
                preset.recipe (builder);
                expectSameRender (builder.snapshot, preset.name.toStdString() + " on " + target);
            }
        });
}

TEST (VoiceFiltersAcrossVoices, SeriesParallelAndMixedFiltersRenderAsVoiceByVoice)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };
    // Filter 1 keyed and enveloped, so the voices' coefficients differ; velocity spreads the levels.
    const std::vector<std::pair<const char*, float>> common{
        { "poly", 16.0f },  { "mono", 0.0f },   { "f1_on", 1.0f },
        { "f1_key", 1.0f }, { "f1_env", 0.5f }, { "f1_res", 0.7f }
    };
    const std::vector<Case> cases{
        { "series ladders, driven",
          { { "f_routing", 1.0f },
            { "f1_type", 12.0f },
            { "f1_drive", 0.5f },
            { "f2_on", 1.0f },
            { "f2_type", 11.0f },
            { "f2_cutoff", 1200.0f },
            { "f2_res", 0.5f },
            { "f2_drive", 0.5f },
            { "oA_route", 2.0f } } },
        { "parallel, both filters, another bus",
          { { "f1_type", 1.0f }, { "f2_on", 1.0f }, { "f2_type", 13.0f }, { "f2_bus", 1.0f }, { "oA_route", 2.0f } } },
        { "comb into formant",
          { { "f_routing", 1.0f }, { "f1_type", 7.0f }, { "f2_on", 1.0f }, { "f2_type", 15.0f } } },
        { "filter 2 off", { { "f1_type", 14.0f }, { "f2_on", 0.0f } } },
    };
    const ag::BankRef bank;
    onEveryTarget (
        [&] (const char* target)
        {
            for (const auto& c : cases)
            {
                ag::test::Snapshot s;
                for (const auto& [id, value] : common)
                    s.set (id, value);
                for (const auto& [id, value] : c.settings)
                    s.set (id, value);
                expectSameRender (s, std::string (c.name) + " on " + target);
            }
        });
}
