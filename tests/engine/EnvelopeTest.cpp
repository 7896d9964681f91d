// Envelope stages, minimum times and the curve.

#include "engine/Envelope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace ag;

namespace
{
struct Params
{
    // data() hands out the address of `a`, and the envelope reads the other values from there as
    // an array. The order a, h, d, s, r, curve is therefore part of the contract: no member may be
    // moved or put in between.
    float a = 0.1f, h = 0.0f, d = 0.1f, s = 0.5f, r = 0.1f, curve = 0.0f;
    const float* data() const { return &a; }
};

Envelope started()
{
    Envelope e;
    e.start();
    return e;
}
} // namespace

TEST (Envelope, AttackCurveAndStagesAtChosenTimes)
{
    struct Case
    {
        float curve;
        float attackAtHalf, decayAtHalf;
    };
    // power = 2^(1.5 curve + 1); attack rises as t^(1 / sqrt power), decay falls as (1 - t)^power.
    const Case cases[] = {
        { 0.0f, std::pow (0.5f, 1.0f / std::sqrt (2.0f)), 0.5f + 0.5f * 0.25f },
        { 1.0f, std::pow (0.5f, 1.0f / std::sqrt (std::exp2 (2.5f))), 0.5f + 0.5f * std::pow (0.5f, std::exp2 (2.5f)) },
        { -1.0f, std::pow (0.5f, 1.0f / std::sqrt (std::exp2 (-0.5f))),
          0.5f + 0.5f * std::pow (0.5f, std::exp2 (-0.5f)) },
    };
    for (const auto& c : cases)
    {
        Params p;
        p.curve = c.curve;
        auto e = started();
        EXPECT_NEAR (e.tick (p.data(), 0.05f), c.attackAtHalf, 1e-5f) << c.curve;
        EXPECT_EQ (e.tick (p.data(), 0.05f), 1.0f);
        EXPECT_EQ (e.stage, Envelope::hold);
        e.tick (p.data(), 0.01f); // hold 0 lasts one tick
        EXPECT_EQ (e.stage, Envelope::decay);
        EXPECT_NEAR (e.tick (p.data(), 0.05f), c.decayAtHalf, 1e-5f) << c.curve;
        e.tick (p.data(), 0.05f);
        EXPECT_EQ (e.stage, Envelope::sustain);
        EXPECT_EQ (e.level, 0.5f);
    }
}

TEST (Envelope, ZeroTimesUseTheirMinimums)
{
    Params p;
    p.a = 0.0f;
    p.d = 0.0f;
    p.r = 0.0f;
    auto e = started();
    EXPECT_EQ (e.tick (p.data(), 0.0005f), 1.0f) << "a zero attack still takes 0.5 ms";
    e.tick (p.data(), 0.0001f);
    ASSERT_EQ (e.stage, Envelope::decay);
    // Half of the 1 ms minimum has passed, so the level must still be above the sustain level of
    // 0.5.
    EXPECT_GT (e.tick (p.data(), 0.0005f), 0.5f) << "decay takes at least 1 ms";
    EXPECT_EQ (e.stage, Envelope::decay);
    e.tick (p.data(), 0.0005f);
    EXPECT_EQ (e.stage, Envelope::sustain);
    e.startRelease();
    EXPECT_GT (e.tick (p.data(), 0.0005f), 0.0f) << "release takes at least 1 ms";
    EXPECT_EQ (e.tick (p.data(), 0.0005f), 0.0f);
    EXPECT_TRUE (e.isIdle());
}

