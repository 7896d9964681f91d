/*
 * Checks how factory patches are built and applied. The builder tests run recipe steps against a
 * recorder that keeps each parameter write in order, so routes, macros and shortcuts can be
 * compared without any audio. The list test covers the size, order and names of the factory
 * presets. The processor tests then apply init, factory and reset patches to a real
 * AmbergroveProcessor and read plain values back, to see what a patch replaces and what it leaves
 * alone.
 */
#include "presets/FactoryPresets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using ag::test::plainValue;

namespace
{
// Records what a recipe writes, to test the builder's own steps without a processor.
struct RecordingBuilder : ag::PresetBuilder
{
    // Keeps repeated writes to the same id, so a test can compare the exact sequence or ask last()
    // for the value that wins.
    std::vector<std::pair<juce::String, float>> writes;
    juce::StringArray labels;
    ag::PatternData pattern;

    void set (const juce::String& id, float value) override { writes.emplace_back (id, value); }
    void setMacroName (int macro, const juce::String& label) override
    {
        // Labels may arrive in any order, so blanks are added until the index exists: macro 3 on
        // an empty list first grows it to four entries.
        while (labels.size() <= macro)
            labels.add ({});
        labels.set (macro, label);
    }
    void loadFactorySample (int, int) override {}
    ag::PatternData& patternData() override { return pattern; }

    // Searches from the newest write backwards. An id never written gives NAN, which equals
    // nothing, so a missing write fails an EXPECT_EQ and has to be tested with isnan.
    float last (const juce::String& id) const
    {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->first == id)
                return it->second;
        return NAN;
    }
};

// Gives the number a route stores in its dst parameter: the position in the destinations list plus
// one, so the first destination is 1 and 0 means the id is not a destination.
int destinationNumber (const char* id)
{
    const auto& table = ag::getParameterTable();
    const int index = table.indexOf (id);
    for (size_t d = 0; d < table.destinations.size(); ++d)
        if (table.destinations[d] == index)
            return (int) d + 1;
    return 0;
}
} // namespace

TEST (PresetBuilder, AddModSkipsDestinationsThatCannotMove)
{
    RecordingBuilder builder;
    builder.addMod (6, "oA_oct", 0.5f, 0, 0.0f);   // an Int that is not a destination
    builder.addMod (6, "no_such_id", 0.5f, 0, 0.0f);
    builder.addMod (6, "f2_cutoff", -0.25f, 0, 0.0f);
    EXPECT_EQ (builder.modCount, 1);

    // The two skipped calls use up no slot, so the first accepted route is written as mx1, its
    // five values in this order.
    const std::vector<std::pair<juce::String, float>> expected {
        { "mx1_src", 6.0f }, { "mx1_dst", (float) destinationNumber ("f2_cutoff") }, { "mx1_amt", -0.25f },
        { "mx1_aux", 0.0f }, { "mx1_curve", 0.0f }
    };
    EXPECT_EQ (builder.writes, expected);

    // One route is already in place, so 15 of these 20 calls fill slots 2 to 16 and the last five
    // must write nothing.
    for (int i = 0; i < 20; ++i)
        builder.addMod (7, "oA_pos", 0.1f, 0, 0.0f);
    EXPECT_EQ (builder.modCount, 16) << "a 17th route is dropped";
    EXPECT_TRUE (std::isnan (builder.last ("mx17_src")));
}

TEST (PresetBuilder, BeginWiresTheMacrosInSlotsOneToTen)
{
    RecordingBuilder builder;
    builder.begin();

    EXPECT_EQ (builder.labels, ag::macroVocabulary());
    EXPECT_EQ (builder.modCount, 10);

    // Route 2 is the one with an aux source. Sources 17 and 18 each drive two destinations, which
    // is why eight macro labels go with ten routes.
    const struct
    {
        int slot;
        int source;
        const char* destination;
        float amount;
        int aux;
    } routes[] = {
        { 1, 15, "f1_cutoff", 0.35f, 0 },   { 2, 5, "oA_pos", 0.35f, 16 },    { 3, 17, "fxM_rev_mix", 0.5f, 0 },
        { 4, 17, "fxM_dly_mix", 0.35f, 0 }, { 5, 18, "fxM_dist_mix", 1.0f, 0 }, { 6, 18, "f1_drive", 0.4f, 0 },
        { 7, 19, "oA_det", 0.5f, 0 },       { 8, 20, "e1_a", 0.45f, 0 },      { 9, 21, "e1_r", 0.4f, 0 },
        { 10, 22, "noise_level", 0.5f, 0 },
    };
    for (const auto& r : routes)
    {
        // begin() writes more than its routes, so each value is looked up by id instead of
        // comparing the whole sequence.
        const auto prefix = "mx" + juce::String (r.slot) + "_";
        EXPECT_EQ (builder.last (prefix + "src"), (float) r.source) << r.slot;
        EXPECT_EQ (builder.last (prefix + "dst"), (float) destinationNumber (r.destination)) << r.slot;
        EXPECT_FLOAT_EQ (builder.last (prefix + "amt"), r.amount) << r.slot;
        EXPECT_EQ (builder.last (prefix + "aux"), (float) r.aux) << r.slot;
    }
    EXPECT_EQ (builder.last ("m1"), 0.5f);
    EXPECT_EQ (builder.last ("l1_div"), 3.0f);
    EXPECT_EQ (builder.last ("noise_type"), 1.0f);
}

