// Where each source goes: Filter 1, Filter 2, both, or straight to a bus; the filters in parallel
// or in series; and the buses the filters feed.

#include "VoiceRenderTestSupport.h"

using namespace ag;
using namespace ag::test;

namespace
{
// Filters that pass their input untouched (mix 0, no drive) at unit gain, so each pass through
// one shows up as exactly one more copy of the source.
Snapshot routingPatch()
{
    auto s = plainOscillatorPatch();
    // Both filters get identical settings, so a level difference between cases can come only from
    // routing, not from the filters themselves.
    for (const juce::String f : { "f1_", "f2_" })
        s.set (f + "on", 1.0f).set (f + "mix", 0.0f).set (f + "drive", 0.0f).set (f + "level", 1.0f).set (f + "pan", 0.0f);
    return s;
}

struct BusLevels
{
    float main, busA, busB;
};

// RMS of each bus over the last chunk (Main after Bus A and Bus B were added into it).
BusLevels renderBuses (const Snapshot& s, int velocity = 127)
{
    // A fresh engine for each call keeps notes and filter state of one case out of the next. It
    // must be prepared before events are rendered.
    Engine engine;
    engine.prepare (48000.0, 512);
    // The note starts at frame 0 and is held through eight blocks of 512, so the measurement falls
    // well after the attack.
    renderEvents (engine, s, 4096, { { 0, on (57, velocity) } });
    const auto rms = [&engine] (int bus) {
        double sum = 0.0;
        for (int i = 0; i < 512; ++i)
            sum += (double) engine.getBus (bus)[i] * engine.getBus (bus)[i];
        return (float) std::sqrt (sum / 512.0);
    };
    // Buffers 0, 2 and 4 are read as Main, Bus A and Bus B.
    return { rms (0), rms (2), rms (4) };
}
} // namespace

// Counts how many copies of the oscillator arrive on each bus, with one unfiltered copy as the
// unit. In parallel, each filter sends a copy to its own bus. In series, Filter 1 feeds Filter 2,
// so only Filter 2's bus matters: with route 2 it receives the direct copy and the one from Filter
// 1, which makes 2.
TEST (Routing, EachRouteReachesItsFiltersAndBuses)
{
    struct Case
    {
        const char* what;
        int route, oscBus, filter1Bus, filter2Bus;
        bool series, filter1On, filter2On;
        // Main includes whatever went to Bus A and Bus B, so a single copy on Bus A counts as main
        // 1 and busA 1.
        float main, busA, busB; // in copies of the source
    };
    const Case cases[] = {
        { "Filter 1 to its bus", 0, 0, 1, 2, false, true, true, 1, 1, 0 },
        { "Filter 2 to its bus", 1, 0, 1, 2, false, true, true, 1, 0, 1 },
        { "Both Filters, parallel, one copy on each bus", 2, 0, 1, 2, false, true, true, 2, 1, 1 },
        { "Both Filters, parallel, twice on one bus", 2, 0, 0, 0, false, true, true, 2, 0, 0 },
        { "Both Filters, series: direct and through Filter 1", 2, 0, 1, 0, true, true, true, 2, 0, 0 },
        { "Series ignores Filter 1's bus", 0, 0, 2, 1, true, true, true, 1, 1, 0 },
        { "Series through a disabled Filter 1", 0, 0, 0, 2, true, false, true, 1, 0, 1 },
        { "Disabled Filter 2 in series passes its input", 0, 0, 0, 2, true, true, false, 1, 0, 1 },
        { "No Filter to Main", 3, 0, 1, 2, false, true, true, 1, 0, 0 },
        { "No Filter to Bus A", 3, 1, 0, 0, false, true, true, 1, 1, 0 },
        { "No Filter to Bus B", 3, 2, 0, 0, true, true, true, 1, 0, 1 },
    };

    auto reference = routingPatch();
    // Route 3 bypasses both filters and bus 0 is Main, which gives exactly one copy.
    reference.set ("oA_route", 3.0f).set ("oA_bus", 0.0f);
    const float one = renderBuses (reference).main;
    // Without this check a silent engine would pass every case, since all expected levels are
    // multiples of this one.
    ASSERT_GT (one, 0.05f);

    for (const auto& c : cases)
    {
        auto s = routingPatch();
        s.set ("oA_route", (float) c.route).set ("oA_bus", (float) c.oscBus);
        s.set ("f1_bus", (float) c.filter1Bus).set ("f2_bus", (float) c.filter2Bus).set ("f_routing", c.series ? 1.0f : 0.0f);
        s.set ("f1_on", c.filter1On ? 1.0f : 0.0f).set ("f2_on", c.filter2On ? 1.0f : 0.0f);
        const auto levels = renderBuses (s);
        // The tolerance is 0.2 % of one copy, far below the whole copy by which a wrong route
        // would differ.
        EXPECT_NEAR (levels.main, c.main * one, 2e-3f * one) << c.what;
        EXPECT_NEAR (levels.busA, c.busA * one, 2e-3f * one) << c.what;
        EXPECT_NEAR (levels.busB, c.busB * one, 2e-3f * one) << c.what;
    }
}

