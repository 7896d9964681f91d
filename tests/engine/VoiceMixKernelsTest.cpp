// The voice mix's wide forms on every lane width this processor runs, against the per-sample
// expressions they replace, to the bit: every length of a sub-block (whole vectors, lanes partly
// used, a tail alone), gain ramps that start part-way, rows added to once or twice, and values that
// tell a changed order apart (zeros of both signs, subnormals, sums that overflow, NaN and inf).

#include "engine/VoiceMixKernels.h"
#include "LaneTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>

using namespace ag;
using ag::test::onEveryTarget;
using ag::test::sameBits;

namespace
{
constexpr int rowLength = 32;
using Row = std::array<float, rowLength>;

// Random values with every awkward kind among them.
Row awkwardRow (std::mt19937& rng)
{
    std::uniform_real_distribution<float> any (-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick (0, 15);
    Row row;
    for (auto& x : row)
    {
        switch (pick (rng))
        {
            case 0: x = 0.0f; break;
            case 1: x = -0.0f; break;
            case 2: x = std::numeric_limits<float>::denorm_min(); break;
            case 3: x = 3.0e38f * any (rng); break;
            case 4: x = std::numeric_limits<float>::quiet_NaN(); break;
            case 5: x = -std::numeric_limits<float>::infinity(); break;
            default: x = any (rng); break;
        }
    }
    return row;
}

void expectSameRows (const Row& got, const Row& expected, const std::string& what)
{
    for (int s = 0; s < rowLength; ++s)
        ASSERT_TRUE (sameBits (got[(size_t) s], expected[(size_t) s]))
            << what << " sample " << s << ": " << got[(size_t) s] << " against " << expected[(size_t) s];
}

// The gains a ramp or a fixed gain may hold: ordinary ones, zeros of both signs, one whose ramp
// overflows, and non-finite ones.
constexpr float gains[] = { 0.7f,
                            -0.0f,
                            0.0f,
                            1.0e-40f,
                            3.0e38f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN() };
} // namespace

TEST (VoiceMixKernels, SourcesAddToTheirRowsAsSampleBySample)
{
    std::mt19937 rng (7);
    onEveryTarget (
        [&] (const char* target)
        {
            for (int n = 0; n <= rowLength; ++n)
                for (int numDests = 1; numDests <= 2; ++numDests)
                    for (const float prev : gains)
                        for (const float step : { 0.01f, -0.0f, -1.0e-3f, 2.0e37f, gains[(size_t) (n % 7)] })
                        {
                            const int offset = (n * 5) % 17;
                            const Row srcL = awkwardRow (rng), srcR = awkwardRow (rng);
                            std::array<Row, 2> gotL{ awkwardRow (rng), awkwardRow (rng) };
                            std::array<Row, 2> gotR{ awkwardRow (rng), awkwardRow (rng) };
                            auto rampL = gotL, rampR = gotR, fixedL = gotL, fixedR = gotR;
                            auto wantRampL = gotL, wantRampR = gotR, wantFixedL = gotL, wantFixedR = gotR;
                            for (int s = 0; s < n; ++s)
                            {
                                const float ramp = (float) (offset + s + 1);
                                const float l = srcL[(size_t) s] * (prev + step * ramp);
                                const float r = srcR[(size_t) s] * (step + prev * ramp);
                                const float fl = srcL[(size_t) s] * prev;
                                const float fr = srcR[(size_t) s] * step;
                                for (int k = 0; k < numDests; ++k)
                                {
                                    wantRampL[(size_t) k][(size_t) s] += l;
                                    wantRampR[(size_t) k][(size_t) s] += r;
                                    wantFixedL[(size_t) k][(size_t) s] += fl;
                                    wantFixedR[(size_t) k][(size_t) s] += fr;
                                }
                            }
                            float* rowsL[2] = { rampL[0].data(), rampL[1].data() };
                            float* rowsR[2] = { rampR[0].data(), rampR[1].data() };
                            voicemix::addRamped (srcL.data(), srcR.data(), prev, step, step, prev, offset, rowsL, rowsR,
                                                 numDests, n);
                            float* fixedRowsL[2] = { fixedL[0].data(), fixedL[1].data() };
                            float* fixedRowsR[2] = { fixedR[0].data(), fixedR[1].data() };
                            voicemix::addScaled (srcL.data(), srcR.data(), prev, step, fixedRowsL, fixedRowsR, numDests,
                                                 n);
                            const std::string what = std::string (target) + " n " + std::to_string (n) + " rows " +
                                                     std::to_string (numDests) + " prev " + std::to_string (prev) +
                                                     " step " + std::to_string (step);
                            for (size_t k = 0; k < 2; ++k)
                            {
                                expectSameRows (rampL[k], wantRampL[k], what + " ramp left");
                                expectSameRows (rampR[k], wantRampR[k], what + " ramp right");
                                expectSameRows (fixedL[k], wantFixedL[k], what + " fixed left");
                                expectSameRows (fixedR[k], wantFixedR[k], what + " fixed right");
                            }
                        }
        });
}

TEST (VoiceMixKernels, BusSumsAndScalingAsSampleBySample)
{
    std::mt19937 rng (11);
    onEveryTarget (
        [&] (const char* target)
        {
            for (int n = 0; n <= rowLength; ++n)
                for (int count = 0; count <= 2; ++count)
                {
                    const Row directL = awkwardRow (rng), directR = awkwardRow (rng), amp = awkwardRow (rng);
                    const Row aL = awkwardRow (rng), aR = awkwardRow (rng), bL = awkwardRow (rng),
                              bR = awkwardRow (rng);
                    Row outL = awkwardRow (rng), outR = awkwardRow (rng);
                    Row wantL = outL, wantR = outR;
                    for (int s = 0; s < n; ++s)
                    {
                        const auto i = (size_t) s;
                        if (count == 0)
                        {
                            wantL[i] += directL[i] * amp[i];
                            wantR[i] += directR[i] * amp[i];
                        }
                        else if (count == 1)
                        {
                            wantL[i] += (directL[i] + aL[i]) * amp[i];
                            wantR[i] += (directR[i] + aR[i]) * amp[i];
                        }
                        else
                        {
                            wantL[i] += (directL[i] + aL[i] + bL[i]) * amp[i];
                            wantR[i] += (directR[i] + aR[i] + bR[i]) * amp[i];
                        }
                    }
                    const float* filteredL[2] = { aL.data(), bL.data() };
                    const float* filteredR[2] = { aR.data(), bR.data() };
                    voicemix::addToBus (outL.data(), outR.data(), directL.data(), directR.data(), filteredL, filteredR,
                                        count, amp.data(), n);
                    const std::string what =
                        std::string (target) + " n " + std::to_string (n) + " filters " + std::to_string (count);
                    expectSameRows (outL, wantL, what + " left");
                    expectSameRows (outR, wantR, what + " right");
                }

            for (int n = 0; n <= rowLength; ++n)
                for (const float gain : gains)
                {
                    Row got = awkwardRow (rng);
                    Row want = got;
                    for (int s = 0; s < n; ++s)
                        want[(size_t) s] *= gain;
                    voicemix::scale (got.data(), gain, n);
                    expectSameRows (got, want,
                                    std::string (target) + " scale n " + std::to_string (n) + " gain " +
                                        std::to_string (gain));
                }
        });
}
