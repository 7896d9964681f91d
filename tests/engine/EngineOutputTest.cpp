// The output stage: master level, soft limiter, mono fold-down and non-finite protection.

#include "EngineTestSupport.h"

#include "engine/SoftClip.h"

#include <limits>

using namespace ag;
using namespace ag::test;

namespace
{
// 0.8 + 0.2 x s (4.5): the largest magnitude the limiter can give, about 1.0032.
const float ceiling = 0.8f + 0.2f * (4.5f * (20.25f + 27.0f) / (9.0f * 20.25f + 27.0f));
} // namespace

// Calls the limiter directly, without an engine, first at chosen points and then over a fine
// sweep.
TEST (EngineOutput, LimiterIsUnityBelowTheKneeAndSoftAbove)
{
    struct Case
    {
        float in, expected;
    };
    // Above 0.8: 0.8 + 0.2 s((|y| - 0.8) / 0.2), s(x) = x (x^2 + 27) / (9 x^2 + 27) clamped at 4.5.
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.5f, 0.5f },
        { -0.8f, -0.8f },
        { 0.9f, 0.8f + 0.2f * (0.5f * (0.25f + 27.0f) / (9.0f * 0.25f + 27.0f)) },
        { -1.0f, -(0.8f + 0.2f * (1.0f * 28.0f / 36.0f)) },
        { 1.7f, 0.8f + 0.2f * (4.5f * (20.25f + 27.0f) / (9.0f * 20.25f + 27.0f)) },
        { 1000.0f, 0.8f + 0.2f * (4.5f * (20.25f + 27.0f) / (9.0f * 20.25f + 27.0f)) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (limitOutputSample (c.in), c.expected, 1e-6f) << c.in;

    float previous = 0.0f;
    // The sweep crosses both the knee at 0.8 and the clamp at 1.7. Equal neighbours are allowed,
    // since the curve is flat beyond the clamp.
    for (float y = 0.0f; y < 3.0f; y += 0.001f)
    {
        const float v = limitOutputSample (y);
        EXPECT_GE (v, previous) << "the limiter must rise monotonically, at " << y;
        EXPECT_LE (v, ceiling);
        previous = v;
    }
    // Infinity must become 0 and not the ceiling, so it is not handled as just a very large input.
    EXPECT_EQ (limitOutputSample (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (limitOutputSample (-std::numeric_limits<float>::infinity()), 0.0f);
}

namespace
{
// Stacks notes three semitones apart from 48, all at sample 0; sixteen of them reach 93.
std::vector<Event> chord (int count)
{
    std::vector<Event> events;
    for (int i = 0; i < count; ++i)
        events.push_back ({ 0, on (48 + 3 * i, 127) });
    return events;
}
} // namespace

// The same loud chord goes through two fresh engines, so only the channel count differs. The exact
// peak of 1.0 tells the mono clamp from the soft curve, whose top is about 1.0032.
TEST (EngineOutput, LoudStereoOutputStaysUnderTheCeilingAndMonoClampsAtOne)
{
    Snapshot s;
    s.set ("master", 6.0f).set ("poly", 16.0f).set ("velo", 0.0f);

    Engine stereo;
    stereo.prepare (48000.0, 512);
    const auto a = renderEvents (stereo, s, 9600, chord (16));
    EXPECT_GT (peak (a), 0.95f) << "sixteen loud voices should drive the limiter";
    EXPECT_LE (peak (a), ceiling);
    EXPECT_TRUE (allFinite (a));

    Engine mono;
    mono.prepare (48000.0, 512);
    const auto m = renderEvents (mono, s, 9600, chord (16), 512, {}, 1);
    EXPECT_EQ (peak (m), 1.0f) << "the mono fold-down is hard-clamped, not soft-limited";
}

// The exact comparison needs two engines with identical input and a stereo peak below 0.8, where
// the limiter leaves samples unchanged; above the knee, the mean of two limited sides would no
// longer match. The lower bound rules out comparing silence with silence.
TEST (EngineOutput, QuietMonoFoldDownIsTheMeanOfBothSidesAtTheSameGain)
{
    Snapshot s;
    s.set ("master", -12.0f);
    Engine stereo, mono;
    stereo.prepare (48000.0, 512);
    mono.prepare (48000.0, 512);
    const auto a = renderEvents (stereo, s, 4800, { { 10, on (60) } });
    const auto m = renderEvents (mono, s, 4800, { { 10, on (60) } }, 512, {}, 1);
    ASSERT_GT (peak (a), 0.01f);
    ASSERT_LT (peak (a), 0.8f);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (m.getSample (0, i), 0.5f * (a.getSample (0, i) + a.getSample (1, i))) << i;
}

// The threshold itself counts as silent, and the result must be exactly zero, not merely tiny. At
// -99 dB the gain is about 0.0000112, still enough for a non-zero peak.
TEST (EngineOutput, MasterAtOrBelowMinus100IsExactSilence)
{
    for (const float dB : { -100.0f, -140.0f })
    {
        Snapshot s;
        s.set ("master", dB);
        Engine engine;
        engine.prepare (48000.0, 512);
        const auto b = renderEvents (engine, s, 4096, chord (4));
        EXPECT_EQ (peak (b), 0.0f) << dB;
    }
    Snapshot s;
    s.set ("master", -99.0f);
    Engine engine;
    engine.prepare (48000.0, 512);
    EXPECT_GT (peak (renderEvents (engine, s, 4096, chord (4))), 0.0f) << "just above -100 dB still sounds";
}

// Puts one non-finite value at a time into an otherwise default patch and renders 12000 frames for
// one, two and three channels. The stereo ceiling also serves for mono, whose clamp at 1 lies
// below it.
TEST (EngineOutput, NonFiniteValuesNeverReachTheOutput)
{
    struct Case
    {
        const char* id;
        float value;
    };
    const Case cases[] = {
        { "master", std::numeric_limits<float>::infinity() },
        { "e1_s", std::numeric_limits<float>::quiet_NaN() },
        { "e1_a", std::numeric_limits<float>::quiet_NaN() },
    };
    for (const auto& c : cases)
    {
        for (const int channels : { 1, 2, 3 })
        {
            Snapshot s;
            s.set (c.id, c.value);
            Engine engine;
            engine.prepare (48000.0, 512);
            const auto b = renderEvents (engine, s, 48000 / 4, chord (3), 512, {}, channels);
            EXPECT_TRUE (allFinite (b)) << c.id << ", " << channels << " channels";
            EXPECT_LE (peak (b), ceiling) << c.id;
            if (channels == 3)
            {
                EXPECT_EQ (b.getMagnitude (2, 0, b.getNumSamples()), 0.0f) << "channel 3 stays silent";
            }
        }
    }
}
