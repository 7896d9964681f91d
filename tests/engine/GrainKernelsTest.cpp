// The grain loop's wide form on every lane width this processor runs, against the scalar form, to
// the bit: the samples of each grain, the state each grain is left in, and the sum of the rows.

#include "engine/Grain.h"
#include "engine/GrainKernels.h"
#include "support/EveryLaneWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace ag;
using ag::test::onEveryLaneWidth;

namespace
{
uint32_t bitsOf (float x)
{
    return std::bit_cast<uint32_t> (x);
}

uint64_t bitsOf (double x)
{
    return std::bit_cast<uint64_t> (x);
}

// A sound of `frames` frames: random values of every size, with zeros of both signs, values that
// overflow when they meet, and the tiniest subnormals among them.
struct Sound
{
    std::vector<float> left, right;

    Sound (int frames, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> any (-1.0f, 1.0f);
        std::uniform_int_distribution<int> pick (0, 19);
        for (auto* channel : { &left, &right })
        {
            channel->resize ((size_t) frames);
            for (auto& x : *channel)
            {
                switch (pick (rng))
                {
                    case 0: x = 0.0f; break;
                    case 1: x = -0.0f; break;
                    case 2: x = std::numeric_limits<float>::denorm_min(); break;
                    case 3: x = 3.0e38f * any (rng); break;
                    default: x = any (rng); break;
                }
            }
        }
        // The first frame is where a read clamped at the start lands.
        left[0] = -0.0f;
        for (size_t i = 0; i < left.size(); ++i)
        {
            pairs.push_back (left[i]);
            pairs.push_back (right[i]);
        }
    }

    // Both channels side by side, as a slot lays them out for the grains.
    std::vector<float> pairs;
};

OscillatorState cloudOver (const Sound& sound)
{
    OscillatorState osc;
    osc.frames = (int) sound.left.size();
    osc.channelL = sound.left.data();
    osc.channelR = sound.right.data();
    return osc;
}

// A grain somewhere in its life: the window at a random angle, a read position in, at or outside
// the sound's span (including -0), forwards or backwards at any speed up to past the whole span.
Grain randomGrain (std::mt19937& rng, int frames, int n)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_int_distribution<int> pick (0, 9);
    const double span = frames - 2;
    Grain g;
    g.active = true;
    g.length = n + (int) (unit (rng) * 5000.0);
    g.age = (int) (unit (rng) * (g.length - n));
    const double angle = unit (rng) * 3.14159, stepAngle = 3.14159 / g.length;
    g.windowSin = std::sin (angle);
    g.windowCos = std::cos (angle);
    g.stepSin = std::sin (stepAngle);
    g.stepCos = std::cos (stepAngle);
    switch (pick (rng))
    {
        case 0: g.position = -0.0; break;
        case 1: g.position = 0.0; break;
        case 2: g.position = span; break;
        case 3: g.position = std::nextafter (span, 0.0); break;
        case 4: g.position = -unit (rng) * 3.0; break;
        case 5: g.position = span + unit (rng) * 3.0; break;
        default: g.position = unit (rng) * span; break;
    }
    g.direction = unit (rng) < 0.4 ? -1 : 1;
    switch (pick (rng))
    {
        case 0: g.increment = 0.0; break;
        case 1: g.increment = span * (1.0 + unit (rng)); break;
        default: g.increment = std::exp2 (4.0 * unit (rng) - 2.0); break;
    }
    g.panL = (float) unit (rng);
    g.panR = (float) unit (rng);
    return g;
}

void expectSameGrain (const Grain& expected, const Grain& actual)
{
    EXPECT_EQ (bitsOf (expected.windowSin), bitsOf (actual.windowSin));
    EXPECT_EQ (bitsOf (expected.windowCos), bitsOf (actual.windowCos));
    EXPECT_EQ (bitsOf (expected.position), bitsOf (actual.position));
    EXPECT_EQ (expected.age, actual.age);
    EXPECT_EQ (expected.active, actual.active);
}

