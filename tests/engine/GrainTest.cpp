// The granular cloud rendered a stretch at a time against the same cloud sample by sample.

#include "VoiceRenderTestSupport.h"

#include "engine/Grain.h"
#include "support/EveryLaneWidth.h"

#include <bit>
#include <cmath>

using namespace ag;
using namespace ag::test;

namespace
{
OscillatorState cloudOver (const SampleSlot& slot, int grainLength, double increment)
{
    OscillatorState osc;
    osc.frames = slot.audio.getNumSamples();
    osc.channelL = slot.audio.getReadPointer (0);
    osc.channelR = slot.audio.getReadPointer (slot.audio.getNumChannels() > 1 ? 1 : 0);
    osc.grainLength = grainLength;
    osc.increment = increment;
    return osc;
}

void checkStretchesMatchSampleBySample (bool fromPairs)
{
    const struct Case
    {
        const char* what;
        int frames, grainLength;
        float density, reverse, pitch;
        double increment;
    } cases[] = {
        { "sparse, long grains", 48000, 4800, 5.0f, 0.0f, 0.0f, 1.0 },
        { "every place busy", 48000, 2400, 2000.0f, 0.5f, 1.0f, 1.0 },
        { "short grains reusing places within a stretch", 48000, 16, 6000.0f, 0.3f, 0.5f, 1.3 },
        { "a short sound read fast, forwards and backwards", 300, 400, 800.0f, 0.5f, 2.0f, 3.7 },
    };
    auto slot = makeSlot (48000, [] (int c, int i) { return std::sin (0.013f * (float) i + (float) c); }, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sound = makeSlot (c.frames, [&] (int ch, int i) { return slot->audio.getSample (ch, i); }, 2);
        if (fromPairs)
            sound->analyse();
        const float* pairs = fromPairs ? sound->framePairs.data() : nullptr;
        ASSERT_EQ (fromPairs, pairs != nullptr);
        GrainSettings settings { c.density, 0.4f, 0.8f, c.reverse, c.pitch, 0.7f, 48000.0 };
        auto one = cloudOver (*sound, c.grainLength, c.increment);
        auto stretched = one;
        uint32_t randomOne = 99, randomStretched = 99;
        float left[32], right[32];
        int done = 0, busiest = 0;
        for (int round = 0; round < 600; ++round)
        {
            const int n = 1 + (round * 7) % 32;
            renderGrainBlock (stretched, randomStretched, settings, left, right, n, pairs);
            for (int i = 0; i < n; ++i)
            {
                float l = 0.0f, r = 0.0f;
                scheduleGrain (one, randomOne, settings);
                renderGrains (one, l, r);
                ASSERT_EQ (std::bit_cast<uint32_t> (l), std::bit_cast<uint32_t> (left[i])) << "sample " << done + i;
                ASSERT_EQ (std::bit_cast<uint32_t> (r), std::bit_cast<uint32_t> (right[i])) << "sample " << done + i;
            }
            ASSERT_EQ (std::bit_cast<uint32_t> (one.grainCountdown), std::bit_cast<uint32_t> (stretched.grainCountdown))
                << "after sample " << done + n;
            int active = 0;
            for (int g = 0; g < 24; ++g)
            {
                ASSERT_EQ (one.grains[g].active, stretched.grains[g].active) << "place " << g;
                active += one.grains[g].active ? 1 : 0;
            }
            busiest = std::max (busiest, active);
            done += n;
        }
        EXPECT_EQ (randomOne, randomStretched);
        EXPECT_GT (busiest, 0);
    }
}
} // namespace

// Grains start and end inside a stretch, places are taken again within one, all 24 fill up and
// the read wraps round a short sound: the sums must still come out bit for bit, on every lane
// width.
TEST (Grain, StretchesMatchSampleBySample)
{
    onEveryLaneWidth ([] { checkStretchesMatchSampleBySample (false); });
}

// The same with the grains abreast reading the slot's channels side by side.
TEST (Grain, StretchesFromFramePairsMatchSampleBySample)
{
    onEveryLaneWidth ([] { checkStretchesMatchSampleBySample (true); });
}

// A slot lays its channels side by side frame by frame, a mono sound's one channel twice.
TEST (Grain, SlotsLayTheirChannelsSideBySide)
{
    for (const int channels : { 1, 2 })
    {
        auto slot = makeSlot (1000, [] (int c, int i) { return (float) (c * 10000 + i); }, channels);
        slot->analyse();
        ASSERT_EQ (slot->framePairs.size(), 2000u);
        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_EQ (slot->framePairs[(size_t) (2 * i)], (float) i);
            ASSERT_EQ (slot->framePairs[(size_t) (2 * i + 1)], (float) ((channels - 1) * 10000 + i));
        }
    }
}
