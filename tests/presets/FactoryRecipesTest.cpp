// Every factory recipe run through a builder that checks each call instead of writing a patch.
// The processor's builder ignores unknown ids, clamps values and drops routes silently, so a typo
// in a recipe would never show in use; here it fails.

#include "engine/PatternData.h"
#include "presets/FactoryPresets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Indexed by oscillator number 0 to 2; adding "mode" gives the id of that oscillator's mode
// parameter, and the fault messages use the same prefixes.
const char* const oscPrefixes[] = { "oA_", "oB_", "oC_" };

// Modes that play a loaded sample: Sample, Granular, Spectral.
bool modeTakesFactorySample (int mode)
{
    // Mode 2 is left out on purpose: the multisample case near the end of the tests expects a load
    // there to count as a fault.
    return mode == 1 || mode == 3 || mode == 4;
}

// Turns a parameter id into the number a route's dst field carries: its position in the
// destination table plus one. The result stays 0 when no entry matches.
int destinationNumber (const juce::String& id)
{
    // The destination table holds parameter indices, not ids, so the id is first looked up as an
    // index.
    const auto& table = ag::getParameterTable();
    const int index = table.indexOf (id);
    int number = 0;
    for (size_t d = 0; d < table.destinations.size(); ++d)
        if (table.destinations[d] == index)
            number = (int) d + 1;
    return number;
}

struct Write
{
    juce::String id;
    float value;

    // Exact float equality is intended: recorded values are kept as passed, so a literal such as
    // 0.85f matches the same literal in a test.
    bool operator== (const Write& other) const { return id == other.id && value == other.value; }
};

// One modulation slot rebuilt from its five parameter writes. The slot number comes from the id
// and counts from 1; the rest stay floats because set() takes floats.
struct Route
{
    int slot;
    float source, destination, amount, aux, curve;
};

// Checks every call against the processor's own parameters, as the real builder would see them.
struct CheckingBuilder : ag::PresetBuilder
{
    // Keeps a reference, so the processor that owns the tree must outlive the builder. The modes
    // start from the parameter defaults, so a load made before any mode write is judged against
    // the default mode.
    explicit CheckingBuilder (juce::AudioProcessorValueTreeState& treeToUse) : tree (treeToUse)
    {
        pattern.setDefaults();
        // getDefaultValue() is normalised to 0..1, so it must be converted back before it can be
        // rounded to a mode number.
        for (int osc = 0; osc < 3; ++osc)
            if (auto* mode = tree.getParameter (juce::String (oscPrefixes[osc]) + "mode"))
                modes[osc] = juce::roundToInt (mode->convertFrom0to1 (mode->getDefaultValue()));
    }

    // Records and checks the write but never passes it to the tree, which is why many builders can
    // share one processor without affecting each other.
    void set (const juce::String& id, float value) override
    {
        // Recorded before the checks, so faulty calls keep their place in the order that routes()
        // and the run searches depend on.
        writes.push_back ({ id, value });

        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
        {
            faults.add ("unknown id " + id);
            return;
        }

        // Snapping clamps to the range and rounds to a legal step; any change means the value was
        // not legal as written. A choice given 1.5 snaps to a whole number, differs from 1.5 and
        // becomes a fault.
        const auto snapped = parameter->getNormalisableRange().snapToLegalValue (value);
        if (snapped != value)
            faults.add (id + " " + juce::String (value) + " would become " + juce::String (snapped));

        // The mode follows the writes in call order, so a later loadFactorySample() is checked
        // against the mode in force at that moment.
        for (int osc = 0; osc < 3; ++osc)
            if (id == juce::String (oscPrefixes[osc]) + "mode")
                modes[osc] = juce::roundToInt (snapped);
    }

    void setMacroName (int macro, const juce::String& label) override
    {
        // Counted apart from the labels, since setting a macro again to the same text would leave
        // the array unchanged.
        ++labelCalls;
        // Pads with blanks so labels may arrive in any order: a first call for macro 2 grows the
        // array to three entries.
        while (labels.size() <= macro)
            labels.add ({});
        labels.set (macro, label);
    }