// Renders the grains once one by one in the scalar form and once abreast from the given layout of
// the sound (frame pairs, or the channels apart when pairs is null): the rows and the state each
// grain is left in must be the scalar form's, sample by sample, and nothing past the stretch may
// be written.
void expectRowsMatchTheScalarGrains (std::vector<Grain> scalar, const OscillatorState& osc, int n, const float* pairs)
{
    const int count = (int) scalar.size();
    auto wide = scalar;
    std::vector<float> expectL (24 * grainRowLength, -0.0f), expectR = expectL;
    std::vector<float> rowsL (24 * grainRowLength, 12345.0f), rowsR = rowsL;
    std::vector<Grain*> pointers;
    for (int g = 0; g < count; ++g)
    {
        renderGrainSpan (scalar[(size_t) g], osc, expectL.data() + g * grainRowLength,
                         expectR.data() + g * grainRowLength, n);
        pointers.push_back (&wide[(size_t) g]);
    }
    renderGrainRows (pointers.data(), count, osc, rowsL.data(), rowsR.data(), n, pairs);
    for (int g = 0; g < count; ++g)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto at = (size_t) (g * grainRowLength + i);
            ASSERT_EQ (bitsOf (expectL[at]), bitsOf (rowsL[at])) << "grain " << g << ", left " << i;
            ASSERT_EQ (bitsOf (expectR[at]), bitsOf (rowsR[at])) << "grain " << g << ", right " << i;
        }
        if (n < grainRowLength)
        {
            EXPECT_EQ (rowsL[(size_t) (g * grainRowLength + n)], 12345.0f);
            EXPECT_EQ (rowsR[(size_t) (g * grainRowLength + n)], 12345.0f);
        }
        expectSameGrain (scalar[(size_t) g], wide[(size_t) g]);
    }
    EXPECT_EQ (rowsL[(size_t) (count * grainRowLength)], 12345.0f) << "a row past the grains";
}
} // namespace

// Every count of grains from one to more than two groups of lanes, every stretch length, sounds
// as short as two frames: each row holds what renderGrainSpan adds for its grain, sign of zero
// and all (it adds onto -0, which changes nothing), and every grain moves on the same way; read
// from the two channels and from the channels side by side.
TEST (GrainKernels, RowsMatchTheScalarGrain)
{
    onEveryLaneWidth ([] {
        std::mt19937 rng (7);
        for (const int frames : { 2, 3, 40, 48000 })
        {
            const Sound sound (frames, rng);
            const auto osc = cloudOver (sound);
            for (int numGrains = 1; numGrains <= 9; ++numGrains)
            {
                for (const int n : { 1, 3, 4, 7, 8, 13, 16, 31, 32 })
                for (const bool fromPairs : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << frames << " frames, " << numGrains << " grains, " << n
                                                     << " samples" << (fromPairs ? ", from pairs" : ""));
                    std::vector<Grain> grains;
                    for (int g = 0; g < numGrains; ++g)
                        grains.push_back (randomGrain (rng, frames, n));
                    expectRowsMatchTheScalarGrains (grains, osc, n, fromPairs ? sound.pairs.data() : nullptr);
                }
            }
        }
    });
}

// A grain whose last samples fall in the stretch ends with it; one with more to go sounds on.
TEST (GrainKernels, GrainsEndWhenTheirLengthIsUsed)
{
    onEveryLaneWidth ([] {
        std::mt19937 rng (3);
        const Sound sound (1000, rng);
        const auto osc = cloudOver (sound);
        Grain ending = randomGrain (rng, 1000, 32), going = ending;
        ending.length = 100;
        ending.age = 68;
        going.length = 101;
        going.age = 68;
        Grain* grains[] = { &ending, &going };
        float rowsL[2 * grainRowLength], rowsR[2 * grainRowLength];
        renderGrainRows (grains, 2, osc, rowsL, rowsR, 32);
        EXPECT_FALSE (ending.active);
        EXPECT_TRUE (going.active);
        EXPECT_EQ (going.age, 100);
    });
}

