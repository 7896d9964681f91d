/*
 * Compares the parameter table with fixed expectations, then follows it into the JUCE parameter
 * tree built from it and the snapshot filled from that tree. Two numberings run through the tests:
 * an entry's index is the order the host sees, its slot is the place of its value in the snapshot,
 * and they differ from index 256 on. Most tests read one shared constant table, while those on
 * group building and missing ids fill small tables of their own. A binding must be bound to a
 * table and a tree before it can fill a snapshot.
 */
#include "processor/ParameterTable.h"
#include "engine/ModSources.h"
#include "engine/Warp.h"
#include "processor/ChoiceNames.h"
#include "support/StubProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using ag::ParameterKind;

namespace
{
const ag::ParameterTable& table() { return ag::getParameterTable(); }

// The result is a reference into the shared table, so there is no neutral value to return for an
// unknown id. Throwing makes GoogleTest fail that test with the id in the message, where indexing
// with -1 would read out of bounds.
const ag::ParameterDef& def (const char* id)
{
    const auto index = table().indexOf (id);
    if (index < 0)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return table().entries[(size_t) index];
}

// A bare processor that owns nothing but a parameter tree.
class TreeOnlyProcessor : public ag::test::StubProcessor
{
public:
    // The tree registers its parameters with the processor it is given, so the base class must be
    // complete first, which the initialisation order ensures. The layout owns its parameters and
    // can only be moved. The null argument means no undo manager.
    explicit TreeOnlyProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : StubProcessor ("TreeOnly", false,
                         BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , tree (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    juce::AudioProcessorValueTreeState tree;
};

// Solves p^skew = 0.5, where p is the centre's share of the range. For 20 to 20000 with centre
// 1000, p is 980 / 19980 = 0.049 and the skew is 0.2299. The centre must lie strictly inside the
// range. All operands are float, which picks the float logarithm and makes exact comparison
// possible.
float expectedSkew (float min, float max, float centre)
{
    return std::log (0.5f) / std::log ((centre - min) / (max - min));
}
} // namespace

//==============================================================================
TEST (ParameterTable, HasTheCatalogueCountsByKind)
{
    // Indexed by the numeric value of the kind, so a fifth kind would need a larger array. The
    // four expected counts add up to 520 and must change together with the total.
    int counts[4] = {};
    for (const auto& d : table().entries)
        ++counts[(int) d.kind];

    EXPECT_EQ (table().entries.size(), 520u);
    EXPECT_EQ (counts[(int) ParameterKind::Float], 289);
    EXPECT_EQ (counts[(int) ParameterKind::Int], 24);
    EXPECT_EQ (counts[(int) ParameterKind::Bool], 67);
    EXPECT_EQ (counts[(int) ParameterKind::Choice], 140);
}

TEST (ParameterTable, IdsAreUniqueAndMapToTheirEntries)
{
    // The insert reports false for an id already in the set. Lookup alone would show a duplicate
    // less directly, as an index that points at the other entry.
    std::set<juce::String> ids;
    for (size_t i = 0; i < table().entries.size(); ++i)
    {
        const auto& d = table().entries[i];
        EXPECT_TRUE (ids.insert (d.id).second) << "repeated id " << d.id;
        EXPECT_EQ (table().indexOf (d.id), (int) i) << d.id;
    }
    // Equal sizes rule out leftover ids in the map that no entry owns.
    EXPECT_EQ (table().idMap.size(), table().entries.size());
}

TEST (ParameterTable, SlotsCoverTheSnapshotOnceInGroupOrder)
{
    std::vector<int> seen (ag::kNumParameters, 0);
    for (size_t i = 0; i < table().entries.size(); ++i)
    {
        const auto& d = table().entries[i];
        // An offset must be a multiple of 4, the size of one float, to name a whole slot. The
        // range checks are ASSERTs because the slot indexes the counter array right after.
        ASSERT_EQ (d.offset % 4, 0) << d.id;
        ASSERT_GE (d.slot(), 0) << d.id;
        ASSERT_LT (d.slot(), ag::kNumParameters) << d.id;
        ++seen[(size_t) d.slot()];

        // Table order runs the modulation slots last; snapshot order keeps them after the macros.
        const int index = (int) i;
        // The 80 modulation parameters, 16 slots of 5, move in front of the 184 entries that
        // precede them in the table. Index 256 goes to slot 336, index 439 to 519, and index 440
        // comes back to 256. Adding a parameter shifts these limits.
        const int expectedSlot = index < 256 ? index : index < 440 ? index + 80 : index - 184;
        EXPECT_EQ (d.slot(), expectedSlot) << d.id;
    }

    // A count of 0 would be a value nobody writes, and 2 would be two parameters overwriting each
    // other.
    for (int s = 0; s < ag::kNumParameters; ++s)
        EXPECT_EQ (seen[(size_t) s], 1) << "slot " << s;
}

TEST (ParameterTable, SlotsMatchTheEngineSlotNumbers)
{
    namespace slot = ag::slot;
    // Ids count from 1 while the engine's base functions count from 0, so mx16 is modBase (15) and
    // l10 is lfoBase (9). Racks A, B and M are 0, 1 and 2. Families are sampled at or near both
    // ends, where a wrong stride between members shows up most.
    const struct
    {
        const char* id;
        int slot;
    } cases[] = {
        { "oA_on", slot::oscBase (0) + slot::oscOn },
        { "oA_pos", slot::oscBase (0) + slot::oscPos },
        { "oB_w2type", slot::oscBase (1) + slot::oscW2Type },
        { "oB_gsize", slot::oscBase (1) + slot::oscGSize },
        { "oC_transient", slot::oscBase (2) + slot::oscTransient },
        { "sub_oct", slot::subBase + slot::subOct },
        { "sub_bus", slot::subBase + slot::subBus },
        { "noise_tone", slot::noiseBase + slot::noiseTone },
        { "f1_cutoff", slot::filterBase (0) + slot::filterCutoff },
        { "f2_bus", slot::filterBase (1) + slot::filterBus },
        { "e1_a", slot::envBase (0) + slot::envA },
        { "e4_curve", slot::envBase (3) + slot::envCurve },
        { "l1_shape", slot::lfoBase (0) + slot::lfoShape },
        { "l7_steps", slot::lfoBase (6) + slot::lfoSteps },
        { "l10_smooth", slot::lfoBase (9) + slot::lfoSmooth },
        { "m1", slot::macro (0) },
        { "m8", slot::macro (7) },
        { "mx1_src", slot::modBase (0) + slot::modSrc },
        { "mx9_aux", slot::modBase (8) + slot::modAux },
        { "mx16_curve", slot::modBase (15) + slot::modCurve },
        { "mono", slot::mono },
        { "master", slot::master },
        { "f_routing", slot::filterRouting },
        { "mpe", slot::mpe },
        { "arp_chord", slot::arpChord },
        { "seq_chain", slot::seqChain },
        { "gate_smooth", slot::gateSmooth },
        { "key_root", slot::keyRoot },
        { "key_link", slot::keyLink },
        { "fxA_dist_on", slot::rackBase (0) + slot::distOn },
        { "fxA_dly_time", slot::rackBase (0) + slot::dlyTime },
        { "fxB_comp_rel", slot::rackBase (1) + slot::compRel },
        { "fxM_eq_midf", slot::rackBase (2) + slot::eqMidF },
        { "fxM_util_ms", slot::rackBase (2) + slot::utilMs },
    };

    for (const auto& c : cases)
        EXPECT_EQ (def (c.id).slot(), c.slot) << c.id;
}

TEST (ParameterTable, IndexOfGivesHostOrder)
{
    // The rows sit on the edges of the three stretches: 255 and 256, 439 and 440, and the last
    // index 519. A block that gained or lost one entry would break at least one of them.
    const struct
    {
        const char* id;
        int index;
        int slot;
    } cases[] = {
        { "oA_on", 0, 0 },         { "oA_pos", 3, 3 },          { "m8", 255, 255 },
        { "mono", 256, 336 },      { "master", 263, 343 },      { "fxA_dist_on", 287, 367 },
        { "fxM_util_ms", 439, 519 }, { "mx1_src", 440, 256 },   { "mx16_curve", 519, 335 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (table().indexOf (c.id), c.index) << c.id;
        EXPECT_EQ (table().entries[(size_t) c.index].slot(), c.slot) << c.id;
    }

    // Near misses that must not match: wrong case, a trailing space, a number one past the last
    // member. Lookup is exact, with -1 for no match.
    for (const char* unknown : { "", "oD_pos", "oa_pos", "mx17_src", "m9", "master " })
        EXPECT_EQ (table().indexOf (unknown), -1) << unknown;
}

//==============================================================================
TEST (ParameterTable, DestinationsAreNumberedInTableOrder)
{
    // Destination numbers start at 1 because 0 is reserved for no destination, whereas the name
    // list starts at 0. Destination 1 is therefore destinationNames[0], and 252 is
    // destinationNames[251].
    const auto& t = table();
    ASSERT_EQ (t.destinations.size(), 252u);
    ASSERT_EQ (t.destinationNames.size(), 252);

    EXPECT_EQ (t.destinationIndex (1), t.indexOf ("oA_pos"));
    EXPECT_EQ (t.destinationNames[0], "Osc A Position");
    EXPECT_EQ (t.destinationIndex (2), t.indexOf ("oA_semi"));
    EXPECT_EQ (t.destinationIndex (252), t.indexOf ("fxM_util_lp"));
    EXPECT_EQ (t.destinationNames[251], "Master Utility Low-Pass");

    for (int outside : { 0, -1, 253, 1000 })
        EXPECT_EQ (t.destinationIndex (outside), -1) << outside;

    // Exactly the flagged entries, ascending, with their display names.
    size_t next = 0;
    for (size_t i = 0; i < t.entries.size(); ++i)
    {
        if (! t.entries[i].modDest)
            continue;
        // Stops before the lists are read past their end if more entries are flagged than listed.
        // The opposite case, a listed destination without a flag, is caught by the count after the
        // loop.
        ASSERT_LT (next, t.destinations.size());
        EXPECT_EQ (t.destinations[next], (int) i);
        EXPECT_EQ (t.destinationNames[(int) next], t.entries[i].name);
        ++next;
    }
    EXPECT_EQ (next, t.destinations.size());
}

TEST (ParameterTable, OnlyContinuousSoundParametersAreDestinations)
{
    for (const auto& d : table().entries)
    {
        // Switches and menus have no values in between to modulate, and the modulation slots may
        // not modulate themselves. Int parameters are not excluded by this rule.
        const bool switched = d.kind == ParameterKind::Bool || d.kind == ParameterKind::Choice;
        EXPECT_FALSE (d.modDest && (switched || d.id.startsWith ("mx"))) << d.id;
    }

    // These fail for other reasons than being a switch or a menu, the macros among them, so the
    // kind alone does not tell whether a parameter is a destination.
    for (const char* id : { "oA_oct", "oA_uni", "l1_steps", "poly", "bend", "arp_oct", "arp_chord", "seq_length",
                            "m1", "m8", "mx1_amt", "mx16_curve" })
        EXPECT_FALSE (def (id).modDest) << id;

    // A whole-number parameter can still be a destination, as this one shows.
    EXPECT_EQ (def ("oA_semi").kind, ParameterKind::Int);
    EXPECT_TRUE (def ("oA_semi").modDest);
    EXPECT_TRUE (def ("oC_fine").modDest);
    EXPECT_TRUE (def ("master").modDest);
}

TEST (ParameterTable, EveryModSlotOffersNoneAndAllDestinations)
{
    const auto& t = table();
    for (int n = 1; n <= 16; ++n)
    {
        // The temporary string lives until the end of this statement, and the returned reference
        // points into the table and not into the string, so it stays valid afterwards.
        const auto& dst = def (("mx" + juce::String (n) + "_dst").toRawUTF8());
        SCOPED_TRACE (dst.id);
        EXPECT_EQ (dst.kind, ParameterKind::Choice);
        // One "None" plus 252 destinations. The choice value is thereby the destination number
        // itself: value 1 is the first destination, and no conversion is needed before
        // destinationIndex.
        ASSERT_EQ (dst.choices.size(), 253);
        EXPECT_EQ (dst.choices[0], "None");
        // ASSERT ends the test at the first wrong name. One shifted entry would otherwise report
        // up to 252 failures for each of the 16 slots.
        for (int d = 1; d <= 252; ++d)
            ASSERT_EQ (dst.choices[d], t.destinationNames[d - 1]);
        EXPECT_EQ (dst.range.start, 0.0f);
        EXPECT_EQ (dst.range.end, 252.0f);
        EXPECT_EQ (dst.defaultValue, 0.0f);

        for (const char* key : { "_src", "_aux" })
            EXPECT_EQ (def (("mx" + juce::String (n) + key).toRawUTF8()).choices, ag::modSourceNames);
    }
}

//==============================================================================
TEST (ParameterTable, CentresSkewTheRangeInSinglePrecision)
{
    // A skew below 1 gives the low end more of the knob's travel, one above 1 the high end. The
    // fine-tune entries run from -100 to 100, so 0.9857 corresponds to a centre of -1: 99 / 200 =
    // 0.495. The compressor threshold has a centre about 98 % up its range, and its larger skew
    // gets a wider tolerance.
    const struct
    {
        const char* id;
        float skew;
        float tolerance;
    } cases[] = {
        { "f1_cutoff", 0.2299f, 1.0e-4f },  { "f2_cutoff", 0.2299f, 1.0e-4f },  { "master", 3.8018f, 1.0e-4f },
        { "oA_fine", 0.9857f, 1.0e-4f },    { "oC_fine", 0.9857f, 1.0e-4f },    { "fxA_eq_low", 0.9238f, 1.0e-4f },
        { "fxB_eq_mid", 0.9238f, 1.0e-4f }, { "fxM_eq_high", 0.9238f, 1.0e-4f }, { "fxA_comp_thresh", 32.92f, 5.0e-3f },
        { "fxM_util_gain", 1.5471f, 1.0e-4f },
    };

    for (const auto& c : cases)
    {
        const auto& d = def (c.id);
        EXPECT_NEAR (d.range.skew, c.skew, c.tolerance) << c.id;
        EXPECT_FALSE (d.range.symmetricSkew) << c.id;
        EXPECT_EQ (d.range.interval, 0.0f) << c.id;
    }

    // The framework's formula evaluated in float, bit for bit.
    EXPECT_EQ (def ("f1_cutoff").range.skew, expectedSkew (20.0f, 20000.0f, 1000.0f));
    EXPECT_EQ (def ("master").range.skew, expectedSkew (-36.0f, 6.0f, -1.0f));
    EXPECT_EQ (def ("e1_r").range.skew, expectedSkew (0.001f, 30.0f, 1.0f));

    // Whatever the skew, the centre has to land in the middle of the knob.
    EXPECT_NEAR (def ("f1_cutoff").range.convertTo0to1 (1000.0f), 0.5f, 1.0e-5f);
    EXPECT_NEAR (def ("master").range.convertTo0to1 (-1.0f), 0.5f, 1.0e-5f);
    // -6 lies 30 / 42 = 0.714 of the way up the range, and 0.714^3.8018 is about 0.278. The next
    // check repeats that as a plain number, so it does not depend on the formula.
    EXPECT_NEAR (def ("master").range.convertTo0to1 (-6.0f), std::pow (30.0 / 42.0, 3.8018), 1.0e-4);
    EXPECT_NEAR (def ("master").range.convertTo0to1 (-6.0f), 0.278f, 1.0e-3f);
}

TEST (ParameterTable, CentreAtOrOutsideTheRangeLeavesItLinear)
{
    // -1 on ranges that start at -1 or above, and floats with no centre at all.
    for (const char* id : { "oA_pos", "oA_pan", "f1_env", "e2_curve", "mx3_amt", "fxA_phas_fb", "fxB_dly_fb", "m4" })
    {
        const auto& d = def (id);
        // With a centre of -1, a range starting at -1 gives a share of 0 and one starting higher
        // gives a negative share, for which the logarithm has no usable result. The skew must then
        // be exactly 1, not merely close.
        EXPECT_EQ (d.range.skew, 1.0f) << id;
        EXPECT_EQ (d.range.interval, 0.0f) << id;
    }
}

TEST (ParameterTable, KindsSetIntervalsAndRanges)
{
    for (const auto& d : table().entries)
    {
        SCOPED_TRACE (d.id);
        // Strictly less, because converting to 0..1 divides by the width of the range.
        EXPECT_LT (d.range.start, d.range.end);
        EXPECT_GE (d.defaultValue, d.range.start);
        EXPECT_LE (d.defaultValue, d.range.end);

        switch (d.kind)
        {
            case ParameterKind::Float:
                EXPECT_EQ (d.range.interval, 0.0f);
                EXPECT_TRUE (d.choices.isEmpty());
                break;
            case ParameterKind::Int:
                EXPECT_EQ (d.range.interval, 1.0f);
                EXPECT_EQ (d.range.skew, 1.0f);
                // A fractional default would be snapped to a whole number by the stepped range,
                // and the parameter would then start at a value the table does not state.
                EXPECT_EQ (d.defaultValue, std::round (d.defaultValue));
                break;
            case ParameterKind::Bool:
                EXPECT_EQ (d.range.start, 0.0f);
                EXPECT_EQ (d.range.end, 1.0f);
                EXPECT_EQ (d.range.interval, 1.0f);
                EXPECT_TRUE (d.defaultValue == 0.0f || d.defaultValue == 1.0f);
                break;
            case ParameterKind::Choice:
                EXPECT_EQ (d.range.start, 0.0f);
                // The value of a choice is its list index. A list of one name would fail here,
                // since addChoice widens it to 0..1, so each menu in the real table needs at least
                // two names.
                EXPECT_EQ (d.range.end, (float) (d.choices.size() - 1));
                EXPECT_EQ (d.range.interval, 1.0f);
                break;
        }
    }
}

TEST (ParameterTableGroup, BuildsIdsNamesOffsetsAndRanges)
{
    // A local table keeps these made-up entries out of the shared one. The group's base of 40 is
    // added to each entry's own offset, so the first entry ends up at 40 + 8 = 48.
    ag::ParameterTable scratch;
    ag::ParameterGroup group { scratch, 40, "zz_", "Zed" };
    group.addChoice (8, "one", "One Name", "ONE", juce::StringArray { "Only" }, 0, "help one");
    group.addChoice (12, "none", "No Names", "NONE", juce::StringArray(), 0, "help none");
    // After the default of 50 and the help text comes the centre, then the destination flag. A
    // centre of 10 in 0..100 must map to 0.5, while the next entry's centre equals its start and
    // leaves the range linear.
    group.addFloat (0, "skewed", "Skewed", "SK", 0.0f, 100.0f, 50.0f, "help", 10.0f, true);
    group.addFloat (4, "edge", "Edge", "ED", 0.0f, 100.0f, 50.0f, "help", 0.0f, false);

    // With an empty prefix and group name, id and name must come out unchanged, without a leading
    // space.
    ag::ParameterGroup unnamed { scratch, 0, {}, {} };
    unnamed.addInt (16, "plain", "Plain", "PL", -3, 9, 2, "help", false);

    ASSERT_EQ (scratch.entries.size(), 5u);
    const auto& one = scratch.entries[0];
    EXPECT_EQ (one.id, "zz_one");
    EXPECT_EQ (one.name, "Zed One Name");
    EXPECT_EQ (one.group, "Zed");
    EXPECT_EQ (one.label, "ONE");
    EXPECT_EQ (one.help, "help one");
    EXPECT_EQ (one.offset, 48);
    EXPECT_EQ (one.range.start, 0.0f);
    EXPECT_EQ (one.range.end, 1.0f); // a one-name choice still spans 0..1
    EXPECT_EQ (scratch.entries[1].range.end, 1.0f);

    EXPECT_FLOAT_EQ (scratch.entries[2].range.convertTo0to1 (10.0f), 0.5f);
    EXPECT_TRUE (scratch.entries[2].modDest);
    EXPECT_EQ (scratch.entries[3].range.skew, 1.0f); // centre on the range's edge

    const auto& plain = scratch.entries[4];
    EXPECT_EQ (plain.id, "plain");
    EXPECT_EQ (plain.name, "Plain");
    EXPECT_EQ (plain.offset, 16);
    EXPECT_EQ (plain.kind, ParameterKind::Int);
    EXPECT_EQ (plain.range.start, -3.0f);
    EXPECT_EQ (plain.range.end, 9.0f);

    // Indexes count across groups in the order of the add calls, so the second group continues at
    // 4.
    EXPECT_EQ (scratch.indexOf ("zz_edge"), 3);
    EXPECT_EQ (scratch.indexOf ("plain"), 4);
}

//==============================================================================
TEST (ParameterTable, DefaultsThatDifferWithinFamilies)
{
    // Values are plain, not scaled to 0..1, and a menu's default is a list index: oB_table 8 is
    // "PWM 1" and oC_mode 3 is Granular. Members of one family share their ranges but not always
    // their defaults, as with the cutoffs of 2500 and 80, so a shared builder must take these as
    // arguments.
    const struct
    {
        const char* id;
        float value;
    } cases[] = {
        { "oA_on", 1.0f },       { "oB_on", 0.0f },       { "oC_on", 0.0f },       { "oA_mode", 0.0f },
        { "oB_mode", 0.0f },     { "oC_mode", 3.0f },     { "oA_table", 0.0f },    { "oB_table", 8.0f },
        { "oC_table", 0.0f },    { "oB_smooth", 1.0f },   { "oC_rand", 1.0f },     { "oB_gsize", 120.0f },
        { "f1_on", 1.0f },       { "f2_on", 0.0f },       { "f1_type", 1.0f },     { "f2_type", 2.0f },
        { "f1_cutoff", 2500.0f }, { "f2_cutoff", 80.0f }, { "f2_res", 0.15f },     { "e1_a", 0.005f },
        { "e1_d", 1.0f },        { "e1_s", 0.8f },        { "e1_r", 0.3f },        { "e2_a", 0.01f },
        { "e3_d", 0.4f },        { "e4_s", 0.0f },        { "e4_r", 0.4f },        { "e3_h", 0.0f },
        { "sub_route", 3.0f },   { "sub_oct", 1.0f },     { "oA_route", 0.0f },    { "noise_route", 0.0f },
        { "l10_div", 5.0f },     { "l4_sync", 1.0f },     { "l2_steps", 16.0f },   { "key_root", 9.0f },
        { "key_link", 1.0f },    { "key_on", 0.0f },      { "poly", 12.0f },       { "bend", 2.0f },
        { "legato", 1.0f },      { "master", -6.0f },     { "arp_rate", 2.0f },    { "gate_rate", 1.0f },
        { "fxA_dly_mode", 1.0f }, { "fxB_dly_time", 2.0f }, { "fxM_rev_type", 2.0f }, { "fxM_util_lp", 20000.0f },
        { "fxA_comp_thresh", -18.0f }, { "mx5_dst", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (def (c.id).defaultValue, c.value) << c.id;
}

TEST (ParameterTable, RangesThatMatterToTheEngine)
{
    // For menus the upper end is one less than the number of names: 128 for the 129 wavetables and
    // 13 for the 14 divisions.
    const struct
    {
        const char* id;
        float start, end;
    } cases[] = {
        { "poly", 1, 16 },          { "bend", 0, 24 },        { "master", -36, 6 },      { "f1_cutoff", 20, 20000 },
        { "f2_cutoff", 20, 20000 }, { "oA_fine", -100, 100 }, { "e1_a", 0.0005f, 20 },   { "e1_r", 0.001f, 30 },
        { "fxA_phas_fb", -0.95f, 0.95f }, { "fxM_dly_fb", 0, 0.98f }, { "oA_table", 0, 128 }, { "l1_div", 0, 13 },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (def (c.id).range.start, c.start) << c.id;
        EXPECT_FLOAT_EQ (def (c.id).range.end, c.end) << c.id;
    }
}

TEST (ParameterTable, NamesLabelsAndGroups)
{
    // The display name is the group, a space and the entry's own name. An empty group adds
    // nothing, so "Master Volume" is a complete name of its own, while "Master Reverb Mix" belongs
    // to the group "Master".
    const struct
    {
        const char* id;
        const char* name;
        const char* label;
        const char* group;
    } cases[] = {
        { "oA_pos", "Osc A Position", "POSITION", "Osc A" },
        { "oC_gpitch", "Osc C Grain Pitch Random", "PITCH RND", "Osc C" },
        { "glide", "Glide", "GLIDE", "" },
        { "master", "Master Volume", "VOLUME", "" },
        { "m3", "Macro 3", "Macro 3", "" },
        { "e1_a", "Env 1 Attack", "ATTACK", "Env 1" },
        { "l10_rate", "LFO 10 Rate", "RATE", "LFO 10" },
        { "key_link", "Key Orvane Link", "LINK", "Key" },
        { "fxA_dist_on", "Bus A Distortion On", "DIST", "Bus A" },
        { "fxM_rev_mix", "Master Reverb Mix", "MIX", "Master" },
        { "fxM_util_ms", "Master Mid/Side Mode", "M/S", "Master" },
        { "mx12_aux", "Mod 12 Aux Source", "AUX", "Mod 12" },
    };

    for (const auto& c : cases)
    {
        const auto& d = def (c.id);
        EXPECT_EQ (d.name, c.name) << c.id;
        EXPECT_EQ (d.label, c.label) << c.id;
        EXPECT_EQ (d.group, c.group) << c.id;
    }

    for (const auto& d : table().entries)
        EXPECT_TRUE (d.help.isNotEmpty() && d.label.isNotEmpty()) << d.id;

    // Families share their help texts key for key.
    EXPECT_EQ (def ("oA_gsize").help, def ("oC_gsize").help);
    EXPECT_EQ (def ("fxA_comp_rel").help, def ("fxM_comp_rel").help);
    EXPECT_EQ (def ("l1_sync").help, def ("l10_sync").help);
    EXPECT_EQ (def ("m1").help, "MACRO: one knob that moves several things at once. Each preset sets up what its macros do.");
}

//==============================================================================
TEST (ParameterTable, BipolarModSources)
{
    // Numbers are indexes into modSourceNames. The lists take both ends of several runs, such as
    // LFO 1 and 10 at 5 and 14, or Osc A and Filter 2 at 29 and 33, with their unipolar
    // neighbours. Negative numbers and 37, one past the last source, must answer false.
    for (int source : { 5, 9, 14, 24, 27, 29, 31, 33 })
        EXPECT_TRUE (ag::ModSources::isBipolar (source)) << source;
    for (int source : { 0, 1, 4, 15, 22, 23, 25, 26, 28, 34, 35, 36, 37, -1, -5 })
        EXPECT_FALSE (ag::ModSources::isBipolar (source)) << source;
}

TEST (ParameterTableChoiceNames, ComputedListsAndSizes)
{
    // Sixteen families of eight numbered tables plus the user entry make 129. The index is family
    // * 8 + number - 1, so Sync 3 in family 7 is 58 and the last numbered table is 15 * 8 + 7 =
    // 127. Importing a wavetable file selects 128, which ties the user entry to that place.
    ASSERT_EQ (ag::wavetableNames.size(), 129);
    EXPECT_EQ (ag::wavetableNames[0], "Analog 1");
    EXPECT_EQ (ag::wavetableNames[8], "PWM 1");
    EXPECT_EQ (ag::wavetableNames[7 * 8 + 2], "Sync 3");
    EXPECT_EQ (ag::wavetableNames[127], "Pulse Train 8");
    EXPECT_EQ (ag::wavetableNames[128], "User (this osc's sample)");

    // The rows mark where runs begin and end: envelopes from 1 to 4, LFOs from 5 to 14, macros
    // from 15 to 22. If one run changed length, all later sources would shift and stored source
    // numbers would mean something else.
    ASSERT_EQ (ag::modSourceNames.size(), 37);
    const struct
    {
        int index;
        const char* name;
    } sources[] = { { 0, "None" },       { 1, "Env 1 (Amp)" }, { 2, "Env 2" },       { 4, "Env 4" },
                    { 5, "LFO 1" },      { 14, "LFO 10" },     { 15, "Macro 1" },    { 22, "Macro 8" },
                    { 23, "Velocity" },  { 24, "Note" },       { 27, "Pitch Bend" }, { 28, "Random" },
                    { 29, "Osc A" },     { 33, "Filter 2" },   { 34, "Seq Mod A" },  { 36, "Seq Velocity" } };
    for (const auto& s : sources)
        EXPECT_EQ (ag::modSourceNames[s.index], s.name) << s.index;

    const struct
    {
        // A reference, so each row looks at the real list and not at a copy.
        const juce::StringArray& list;
        int size;
        const char* parameter;
    } lists[] = {
        { ag::oscModeNames, 5, "oB_mode" },         { ag::wavetableNames, 129, "oC_table" },
        { ag::filterRouteNames, 4, "noise_route" }, { ag::busNames, 3, "f2_bus" },
        { ag::warpNames, 20, "oA_w2type" },         { ag::sliceModeNames, 7, "oA_sslices" },
        { ag::subShapeNames, 4, "sub_shape" },      { ag::subOctaveNames, 3, "sub_oct" },
        { ag::noiseTypeNames, 5, "noise_type" },    { ag::filterTypeNames, 16, "f1_type" },
        { ag::lfoShapeNames, 10, "l3_shape" },      { ag::lfoDivisionNames, 14, "l3_div" },
        { ag::lfoModeNames, 3, "l3_mode" },         { ag::filterRoutingNames, 2, "f_routing" },
        { ag::arpModeNames, 6, "arp_mode" },        { ag::stepRateNames, 6, "seq_rate" },
        { ag::clipChainNames, 4, "seq_chain" },     { ag::groovePatternNames, 8, "gate_pat" },
        { ag::gateRateNames, 3, "gate_rate" },      { ag::noteNames, 12, "key_root" },
        { ag::scaleNames, 5, "key_scale" },         { ag::distortionModeNames, 5, "fxA_dist_mode" },
        { ag::shifterModeNames, 3, "fxB_shift_mode" }, { ag::delayModeNames, 3, "fxM_dly_mode" },
        { ag::delayTimeNames, 7, "fxA_dly_time" },  { ag::reverbTypeNames, 5, "fxB_rev_type" },
        { ag::compressorModeNames, 2, "fxM_comp_mode" }, { ag::midSideModeNames, 4, "fxA_util_ms" },
        { ag::modSourceNames, 37, "mx2_src" },
    };
    for (const auto& l : lists)
    {
        EXPECT_EQ (l.list.size(), l.size) << l.parameter;
        // The content is compared, not just the length, because several lists have the same size
        // and could be swapped unnoticed. One parameter stands in for each list.
        EXPECT_EQ (def (l.parameter).choices, l.list) << l.parameter;
    }
    // No parameter in the table above uses this list, so it is checked by itself.
    EXPECT_EQ (ag::presetCategoryNames.size(), 8);
    EXPECT_EQ (ag::presetCategoryNames[6], "Leads & Stabs");
}

// The engine's numbers for the choices it switches on name the same entries as the menus.
TEST (ParameterTableChoiceNames, EngineNumbersNameTheirEntries)
{
    // Comparing the sizes catches a name added without its engine number, or a number without its
    // name. The rows below then spot-check that the order agrees too.
    EXPECT_EQ (ag::oscModeNames.size(), ag::oscModeCount);
    EXPECT_EQ (ag::noiseTypeNames.size(), ag::noiseTypeCount);
    EXPECT_EQ (ag::filterTypeNames.size(), ag::filterTypeCount);
    EXPECT_EQ (ag::warpNames.size(), ag::warpCount);

    const struct
    {
        const juce::StringArray& list;
        int number;
        const char* name;
    } entries[] = {
        { ag::oscModeNames, ag::oscWavetable, "Wavetable" },
        { ag::oscModeNames, ag::oscSpectral, "Spectral" },
        { ag::oscModeNames, ag::oscGranular, "Granular" },
        { ag::noiseTypeNames, ag::noiseWind, "Wind" },
        { ag::noiseTypeNames, ag::noisePink, "Pink" },
        { ag::filterTypeNames, ag::filterNotch, "Notch" },
        { ag::filterTypeNames, ag::filterDjSweep, "DJ Sweep" },
        { ag::filterTypeNames, ag::filterAcidDiode, "Acid Diode" },
        { ag::filterTypeNames, ag::filterFormantVowel, "Formant Vowel" },
        { ag::warpNames, ag::warpFmNoise, "FM from Noise" },
        { ag::warpNames, ag::warpRectify, "Rectify" },
    };
    for (const auto& e : entries)
        EXPECT_EQ (e.list[e.number], e.name) << e.name;
}

//==============================================================================
class ParameterTableTree : public ::testing::Test
{
protected:
    // Rebuilt for each test, so values set through the host interface in one test cannot reach
    // another. The layout comes from the shared table, which stays unchanged.
    TreeOnlyProcessor processor { ag::createParameterLayout (table()) };
};

TEST_F (ParameterTableTree, HostSeesTheTableInOrder)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 520);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& d = table().entries[(size_t) i];
        SCOPED_TRACE (d.id);
        // The host-facing list holds a base type without range or id access, hence the cast. A
        // null result must end the test, as the pointer is used at once.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), d.id);
        // JUCE takes the version hint into account when it orders Audio Unit parameters, so mixed
        // hints could change the order a host sees.
        EXPECT_EQ (withId->getVersionHint(), 1);
        // 256 is a maximum length, chosen well above the names in the table so that nothing is cut
        // off.
        EXPECT_EQ (withId->getName (256), d.name);
        // JUCE's label is the unit shown after a value. It is not the table's label, such as
        // "POSITION", and must stay empty.
        EXPECT_TRUE (withId->getLabel().isEmpty());
        EXPECT_TRUE (withId->isAutomatable());

        switch (d.kind)
        {
            case ParameterKind::Float:
            {
                auto* p = dynamic_cast<juce::AudioParameterFloat*> (withId);
                ASSERT_NE (p, nullptr);
                // Exact equality is possible because the skew is handed over as it is and not
                // computed again.
                EXPECT_EQ (p->range.skew, d.range.skew);
                break;
            }
            case ParameterKind::Int:
            {
                auto* p = dynamic_cast<juce::AudioParameterInt*> (withId);
                ASSERT_NE (p, nullptr);
                EXPECT_EQ ((float) p->getRange().getStart(), d.range.start);
                EXPECT_EQ ((float) p->getRange().getEnd(), d.range.end);
                break;
            }
            case ParameterKind::Bool:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr);
                break;
            case ParameterKind::Choice:
            {
                auto* p = dynamic_cast<juce::AudioParameterChoice*> (withId);
                ASSERT_NE (p, nullptr);
                EXPECT_EQ (p->choices, d.choices);
                break;
            }
        }
    }