    void loadFactorySample (int oscillator, int sampleIndex) override
    {
        loads.emplace_back (oscillator, sampleIndex);
        if (oscillator < 0 || oscillator > 2 || sampleIndex < 0 || sampleIndex > 4)
        {
            // Returning here keeps a bad oscillator number from indexing the modes and limits the
            // call to one fault.
            faults.add ("factory sample " + juce::String (sampleIndex) + " into oscillator " + juce::String (oscillator));
            return;
        }
        if (! modeTakesFactorySample (modes[oscillator]))
            faults.add ("factory sample loaded into " + juce::String (oscPrefixes[oscillator]) + " in mode "
                        + juce::String (modes[oscillator]));
    }

    // Pattern edits land in the builder's own copy and raise no fault; patternIsDefault() compares
    // that copy afterwards.
    ag::PatternData& patternData() override { return pattern; }

    // The modulation slots written, in call order; each must be written as one run of its five
    // fields.
    std::vector<Route> routes()
    {
        // Rebuilds the routes from the recorded writes. A broken run adds a fault and ends the
        // scan with the routes found so far, so call this before reading the faults; calling it
        // again would add the fault again.
        std::vector<Route> result;
        for (size_t i = 0; i < writes.size(); ++i)
        {
            if (! writes[i].id.startsWith ("mx") || ! writes[i].id.endsWith ("_src"))
                continue;

            // getIntValue() reads the leading digits and stops at the underscore: "mx11_src"
            // becomes "11_src", then 11.
            const int slot = writes[i].id.substring (2).getIntValue();
            const auto prefix = "mx" + juce::String (slot) + "_";
            const char* fields[] = { "src", "dst", "amt", "aux", "curve" };
            float values[5] {};
            for (int f = 0; f < 5; ++f)
            {
                // The bounds test comes first, so a run cut short by the end of the list is
                // reported instead of read past it.
                if (i + (size_t) f >= writes.size() || writes[i + (size_t) f].id != prefix + fields[f])
                {
                    faults.add ("slot " + juce::String (slot) + " not written as one run");
                    return result;
                }
                values[f] = writes[i + (size_t) f].value;
            }
            result.push_back ({ slot, values[0], values[1], values[2], values[3], values[4] });
        }
        return result;
    }

    juce::AudioProcessorValueTreeState& tree;
    std::vector<Write> writes;
    juce::StringArray faults;
    juce::StringArray labels;
    int labelCalls = 0;
    std::vector<std::pair<int, int>> loads;
    // Current mode of each oscillator, updated by set() and read by loadFactorySample() and by the
    // test of the final modes.
    int modes[3] {};
    ag::PatternData pattern;
};

// What begin() alone writes: every recipe starts with exactly this.
std::vector<Write> beginWrites (juce::AudioProcessorValueTreeState& tree)
{
    // Running begin() on a fresh builder keeps the common start out of the tests, so a change to
    // begin() needs no second copy here.
    CheckingBuilder builder (tree);
    builder.begin();
    return builder.writes;
}

bool patternIsDefault (const ag::PatternData& pattern)
{
    // Compares against a fresh set of defaults, the same state the builder's constructor gives its
    // pattern, and stops at the first difference in the grids or clips.
    ag::PatternData defaults;
    defaults.setDefaults();
    for (int g = 0; g < ag::kNumLfos; ++g)
        for (int s = 0; s < ag::kGridSteps; ++s)
            if (pattern.grids[g][s].load() != defaults.grids[g][s].load())
                return false;

    for (int c = 0; c < ag::kNumClips; ++c)
        for (int s = 0; s < ag::kClipSteps; ++s)
        {
            const auto& a = pattern.clips[c][s];
            const auto& b = defaults.clips[c][s];
            if (a.on.load() != b.on.load() || a.pitch.load() != b.pitch.load() || a.velocity.load() != b.velocity.load()
                || a.length.load() != b.length.load() || a.modA.load() != b.modA.load() || a.modB.load() != b.modB.load())
                return false;
        }
    return true;
}

// Each recipe's own routes, in slot order from 11.
struct ExpectedRoute
{
    // The destination is kept as an id and turned into a number when the test runs, so reordering
    // the destination table does not invalidate these rows.
    const char* preset;
    int source;
    const char* destination;
    float amount;
};