// The rows are added onto zero in the order given, one at a time, on every stretch length, and
// nothing past the stretch is written.
TEST (GrainKernels, RowSumsTakeTheRowsInOrder)
{
    onEveryLaneWidth ([] {
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> any (-1.0f, 1.0f);
        std::vector<float> rows (24 * grainRowLength);
        for (auto& x : rows)
            x = any (rng) * std::exp2 (std::floor (any (rng) * 30.0f));
        // A -0 row sample must come out +0, as it does added onto a zeroed sample.
        for (size_t i = 0; i < rows.size(); i += 7)
            rows[i] = -0.0f;
        // Large and small values in turn, so that a different order of adding rounds differently.
        const int orders[][6] = { { 0, 1, 2, 3, 4, 5 }, { 5, 4, 3, 2, 1, 0 }, { 23, 0, 11, 7, 7, 2 } };
        for (const auto& order : orders)
        {
            for (int numRows = 0; numRows <= 6; ++numRows)
            {
                for (const int n : { 1, 5, 8, 15, 16, 17, 32 })
                {
                    float out[grainRowLength], expected[grainRowLength];
                    for (int i = 0; i < grainRowLength; ++i)
                        out[i] = expected[i] = any (rng);
                    for (int i = 0; i < n; ++i)
                    {
                        expected[i] = 0.0f;
                        for (int r = 0; r < numRows; ++r)
                            expected[i] += rows[(size_t) (order[r] * grainRowLength + i)];
                    }
                    sumGrainRows (rows.data(), order, numRows, out, n);
                    for (int i = 0; i < grainRowLength; ++i)
                        ASSERT_EQ (bitsOf (expected[i]), bitsOf (out[i]))
                            << numRows << " rows, " << n << " samples, sample " << i;
                }
            }
        }
    });
}

namespace
{
// Grains well inside the sound take a loop without the clamp and the wrap. At the edges of that
// (a frame from the start, the prefetch's reach from the end), on either side and at every
// speed, the rows and the state left must still be the scalar form's, also when only some of
// the grains abreast are inside, whichever layout of the sound they read.
std::vector<Grain> grainsAtTheEdges (int frames, int n)
{
    const double span = frames - 2;
    const double starts[] = { 0.0, 1.0, std::nextafter (1.0, 0.0), 1.0 + 1.0e-9, 2.5, span - 64.0,
                              std::nextafter (span - 64.0, span), span - 65.5, span - 1.0, span };
    const double speeds[] = { 0.0, 1.0e-300, 0.03, 1.0, 2.0 / n, 2.5, 64.0 / n, 40.0 };
    std::vector<Grain> grains;
    for (const double start : starts)
        for (const double speed : speeds)
            for (const int direction : { 1, -1 })
            {
                Grain g;
                g.active = true;
                g.length = 100000;
                g.age = 10;
                g.windowSin = std::sin (0.2);
                g.windowCos = std::cos (0.2);
                g.stepSin = std::sin (3.14159 / g.length);
                g.stepCos = std::cos (3.14159 / g.length);
                g.position = start;
                g.direction = direction;
                g.increment = speed;
                g.panL = 0.7f;
                g.panR = 0.3f;
                grains.push_back (g);
            }
    return grains;
}
} // namespace

TEST (GrainKernels, RowsMatchTheScalarGrainAtTheEdgesOfTheSound)
{
    onEveryLaneWidth ([] {
        std::mt19937 rng (5);
        for (const int frames : { 129, 130, 131, 200, 48000 })
        {
            const Sound sound (frames, rng);
            const auto osc = cloudOver (sound);
            for (const int n : { 1, 2, 8, 31, 32 })
            for (const bool fromPairs : { false, true })
            {
                const auto all = grainsAtTheEdges (frames, n);
                // Groups of one to five neighbours in the list, so that a group of lanes holds
                // grains on both sides of an edge as well as all on one side.
                for (int size = 1; size <= 5; ++size)
                {
                    for (size_t first = 0; first + (size_t) size <= all.size(); first += (size_t) size)
                    {
                        SCOPED_TRACE (testing::Message() << frames << " frames, " << n << " samples, grains "
                                                         << first << " to " << first + (size_t) size - 1
                                                         << (fromPairs ? ", from pairs" : ""));
                        expectRowsMatchTheScalarGrains (
                            std::vector<Grain> (all.begin() + (long) first, all.begin() + (long) first + size), osc, n,
                            fromPairs ? sound.pairs.data() : nullptr);
                    }
                }
            }
        }
    });
}

namespace
{
// The end of the granular block as it was taken sample by sample: the cloud's gain, both warps
// through their one-value forms, then the check for non-finite values.
void finishSampleBySample (float gain, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                           float* left, float* right, int n)
{
    for (int s = 0; s < n; ++s)
    {
        float l = left[s] * gain, r = right[s] * gain;
        const float outs[3] = { in.oscillators[0][s], in.oscillators[1][s], in.oscillators[2][s] };
        l = w2.amplitude (w1.amplitude (l, outs), outs);
        r = w2.amplitude (w1.amplitude (r, outs), outs);
        if (! std::isfinite (l) || ! std::isfinite (r))
            l = r = 0.0f;
        left[s] = l;
        right[s] = r;
    }
}

float anyValue (std::mt19937& rng)
{
    std::uniform_real_distribution<float> any (-1.0f, 1.0f);
    switch (std::uniform_int_distribution<int> (0, 15) (rng))
    {
        case 0: return 0.0f;
        case 1: return -0.0f;
        case 2: return std::numeric_limits<float>::denorm_min();
        case 3: return std::numeric_limits<float>::quiet_NaN();
        case 4: return -std::numeric_limits<float>::infinity();
        case 5: return 3.0e38f * any (rng);
        case 6: return 0.5f; // a bit crusher's rounding tie at some amounts
        default: return any (rng) * 3.0f;
    }
}
} // namespace