TEST (Envelope, HoldSustainAndReleaseFromTheCurrentLevel)
{
    Params p;
    p.a = 0.0005f;
    p.h = 0.1f;
    auto e = started();
    e.tick (p.data(), 0.001f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (e.tick (p.data(), 0.01f), 1.0f);
    EXPECT_EQ (e.stage, Envelope::hold);
    // Nine ticks made 0.09 s; 0.0101 more gives 0.1001, just past the 0.1 s hold however the sums
    // round.
    e.tick (p.data(), 0.0101f);
    EXPECT_EQ (e.stage, Envelope::decay);
    for (int i = 0; i < 20; ++i)
        e.tick (p.data(), 0.01f);
    ASSERT_EQ (e.stage, Envelope::sustain);
    p.s = 0.3f;
    EXPECT_EQ (e.tick (p.data(), 0.01f), 0.3f) << "sustain follows a moving level";

    e.startRelease();
    EXPECT_EQ (e.startLevel, 0.3f);
    // Half of the 0.1 s release leaves (1 - 0.5)^2 = 0.25 of the starting level, here 0.075.
    EXPECT_NEAR (e.tick (p.data(), 0.05f), 0.3f * 0.25f, 1e-6f);

    // A new attack starts from where the release stands.
    const float level = e.level;
    e.start();
    EXPECT_EQ (e.startLevel, level);
    EXPECT_GE (e.tick (p.data(), 0.0001f), level);

    Envelope idle;
    idle.startRelease();
    EXPECT_TRUE (idle.isIdle()) << "an idle envelope does not release";
    EXPECT_EQ (idle.tick (p.data(), 0.01f), 0.0f);
}

// Ticking a stretch at a time gives the levels of ticking sample by sample, through every stage
// and across a release that comes during sustain.
TEST (Envelope, StretchesMatchSingleTicks)
{
    Params p;
    // At 48 kHz attack, hold and decay last about 192 + 96 + 288 = 576 samples. Round 60 begins at
    // sample 990, so the release does come during sustain.
    p.a = 0.004f, p.h = 0.002f, p.d = 0.006f, p.s = 0.4f, p.r = 0.005f, p.curve = 0.6f;
    const auto curve = EnvelopeCurve::fromCurve (p.curve);
    const float dt = 1.0f / 48000.0f;
    Envelope one = started(), stretched = started();
    float block[32];
    int done = 0;
    for (int round = 0; round < 200; ++round)
    {
        // 13 and 32 share no factor, so each length from 1 to 32 comes up once in every 32 rounds,
        // and stage changes fall at varied places within a stretch.
        const int n = 1 + (round * 13) % 32;
        if (round == 60)
        {
            one.startRelease();
            stretched.startRelease();
        }
        stretched.tickBlock (p.data(), dt, curve, block, n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (one.tick (p.data(), dt, curve), block[i]) << "sample " << done + i;
        ASSERT_EQ (one.stage, stretched.stage);
        // Exact equality means tickBlock must add up time in the same steps as tick; n * dt in one
        // go could round differently.
        ASSERT_EQ (one.time, stretched.time);
        done += n;
    }
    EXPECT_TRUE (stretched.isIdle());
}

// The stretch gives tick's bits (NaN and the sign of zero included) from any start, including the
// stages whose level stands still on the curve and settings outside the knobs' ranges.
TEST (Envelope, StretchesMatchSingleTicksToTheBit)
{
    const float nan = std::nanf ("");
    const float inf = INFINITY;
    struct Case
    {
        const char* name;
        Params p;
        int stage;
        float level, time, startLevel;
    };
    const Case cases[] = {
        { "attack from full level",
          { 0.003f, 0.001f, 0.004f, 0.5f, 0.004f, 0.3f },
          Envelope::attack,
          1.0f,
          0.0f,
          1.0f },
        { "attack from part way", { 0.003f, 0.0f, 0.004f, 0.5f, 0.004f, -1.0f }, Envelope::attack, 0.3f, 0.2f, 0.3f },
        { "decay to full sustain", { 0.003f, 0.0f, 0.004f, 1.0f, 0.004f, 1.0f }, Envelope::decay, 1.0f, 0.0f, 0.0f },
        { "decay to sustain above one",
          { 0.003f, 0.0f, 0.004f, 1.5f, 0.004f, 0.0f },
          Envelope::decay,
          1.0f,
          0.0f,
          0.0f },
        { "release from zero", { 0.003f, 0.0f, 0.004f, 0.5f, 0.004f, 0.0f }, Envelope::release, 0.0f, 0.0f, 0.0f },
        { "release from negative zero",
          { 0.003f, 0.0f, 0.004f, 0.5f, 0.004f, 0.0f },
          Envelope::release,
          -0.0f,
          0.0f,
          -0.0f },
        { "release from full level",
          { 0.003f, 0.0f, 0.004f, 0.5f, 0.004f, 0.7f },
          Envelope::release,
          1.0f,
          0.0f,
          1.0f },
        { "NaN attack time", { nan, 0.0f, 0.004f, 0.5f, 0.004f, 0.0f }, Envelope::attack, 1.0f, 0.0f, 1.0f },
        { "NaN curve", { 0.003f, 0.0f, 0.004f, 1.0f, 0.004f, nan }, Envelope::attack, 1.0f, 0.0f, 1.0f },
        { "huge curve", { 0.003f, 0.0f, 0.004f, 1.0f, 0.004f, 200.0f }, Envelope::decay, 1.0f, 0.0f, 0.0f },
        { "infinite release", { 0.003f, 0.0f, 0.004f, 0.5f, inf, 0.0f }, Envelope::release, 0.0f, 0.0f, 0.0f },
        { "negative decay time", { 0.003f, 0.0f, -1.0f, 1.0f, 0.004f, 0.0f }, Envelope::decay, 1.0f, 0.5f, 0.0f },
        { "time past the end", { 0.003f, 0.0f, 0.004f, 0.5f, 0.004f, 0.0f }, Envelope::release, 0.0f, 3.0f, 0.0f },
        { "negative time", { 0.003f, 0.0f, 0.004f, 1.0f, 0.004f, 0.0f }, Envelope::decay, 1.0f, -2.0f, 0.0f },
        { "stage out of range", { 0.003f, 0.0f, 0.004f, 0.5f, 0.004f, 0.0f }, 17, 0.4f, 0.0f, 0.0f },
    };
    const auto bits = [] (float x)
    {
        uint32_t u;
        std::memcpy (&u, &x, sizeof (u));
        return u;
    };

    for (const auto& c : cases)
    {
        for (const float dt : { 1.0f / 48000.0f, -1.0f / 48000.0f })
        {
            SCOPED_TRACE (c.name + std::string (dt < 0.0f ? ", negative step" : ""));
            const auto curve = EnvelopeCurve::fromCurve (c.p.curve);
            Envelope one, stretched;
            one.stage = stretched.stage = c.stage;
            one.level = stretched.level = c.level;
            one.time = stretched.time = c.time;
            one.startLevel = stretched.startLevel = c.startLevel;
            float block[32];
            for (int round = 0; round < 60; ++round)
            {
                const int n = 1 + (round * 7) % 32;
                stretched.tickBlock (c.p.data(), dt, curve, block, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (bits (one.tick (c.p.data(), dt, curve)), bits (block[i]))
                        << "round " << round << ", sample " << i;
                ASSERT_EQ (one.stage, stretched.stage);
                ASSERT_EQ (bits (one.time), bits (stretched.time));
            }
        }
    }
}

// Envelopes offered each other's runs give the levels and states of an envelope ticked alone, to
// the bit: followers struck, released or bent alike take a leader's pows under their own shapes
// (another start level, another sustain), and those a sample apart, with another step or another
// curve, or whose leader changed stage mid-stretch, find no match and work theirs out.
TEST (Envelope, StretchesTakenFromOtherEnvelopesMatchOnesWorkedOut)
{
    struct Follower
    {
        const char* name;
        float startLevel; // the follower's level when struck, the leader's being 0
        float sustain;    // the follower's sustain
        float attack;     // the follower's attack time, the leader's 0.004
        float curve;      // the follower's curve, the leader's 0.6
        int lag;          // samples the follower is struck after the leader
        int releaseLag;   // samples the follower is released after the leader
    };
    const Follower followers[] = {
        { "struck and released alike", 0.0f, 0.4f, 0.004f, 0.6f, 0, 0 },
        { "from another level", 0.3f, 0.4f, 0.004f, 0.6f, 0, 0 },
        { "to another sustain", 0.0f, 0.7f, 0.004f, 0.6f, 0, 0 },
        { "a sample later", 0.0f, 0.4f, 0.004f, 0.6f, 1, 0 },
        { "released a sample later", 0.0f, 0.4f, 0.004f, 0.6f, 0, 1 },
        { "another attack", 0.0f, 0.4f, 0.0041f, 0.6f, 0, 0 },
        { "another curve", 0.0f, 0.4f, 0.004f, 0.5f, 0, 0 },
    };
    const float dt = 1.0f / 48000.0f;
    for (const auto& f : followers)
    {
        SCOPED_TRACE (f.name);
        Params lead, follow;
        lead.a = 0.004f, lead.h = 0.0005f, lead.d = 0.006f, lead.s = 0.4f, lead.r = 0.005f, lead.curve = 0.6f;
        follow = lead;
        follow.a = f.attack, follow.s = f.sustain, follow.curve = f.curve;
        const auto leadCurve = EnvelopeCurve::fromCurve (lead.curve);
        const auto followCurve = EnvelopeCurve::fromCurve (follow.curve);

        Envelope leader, follower, alone;
        follower.level = alone.level = f.startLevel;
        leader.start();
        float block[32], expected[32], scratch[32];
        // The leader runs a stretch ahead in each round, as a voice rendered before another does.
        for (int sample = 0, round = 0; sample < 2400; ++round)
        {
            const int n = 1 + (round * 11) % 32;
            if (sample <= f.lag && f.lag < sample + n && follower.isIdle())
            {
                // Whatever stretch the leader ran before is on offer: strike both at a block start.
                follower.start();
                alone.start();
            }
            const bool leaderReleases = sample >= 1200 && leader.stage != Envelope::release;
            if (leaderReleases)
                leader.startRelease();
            if (sample >= 1200 + f.releaseLag && follower.stage != Envelope::release && !follower.isIdle())
            {
                follower.startRelease();
                alone.startRelease();
            }
            leader.tickBlock (lead.data(), dt, leadCurve, scratch, n);
            const CurvedRun* offered[] = { &leader.run };
            if (!follower.isIdle())
            {
                follower.tickBlock (follow.data(), dt, followCurve, block, n, offered, 1);
                alone.tickBlock (follow.data(), dt, followCurve, expected, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (std::bit_cast<uint32_t> (block[i]), std::bit_cast<uint32_t> (expected[i]))
                        << "sample " << sample + i << ": " << block[i] << " against " << expected[i];
                ASSERT_EQ (follower.stage, alone.stage) << "sample " << sample;
                ASSERT_EQ (std::bit_cast<uint32_t> (follower.time), std::bit_cast<uint32_t> (alone.time));
                ASSERT_EQ (std::bit_cast<uint32_t> (follower.level), std::bit_cast<uint32_t> (alone.level));
            }
            sample += n;
        }
        EXPECT_TRUE (alone.isIdle());
    }
}