// Rows of one preset must stay in slot order: for "Lorenz Engine" the oA_pos row is slot 11 and
// the f1_cutoff row slot 12. The 27 rows cover 24 presets, three of them with two routes, which
// matches the 24 routing recipes counted further down.
constexpr ExpectedRoute expectedRoutes[] = {
    { "Dawn Over Berlin", 6, "f1_cutoff", 0.15f },   { "Submerged", 6, "f1_cutoff", 0.2f },
    { "Granular Dust", 6, "oC_pos", 0.4f },          { "Choir Cloud", 6, "oC_pos", 0.5f },
    { "Spectral Ghost", 6, "oA_pos", 0.5f },         { "Tape Memory", 6, "oA_srate", 0.03f },
    { "FM Crystal", 3, "oA_w1amt", 0.4f },           { "Vowel Pad", 6, "f1_cutoff", 0.35f },
    { "Infinite Hum", 6, "oB_pos", 0.4f },           { "Lorenz Engine", 6, "oA_pos", 0.6f },
    { "Lorenz Engine", 7, "f1_cutoff", 0.25f },      { "Power Station", 6, "oA_pos", 0.4f },
    { "Dark Matter", 6, "f1_cutoff", 0.2f },         { "Rolling Sequence", 34, "f1_cutoff", 0.3f },
    { "Hypnotic Loop", 6, "oA_pos", 0.4f },          { "Broken Grid", 6, "f1_cutoff", 0.4f },
    { "Reese Pressure", 6, "f1_cutoff", 0.12f },     { "Wobble Warehouse", 6, "f1_cutoff", 0.35f },
    { "Wobble Warehouse", 6, "oA_pos", 0.3f },       { "Hoover Scream", 3, "oA_semi", -0.03f },
    { "Sync Lead", 3, "oA_w1amt", 0.5f },            { "Metallic Pluck", 3, "oA_pos", 0.4f },
    { "Riser 8 Bars", 6, "f1_cutoff", 0.6f },        { "Downlifter", 3, "oA_semi", 0.3f },
    { "Downlifter", 3, "f1_cutoff", 0.5f },          { "Tape Stop Hit", 3, "oA_srate", -0.5f },
    { "Laser Zap", 3, "oA_semi", 0.5f },
};

// Oscillator and factory sample of every load, in call order.
struct ExpectedLoad
{
    const char* preset;
    int oscillator;
    int sample;
};

// A preset without a row is expected to load nothing. Where one has two rows, their order counts:
// "Spectral Choir Drone" loads oscillator 0 before 1.
constexpr ExpectedLoad expectedLoads[] = {
    { "Cathedral Void", 2, 2 },       { "Rain On Concrete", 2, 0 },     { "Granular Dust", 2, 0 },
    { "Choir Cloud", 2, 2 },          { "Rusted Machinery", 2, 1 },     { "Spectral Ghost", 0, 3 },
    { "Tape Memory", 0, 3 },          { "Spectral Choir Drone", 0, 2 }, { "Spectral Choir Drone", 1, 2 },
    { "Tape Stop Hit", 0, 4 },        { "Drum Slicer", 0, 4 },
};