    // These two indexes are where host order and slot order part: the last rack entry has slot 519
    // and the first modulation entry goes back to 256.
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[439])->getParameterID(), "fxM_util_ms");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[440])->getParameterID(), "mx1_src");
    // The host gets the default scaled to 0..1 with the skew applied, so -6 appears as 0.278 and
    // not as its linear share of 0.714.
    EXPECT_NEAR (params[263]->getDefaultValue(), 0.278f, 1.0e-3f); // master at -6 dB
}

TEST_F (ParameterTableTree, RawValuesStartAtTheDefaults)
{
    for (const auto& d : table().entries)
    {
        const auto* raw = processor.tree.getRawParameterValue (d.id);
        ASSERT_NE (raw, nullptr) << d.id;
        // The default passes through 0..1 and back, and the rounding error grows with the value. A
        // default of 20000 is allowed to be off by 0.2, while anything up to 1 gets the fixed
        // 0.00001.
        const float tolerance = 1.0e-5f * std::max (1.0f, std::abs (d.defaultValue));
        EXPECT_NEAR (raw->load(), d.defaultValue, tolerance) << d.id;
    }
}

TEST_F (ParameterTableTree, SnapshotHoldsEachPlainValueAtItsSlot)
{
    ag::ParameterBinding binding;
    // Binding looks up each table entry in the tree once and keeps a pointer to its live value.
    // Here tree and table match, so none may be null.
    binding.bind (table(), processor.tree);
    ASSERT_EQ (binding.values.size(), 520u);
    for (auto* value : binding.values)
        ASSERT_NE (value, nullptr);

    // A different plain value for nearly every parameter, so a value landing in a wrong slot shows.
    const auto& params = processor.getParameters();
    // 997 is prime and does not divide 7919, so the 520 products leave 520 different remainders.
    // Adding 1 and dividing by 999 keeps them between 0.001 and 0.998, away from both ends: i = 0
    // gives 1 / 999 and i = 1 gives 941 / 999. Stepped parameters round, so some of those still
    // coincide.
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost ((float) ((i * 7919) % 997 + 1) / 999.0f);

    ag::ParameterSnapshot snapshot;
    // NaN equals nothing, itself included, so a slot the fill skips cannot pass for a real value.
    snapshot.values.fill (std::numeric_limits<float>::quiet_NaN());
    binding.fillSnapshot (snapshot);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& d = table().entries[(size_t) i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        // The parameter's own conversion back from 0..1 gives the plain value, with steps applied
        // for whole numbers and menus. The slot comes from the table and not from the loop index.
        EXPECT_FLOAT_EQ (snapshot[d.slot()], p->convertFrom0to1 (p->getValue())) << d.id;
    }

    for (int s = 0; s < ag::kNumParameters; ++s)
        EXPECT_FALSE (std::isnan (snapshot[s])) << "slot " << s;

    // These compare exactly, as the snapshot copies the tree's raw value without converting it.
    // The two slots are on either side of the reordering.
    EXPECT_EQ (snapshot[ag::slot::modBase (0) + ag::slot::modSrc], processor.tree.getRawParameterValue ("mx1_src")->load());
    EXPECT_EQ (snapshot[ag::slot::master], processor.tree.getRawParameterValue ("master")->load());
}

