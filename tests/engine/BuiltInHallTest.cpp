// The generated default impulse, and that a rack built for an offline render plays it from the
// first sample.

#include "RackModuleTestSupport.h"

#include "engine/BuiltInHall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ag;
using namespace ag::test;

namespace
{
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

float channelRms (const juce::AudioBuffer<float>& b, int ch, int start, int end)
{
    return b.getRMSLevel (ch, start, end - start);
}
} // namespace

TEST (BuiltInHall, IsThreeAndAHalfSecondsOfDecayingStereoNoise)
{
    for (double sampleRate : { 48000.0, 44100.0, 96000.0 })
    {
        const auto hall = makeBuiltInHall (sampleRate);
        ASSERT_EQ (hall.getNumChannels(), 2);
        EXPECT_EQ (hall.getNumSamples(), (int) (3.5 * sampleRate));

        EXPECT_EQ (hall.getSample (0, 0), 0.0f); // the fade-in starts at 0
        EXPECT_EQ (hall.getSample (1, 0), 0.0f);
        EXPECT_NE (std::memcmp (hall.getReadPointer (0), hall.getReadPointer (1), sizeof (float) * 1000), 0);

        const int quarter = (int) (0.25 * sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float early = channelRms (hall, ch, quarter / 10, quarter);
            const float late = channelRms (hall, ch, hall.getNumSamples() - quarter, hall.getNumSamples());
            EXPECT_GT (early, 0.0f);
            EXPECT_LT (late, early * 0.01f); // e^-2t over three seconds: about -55 dB
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hall.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (hall.getSample (ch, i)));
    }
}

TEST (BuiltInHall, IsTheSameEveryTime)
{
    EXPECT_TRUE (sameSamples (makeBuiltInHall (48000.0), makeBuiltInHall (48000.0)));
    EXPECT_TRUE (sameSamples (makeBuiltInHall (44100.0), makeBuiltInHall (44100.0)));
}

TEST (BuiltInHall, DarkensOverTime)
{
    // The low-pass coefficient rises from 0.2 to 0.95: the share of sample-to-sample change
    // (high frequencies) falls between the start and the end of the tail.
    const auto hall = makeBuiltInHall (48000.0);
    const auto brightness = [&] (int start, int end) {
        double diff = 0.0, level = 0.0;
        for (int i = start + 1; i < end; ++i)
        {
            const double d = hall.getSample (0, i) - hall.getSample (0, i - 1);
            diff += d * d;
            level += (double) hall.getSample (0, i) * hall.getSample (0, i);
        }
        return diff / level;
    };
    EXPECT_GT (brightness (1000, 20000), 3.0 * brightness (140000, 168000));
}

// A bounce prepares its private engine at its own rate and only then loads the hall; the hall
// must already play in the first block, and two such renders must be identical.
TEST (BuiltInHall, ARackPreparedForAnOfflineRenderPlaysItFromTheFirstSample)
{
    constexpr double bounceRate = 96000.0;
    auto params = defaultRackParams();
    params[slot::revOn] = 1.0f;
    params[slot::revType] = 4.0f;
    params[slot::revMix] = 1.0f;

    Stereo renders[2];
    for (auto& render : renders)
    {
        EffectsRack rack;
        rack.prepare (bounceRate, 512);
        rack.loadBuiltInHall();
        EXPECT_EQ (rack.impulseName, "Built-in Hall");
        render = Stereo (4096);
        render.left[0] = render.right[0] = 1.0f;
        runModule (rack, EffectsRack::reverb, render, params);
    }
    EXPECT_TRUE (renders[0] == renders[1]);

    // Mix 1: half the dry click plus the hall, generated at the bounce's rate and normalised the
    // framework's way (0.125 / the root of the larger channel's energy).
    const auto hall = makeBuiltInHall (bounceRate);
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0;
        for (int i = 0; i < hall.getNumSamples(); ++i)
            sum += (double) hall.getSample (ch, i) * hall.getSample (ch, i);
        energy = std::max (energy, sum);
    }
    const float scale = 0.125f / (float) std::sqrt (energy);

    for (int i = 0; i < 4096; ++i)
    {
        const float dry = i == 0 ? 0.5f : 0.0f;
        ASSERT_NEAR (renders[0].left[(size_t) i], dry + scale * hall.getSample (0, i), 1.0e-5f) << i;
        ASSERT_NEAR (renders[0].right[(size_t) i], dry + scale * hall.getSample (1, i), 1.0e-5f) << i;
    }
}
