// LFO shapes, trigger modes, rise and smoothing, and sync to the host's tempo and beat.

#include "EngineTestSupport.h"
#include "engine/Xorshift.h"

#include <atomic>
#include <cstring>

using namespace ag;
using namespace ag::test;

namespace
{
// Ticks single Lfo objects by hand and checks their values, then renders a whole Engine and reads
// the LFO phases back. In the direct tests a parameter block, a phase step, a tick length in
// seconds and an optional grid go into tick, and the returned value is compared with one worked
// out from the phase. The engine tests get a phase either from the display value of global LFO 1,
// set up as a saw, or from the lfos of a sounding voice. An Lfo carries its phase, random state
// and smoothing from tick to tick, so the order of ticks and reseeds within a test matters.
struct LfoParams
{
    // tick receives only a pointer to the first of these floats, so their order here is the layout
    // the LFO reads. A field moved or put in between would silently shift the meaning of those
    // behind it, and shape has to stay first because data() points at it.
    float shape = 0, sync = 0, rate = 1, div = 5, mode = 0, rise = 0, steps = 16, smooth = 0;
    const float* data() const { return &shape; }
};

// A power of two, so 64 of these steps add up to exactly 1 in a double and the cycle wraps on tick
// 64, not one tick early or late.
constexpr double step64 = 1.0 / 64.0;
} // namespace

