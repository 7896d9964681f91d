// The sixteen-slot modulation matrix: shares of the knob range, curves, aux scaling, rounding.

#include "EngineTestSupport.h"

using namespace ag;
using namespace ag::test;

namespace
{
// Checks how modulation slots move parameters, first by calling the matrix directly and then
// through notes played on an engine. The fixture writes slots into a raw snapshot, and
// applyModMatrix turns that snapshot and an array of source values into modulated parameters. The
// engine tests set the same slots by parameter id, render, and read the result from a voice's
// params or from the loudness. Expected values are mostly found by moving the knob's position on
// its 0 to 1 scale and converting back through the range in the parameter table.
struct SlotSpec
{
    int src;
    const char* dst;
    float amt;
    // 0 is no aux source, and with a curve of 0 the source passes unbent, so plain routes can
    // leave both out.
    int aux = 0;
    float curve = 0.0f;
};

struct MatrixFixture
{
    Engine engine;
    Snapshot raw;
    // All sources start at 0; a test sets just those it needs.
    float sources[ModSources::count] {};

    // Writes all five fields of slot n, counted from 0, so reusing a slot leaves nothing of its
    // former route behind.
    void route (int n, const SlotSpec& s)
    {
        const int base = slot::modBase (n);
        raw[base + slot::modSrc] = (float) s.src;
        // Destination 0 means none.
        raw[base + slot::modDst] = s.dst != nullptr ? (float) destinationOf (s.dst) : 0.0f;
        raw[base + slot::modAmt] = s.amt;
        raw[base + slot::modAux] = (float) s.aux;
        raw[base + slot::modCurve] = s.curve;
    }

    std::vector<float> apply()
    {
        // The output starts as a copy, so parameters no slot reaches keep their knob value. The
        // raw values stay as they were, which lets a test change a knob or slot and apply again
        // from the same ground.
        std::vector<float> out (raw.values);
        engine.applyModMatrix (raw.data(), out.data(), sources);
        return out;
    }
};
} // namespace

