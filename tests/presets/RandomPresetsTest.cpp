/*
 * Tests patches made from typed descriptions, surprise draws and shuffled macros. Descriptions are
 * checked first at the parser, as a category, eight traits and the recognised words, and then
 * through the processor, as a chosen preset, macro values and a reply. Random features are checked
 * in two ways: by range with the processor's own randomness, and exactly by repeating the draws
 * from a second generator with the same seed. The exact tests depend on draw order, so a draw
 * added to or moved in the processor needs the same change here.
 */
#include "presets/FactoryPresets.h"
#include "presets/PromptParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using ag::test::plainValue;

namespace
{
// Lies outside the 0 to 1 trait values, so an unmentioned trait cannot be mistaken for a very low
// one.
constexpr float notSet = -1.0f;

struct ParseCase
{
    const char* text;
    // -1 when the text names no category.
    int category;
    // Trait i feeds macro i + 1: "huge" sets trait 2 here and m3 in the processor test below.
    std::array<float, 8> traits;
    const char* words; // joined with ", "
};

// The modifier rows fit two steps around the middle, 0.5. "very" pushes a value 0.12 outwards, so
// dark goes from 0.15 to 0.03, and huge, at 0.9, stops at 1.0. "slightly" halves the distance to
// 0.5, giving 0.325, and after "very" it turns 0.03 into 0.265. A word in between, as in "very the
// dark", cancels the modifier. The first category named wins and a later one is not listed, a
// later word overrides an earlier one on the same trait, and a repeated word is listed once.
const ParseCase parseCases[] = {
    { "dark rolling bass", 5, { 0.15f, 0.7f, notSet, notSet, notSet, notSet, notSet, notSet }, "dark, rolling, bass" },
    { "huge airy pad", 0, { notSet, notSet, 0.9f, notSet, notSet, notSet, notSet, 0.8f }, "huge, airy, pad" },
    { "short gritty stab", 6, { notSet, notSet, notSet, 0.75f, notSet, notSet, 0.05f, notSet }, "short, gritty, stab" },
    { "very dark", -1, { 0.03f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "dark" },
    { "slightly dark", -1, { 0.325f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "dark" },
    { "very slightly dark", -1, { 0.265f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "dark" },
    { "very huge", -1, { notSet, notSet, 1.0f, notSet, notSet, notSet, notSet, notSet }, "huge" },
    { "very the dark", -1, { 0.15f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "dark" },
    { "deep pad with lead", 0, { 0.25f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "deep, pad" },
    { "it's dark", -1, { notSet, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "" },
    { "Dark, DARK; dark!", -1, { 0.15f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "dark" },
    { "bright then dark", -1, { 0.15f, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "bright, dark" },
    { "purple elephant", -1, { notSet, notSet, notSet, notSet, notSet, notSet, notSet, notSet }, "" },
};
} // namespace

TEST (PromptParser, ReadsCategoriesTraitsAndModifiers)
{
    for (const auto& c : parseCases)
    {
        const auto result = ag::parsePrompt (c.text);
        EXPECT_EQ (result.category, c.category) << c.text;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (result.traits[i], c.traits[(size_t) i], 1e-5f) << c.text << " trait " << i;
        // Joining the words into one string checks their order and number as well as their
        // spelling.
        EXPECT_EQ (result.words.joinIntoString (", "), juce::String (c.words)) << c.text;
    }
}

TEST (PromptPresets, DescriptionsPickPresetsMacrosAndReplies)
{
    // The first two rows differ only in letter case: preset, macros and reply must match, while
    // the patch name keeps the capitals as typed.
    const struct
    {
        const char* description;
        const char* preset;
        const char* name;
        std::vector<std::pair<const char*, float>> macros;
        const char* reply;
    } cases[] = {
        { "dark rolling bass", "Rolling Kick Bass", "Dark rolling bass", { { "m1", 0.15f }, { "m2", 0.7f } },
          "Made from \"dark, rolling, bass\", starting from Rolling Kick Bass. Tweak the big knobs to taste." },
        { "Dark Rolling Bass", "Rolling Kick Bass", "Dark Rolling Bass", { { "m1", 0.15f }, { "m2", 0.7f } },
          "Made from \"dark, rolling, bass\", starting from Rolling Kick Bass. Tweak the big knobs to taste." },
        { "huge airy pad", "Submerged", "Huge airy pad", { { "m3", 0.9f }, { "m8", 0.8f } },
          "Made from \"huge, airy, pad\", starting from Submerged. Tweak the big knobs to taste." },
        { "short gritty stab", "Rave Stab", "Short gritty stab", { { "m4", 0.75f }, { "m7", 0.05f } },
          "Made from \"short, gritty, stab\", starting from Rave Stab. Tweak the big knobs to taste." },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so macros set by one description cannot satisfy the next.
        AmbergroveProcessor processor;
        int calls = 0;
        processor.onPresetChanged = [&calls] { ++calls; };

        const auto reply = processor.makePromptPreset (c.description);
        EXPECT_EQ (reply, juce::String (c.reply)) << c.description;
        // The starting preset is looked up by program number because presetName already holds the
        // description.
        EXPECT_EQ (processor.getProgramName (processor.currentProgram.load()), c.preset) << c.description;
        EXPECT_EQ (processor.presetName, c.name);
        EXPECT_EQ (calls, 2) << "once for the factory preset, once for the name";
        for (const auto& [id, value] : c.macros)
            EXPECT_NEAR (plainValue (processor, id), value, 1e-5f) << c.description << " " << id;
    }
}

TEST (PromptPresets, UnknownWordsStillGiveAPatchAndListTheKnownWords)
{
    AmbergroveProcessor processor;
    const juce::String description = "  the quick brown fox jumps over the lazy dog again and again  ";
    const auto reply = processor.makePromptPreset (description);

    EXPECT_TRUE (reply.startsWith ("Started from ")) << reply;
    EXPECT_TRUE (reply.endsWith ("Words I know: dark, bright, rolling, huge, dry, gritty, clean, wide, slow, punchy, "
                                 "long, short, airy - and bass, pad, lead, drone, groove, texture, fx."));
    // The expected name ends in a space: trimming comes before the cut, and the 40th character is
    // the space after "lazy".
    EXPECT_EQ (processor.presetName, "The quick brown fox jumps over the lazy ") << "trimmed, then cut to 40 characters";
    EXPECT_EQ (processor.presetName.length(), 40);

    // The same words in another case give the same pick.
    AmbergroveProcessor other;
    other.makePromptPreset (description.toUpperCase());
    EXPECT_EQ (other.currentProgram.load(), processor.currentProgram.load());
}

TEST (SurprisePresets, StayInTheirCategoryAndDrawInRange)
{
    AmbergroveProcessor processor;
    const auto& presets = ag::factoryPresets();

    // Categories run from 0 to 7. The other values, -1, 8, 42 and -5, must still give a patch,
    // which may then come from any category.
    for (int category : { -1, 0, 6, 7, 8, 42, -5 })
    {
        for (int round = 0; round < 12; ++round)
        {
            int calls = 0;
            // Attached again in each round because calls is a new local each time, and the
            // previous lambda refers to one that no longer exists.
            processor.onPresetChanged = [&calls] { ++calls; };
            processor.makeSurprisePreset (category);

            EXPECT_EQ (calls, 2);
            const int program = processor.currentProgram.load();
            // These two bounds are assertions because program indexes the preset list below.
            ASSERT_GE (program, 0);
            ASSERT_LT (program, 48);
            if (category >= 0 && category <= 7)
            {
                EXPECT_EQ (presets[(size_t) program].category, category);
            }
            EXPECT_EQ (processor.presetCategory, presets[(size_t) program].category);

            ASSERT_TRUE (processor.presetName.startsWith ("Surprise ")) << processor.presetName;
            // getIntValue gives 0 for text without a leading number, so a malformed name fails the
            // lower bound.
            const int number = processor.presetName.fromFirstOccurrenceOf ("Surprise ", false, false).getIntValue();
            EXPECT_GE (number, 100);
            EXPECT_LE (number, 999);

            EXPECT_GE (plainValue (processor, "oA_table"), 0.0f);
            EXPECT_LT (plainValue (processor, "oA_table"), 128.0f);
            EXPECT_LT (plainValue (processor, "l1_div"), 8.0f);
            EXPECT_LE (plainValue (processor, "m2"), 0.8f);
            EXPECT_LE (plainValue (processor, "m3"), 0.6f);
            EXPECT_LE (plainValue (processor, "drift"), 0.4f);
            EXPECT_LE (plainValue (processor, "f1_res"), 0.6f);
        }
    }
}

TEST (ShuffledMacros, OnlyUnlockedMacrosMove)
{
    AmbergroveProcessor processor;
    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };

    // With all eight locked, a shuffle must leave exactly the same values, so the comparison
    // allows no tolerance.
    for (bool& locked : processor.macroLocks)
        locked = true;
    std::vector<float> before;
    for (int i = 1; i <= 8; ++i)
        before.push_back (plainValue (processor, "m" + juce::String (i)));
    processor.randomiseMacros();
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ (plainValue (processor, "m" + juce::String (i)), before[(size_t) i - 1]);

    // Locks count from 0 and ids from 1, so these free m3 and m6.
    processor.macroLocks[2] = false;
    processor.macroLocks[5] = false;
    bool moved = false;
    // One shuffle could by chance land on the old values, so up to five are tried, stopping at the
    // first change.
    for (int round = 0; round < 5 && ! moved; ++round)
    {
        processor.randomiseMacros();
        moved = plainValue (processor, "m3") != before[2] || plainValue (processor, "m6") != before[5];
    }
    EXPECT_TRUE (moved);
    for (int i : { 1, 2, 4, 5, 7, 8 })
        EXPECT_EQ (plainValue (processor, "m" + juce::String (i)), before[(size_t) i - 1]) << i;
    EXPECT_GE (plainValue (processor, "m3"), 0.0f);
    EXPECT_LE (plainValue (processor, "m3"), 1.0f);
    // Shuffling is not a preset change: no callback fires and the name stays as it was.
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (processor.presetName, "Init");
}

// The surprise patch's draws, in their published order, from a seeded generator: the test makes
// the same draws from a second generator with the same seed and expects every value. Swapping
// two draws, or dropping one whose parameter is skipped, shifts everything after it.
TEST (SurprisePresets, DrawsInTheirFixedOrder)
{
    const auto& presets = ag::factoryPresets();
    for (const auto& [seed, category] : { std::pair { 1, -1 }, { 2024, 0 }, { 77, 5 }, { 31337, 7 }, { 5, -1 } })
    {
        AmbergroveProcessor processor;
        juce::Random random (seed);
        processor.makeSurprisePreset (category, random);

        juce::Random replay (seed);
        std::vector<int> candidates;
        for (int i = 0; i < (int) presets.size(); ++i)
            if (category < 0 || presets[(size_t) i].category == category)
                candidates.push_back (i);
        // The first draw picks the starting preset. Category 5 leaves indices 30 to 35 and so a
        // draw from six, while -1 leaves all 48.
        const int program = candidates[(size_t) replay.nextInt ((int) candidates.size())];
        SCOPED_TRACE ("seed " + juce::String (seed).toStdString());
        EXPECT_EQ (processor.currentProgram.load(), program) << "the factory preset the surprise starts from";

        AmbergroveProcessor recipe; // what the preset alone gives, for the values the draws skip
        recipe.applyFactoryPreset (program);

        // From here the replay draws sit inside the expectations, so moving, repeating or removing
        // one of these lines shifts the values expected after it.
        EXPECT_EQ (plainValue (processor, "oA_table"), (float) replay.nextInt (128));
        EXPECT_NEAR (plainValue (processor, "oA_pos"), replay.nextFloat(), 1e-6f);
        // The yes or no draw is always made, but the table, semitone and level draws follow only
        // on yes. On no, the preset's own oscillator B values must remain.
        if (replay.nextBool())
        {
            EXPECT_EQ (plainValue (processor, "oB_on"), 1.0f);
            EXPECT_EQ (plainValue (processor, "oB_table"), (float) replay.nextInt (128));
            EXPECT_EQ (plainValue (processor, "oB_semi"), (float) ag::surpriseOscBSemitones[replay.nextInt (8)]);
            // Gives a level from 0.2 to just under 0.7.
            EXPECT_NEAR (plainValue (processor, "oB_level"), 0.2f + 0.5f * replay.nextFloat(), 1e-6f);
        }
        else
        {
            EXPECT_EQ (plainValue (processor, "oB_on"), plainValue (recipe, "oB_on"));
            EXPECT_EQ (plainValue (processor, "oB_table"), plainValue (recipe, "oB_table"));
        }
        // About two patches in five get a warp. The deciding draw is used up either way; the type
        // and amount draws are not.
        if (replay.nextFloat() < 0.4f)
        {
            // Gives 1 to 19, so a drawn type is never 0.
            EXPECT_EQ (plainValue (processor, "oA_w1type"), (float) (1 + replay.nextInt (19)));
            EXPECT_NEAR (plainValue (processor, "oA_w1amt"), 0.1f + 0.4f * replay.nextFloat(), 1e-6f);
        }
        else
        {
            EXPECT_EQ (plainValue (processor, "oA_w1type"), plainValue (recipe, "oA_w1type"));
        }
        EXPECT_EQ (plainValue (processor, "f1_type"), (float) ag::surpriseFilterTypes[replay.nextInt (8)]);
        EXPECT_NEAR (plainValue (processor, "f1_res"), 0.6f * replay.nextFloat(), 1e-6f);
        EXPECT_EQ (plainValue (processor, "l1_div"), (float) replay.nextInt (8));
        // The factors here and in the next two lines are the upper limits checked in the range
        // test above.
        EXPECT_NEAR (plainValue (processor, "m2"), 0.8f * replay.nextFloat(), 1e-6f);
        EXPECT_NEAR (plainValue (processor, "m3"), 0.6f * replay.nextFloat(), 1e-6f);
        EXPECT_NEAR (plainValue (processor, "drift"), 0.4f * replay.nextFloat(), 1e-6f);
        // The last draw is 0 to 899, so the name always ends in a three-digit number, 100 to 999.
        EXPECT_EQ (processor.presetName, "Surprise " + juce::String (100 + replay.nextInt (900)));
    }
}

// Shuffled macros take the sum of two draws each (a triangular spread around the middle), in macro
// order, and locked macros use no draws.
TEST (ShuffledMacros, DrawTwiceForEachUnlockedMacroInOrder)
{
    // Bit i of the mask locks macro i + 1: 0b10100010 has bits 1, 5 and 7 set and locks m2, m6 and
    // m8.
    for (const auto& [seed, lockedMask] : { std::pair { 9, 0 }, { 1234, 0b10100010 }, { 42, 0b00000001 } })
    {
        AmbergroveProcessor processor;
        float before[8];
        for (int i = 0; i < 8; ++i)
        {
            processor.macroLocks[i] = (lockedMask >> i) & 1;
            const auto id = "m" + juce::String (i + 1);
            processor.setParameterValue (id, 0.125f);
            // Read back rather than assumed to be 0.125, so the exact comparison below holds even
            // if storing the value rounds it.
            before[i] = plainValue (processor, id);
        }

        juce::Random random (seed);
        processor.randomiseMacros (random);

        juce::Random replay (seed);
        for (int i = 0; i < 8; ++i)
        {
            const auto id = "m" + juce::String (i + 1);
            // Must skip before the two draws below, or the replay would run ahead of the processor
            // from the next unlocked macro on.
            if (processor.macroLocks[i])
            {
                EXPECT_EQ (plainValue (processor, id), before[i]) << id;
                continue;
            }
            const float r1 = replay.nextFloat();
            const float r2 = replay.nextFloat();
            // Before clamping the result spans -0.1 to 1.1. Draws of 0.9 and 0.8 give 0.5 + 0.6 *
            // 0.7 = 0.92; two draws of 0.95 give 1.04, which becomes 1.
            EXPECT_NEAR (plainValue (processor, id), juce::jlimit (0.0f, 1.0f, 0.5f + 0.6f * (r1 + r2 - 1.0f)), 1e-6f)
                << "seed " << seed << " " << id;
        }
    }

    // The spread itself: values cluster around the middle, and about 2.8% reach a clamped end,
    // which a single uniform draw scaled to 0..1 never does.
    AmbergroveProcessor processor;
    // The fixed seed makes the counts below repeatable, so the tolerances cannot fail now and then
    // by chance.
    juce::Random random (7);
    int middle = 0, ends = 0, total = 0;
    for (int round = 0; round < 500; ++round)
    {
        processor.randomiseMacros (random);
        for (int i = 0; i < 8; ++i)
        {
            const float v = plainValue (processor, "m" + juce::String (i + 1));
            middle += (v > 0.25f && v < 0.75f) ? 1 : 0;
            // Exact comparison is meant here: clamping puts values on exactly 0 or 1.
            ends += (v == 0.0f || v == 1.0f) ? 1 : 0;
            ++total;
        }
    }
    // Triangular over 0.5 +- 0.6: 0.25..0.75 holds 1 - (1 - 0.25 / 0.6)^2 = 66%; uniform would give 50%.
    EXPECT_NEAR ((double) middle / total, 0.66, 0.04);
    // An end is reached when the two draws sum to more than 0.5 / 0.6 = 0.833 away from 1, which
    // has a chance of (1 - 0.833)^2 = 2.8%, or about 111 of the 4000 values.
    EXPECT_NEAR ((double) ends / total, 0.028, 0.012);
}