// Every pair of warp types (only the amplitude ones act), amounts at both ends and between, and
// samples and ring sources holding zeros of both signs, subnormals, NaN, infinities and values
// that overflow when driven: the block form gives the sample-by-sample bits on every stretch.
TEST (GrainKernels, FinishMatchesTheStepsSampleBySample)
{
    onEveryLaneWidth ([] {
        std::mt19937 rng (17);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int type1 = 0; type1 < warpCount; ++type1)
        {
            for (int type2 = 0; type2 < warpCount; ++type2)
            {
                const float amounts[] = { 0.0f, 1.0f, unit (rng) };
                PreparedWarp w1, w2;
                w1.prepare (type1, amounts[(type1 + type2) % 3]);
                w2.prepare (type2, amounts[(type1 * 7 + type2) % 3]);
                for (const int n : { 1, 5, 8, 15, 16, 17, 31, 32 })
                {
                    SCOPED_TRACE (testing::Message() << "warps " << type1 << " and " << type2 << ", " << n
                                                     << " samples");
                    float sources[3][grainRowLength], noise[grainRowLength] {};
                    for (auto& source : sources)
                        for (auto& x : source)
                            x = anyValue (rng);
                    const WarpSources in { { sources[0], sources[1], sources[2] }, noise };
                    float left[grainRowLength], right[grainRowLength];
                    for (int s = 0; s < grainRowLength; ++s)
                    {
                        left[s] = anyValue (rng);
                        right[s] = anyValue (rng);
                    }
                    float expectL[grainRowLength], expectR[grainRowLength];
                    std::copy_n (left, grainRowLength, expectL);
                    std::copy_n (right, grainRowLength, expectR);
                    const float gain = 0.1f + unit (rng);
                    finishSampleBySample (gain, w1, w2, in, expectL, expectR, n);
                    finishGrainBlock (gain, w1, w2, in, left, right, n);
                    // Past the stretch nothing is written.
                    for (int s = 0; s < grainRowLength; ++s)
                    {
                        ASSERT_EQ (bitsOf (expectL[s]), bitsOf (left[s])) << "left " << s;
                        ASSERT_EQ (bitsOf (expectR[s]), bitsOf (right[s])) << "right " << s;
                    }
                }
            }
        }
    });
}

namespace
{
// A cloud whose reads all lie well inside the sound, so that every group takes the loop without
// the clamp and the wrap: read positions on whole frames, a hair below them (a fraction just under
// one, where the frame index turns over) and between, at speeds that keep them on whole frames,
// creep across them or skip frames, both ways.
std::vector<Grain> grainsWellInside (std::mt19937& rng, int count)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double speeds[] = { 0.0, 1.0, std::nextafter (1.0, 0.0), 0.5, 1.0e-9, 2.0, 3.75 };
    std::vector<Grain> grains;
    for (int g = 0; g < count; ++g)
    {
        const double frame = 1000.0 + std::floor (unit (rng) * 40000.0);
        const double starts[] = { frame, std::nextafter (frame, 0.0), std::nextafter (frame, 1.0e9), frame + 0.5 };
        Grain grain;
        grain.active = true;
        grain.length = 100000;
        grain.age = (int) (unit (rng) * 1000.0);
        const double angle = unit (rng) * 3.14159;
        grain.windowSin = std::sin (angle);
        grain.windowCos = std::cos (angle);
        grain.stepSin = std::sin (3.14159 / grain.length);
        grain.stepCos = std::cos (3.14159 / grain.length);
        grain.position = starts[(size_t) g % 4];
        grain.direction = g % 3 == 1 ? -1 : 1;
        grain.increment = speeds[(size_t) (g + g / 4) % 7];
        grain.panL = (float) unit (rng);
        grain.panR = (float) unit (rng);
        grains.push_back (grain);
    }
    return grains;
}
} // namespace