TEST (ModMatrix, CurvesAndAuxShapeTheSourceOnALinearDestination)
{
    struct Case
    {
        const char* name;
        float rawPos;
        float src;   // value of the source (Macro 1, or LFO 1 when bipolar)
        bool bipolar;
        float curve;
        int aux;
        float auxValue;
        float expected; // oA_pos after the matrix, amount 1
    };
    // A curve of +1 raises the size of the source to the power 0.25 (0.5 becomes 0.841), -1 to the
    // power 4 (0.5 becomes 0.0625), and the sign is put back afterwards. A one-sided aux
    // multiplies directly; an LFO as aux is first mapped from -1..1 to 0..1, so at 0 it turns 0.8
    // into 0.4.
    const Case cases[] = {
        { "plain", 0.0f, 0.5f, false, 0.0f, 0, 0.0f, 0.5f },
        { "curve +1 starts fast", 0.0f, 0.5f, false, 1.0f, 0, 0.0f, std::pow (0.5f, 0.25f) },
        { "curve -1 starts gently", 0.0f, 0.5f, false, -1.0f, 0, 0.0f, std::pow (0.5f, 4.0f) },
        { "tiny curve is ignored", 0.0f, 0.5f, false, 0.005f, 0, 0.0f, 0.5f },
        { "curve keeps a bipolar sign", 1.0f, -0.5f, true, 1.0f, 0, 0.0f, 1.0f - std::pow (0.5f, 0.25f) },
        { "aux mod wheel at 0 mutes", 0.0f, 1.0f, false, 0.0f, ModSources::modWheel, 0.0f, 0.0f },
        { "aux velocity scales", 0.0f, 1.0f, false, 0.0f, ModSources::velocity, 0.25f, 0.25f },
        { "aux LFO at -1 mutes", 0.0f, 1.0f, false, 0.0f, ModSources::lfo1 + 1, -1.0f, 0.0f },
        { "aux LFO at +1 passes", 0.0f, 1.0f, false, 0.0f, ModSources::lfo1 + 1, 1.0f, 1.0f },
        { "aux LFO at 0 halves", 0.0f, 0.8f, false, 0.0f, ModSources::lfo1 + 1, 0.0f, 0.4f },
        { "clamped at the top", 0.7f, 1.0f, false, 0.0f, 0, 0.0f, 1.0f },
        { "clamped at the bottom", 0.3f, -1.0f, true, 0.0f, 0, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        MatrixFixture m;
        m.raw.set ("oA_pos", c.rawPos);
        const int src = c.bipolar ? ModSources::lfo1 : ModSources::macro1;
        m.sources[src] = c.src;
        // Without an aux there is no source to fill in, and index 0 would be written instead.
        if (c.aux > 0)
            m.sources[c.aux] = c.auxValue;
        m.route (0, { src, "oA_pos", 1.0f, c.aux, c.curve });
        EXPECT_NEAR (m.apply()[(size_t) slotOf ("oA_pos")], c.expected, 1e-5f) << c.name;
    }
}

TEST (ModMatrix, AmountsAreSharesOfTheSkewedKnobRangeAndAddUp)
{
    const auto& table = getParameterTable();
    const auto& cutoff = table.entries[(size_t) table.indexOf ("f1_cutoff")];

    MatrixFixture m;
    m.raw.set ("f1_cutoff", 1000.0f);
    m.sources[ModSources::macro1] = 1.0f;
    m.route (0, { ModSources::macro1, "f1_cutoff", 0.25f });
    // The share is added to the knob's position, not to its value in hertz, and only the sum goes
    // back through the skew.
    const float expected = cutoff.range.convertFrom0to1 (cutoff.range.convertTo0to1 (1000.0f) + 0.25f);
    EXPECT_NEAR (m.apply()[(size_t) slotOf ("f1_cutoff")], expected, 0.5f);
    EXPECT_GT (expected, 3000.0f) << "a quarter of the skewed range from the centre is far above a linear quarter";

    // Two half-amount slots from a macro at 1 sweep the whole range, clamped at the top.
    m.raw.set ("f1_cutoff", 20.0f);
    // Replaces the quarter route in slot 0, so the two slots add up to 1. From 20 Hz, position 0,
    // that is exactly the top; from 5000 Hz the sum passes 1 and has to be clamped.
    m.route (0, { ModSources::macro1, "f1_cutoff", 0.5f });
    m.route (7, { ModSources::macro1, "f1_cutoff", 0.5f });
    EXPECT_NEAR (m.apply()[(size_t) slotOf ("f1_cutoff")], 20000.0f, 0.5f);
    m.raw.set ("f1_cutoff", 5000.0f);
    EXPECT_NEAR (m.apply()[(size_t) slotOf ("f1_cutoff")], 20000.0f, 0.5f);
}

TEST (ModMatrix, WholeNumberDestinationsRoundAndBadSlotsAreSkipped)
{
    MatrixFixture m;
    m.sources[ModSources::macro1] = 1.0f;
    // oA_semi runs -24..24: from 0, a share of 0.26 lands on 12.48 and 0.2625 on 12.6.
    m.route (0, { ModSources::macro1, "oA_semi", 0.26f });
    EXPECT_EQ (m.apply()[(size_t) slotOf ("oA_semi")], 12.0f);
    m.route (0, { ModSources::macro1, "oA_semi", 0.2625f });
    EXPECT_EQ (m.apply()[(size_t) slotOf ("oA_semi")], 13.0f);
    // -12.6 must become -13: rounding goes to the nearest whole number on both sides of zero, not
    // toward zero.
    m.route (0, { ModSources::macro1, "oA_semi", -0.2625f });
    EXPECT_EQ (m.apply()[(size_t) slotOf ("oA_semi")], -13.0f);

    // Slots that cannot apply leave everything as it was.
    MatrixFixture skip;
    skip.sources[ModSources::macro1] = 1.0f;
    skip.route (0, { ModSources::none, "oA_pos", 1.0f });
    skip.route (1, { ModSources::macro1, nullptr, 1.0f });
    // An amount this small counts as none; applied, it would change oA_pos by 0.00005 and the
    // comparison of bytes below would fail.
    skip.route (2, { ModSources::macro1, "oA_pos", 0.00005f });
    skip.route (3, { ModSources::macro1, "oA_pos", 1.0f });
    // Turns the valid route just written into one whose destination lies beyond the end of the
    // list.
    skip.raw[slot::modBase (3) + slot::modDst] = (float) getParameterTable().destinations.size() + 1.0f;
    const auto out = skip.apply();
    // Compares the whole table, so a stray write to another parameter is caught too.
    EXPECT_EQ (std::memcmp (out.data(), skip.raw.data(), sizeof (float) * kNumParameters), 0);
}

TEST (ModMatrix, ModulationNeverAccumulatesAcrossSubBlocks)
{
    // A macro on the master level through the engine: the level stays put block after block.
    Snapshot s;
    s.set ("master", -24.0f).set ("m1", 1.0f).set ("e1_s", 1.0f);
    s.set ("mx1_src", (float) ModSources::macro1).set ("mx1_dst", (float) destinationOf ("master")).set ("mx1_amt", 0.1f);
    Engine engine;
    engine.prepare (48000.0, 512);
    const auto b = renderEvents (engine, s, 48000, { { 0, on (69) } });
    // Both windows are equally long and lie well after the note's start.
    const float early = rms (b, 0, 12000, 4800);
    const float late = rms (b, 0, 40000, 4800);
    EXPECT_NEAR (early, late, 0.01f * early);

    const auto& master = getParameterTable().entries[(size_t) getParameterTable().indexOf ("master")];
    Snapshot plain;
    // The same level without any route. The steady level above is not proof enough: ten additions
    // of 0.1 cover the whole travel, so a sum that kept growing could already sit at the top in
    // both windows. Only the reference shows that the share was added once.
    plain.set ("master", master.range.convertFrom0to1 (master.range.convertTo0to1 (-24.0f) + 0.1f)).set ("e1_s", 1.0f);
    Engine reference;
    reference.prepare (48000.0, 512);
    const auto r = renderEvents (reference, plain, 48000, { { 0, on (69) } });
    EXPECT_NEAR (late, rms (r, 0, 40000, 4800), 0.01f * late)
        << "the same as the knob turned up by a tenth of its travel";
}

TEST (ModMatrix, VoiceSourcesReachTheirOwnVoiceOnly)
{
    // Velocity on the fine tune: each voice is moved by its own note's velocity.
    Snapshot s;
    s.set ("velo", 1.0f).set ("poly", 2.0f);
    s.set ("mx1_src", (float) ModSources::velocity).set ("mx1_dst", (float) destinationOf ("oA_fine")).set ("mx1_amt", 0.5f);
    Engine engine;
    engine.prepare (48000.0, 512);
    // Two velocities in one block: 127 gives the full share of 0.5, 0x20 gives 0.5 x 32 / 127,
    // about 0.126.
    renderEvents (engine, s, 1024, { { 0, on (60, 127) }, { 0, on (72, 0x20) } });
    const auto& hard = engine.getVoice (0);
    const auto& soft = engine.getVoice (1);
    ASSERT_EQ (hard.note, 60);
    ASSERT_EQ (soft.note, 72);
    // A fine tune of 0 sits in the middle of its range, so a share of 0.5 reaches the top at 100.
    EXPECT_NEAR (hard.params[slotOf ("oA_fine")], 100.0f, 1e-3f);
    const auto& fine = getParameterTable().entries[(size_t) getParameterTable().indexOf ("oA_fine")];
    EXPECT_NEAR (soft.params[slotOf ("oA_fine")], fine.range.convertFrom0to1 (fine.range.convertTo0to1 (0.0f) + 0.5f * (float) 0x20 / 127.0f), 1e-3f);
    // The moved parameter must also reach the oscillator: 100 of fine tune is one semitone, 60 + 1
    // = 61.
    EXPECT_NEAR (hard.oscillators[0].pitch, 61.0f, 1e-3f);
}

TEST (ModMatrix, RoutesFollowEveryNewSnapshotWhileANotePlays)
{
    // The routes are worked out once per snapshot change; each change must reach the sounding voice.
    const auto& table = getParameterTable();
    const auto& fine = table.entries[(size_t) table.indexOf ("oA_fine")];
    // Shares of several slots are summed first and then added to the knob's position.
    auto expectedFine = [&] (float knob, float share) {
        return fine.range.convertFrom0to1 (fine.range.convertTo0to1 (knob) + share);
    };

    Snapshot s;
    s.set ("m1", 1.0f).set ("e1_s", 1.0f);
    s.set ("mx1_src", (float) ModSources::macro1).set ("mx1_dst", (float) destinationOf ("oA_fine")).set ("mx1_amt", 0.25f);
    Engine engine;
    engine.prepare (48000.0, 512);
    renderEvents (engine, s, 1024, { { 0, on (60) } });
    // A reference into the engine, so the checks after later renders see the voice as it is then.
    const auto& voice = engine.getVoice (0);
    ASSERT_TRUE (voice.active);
    EXPECT_NEAR (voice.params[slotOf ("oA_fine")], expectedFine (0.0f, 0.25f), 1e-3f);

    struct Step
    {
        const char* what;
        const char* id;
        float value;
        float knob, share;   // expected oA_fine
        float semi;          // expected oA_semi
    };
    // The steps build on each other, as the snapshot keeps all earlier changes. In the third, -0.5
    // and 0.125 make -0.375. In the fourth the first slot leaves the fine tune with just the
    // 0.125, and its -0.5 of the 48 semitones takes oA_semi from 0 to -24.
    const Step steps[] = {
        { "a new amount", "mx1_amt", -0.5f, 0.0f, -0.5f, 0.0f },
        { "the knob under the route moves", "oA_fine", 40.0f, 40.0f, -0.5f, 0.0f },
        { "a second slot adds to the same target", "mx2_amt", 0.125f, 40.0f, -0.375f, 0.0f },
        { "the first slot moves to another target", "mx1_dst", (float) destinationOf ("oA_semi"), 40.0f, 0.125f, -24.0f },
    };
    // The second slot has its source and target from the start but adds nothing until the third
    // step gives it an amount.
    s.set ("mx2_src", (float) ModSources::macro1).set ("mx2_dst", (float) destinationOf ("oA_fine"));
    for (const auto& step : steps)
    {
        s.set (step.id, step.value);
        // No events, so the note from above sounds on and the new routes have to reach it.
        renderEvents (engine, s, 512, {});
        EXPECT_NEAR (voice.params[slotOf ("oA_fine")], expectedFine (step.knob, step.share), 1e-3f) << step.what;
        EXPECT_EQ (voice.params[slotOf ("oA_semi")], step.semi) << step.what;
    }
}

TEST (ModMatrix, ARepeatedPositionTakesTheValueOfTheRouteAsItIsNow)
{
    // The same source value each sub-block puts a target at the same place on its 0..1 scale;
    // when the route now leads elsewhere or bends differently, the value must be the new one.
    const auto& table = getParameterTable();
    // The value a target has at a given place on its own 0 to 1 scale, straight from the table and
    // without the matrix.
    const auto plainAt = [&] (const char* id, float position)
    { return table.entries[(size_t) table.indexOf (id)].range.convertFrom0to1 (position); };
    const auto& cutoff = table.entries[(size_t) table.indexOf ("f1_cutoff")];

    Snapshot s;
    // Both targets rest at position 0, so the route alone sets the position: 0.5 x 0.5 = 0.25, on
    // either of them.
    s.set ("m1", 0.5f).set ("e1_s", 1.0f).set ("oA_pos", 0.0f).set ("f1_cutoff", cutoff.range.start);
    s.set ("mx1_src", (float) ModSources::macro1)
        .set ("mx1_dst", (float) destinationOf ("oA_pos"))
        .set ("mx1_amt", 0.5f);
    Engine engine;
    engine.prepare (48000.0, 512);
    renderEvents (engine, s, 1024, { { 0, on (60) } });
    const auto& voice = engine.getVoice (0);
    ASSERT_TRUE (voice.active);
    ASSERT_EQ (voice.params[slotOf ("oA_pos")], plainAt ("oA_pos", 0.25f));

    struct Step
    {
        const char* what;
        const char* id;
        float value;
        const char* target;
        float position;
    };
    // The first step keeps position 0.25 and changes only the range it is read on, so a value
    // remembered by position alone would be wrong. The curves then move the position to about 0.42
    // and to 0.03125, and the last step returns to oA_pos with the gentle curve still set.
    const Step steps[] = {
        { "to a target with another range", "mx1_dst", (float) destinationOf ("f1_cutoff"), "f1_cutoff", 0.25f },
        { "bent to start fast", "mx1_curve", 1.0f, "f1_cutoff", 0.5f * std::pow (0.5f, 0.25f) },
        { "bent to start gently", "mx1_curve", -1.0f, "f1_cutoff", 0.5f * std::pow (0.5f, 4.0f) },
        { "back where it started", "mx1_dst", (float) destinationOf ("oA_pos"), "oA_pos",
          0.5f * std::pow (0.5f, 4.0f) },
    };
    for (const auto& step : steps)
    {
        s.set (step.id, step.value);
        renderEvents (engine, s, 512, {});
        // Exact equality: a remembered value has to be the very float a fresh conversion gives.
        EXPECT_EQ (voice.params[slotOf (step.target)], plainAt (step.target, step.position)) << step.what;
    }
}
