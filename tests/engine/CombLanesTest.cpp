// A comb's samples in vectors against Comb::process sample by sample, on every lane width this
// machine runs: the outputs, the whole line and the write index must match to the bit. The delays
// sit on both sides of the shortest one the vectors take for each width, at the clamp's ends and a
// hair above whole numbers (where a read rounds up to the wrap); the spans start anywhere on the
// line, near its end too, and run odd lengths; the inputs overflow and are not numbers.

#include "engine/FilterStageKernels.h"
#include "engine/VoiceFilter.h"

#include "LaneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using ag::test::onEveryTarget;
using ag::test::sameBits;

struct CombCase
{
    float delay;
    int writeIndex;
};

std::vector<float> inputs (std::mt19937& rng, int n, bool edges)
{
    std::uniform_real_distribution<float> wide (-3.0f, 3.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = wide (rng);
    if (edges && n > 5)
    {
        x[1] = std::numeric_limits<float>::quiet_NaN();
        x[3] = std::numeric_limits<float>::infinity();
        x[4] = -std::numeric_limits<float>::infinity();
        x[(size_t) n - 1] = 1e30f;
    }
    return x;
}
} // namespace

TEST (CombLanes, MatchesTheCombSampleBySampleOnEveryTarget)
{
    std::vector<CombCase> cases;
    for (const float delay : { 1.0f, 2.5f, 4.0f, 5.0f, 8.999f, 9.0f, 9.5f, 16.99f, 17.0f, 17.25f, 33.7f, 480.0f,
                               2047.3f, 4093.9f, 4094.0f, 5000.0f })
        for (const int at : { 0, 3, 1000, 4087, 4095 })
            cases.push_back ({ delay, at });
    // Just above a whole-number delay at that very write index: the read rounds up to the wrap.
    for (const int at : { 9, 17, 40, 1500 })
        cases.push_back ({ std::nextafter ((float) at, 4096.0f), at });

    onEveryTarget (
        [&] (const char* target)
        {
            std::mt19937 rng (7);
            std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
            for (const auto& c : cases)
            {
                for (int kind = 0; kind < 3; ++kind)
                {
                    for (const int n : { 1, 7, 31, 32, 33 })
                    {
                        for (const bool edges : { false, true })
                        {
                            auto lanes = std::make_unique<ag::Comb>();
                            for (auto& v : lanes->line)
                                v = unit (rng);
                            lanes->writeIndex = c.writeIndex;
                            auto reference = std::make_unique<ag::Comb> (*lanes);
                            const float amount = kind == 1 ? 0.97f : 0.6f;
                            const auto x = inputs (rng, n, edges);

                            std::vector<float> got ((size_t) n), expected ((size_t) n);
                            int done = ag::filterlanes::runCombLanes (kind, lanes->line, lanes->writeIndex, x.data(),
                                                                      got.data(), n, c.delay, amount);
                            ASSERT_GE (done, 0);
                            ASSERT_LE (done, n);
                            for (; done < n; ++done)
                                got[(size_t) done] =
                                    ag::Comb::process (*lanes, x[(size_t) done], c.delay, amount, kind);
                            for (int i = 0; i < n; ++i)
                                expected[(size_t) i] =
                                    ag::Comb::process (*reference, x[(size_t) i], c.delay, amount, kind);

                            const auto where = [&]
                            {
                                return ::testing::Message()
                                       << target << ", kind " << kind << ", delay " << std::hexfloat << c.delay
                                       << std::defaultfloat << ", from " << c.writeIndex << ", " << n << " samples"
                                       << (edges ? ", edge inputs" : "");
                            };
                            ASSERT_EQ (lanes->writeIndex, reference->writeIndex) << where();
                            for (int i = 0; i < n; ++i)
                                ASSERT_TRUE (sameBits (got[(size_t) i], expected[(size_t) i]))
                                    << where() << ", sample " << i << ": " << got[(size_t) i] << " against "
                                    << expected[(size_t) i];
                            for (int i = 0; i < 4096; ++i)
                                ASSERT_TRUE (sameBits (lanes->line[i], reference->line[i]))
                                    << where() << ", line " << i;
                        }
                    }
                }
            }
        });
}

// The vectors take a span only when the delay keeps every read behind what the span writes, and
// then they take all its whole vectors: a delay too short for this width leaves the span to the
// caller, and a long one leaves only the samples past the last whole vector.
TEST (CombLanes, TakesWholeVectorsOnlyWhereTheDelayAllows)
{
    onEveryTarget (
        [] (const char* target)
        {
            const int lanes = ag::filterlanes::lanesPerVector();
            auto comb = std::make_unique<ag::Comb>();
            std::vector<float> x (67, 0.25f), y (67);
            EXPECT_EQ (ag::filterlanes::runCombLanes (0, comb->line, comb->writeIndex, x.data(), y.data(), 67,
                                                      (float) lanes + 0.5f, 0.5f),
                       0)
                << target;
            EXPECT_EQ (comb->writeIndex, 0) << target;
            EXPECT_EQ (ag::filterlanes::runCombLanes (0, comb->line, comb->writeIndex, x.data(), y.data(), 67,
                                                      (float) lanes + 1.0f, 0.5f),
                       67 / lanes * lanes)
                << target;
            EXPECT_EQ (comb->writeIndex, 67 / lanes * lanes) << target;
        });
}