TEST (ParameterTableBinding, IdsMissingFromTheTreeLeaveTheirSlotsAlone)
{
    // A tree that has only two of the table's parameters.
    ag::ParameterTable partial;
    // Both entries can share offset 0 because this small table serves only to build the tree. The
    // slots come from the full table given to bind.
    ag::ParameterGroup group { partial, 0, {}, {} };
    group.addFloat (0, "master", "Master Volume", "VOLUME", -36.0f, 6.0f, -6.0f, "help", -1.0f, true);
    group.addInt (0, "poly", "Polyphony", "VOICES", 1, 16, 12, "help", false);

    TreeOnlyProcessor processor (ag::createParameterLayout (partial));

    ag::ParameterBinding binding;
    binding.bind (table(), processor.tree);
    // The list keeps one place per table entry even when the tree lacks the parameter. Shortening
    // it would break the match between an entry's index and its pointer.
    ASSERT_EQ (binding.values.size(), 520u);

    ag::ParameterSnapshot snapshot;
    // 42 is a marker that neither parameter in this tree has as its default, so a slot that still
    // holds it was not written.
    snapshot.values.fill (42.0f);
    binding.fillSnapshot (snapshot);

    EXPECT_FLOAT_EQ (snapshot[ag::slot::master], -6.0f);
    EXPECT_FLOAT_EQ (snapshot[ag::slot::poly], 12.0f);
    // Both slots belong to parameters the tree does not have. They must keep the caller's earlier
    // value and not be reset to zero or to the table's default.
    EXPECT_EQ (snapshot[ag::slot::mono], 42.0f);
    EXPECT_EQ (snapshot[0], 42.0f);

    ag::ParameterBinding unbound;
    unbound.fillSnapshot (snapshot); // no table yet: nothing to copy
    EXPECT_EQ (snapshot[0], 42.0f);
}
