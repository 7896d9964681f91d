// The noise generator's types and rates, and when it runs.

#include "VoiceRenderTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "engine/Noise.h"

using namespace ag;
using namespace ag::test;

TEST (Noise, CrackleClickRatesFollowTheTone)
{
    struct Case
    {
        float tone;
        double perSecond; // (tone x 0.002 + 0.0008) x 48000
    };
    for (const Case c : { Case { 0.0f, 38.4 }, Case { 0.5f, 86.4 }, Case { 1.0f, 134.4 } })
    {
        Voice voice;
        int clicks = 0;
        float loudest = 0.0f;
        // At tone 0, 40 seconds hold about 1536 clicks. A random count of that size strays by
        // roughly its square root, 39 or 2.5 %, which fits inside the 8 % allowed below.
        const int seconds = 40;
        for (int i = 0; i < seconds * 48000; ++i)
        {
            const float v = nextNoiseSample (voice, noiseCrackle, c.tone, 0.5f);
            // Between clicks the output is exactly 0, so a nonzero sample counts as one click.
            clicks += v != 0.0f ? 1 : 0;
            loudest = std::max (loudest, std::abs (v));
        }
        EXPECT_NEAR (clicks / (double) seconds, c.perSecond, 0.08 * c.perSecond) << c.tone;
        EXPECT_LE (loudest, 2.0f);
        EXPECT_GT (loudest, 1.5f);
    }
}

TEST (Noise, DigitalHoldsEachValueForItsStep)
{
    struct Case
    {
        float tone;
        int hold; // a new value every (1 - tone) x 60 + 1 samples, rounded up
    };
    for (const Case c : { Case { 0.0f, 61 }, Case { 1.0f, 1 }, Case { 0.5f, 31 } })
    {
        Voice voice;
        float previous = nextNoiseSample (voice, noiseDigital, c.tone, 0.5f);
        int changes = 0, firstChange = -1, lastChange = -1;
        for (int i = 1; i < 10000; ++i)
        {
            const float v = nextNoiseSample (voice, noiseDigital, c.tone, 0.5f);
            if (v != previous)
            {
                if (firstChange < 0)
                    firstChange = i;
                lastChange = i;
                ++changes;
            }
            previous = v;
        }
        ASSERT_GT (changes, 1);
        // Measures from the first change to the last, leaving out the hold already running at the
        // start and the one cut off at the end. That span encloses one hold fewer than there are
        // changes, which is why at least two are required above.
        EXPECT_NEAR ((double) (lastChange - firstChange) / (changes - 1), c.hold, 0.01) << c.tone;
    }
}

TEST (Noise, WhiteAndPinkStayBoundedAndCentred)
{
    for (const int type : { (int) noiseWhite, (int) noisePink })
        for (const float tone : { 0.0f, 0.7f, 1.0f })
        {
            Voice voice;
            // One-pole low-pass coefficient for a cutoff of 200 x 100^tone Hz: 200 Hz at tone 0,
            // about 5 kHz at 0.7 and 20 kHz at 1.
            const float m = 1.0f - std::exp (-2.0f * 3.14159265f * 200.0f * std::pow (100.0f, tone) / 48000.0f);
            double sum = 0.0, squares = 0.0;
            float loudest = 0.0f;
            const int n = 200000;
            for (int i = 0; i < n; ++i)
            {
                const float v = nextNoiseSample (voice, type, tone, m);
                sum += v;
                squares += (double) v * v;
                loudest = std::max (loudest, std::abs (v));
            }
            EXPECT_LT (std::abs (sum / n), 0.02) << type << " " << tone;
            // A generator stuck at 0 would meet the other two limits, so the level needs a floor
            // as well.
            EXPECT_GT (std::sqrt (squares / n), 0.02) << type << " " << tone;
            EXPECT_LE (loudest, 1.5f) << type << " " << tone;
        }
}

TEST (Noise, FmFromNoiseRunsTheGeneratorWithoutMixingIt)
{
    const auto render = [] (float fmAmount, float noiseOn, float noiseLevel) {
        auto s = plainOscillatorPatch();
        s.set ("oA_w1type", 12.0f).set ("oA_w1amt", fmAmount);
        s.set ("noise_on", noiseOn)
            .set ("noise_level", noiseLevel)
            .set ("noise_type", (float) ag::noiseCrackle)
            .set ("noise_route", 3.0f);
        // A new engine for each call starts from the same random state, so the three renders get
        // the same clicks at the same samples and can be compared exactly.
        Engine engine;
        engine.prepare (48000.0, 512);
        return renderEvents (engine, s, 9600, { { 0, on (60) } });
    };
    const auto plain = render (0.0f, 0.0f, 1.0f);
    const auto modulated = render (1.0f, 0.0f, 1.0f);
    // The noise is switched off here as in the render before, and just its level differs. Any
    // noise leaking into the mix, or a level that scaled the modulation, would make the two
    // differ.
    const auto quietNoise = render (1.0f, 0.0f, 0.0f);

    float difference = 0.0f;
    for (int i = 0; i < 9600; ++i)
    {
        difference = std::max (difference, std::abs (plain.getSample (0, i) - modulated.getSample (0, i)));
        ASSERT_EQ (modulated.getSample (0, i), quietNoise.getSample (0, i)) << "the noise itself stays unmixed";
    }
    EXPECT_GT (difference, 0.01f) << "crackle clicks reach the oscillator's phase";
}

TEST (Noise, WindIsABoundedBandPass)
{
    auto s = plainOscillatorPatch();
    s.set ("oA_on", 0.0f)
        .set ("noise_on", 1.0f)
        .set ("noise_type", (float) ag::noiseWind)
        .set ("noise_level", 1.0f)
        .set ("noise_route", 3.0f);
    Engine engine;
    engine.prepare (48000.0, 512);
    const auto b = renderEvents (engine, s, 48000, { { 0, on (60) } });
    EXPECT_TRUE (allFinite (b));
    EXPECT_GT (rms (b, 0, 4800, 40000), 0.01f);
    EXPECT_LT (peak (b), 1.01f);
}

// A stretch of noise is the same as that many single samples, states carried over included:
// the voice renders in stretches of varying length.
TEST (Noise, StretchesMatchSingleSamples)
{
    // Runs one number past noiseWind, so both functions must also agree on a type outside the
    // named ones.
    for (int type = noiseWhite; type <= noiseWind + 1; ++type)
    {
        for (const float tone : { 0.0f, 0.7f })
        {
            Voice one, stretched;
            // Wind uses a filter kept in the voice. No engine sets it up here, so it is given its
            // values by hand, the same for both voices.
            one.wind.set (800.0f, 0.5f, 48000.0f);
            stretched.wind = one.wind;
            const float m = 0.3f;
            float block[32];
            // No length may exceed the 32 samples of block. Forty rounds make 595 samples, with
            // single samples, odd lengths and full blocks following one another.
            int lengths[] = { 1, 7, 32, 3, 32, 17 };
            for (int round = 0; round < 40; ++round)
            {
                const int n = lengths[round % 6];
                fillNoise (stretched, type, tone, m, block, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (nextNoiseSample (one, type, tone, m), block[i])
                        << "type " << type << ", tone " << tone << ", round " << round << ", sample " << i;
            }
            // Equal output is not enough: a stretch that drew a different count of random numbers
            // would put the next one out of step.
            EXPECT_EQ (one.randomState, stretched.randomState) << type;
        }
    }
}