// The test parameter is an index into factoryPresets(), so each test body runs once per preset.
class FactoryRecipes : public ::testing::TestWithParam<int>
{
protected:
    // One processor is built for the whole suite and released after its last test; sharing it
    // works because the builder reads parameters without changing them.
    static void SetUpTestSuite() { processor = std::make_unique<AmbergroveProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    static std::unique_ptr<AmbergroveProcessor> processor;
};

std::unique_ptr<AmbergroveProcessor> FactoryRecipes::processor;

std::string presetTestName (const ::testing::TestParamInfo<int>& info)
{
    // GoogleTest does not accept spaces or punctuation in these names, so "Dawn Over Berlin"
    // becomes DawnOverBerlin. Names must still differ once stripped, as duplicates are rejected.
    auto name = ag::factoryPresets()[(size_t) info.param].name.retainCharacters (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    return name.toStdString();
}

} // namespace

TEST_P (FactoryRecipes, EveryCallNamesARealParameterWithALegalValue)
{
    const auto& preset = ag::factoryPresets()[(size_t) GetParam()];
    CheckingBuilder builder (processor->parameters);
    preset.recipe (builder);
    // Called for its side effect: it adds a fault when a slot was not written as one run. The
    // returned routes are not needed here.
    builder.routes();

    EXPECT_TRUE (builder.faults.isEmpty()) << builder.faults.joinIntoString ("\n");
}

TEST_P (FactoryRecipes, StartsWithTheCommonStartAndLeavesTheMacroWiringAlone)
{
    const auto& preset = ag::factoryPresets()[(size_t) GetParam()];
    CheckingBuilder builder (processor->parameters);
    preset.recipe (builder);

    const auto common = beginWrites (processor->parameters);
    // This has to be an ASSERT: std::equal takes no end for the second range and would read past a
    // shorter list of writes.
    ASSERT_GE (builder.writes.size(), common.size());
    EXPECT_TRUE (std::equal (common.begin(), common.end(), builder.writes.begin())) << "the recipe starts with begin";

    // A ninth call fails here even if it repeats the existing label, which the comparison with the
    // vocabulary could not show.
    EXPECT_EQ (builder.labelCalls, 8) << "no recipe relabels a macro";
    EXPECT_EQ (builder.labels, ag::macroVocabulary());

    // After the common start a recipe may give Movement, Space and Grit a starting value, and
    // writes no slot of the macro wiring and no key setting.
    for (size_t i = common.size(); i < builder.writes.size(); ++i)
    {
        const auto& id = builder.writes[i].id;
        EXPECT_FALSE (id == "m1" || id == "m5" || id == "m6" || id == "m7" || id == "m8") << id;
        EXPECT_FALSE (id.startsWith ("key_")) << id;
        if (id.startsWith ("mx"))
        {
            // Slots 1 to 10 belong to the common start: "mx11_amt" gives 11 and passes, "mx10_amt"
            // gives 10 and fails.
            EXPECT_GT (id.substring (2).getIntValue(), 10) << id;
        }
    }
}

TEST_P (FactoryRecipes, EveryRouteLandsInItsSlot)
{
    const auto& preset = ag::factoryPresets()[(size_t) GetParam()];
    CheckingBuilder builder (processor->parameters);
    preset.recipe (builder);
    const auto routes = builder.routes();

    std::vector<ExpectedRoute> own;
    for (const auto& r : expectedRoutes)
        if (preset.name == r.preset)
            own.push_back (r);

    // Ten routes come from the common start, so "Lorenz Engine" must show 12. The ASSERT also
    // protects the indexing from 10 upwards below.
    ASSERT_EQ (routes.size(), 10 + own.size()) << "a route was dropped or added";
    EXPECT_EQ (builder.modCount, (int) routes.size());

    // Slots must be filled from 1 without gaps or repeats, in the order they were written.
    for (size_t i = 0; i < routes.size(); ++i)
        EXPECT_EQ (routes[i].slot, (int) i + 1);

    for (size_t i = 0; i < own.size(); ++i)
    {
        const auto& route = routes[10 + i];
        SCOPED_TRACE ("slot " + std::to_string (route.slot));
        EXPECT_EQ (route.source, (float) own[i].source);
        EXPECT_EQ (route.destination, (float) destinationNumber (own[i].destination)) << own[i].destination;
        EXPECT_EQ (route.amount, own[i].amount);
        EXPECT_EQ (route.aux, 0.0f);
        EXPECT_EQ (route.curve, 0.0f);
    }
}

TEST_P (FactoryRecipes, LoadsItsFactorySamplesOnlyWhereTheModePlaysThem)
{
    const auto& preset = ag::factoryPresets()[(size_t) GetParam()];
    CheckingBuilder builder (processor->parameters);
    preset.recipe (builder);

    std::vector<std::pair<int, int>> expected;
    for (const auto& l : expectedLoads)
        if (preset.name == l.preset)
            expected.emplace_back (l.oscillator, l.sample);
    // Compares order as well as content, and also fails for a load by a preset that has no row.
    EXPECT_EQ (builder.loads, expected);

    // A sample loaded and then switched away from would never be heard.
    for (const auto& [oscillator, sample] : builder.loads)
        EXPECT_TRUE (modeTakesFactorySample (builder.modes[oscillator])) << oscPrefixes[oscillator] << " sample " << sample;
}

TEST_P (FactoryRecipes, OnlyThePatternRecipesTouchThePatternData)
{
    const auto& preset = ag::factoryPresets()[(size_t) GetParam()];
    CheckingBuilder builder (processor->parameters);
    preset.recipe (builder);

    // The check works both ways: these two fail if they leave the pattern at its defaults, the
    // others if they change it.
    const bool writesPattern = preset.name == "Rolling Sequence" || preset.name == "Broken Grid";
    EXPECT_EQ (patternIsDefault (builder.pattern), ! writesPattern);
}

// The range excludes its end, giving indices 0 to 47. It must follow the length of the preset
// list, or added presets would go untested.
INSTANTIATE_TEST_SUITE_P (All48, FactoryRecipes, ::testing::Range (0, 48), presetTestName);

// The shared steps as the list uses them: 23 recipes take the amplitude-envelope step, 15 the
// master-delay step and 24 add routes of their own.
TEST (FactoryRecipeConventions, SharedStepsAreUsedByTheExpectedRecipes)
{
    AmbergroveProcessor processor;
    int envelopeSteps = 0, delaySteps = 0, routing = 0;

    for (const auto& preset : ag::factoryPresets())
    {
        CheckingBuilder builder (processor.parameters);
        preset.recipe (builder);
        const auto& w = builder.writes;

        // Each step is recognised as a run of consecutive writes. The envelope's decay and sustain
        // are fixed, while attack and release may differ by recipe; in the delay run, mix and
        // feedback are the free values.
        int envelopes = 0, delays = 0;
        for (size_t i = 0; i + 3 < w.size(); ++i)
            if (w[i].id == "e1_a" && w[i + 1] == Write { "e1_d", 2.0f } && w[i + 2] == Write { "e1_s", 0.85f }
                && w[i + 3].id == "e1_r")
                ++envelopes;
        for (size_t i = 0; i + 4 < w.size(); ++i)
            if (w[i].id == "fxM_dly_mix" && w[i + 1].id == "fxM_dly_fb" && w[i + 2] == Write { "fxM_dly_time", 2.0f }
                && w[i + 3] == Write { "fxM_dly_mode", 1.0f } && w[i + 4] == Write { "fxM_dly_tone", 0.4f })
                ++delays;

        // With at most one of each per recipe, the totals below count recipes rather than writes.
        EXPECT_LE (envelopes, 1) << preset.name;
        EXPECT_LE (delays, 1) << preset.name;
        envelopeSteps += envelopes;
        delaySteps += delays;
        // Counts recipes, not routes: a count of 12 adds one here, just as 11 does.
        routing += builder.modCount > 10 ? 1 : 0;
        EXPECT_LE (builder.modCount, 12) << preset.name << ": at most two routes of its own";
    }

    EXPECT_EQ (envelopeSteps, 23);
    EXPECT_EQ (delaySteps, 15);
    EXPECT_EQ (routing, 24);
}

// The checks above are only as good as the builder's eye: it must see each kind of fault.
TEST (FactoryRecipeConventions, CheckingBuilderSeesEachKindOfFault)
{
    AmbergroveProcessor processor;
    const struct
    {
        const char* what;
        std::function<void (ag::PresetBuilder&)> recipe;
    } cases[] = {
        { "unknown id", [] (ag::PresetBuilder& b) { b.set ("oA_tabel", 3.0f); } },
        { "value past the range", [] (ag::PresetBuilder& b) { b.set ("f1_cutoff", 30000.0f); } },
        { "fractional choice", [] (ag::PresetBuilder& b) { b.set ("f1_type", 1.5f); } },
        { "fractional int", [] (ag::PresetBuilder& b) { b.set ("oA_uni", 2.5f); } },
        { "sample before the mode", [] (ag::PresetBuilder& b) { b.loadFactorySample (0, 2); } },
        { "sample into multisample", [] (ag::PresetBuilder& b) { b.set ("oB_mode", 2.0f); b.loadFactorySample (1, 0); } },
        { "no such sample", [] (ag::PresetBuilder& b) { b.loadFactorySample (2, 5); } },
    };

    for (const auto& c : cases)
    {
        // A fresh builder per case keeps faults and modes from carrying over. Exactly one fault is
        // expected, so "no such sample" must stop at the number check without also reporting the
        // mode.
        CheckingBuilder builder (processor.parameters);
        c.recipe (builder);
        EXPECT_EQ (builder.faults.size(), 1) << c.what;
    }

    // The counterpart to the cases above: legal calls must raise nothing, including a load that
    // becomes legal through the mode write just before it.
    CheckingBuilder fine (processor.parameters);
    fine.loadFactorySample (2, 0); // Osc C starts in Granular
    fine.set ("oA_mode", 4.0f);
    fine.loadFactorySample (0, 3);
    EXPECT_TRUE (fine.faults.isEmpty()) << fine.faults.joinIntoString ("\n");

    // A dropped route leaves no slot behind, so the route count tells it.
    CheckingBuilder dropping (processor.parameters);
    dropping.begin();
    // oA_oct is expected to be refused as a destination, leaving the ten routes from begin(); an
    // accepted route would make eleven.
    dropping.addMod (6, "oA_oct", 0.4f, 0, 0.0f);
    EXPECT_EQ (dropping.routes().size(), 10u);
}