TEST (Lfo, PeriodicShapesHitTheirValuesAndRepeatEachCycle)
{
    struct Case
    {
        int shape;
        float atQuarter, atHalf, atThreeQuarters;
    };
    // A saw up is 2 x phase - 1, hence -0.5 at a quarter. The square is already at -1 at phase
    // 0.5: the halfway point belongs to its second half.
    const Case cases[] = {
        { Lfo::sine, 1.0f, 0.0f, -1.0f },    { Lfo::triangle, 1.0f, 0.0f, -1.0f }, { Lfo::sawUp, -0.5f, 0.0f, 0.5f },
        { Lfo::sawDown, 0.5f, 0.0f, -0.5f }, { Lfo::square, 1.0f, -1.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        LfoParams p;
        p.shape = (float) c.shape;
        Lfo lfo;
        lfo.reseed (5);
        float values[3 * 64];
        for (auto& v : values)
            v = lfo.tick (p.data(), step64, 0.001f, (const float*) nullptr);
        // values[k] is the value at phase (k + 1) / 64.
        EXPECT_NEAR (values[15], c.atQuarter, 1e-5f) << c.shape;
        // Index 31 is the 32nd tick, phase 32/64 = 0.5.
        EXPECT_NEAR (values[31], c.atHalf, 1e-5f) << c.shape;
        EXPECT_NEAR (values[47], c.atThreeQuarters, 1e-5f) << c.shape;
        for (int k = 0; k < 3 * 64; ++k)
        {
            EXPECT_LE (std::abs (values[k]), 1.0f);
            // The first cycle has no earlier one to be compared with.
            if (k >= 64)
            {
                EXPECT_NEAR (values[k], values[k - 64], 1e-5f) << "shape " << c.shape << " tick " << k;
            }
        }
    }
}

TEST (Lfo, RandomShapesHoldOrGlideOncePerCycle)
{
    LfoParams p;
    p.shape = Lfo::sampleHold;
    Lfo hold;
    hold.reseed (9);
    // This is tick 1, so in the loop below tick k + 1 has just been made and the phase is (k + 1)
    // / 64.
    float previous = hold.tick (p.data(), step64, 0.001f, (const float*) nullptr);
    int changes = 0;
    for (int k = 1; k < 64 * 8; ++k)
    {
        const float v = hold.tick (p.data(), step64, 0.001f, (const float*) nullptr);
        EXPECT_LE (std::abs (v), 1.0f);
        if (v != previous)
        {
            ++changes;
            EXPECT_EQ ((k + 1) % 64, 0) << "a new value only where the cycle wraps";
        }
        previous = v;
    }
    // 512 ticks wrap eight times, at k = 63, 127 and so on up to 511. Asking for six leaves room
    // for a draw that happens to equal the value before it.
    EXPECT_GE (changes, 6);

    p.shape = Lfo::smoothRandom;
    Lfo glide;
    glide.reseed (9);
    float last = glide.tick (p.data(), step64, 0.001f, (const float*) nullptr);
    for (int k = 1; k < 64 * 8; ++k)
    {
        const float v = glide.tick (p.data(), step64, 0.001f, (const float*) nullptr);
        EXPECT_LE (std::abs (v), 1.0f);
        // An even glide from -1 to 1 over one cycle moves 2/64, about 0.03, per tick. The bound
        // leaves room for an uneven glide but not for a jump across much of the range.
        EXPECT_LT (std::abs (v - last), 0.2f) << "smooth random never jumps, tick " << k;
        last = v;
    }
}

TEST (Lfo, GridPlaysOnlyItsFirstStepsEachForItsShareOfTheCycle)
{
    // The first four cells hold 0, 0.25, 0.5 and 0.75, the others 1, so a read beyond the fourth
    // step would show up as an output of +1.
    float cells[64];
    for (int i = 0; i < 64; ++i)
        cells[i] = i < 4 ? 0.25f * (float) i : 1.0f;
    LfoParams p;
    p.shape = Lfo::grid;
    p.steps = 4;
    Lfo lfo;
    lfo.reseed (1);
    // Stops at phase 63/64. One more tick would wrap to the first cell, while the formula below
    // would give cell 4.
    for (int k = 0; k < 63; ++k)
    {
        const float v = lfo.tick (p.data(), step64, 0.001f, cells);
        // Each of the four steps lasts 16 ticks: k = 14 is phase 15/64 and still cell 0, k = 15 is
        // phase 16/64 and the first of cell 1.
        const int cell = (k + 1) / 16;
        EXPECT_FLOAT_EQ (v, 2.0f * cells[cell] - 1.0f) << k;
    }

    // The shared pattern data is read cell by cell through its atomics.
    PatternData pattern;
    pattern.grids[0][2].store (0.9f);
    Lfo shared;
    shared.reseed (1);
    float v = 0;
    // 40 ticks reach phase 0.625, which is 2.5 of 4 steps and so cell 2; its 0.9 comes out as 2 x
    // 0.9 - 1 = 0.8.
    for (int k = 0; k < 40; ++k)
        v = shared.tick (p.data(), step64, 0.001f, pattern.grids[0]);
    EXPECT_FLOAT_EQ (v, 0.8f);

    Lfo none;
    EXPECT_EQ (none.tick (p.data(), 0.3, 0.001f, (const float*) nullptr), 0.0f) << "no grid gives 0";
}

TEST (Lfo, ChaoticShapesWanderInsideTheRangeAndRecoverFromEscape)
{
    for (const int shape : { (int) Lfo::lorenz, (int) Lfo::rossler })
    {
        LfoParams p;
        p.shape = (float) shape;
        Lfo lfo;
        lfo.reseed (77);
        // Each starts at the opposite end of the range, so the first value replaces both.
        float lo = 1, hi = -1;
        for (int k = 0; k < 20000; ++k)
        {
            const float v = lfo.tick (p.data(), 0.05, 0.001f, (const float*) nullptr);
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_LE (std::abs (v), 1.0f);
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        EXPECT_GT (hi - lo, 0.5f) << "shape " << shape << " should wander widely";

        // Throws the state far outside its orbit. The next tick must put x back to exactly 0.1,
        // and the output shows the scale of each shape: x / 20 for Lorenz, x / 11 for Rossler.
        lfo.x = 1.0e9;
        lfo.y = 1.0e9;
        const float v = lfo.tick (p.data(), 0.05, 0.001f, (const float*) nullptr);
        EXPECT_EQ (lfo.x, 0.1);
        EXPECT_NEAR (v, shape == Lfo::lorenz ? 0.1f / 20.0f : 0.1f / 11.0f, 1e-6f);

        Lfo still;
        still.reseed (77);
        const double x0 = still.x;
        still.tick (p.data(), 0.0, 0.001f, (const float*) nullptr);
        EXPECT_EQ (still.x, x0) << "no phase advance, no movement";
    }
}

TEST (Lfo, OneShotSawRisesOnceThenStays)
{
    LfoParams p;
    p.shape = Lfo::sawUp;
    p.mode = Lfo::oneShot;
    Lfo lfo;
    lfo.reseed (3);
    float previous = -1.0f;
    // Ends at phase 63/64, where the saw stands at 0.96875. The next tick completes the cycle and
    // must hold 1 instead of wrapping to -1.
    for (int k = 0; k < 63; ++k)
    {
        const float v = lfo.tick (p.data(), step64, 0.001f, (const float*) nullptr);
        EXPECT_GT (v, previous);
        previous = v;
    }
    for (int k = 0; k < 200; ++k)
        EXPECT_EQ (lfo.tick (p.data(), step64, 0.001f, (const float*) nullptr), 1.0f);
    EXPECT_TRUE (lfo.done);
    // Has to clear the finished state as well as the phase; the first tick then gives 2/64 - 1 =
    // -0.96875.
    lfo.reseed (4);
    EXPECT_LT (lfo.tick (p.data(), step64, 0.001f, (const float*) nullptr), -0.9f) << "a reseed restarts it";
}

TEST (Lfo, RiseFadesInLinearlyAndSmoothingLags)
{
    LfoParams p;
    p.shape = Lfo::square;
    p.rise = 2.0f;
    Lfo lfo;
    lfo.reseed (1);
    for (int k = 1; k <= 300; ++k)
    {
        // With no phase advance the square stays at its +1, so the output is the fade alone: 0.005
        // after the first tick, 0.5 after 100, and 1 from tick 200, when the 2 s are over.
        const float v = lfo.tick (p.data(), 0.0, 0.01f, (const float*) nullptr);
        EXPECT_NEAR (v, std::min (0.01f * (float) k / 2.0f, 1.0f), 1e-4f) << k;
    }

    p.rise = 0.0f;
    p.smooth = 0.5f; // time constant 0.5^2 x 0.5 + 0.0005 = 0.1255 s
    Lfo smooth;
    smooth.reseed (1);
    smooth.tick (p.data(), 0.0, 0.01f, (const float*) nullptr); // first tick from 0 toward +1
    float v = 0;
    for (int k = 0; k < 20; ++k)
        v = smooth.tick (p.data(), 0.0, 0.01f, (const float*) nullptr);
    // One tick before the loop and 20 in it make 0.21 s, so the smoothed value has come about 0.81
    // of the way to +1.
    EXPECT_NEAR (v, 1.0f - std::exp (-0.21f / 0.1255f), 1e-3f);
}

TEST (Lfo, ReseedIsRepeatableAndZeroSeedIsReplaced)
{
    Lfo a, b, zero;
    a.reseed (123);
    b.reseed (123);
    zero.reseed (0);
    EXPECT_EQ (a.holdValue, b.holdValue);
    EXPECT_EQ (a.toValue, b.toValue);
    // Xorshift maps zero to zero, so the seed 0 cannot be taken as it is.
    EXPECT_NE (zero.randomState, 0u) << "a zero state would draw zeros forever";
    EXPECT_GE (a.x, 0.1);
    EXPECT_LT (a.x, 0.2);
}

namespace
{
// Global LFO 1 as a one-bar saw: its display value tells its phase, 2 x phase - 1.
Snapshot oneBarSaw()
{
    // This division makes a cycle of one bar, four beats, which is why the expected phases below
    // divide beats by 4.
    Snapshot s;
    s.set ("l1_shape", (float) Lfo::sawUp).set ("l1_sync", 1.0f).set ("l1_div", 3.0f);
    return s;
}

double phaseAfter (const Engine& engine)
{
    // Undoes the saw: a display of -0.5 is phase 0.25. It holds only while LFO 1 has the settings
    // of oneBarSaw, or at least its shape.
    return (engine.lfoDisplay[0].load() + 1.0) * 0.5;
}
} // namespace

TEST (LfoSync, LocksToTheHostBeatWhilePlayingAndFollowsJumps)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    Transport t;
    t.bpm = 120.0;
    t.isPlaying = true;
    const double beatsPerBlock = 512 * 2.0 / 48000.0;

    // One engine goes through all of these, so they are a start, a seamless next block, a jump
    // ahead, a jump back and a position many bars in.
    for (const double ppq : { 0.0, 0.0 + beatsPerBlock, 6.0, 2.5, 129.0 })
    {
        t.ppqPosition = ppq;
        renderEvents (engine, oneBarSaw(), 512, {}, 512, t);
        // The display is left at the end of the block, so the block's own beats count: 6 + 0.0213
        // beats is 1.5053 bars, phase 0.5053.
        const double expected = std::fmod ((ppq + beatsPerBlock) / 4.0, 1.0);
        EXPECT_NEAR (phaseAfter (engine), expected, 1e-5) << "ppq " << ppq;
    }

    // At bar start the phase is 0: a sub-block of one sample lands just past 0.
    Engine fresh;
    fresh.prepare (48000.0, 512);
    t.ppqPosition = 8.0;
    renderEvents (fresh, oneBarSaw(), 1, {}, 1, t);
    EXPECT_NEAR (phaseAfter (fresh), 2.0 / 48000.0 / 4.0, 1e-6);
}

TEST (LfoSync, RunsOnTheTempoWhileStoppedAndOnHertzUnsynced)
{
    Transport t;
    t.bpm = 90.0;
    Engine synced;
    synced.prepare (48000.0, 512);
    renderEvents (synced, oneBarSaw(), 24000, {}, 512, t);
    // Half a second at 1.5 beats per second is 0.75 beats, or 0.1875 of a bar.
    EXPECT_NEAR (phaseAfter (synced), 24000 * 1.5 / 48000.0 / 4.0, 1e-4);

    auto s = oneBarSaw();
    s.set ("l1_sync", 0.0f).set ("l1_rate", 1.5f);
    Engine free;
    free.prepare (48000.0, 512);
    renderEvents (free, s, 8000, {}, 512, t);
    EXPECT_NEAR (phaseAfter (free), 8000 / 48000.0 * 1.5, 1e-4);
}

TEST (LfoSync, RetriggeredVoiceLfosRestartWithEachNoteAndFreeOnesFollowTheGlobal)
{
    Snapshot s;
    s.set ("l2_shape", (float) Lfo::sawUp).set ("l2_sync", 0.0f).set ("l2_rate", 1.0f).set ("l2_mode", 1.0f);
    s.set ("l3_sync", 0.0f).set ("l3_rate", 3.0f); // free
    Engine engine;
    engine.prepare (48000.0, 512);
    // A quarter second without a note moves the global LFOs on, so that a voice LFO restarted at
    // the note can be told from one that took the global phase.
    renderEvents (engine, s, 12000, {}, 512);
    renderEvents (engine, s, 4800, { { 0, on (60) } }, 512);
    const auto& v = engine.getVoice (0);
    EXPECT_NEAR (v.lfos[1].phase, 0.1, 1e-3) << "started at the note";
    renderEvents (engine, s, 512, { { 0, on (60) } }, 512); // same key, same voice, restarted
    EXPECT_NEAR (v.lfos[1].phase, 512 / 48000.0, 1e-4);
    // The free LFO took the global phase when the second note began, 16800 samples in: 0.35 s x 3
    // Hz = 1.05, phase 0.05. The last 512 samples are not counted, because the voice does not tick
    // a free LFO itself.
    EXPECT_NEAR (v.lfos[2].phase, std::fmod ((12000 + 4800) / 48000.0 * 3.0, 1.0), 1e-3)
        << "a Free LFO took the global phase";
}

TEST (Lfo, AValueLeftUnreadSettlesToTheBitsATickWouldHaveGiven)
{
    // Two LFOs on the same sequence: one ticked as usual, one through tickUnread, settled only
    // now and then. Wherever the second one is settled (and after every tick that reads), both
    // hold the same bits; phase and random state never differ at all.
    struct Case
    {
        const char* name;
        int shape;
        int mode;
        float rise;
    };
    const Case cases[] = {
        { "sine", Lfo::sine, Lfo::freeRunning, 0.0f },
        { "smooth random", Lfo::smoothRandom, Lfo::freeRunning, 0.0f },
        { "sine with rise", Lfo::sine, Lfo::freeRunning, 0.3f },
        { "one-shot smooth random", Lfo::smoothRandom, Lfo::oneShot, 0.0f },
        { "triangle (never deferred)", Lfo::triangle, Lfo::freeRunning, 0.0f },
        { "grid (never deferred)", Lfo::grid, Lfo::freeRunning, 0.0f },
    };
    // Compares bits, so 0 and -0 count as different, which == would let pass.
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    std::atomic<float> cells[64];
    for (int i = 0; i < 64; ++i)
        cells[i].store ((float) ((i * 37) % 64) / 63.0f);

    for (const auto& c : cases)
    {
        Lfo plain, deferred;
        plain.reseed (31);
        deferred.reseed (31);
        // Draws the step sizes and the settling points. It is separate from the random state of
        // the LFOs, which the test compares.
        uint32_t dice = 99;
        for (int k = 0; k < 2000; ++k)
        {
            LfoParams p;
            p.shape = (float) c.shape;
            p.mode = (float) c.mode;
            p.rise = c.rise;
            // Now and then smoothing comes on for a while: the deferred one must settle first.
            p.smooth = (k / 150) % 3 == 2 ? 0.05f : 0.0f;
            const double phaseStep = 0.002 + 0.05 * (double) ag::xorshiftUnit (dice);
            plain.tick (p.data(), phaseStep, 0.00067f, cells);
            // True means the output is already current; false means it waits for settle(). Phase
            // and random state are current either way.
            const bool upToDate = deferred.tickUnread (p.data(), phaseStep, 0.00067f, cells);
            ASSERT_EQ (plain.phase, deferred.phase) << c.name << " tick " << k;
            ASSERT_EQ (plain.randomState, deferred.randomState) << c.name << " tick " << k;
            // A note restarts the LFO between its tick and whoever reads that tick's value.
            if (k % 300 == 299)
            {
                // Both get the same new seed, possibly while the deferred one still owes a value.
                // Settling below must then give the bits the plain one holds after its own reseed.
                plain.reseed (7u + (uint32_t) k);
                deferred.reseed (7u + (uint32_t) k);
            }
            else if (!upToDate && ag::xorshiftUnit (dice) < 0.8f)
            {
                // Leaves most owed values unsettled, so several ticks can pile up before one
                // settle() has to make up for them.
                continue;
            }
            // Also reached when the tick was up to date, so settling with nothing owed must change
            // nothing.
            deferred.settle();
            ASSERT_TRUE (same (plain.output, deferred.output)) << c.name << " tick " << k;
            ASSERT_TRUE (same (plain.smoothed, deferred.smoothed)) << c.name << " tick " << k;
        }
    }
}

TEST (LfoSync, AVoiceLfoTicksFromTheBlockItsModeTurnsPerVoiceUntilItTurnsFreeAgain)
{
    // Which LFOs a voice ticks follows the mode of the snapshot it renders with, from the first
    // block that brings the change, in both directions.
    Snapshot s;
    s.set ("l2_shape", (float) Lfo::sawUp).set ("l2_sync", 0.0f).set ("l2_rate", 1.0f).set ("l2_mode", 0.0f);
    Engine engine;
    engine.prepare (48000.0, 512);
    renderEvents (engine, s, 4800, { { 0, on (60) } }, 512);
    const auto& v = engine.getVoice (0);
    const double whileFree = v.lfos[1].phase;

    s.set ("l2_mode", 1.0f);
    renderEvents (engine, s, 4800, {}, 512);
    const double perVoice = v.lfos[1].phase;
    // Adding 1 before fmod keeps the difference positive if the phase wrapped in between; 4800
    // samples at 1 Hz are 0.1 of a cycle.
    EXPECT_NEAR (std::fmod (perVoice - whileFree + 1.0, 1.0), 0.1, 1e-3) << "ticked once it ran per voice";

    s.set ("l2_mode", 0.0f);
    renderEvents (engine, s, 4800, {}, 512);
    // Exact equality, since a single tick would already have moved the phase.
    EXPECT_EQ (v.lfos[1].phase, perVoice) << "left alone once free again";
}
