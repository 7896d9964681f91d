// The noise fill against its scalar reference on every lane width this processor runs, to the bit:
// every kind, stretches of every length a sub-block takes, voices whose filters already hold sound,
// and draws at the generator's edges (the top state that rounds up to 1 and is held below it, the
// one that gives exactly zero).

#include "LaneTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "engine/Noise.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace ag;
using ag::test::onEveryTarget;
using ag::test::sameBits;

namespace
{
// The state whose next xorshift step gives `wanted`: the three steps undone in reverse order.
uint32_t stateBefore (uint32_t wanted)
{
    const auto undoLeft = [] (uint32_t y, int k)
    {
        uint32_t x = y;
        for (int i = 0; i < 32 / k + 1; ++i)
            x = y ^ (x << k);
        return x;
    };
    const auto undoRight = [] (uint32_t y, int k)
    {
        uint32_t x = y;
        for (int i = 0; i < 32 / k + 1; ++i)
            x = y ^ (x >> k);
        return x;
    };
    return undoLeft (undoRight (undoLeft (wanted, 5), 17), 13);
}

// A voice part-way through a sound: its filters and generator at values drawn from rng.
Voice voiceMidSound (std::mt19937& rng, uint32_t randomState)
{
    std::uniform_real_distribution<float> any (-1.5f, 1.5f);
    Voice voice;
    for (auto& b : voice.pink)
        b = any (rng);
    voice.noiseLevel = any (rng);
    voice.noiseCounter = std::uniform_real_distribution<float> (0.0f, 40.0f) (rng);
    voice.randomState = randomState;
    voice.wind.set (800.0f, 0.5f, 48000.0f);
    return voice;
}

void expectSameVoices (const Voice& got, const Voice& expected, const std::string& what)
{
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (sameBits (got.pink[i], expected.pink[i])) << what << " pink state " << i;
    EXPECT_TRUE (sameBits (got.noiseLevel, expected.noiseLevel)) << what;
    EXPECT_TRUE (sameBits (got.noiseCounter, expected.noiseCounter)) << what;
    EXPECT_EQ (got.randomState, expected.randomState) << what;
}
} // namespace

TEST (NoiseKernels, EveryKindGivesTheScalarBitsOverStretchesOfEveryLength)
{
    std::mt19937 rng (31);
    // Ordinary states, and ones whose next draws reach the edges of the unit conversion.
    const uint32_t starts[] = { 0x12345678u,
                                0xdeadbeefu,
                                1u,
                                stateBefore (0xffffffffu),
                                stateBefore (0xffffff80u),
                                stateBefore (0x80000000u),
                                stateBefore (0u + 1u) };
    const float tones[] = { 0.0f, 0.35f, 1.0f };
    const int lengths[] = { 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32 };

    onEveryTarget (
        [&] (const char* target)
        {
            for (int type = noiseWhite; type <= noiseWind + 1; ++type)
                for (const uint32_t start : starts)
                    for (const float tone : tones)
                    {
                        const float m = 1.0f - std::exp (-0.03f * (1.0f + 9.0f * tone));
                        Voice fast = voiceMidSound (rng, start);
                        Voice reference = fast;
                        // Stretches back to back, so states carried from one to the next are checked too.
                        for (const int n : lengths)
                        {
                            float got[32], expected[32];
                            fillNoise (fast, type, tone, m, got, n);
                            fillNoiseScalar (reference, type, tone, m, expected, n);
                            const std::string what = std::string (target) + " type " + std::to_string (type) +
                                                     " start " + std::to_string (start) + " tone " +
                                                     std::to_string (tone) + " length " + std::to_string (n);
                            for (int s = 0; s < n; ++s)
                                ASSERT_TRUE (sameBits (got[s], expected[s]))
                                    << what << " sample " << s << ": " << got[s] << " against " << expected[s];
                            expectSameVoices (fast, reference, what);
                        }
                    }
        });
}

// The edge states really reach the edges: the top state is held just below 1 (a bipolar draw just
// below +1), and the middle one gives exactly zero.
TEST (NoiseKernels, EdgeStatesReachTheConversionEdges)
{
    uint32_t top = stateBefore (0xffffffffu);
    EXPECT_EQ (xorshiftUnit (top), 0.99999994f);
    uint32_t middle = stateBefore (0x80000000u);
    EXPECT_EQ (xorshiftBipolar (middle), 0.0f);
}