// Sends the oscillator straight to Bus B while both filters are set to cut nearly everything. A
// strong Bus B level therefore shows that neither filter was in the path, and the later renders
// show that velocity and envelope still apply.
TEST (Routing, NoFilterToBusBSkipsBothFiltersButFollowsEnvelopeAndVelocity)
{
    auto s = routingPatch();
    s.set ("oA_route", 3.0f).set ("oA_bus", 2.0f).set ("velo", 1.0f);
    // Filters that would all but silence anything passing through them.
    for (const juce::String f : { "f1_", "f2_" })
        s.set (f + "mix", 1.0f).set (f + "type", 0.0f).set (f + "cutoff", 20.0f).set (f + "key", 0.0f);
    const auto full = renderBuses (s);
    EXPECT_GT (full.busB, 0.1f);
    // Exact zero is expected because nothing is routed to Bus A, not even a faint remainder.
    EXPECT_EQ (full.busA, 0.0f);

    const auto soft = renderBuses (s, 64);
    // With velo at 1 the level is proportional to velocity, so 64 gives 64/127, about 0.504 of the
    // full level.
    EXPECT_NEAR (soft.busB, full.busB * 64.0f / 127.0f, 1e-3f * full.busB);

    // The tiny decay lets the level settle at 0.5 before the last chunk is measured. The baseline
    // was taken before this change and remains valid.
    s.set ("e1_s", 0.5f).set ("e1_d", 0.001f);
    EXPECT_NEAR (renderBuses (s).busB, 0.5f * full.busB, 1e-3f * full.busB);
}

// Checks only presence or absence on each bus, with 0.01 as the threshold, because the sub and
// noise levels are not compared with a reference.
TEST (Routing, SubAndNoiseFollowTheirOwnRoutes)
{
    struct Case
    {
        const char* source;
        int route, bus;
        bool onMain, onA, onB;
    };
    // The source's own bus counts only with route 3. Noise on route 0 with bus 2 is heard on Main
    // alone, because Filter 1 decides; the sub on route 1 with bus 0 reaches Bus B through Filter
    // 2.
    const Case cases[] = { { "sub_", 3, 1, true, true, false }, { "sub_", 3, 2, true, false, true },
                           { "noise_", 3, 1, true, true, false }, { "noise_", 0, 2, true, false, false },
                           { "sub_", 1, 0, true, false, true } };
    for (const auto& c : cases)
    {
        auto s = routingPatch();
        // The oscillator is off so that only the source under test sounds. The filters go to
        // different buses to tell routes 0 and 1 apart.
        s.set ("oA_on", 0.0f).set ("f1_bus", 0.0f).set ("f2_bus", 2.0f);
        s.set (juce::String (c.source) + "on", 1.0f).set (juce::String (c.source) + "route", (float) c.route);
        s.set (juce::String (c.source) + "bus", (float) c.bus);
        const auto levels = renderBuses (s);
        EXPECT_EQ (levels.main > 0.01f, c.onMain) << c.source << " " << c.route << " " << c.bus;
        EXPECT_EQ (levels.busA > 0.01f, c.onA) << c.source << " " << c.route << " " << c.bus;
        EXPECT_EQ (levels.busB > 0.01f, c.onB) << c.source << " " << c.route << " " << c.bus;
    }
}
