// The filters of many voices side by side in lanes against each filter's own processBlock, on every
// lane width this machine runs: the samples, the states and `output` must match to the bit, for
// every type, any mix of types, drive on and off, and inputs that overflow or are not numbers.

#include "engine/VoiceFilterLanes.h"
#include "engine/ChoiceTypes.h"
#include "engine/ParameterSnapshot.h"

#include "LaneTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using ag::test::onEveryTarget;
using ag::test::sameBits;

constexpr float rate = 48000.0f;

// Everything one filter carries to the next sub-block.
std::vector<float> stateOf (const ag::VoiceFilter& f)
{
    std::vector<float> s;
    for (const auto& stage : f.svf)
        s.insert (s.end(), { stage.ic1eq, stage.ic2eq });
    for (const auto& ladder : f.ladders)
        s.insert (s.end(), { ladder.s1, ladder.s2, ladder.s3, ladder.s4, ladder.hp });
    for (const auto& comb : f.combs)
        s.insert (s.end(), { (float) comb.writeIndex, comb.line[(comb.writeIndex + 4095) & 4095] });
    s.push_back (f.output);
    return s;
}

// A filter setting drawn at random over the whole range of every value, drive off for about a
// third of the filters (the drive stage is skipped below 0.01).
std::array<float, ag::slot::filterCount> randomSetting (std::mt19937& rng, int type)
{
    using namespace ag::slot;
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::array<float, filterCount> p{};
    p[filterOn] = 1.0f;
    p[filterType] = (float) type;
    p[filterCutoff] = 20.0f * std::pow (1000.0f, unit (rng));
    p[filterRes] = unit (rng);
    p[filterDrive] = unit (rng) < 0.35f ? 0.0f : unit (rng);
    p[filterKey] = unit (rng);
    p[filterEnv] = 2.0f * unit (rng) - 1.0f;
    p[filterMix] = unit (rng);
    p[filterLevel] = 2.0f * unit (rng);
    p[filterPan] = 2.0f * unit (rng) - 1.0f;
    return p;
}

// Mostly a loud signal, with now and then a value no filter should meet.
float randomInput (std::mt19937& rng, bool edges)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    if (edges)
    {
        std::uniform_int_distribution<int> pick (0, 199);
        switch (pick (rng))
        {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return -std::numeric_limits<float>::infinity();
            case 3: return 3.0e38f;
            case 4: return std::numeric_limits<float>::denorm_min();
            case 5: return -0.0f;
            default: break;
        }
    }
    return 3.0f * unit (rng);
}

struct LanesCase
{
    const char* name;
    std::function<int (std::mt19937&, int)> type; // filter index -> type
    int count;
    bool edges;
};