TEST (PresetBuilder, EnvelopeAndDelayShortcutsWriteInOrder)
{
    RecordingBuilder builder;
    builder.ampEnvelope (0.3f, 2.5f);
    builder.masterDelay (0.2f, 0.6f);
    // The arguments land in attack and release, mix and feedback. The other values, such as the
    // 2.0 decay and 0.85 sustain, come from the shortcuts themselves.
    const std::vector<std::pair<juce::String, float>> expected {
        { "e1_a", 0.3f },        { "e1_d", 2.0f },        { "e1_s", 0.85f },        { "e1_r", 2.5f },
        { "fxM_dly_mix", 0.2f }, { "fxM_dly_fb", 0.6f },  { "fxM_dly_time", 2.0f }, { "fxM_dly_mode", 1.0f },
        { "fxM_dly_tone", 0.4f },
    };
    EXPECT_EQ (builder.writes, expected);
}

TEST (FactoryPresetList, HoldsSixPresetsPerCategoryInOrder)
{
    const auto& presets = ag::factoryPresets();
    // Stops the test here on a wrong size, because the fixed indexes 24 and 47 below would
    // otherwise read past the end.
    ASSERT_EQ (presets.size(), 48u);
    EXPECT_EQ (presets[24].name, "Chord Gate 128");
    EXPECT_EQ (presets[24].category, 4);
    EXPECT_EQ (presets[47].name, "Bode Swirl");
    EXPECT_EQ (presets[47].category, 7);

    juce::StringArray names;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // Integer division gives the category: presets 0 to 5 are category 0, 24 to 29 are
        // category 4 and 42 to 47 are category 7.
        EXPECT_EQ (presets[i].category, (int) i / 6) << presets[i].name;
        names.addIfNotAlreadyThere (presets[i].name);
    }
    EXPECT_EQ (names.size(), 48) << "names are unique";
}

TEST (ProcessorPatches, InitPatchIsTheCommonStartWithPositionAt066)
{
    AmbergroveProcessor processor;
    // Moves the stepping position off its starting value of 0, so the check below can tell "kept"
    // from "reset".
    processor.setCurrentProgram (9);
    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };

    // The common start fills slots 1 to 10, so slot 11 shows whether the init patch also clears
    // routes it does not write itself.
    processor.setParameterValue ("mx11_src", 4.0f); // left over from an earlier patch
    processor.initPatch();

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.presetCategory, -1);
    EXPECT_EQ (processor.currentProgram.load(), 9) << "stepping continues from the last factory preset";
    EXPECT_EQ (processor.getCurrentProgram(), 48) << "the init patch is the host's Init, not program 9";
    EXPECT_NEAR (plainValue (processor, "oA_pos"), 0.66f, 1e-6f);
    EXPECT_EQ (plainValue (processor, "l1_shape"), 0.0f);
    EXPECT_EQ (plainValue (processor, "mx2_aux"), 16.0f);
    EXPECT_EQ (plainValue (processor, "mx10_src"), 22.0f);
    EXPECT_EQ (plainValue (processor, "mx11_src"), 0.0f);
}

TEST (ProcessorPatches, FactoryPresetKeepsKeySettingsAndLocks)
{
    AmbergroveProcessor processor;
    processor.setParameterValue ("key_root", 2.0f);
    processor.setParameterValue ("key_scale", 3.0f);
    processor.setParameterValue ("key_on", 1.0f);
    processor.macroLocks[3] = true;
    processor.patternData.grids[2][5].store (0.9f);

    processor.applyFactoryPreset (13);
    EXPECT_EQ (processor.presetName, "Supersaw Wall");
    EXPECT_EQ (plainValue (processor, "key_root"), 2.0f);
    EXPECT_EQ (plainValue (processor, "key_scale"), 3.0f);
    EXPECT_EQ (plainValue (processor, "key_on"), 1.0f);
    EXPECT_TRUE (processor.macroLocks[3]);
    EXPECT_EQ (processor.patternData.grids[2][5].load(), 0.0f) << "pattern data back to defaults";

    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };
    // 48 is one past the last factory preset. Both out-of-range indexes must leave the patch alone
    // and announce nothing.
    processor.applyFactoryPreset (48);
    processor.applyFactoryPreset (-1);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (processor.presetName, "Supersaw Wall");
}

TEST (ProcessorPatches, ResetPatchRestoresLabelsAndPatternDefaults)
{
    AmbergroveProcessor processor;
    processor.setParameterValue ("f1_cutoff", 300.0f);
    processor.patternData.clips[1][3].on.store (1.0f);
    processor.resetPatch();

    // A plain reset gives numbered labels, unlike the init patch, which names the macros.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor.macroNames[i], "Macro " + juce::String (i + 1));
    EXPECT_NEAR (plainValue (processor, "f1_cutoff"), 2500.0f, 0.5f);
    EXPECT_EQ (processor.patternData.clips[1][3].on.load(), 0.0f);
    EXPECT_EQ (processor.patternData.grids[0][0].load(), 1.0f);
    EXPECT_EQ (processor.patternData.grids[0][2].load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.patternData.clips[0][6].modA.load(), 6.0f / 7.0f);
}