// Every count of grains (whole groups of lanes and groups partly used) and every stretch length,
// odd ones included, read from either layout of the sound: the rows and the state left are the
// scalar form's, sample by sample, also where a read sits on or just below a whole frame.
TEST (GrainKernels, RowsMatchTheScalarGrainWellInsideTheSound)
{
    onEveryLaneWidth (
        []
        {
            std::mt19937 rng (13);
            const Sound sound (48000, rng);
            const auto osc = cloudOver (sound);
            for (int numGrains = 1; numGrains <= 11; ++numGrains)
                for (const int n : { 1, 2, 3, 6, 8, 9, 10, 15, 16, 17, 30, 31, 32 })
                    for (const bool fromPairs : { false, true })
                    {
                        SCOPED_TRACE (testing::Message() << numGrains << " grains, " << n << " samples"
                                                         << (fromPairs ? ", from pairs" : ""));
                        expectRowsMatchTheScalarGrains (grainsWellInside (rng, numGrains), osc, n,
                                                        fromPairs ? sound.pairs.data() : nullptr);
                    }
        });
}

// A cloud whose rows are all grains abreast, in place order, summed without passing through the
// rows: the same bits as the rows added onto zero one after another (a -0 sample comes out +0),
// for every count of grains, whole and part-used groups of lanes, and every stretch length, with
// grains inside the sound and at its edges; the grains move on as renderGrainRows moves them.
TEST (GrainKernels, CloudSumsWithoutRowsMatchTheRowsAddedInOrder)
{
    onEveryLaneWidth (
        []
        {
            std::mt19937 rng (17);
            const Sound sound (48000, rng);
            const auto osc = cloudOver (sound);
            for (int numGrains = 0; numGrains <= 11; ++numGrains)
                for (const int n : { 1, 3, 8, 9, 16, 17, 31, 32 })
                    for (const bool inside : { false, true })
                        for (const bool fromPairs : { false, true })
                        {
                            SCOPED_TRACE (testing::Message()
                                          << numGrains << " grains, " << n << " samples"
                                          << (inside ? ", inside" : ", anywhere") << (fromPairs ? ", from pairs" : ""));
                            std::vector<Grain> viaRows =
                                inside ? grainsWellInside (rng, numGrains) : std::vector<Grain>();
                            for (int g = 0; !inside && g < numGrains; ++g)
                                viaRows.push_back (randomGrain (rng, 48000, n));
                            auto direct = viaRows;
                            std::vector<Grain*> rowGrains, directGrains;
                            for (int g = 0; g < numGrains; ++g)
                            {
                                rowGrains.push_back (&viaRows[(size_t) g]);
                                directGrains.push_back (&direct[(size_t) g]);
                            }
                            const float* pairs = fromPairs ? sound.pairs.data() : nullptr;
                            std::vector<float> rowsL (24 * grainRowLength), rowsR = rowsL;
                            renderGrainRows (rowGrains.data(), numGrains, osc, rowsL.data(), rowsR.data(), n, pairs);
                            float expectL[grainRowLength], expectR[grainRowLength];
                            for (int i = 0; i < n; ++i)
                            {
                                expectL[i] = expectR[i] = 0.0f;
                                for (int g = 0; g < numGrains; ++g)
                                {
                                    expectL[i] += rowsL[(size_t) (g * grainRowLength + i)];
                                    expectR[i] += rowsR[(size_t) (g * grainRowLength + i)];
                                }
                            }

                            float left[grainRowLength], right[grainRowLength];
                            std::fill_n (left, grainRowLength, 777.0f);
                            std::fill_n (right, grainRowLength, 777.0f);
                            std::vector<float> unused (24 * grainRowLength, 12345.0f);
                            renderGrainCloud (directGrains.data(), numGrains, nullptr, numGrains, unused.data(),
                                              unused.data(), osc, left, right, n, pairs);
                            for (int i = 0; i < n; ++i)
                            {
                                ASSERT_EQ (bitsOf (expectL[i]), bitsOf (left[i])) << "left " << i;
                                ASSERT_EQ (bitsOf (expectR[i]), bitsOf (right[i])) << "right " << i;
                            }
                            if (n < grainRowLength)
                            {
                                EXPECT_EQ (left[n], 777.0f);
                                EXPECT_EQ (right[n], 777.0f);
                            }
                            for (int g = 0; g < numGrains; ++g)
                                expectSameGrain (viaRows[(size_t) g], direct[(size_t) g]);
                        }
        });
}