// Runs `count` filters through a run of sub-blocks both ways and compares after every one.
void compareAcrossVoices (const LanesCase& c, const char* target, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::vector<ag::VoiceFilter> lanes ((size_t) c.count), reference ((size_t) c.count);
    std::vector<std::array<float, ag::slot::filterCount>> settings;
    for (int i = 0; i < c.count; ++i)
        settings.push_back (randomSetting (rng, c.type (rng, i)));

    std::uniform_int_distribution<int> length (1, 32);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int block = 0; block < 40; ++block)
    {
        const int n = block < 3 ? 32 : length (rng);
        std::vector<std::array<float, 32>> l ((size_t) c.count), r ((size_t) c.count);
        std::vector<std::array<float, 32>> refL, refR;
        std::vector<ag::VoiceFilter*> filters;
        std::vector<float*> lefts, rights;
        for (int i = 0; i < c.count; ++i)
        {
            auto& s = settings[(size_t) i];
            // Every few blocks a filter's cutoff and envelope move, as modulation moves them.
            if (block % 3 == 0)
                s[ag::slot::filterCutoff] = 20.0f * std::pow (1000.0f, unit (rng));
            const float pitch = 30.0f + 60.0f * unit (rng), env2 = unit (rng);
            lanes[(size_t) i].setup (s.data(), pitch, env2, rate);
            reference[(size_t) i].setup (s.data(), pitch, env2, rate);
            for (int k = 0; k < n; ++k)
            {
                l[(size_t) i][(size_t) k] = randomInput (rng, c.edges);
                r[(size_t) i][(size_t) k] = randomInput (rng, c.edges);
            }
            filters.push_back (&lanes[(size_t) i]);
            lefts.push_back (l[(size_t) i].data());
            rights.push_back (r[(size_t) i].data());
        }
        refL = l;
        refR = r;

        ag::processFiltersAcrossVoices (filters.data(), lefts.data(), rights.data(), c.count, n);
        for (int i = 0; i < c.count; ++i)
            reference[(size_t) i].processBlock (refL[(size_t) i].data(), refR[(size_t) i].data(), n);

        for (int i = 0; i < c.count; ++i)
        {
            const auto where = [&]
            {
                return std::string (c.name) + " on " + target + ", filter " + std::to_string (i) + " (type " +
                       std::to_string (lanes[(size_t) i].type) + "), block " + std::to_string (block);
            };
            for (int k = 0; k < n; ++k)
            {
                const float a[2] = { l[(size_t) i][(size_t) k], r[(size_t) i][(size_t) k] };
                const float b[2] = { refL[(size_t) i][(size_t) k], refR[(size_t) i][(size_t) k] };
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_TRUE (sameBits (a[ch], b[ch])) << where() << ", channel " << ch << ", sample " << k << ": "
                                                          << std::hexfloat << a[ch] << " against " << b[ch];
            }
            const auto state = stateOf (lanes[(size_t) i]), expected = stateOf (reference[(size_t) i]);
            for (size_t v = 0; v < state.size(); ++v)
                ASSERT_TRUE (sameBits (state[v], expected[v]))
                    << where() << ", state " << v << ": " << std::hexfloat << state[v] << " against " << expected[v];
        }
    }
}

const auto sameType = [] (int type) { return [type] (std::mt19937&, int) { return type; }; };
} // namespace

TEST (FilterStageLanes, EveryTypeMatchesThePerVoiceFilterOnEveryTarget)
{
    onEveryTarget (
        [] (const char* target)
        {
            for (int type = 0; type < ag::filterTypeCount; ++type)
            {
                for (const int count : { 1, 2, 3, 8, 16 })
                {
                    const std::string name = "type " + std::to_string (type) + " x" + std::to_string (count);
                    compareAcrossVoices ({ name.c_str(), sameType (type), count, false }, target,
                                         (uint32_t) (type * 131 + count));
                    compareAcrossVoices ({ name.c_str(), sameType (type), count, true }, target,
                                         (uint32_t) (type * 977 + count));
                }
            }
        });
}

TEST (FilterStageLanes, MixedTypesAndSwitchedOffFiltersMatchThePerVoiceFilter)
{
    const std::vector<LanesCase> cases{
        // Any type on any voice: groups of one, of several, and combs among them.
        { "any type", [] (std::mt19937& rng, int) { return (int) (rng() % ag::filterTypeCount); }, 16, false },
        { "any type, edge inputs", [] (std::mt19937& rng, int) { return (int) (rng() % ag::filterTypeCount); }, 16,
          true },
        // Two kinds interleaved voice by voice: each group's chains are not the voices' order.
        { "ladders and low-passes",
          [] (std::mt19937&, int i) { return i % 2 == 0 ? ag::filterAcidDiode : ag::filterLow24; }, 13, false },
        // The DJ sweep's two halves and its dead zone are three different paths.
        { "DJ sweeps", sameType (ag::filterDjSweep), 16, false },
    };
    onEveryTarget (
        [&] (const char* target)
        {
            for (const auto& c : cases)
                for (uint32_t seed = 1; seed <= 3; ++seed)
                    compareAcrossVoices (c, target, seed);
        });
}
