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

// A voice's sources one after another onto shared rows, each row zeroed first as the voice's
// rows were: a fresh row must equal 0 + the first sample (never just the sample, which differs
// for -0) and be zero past n, the rows no source reaches must be zero throughout.
TEST (VoiceMixKernels, SourcesAddToTheirRowsAsSampleBySample)
{
    std::mt19937 rng (7);
    onEveryTarget (
        [&] (const char* target)
        {
            for (int n = 0; n <= rowLength; ++n)
                for (const float start : gains)
                    for (const float step : { 0.01f, -0.0f, -1.0e-3f, 2.0e37f, gains[(size_t) (n % 7)] })
                    {
                        const int offset = (n * 5) % 17;
                        // Rows 0 and 1 as filter inputs, 2 as a bus row, 3 reached by nothing.
                        std::array<Row, 4> gotL, gotR;
                        for (size_t r = 0; r < 4; ++r)
                        {
                            gotL[r] = awkwardRow (rng);
                            gotR[r] = awkwardRow (rng);
                        }
                        std::array<Row, 4> wantL{}, wantR{};
                        const Row aL = awkwardRow (rng), aR = awkwardRow (rng);
                        const Row bL = awkwardRow (rng), bR = awkwardRow (rng);
                        const Row c = awkwardRow (rng);

                        // Source a, ramped, onto rows 0 and 1; b, ramped, onto row 1; c, fixed,
                        // onto rows 2 and 0.
                        for (int s = 0; s < n; ++s)
                        {
                            const auto i = (size_t) s;
                            const float ramp = (float) (offset + s + 1);
                            const float al = aL[i] * (start + step * ramp), ar = aR[i] * (step + start * ramp);
                            const float bl = bL[i] * (step + start * ramp), br = bR[i] * (start + step * ramp);
                            const float cl = c[i] * start, cr = c[i] * step;
                            wantL[0][i] += al;
                            wantR[0][i] += ar;
                            wantL[1][i] += al;
                            wantR[1][i] += ar;
                            wantL[1][i] += bl;
                            wantR[1][i] += br;
                            wantL[2][i] += cl;
                            wantR[2][i] += cr;
                            wantL[0][i] += cl;
                            wantR[0][i] += cr;
                        }

                        voicemix::Source sources[3];
                        sources[0] = { aL.data(),
                                       aR.data(),
                                       start,
                                       step,
                                       step,
                                       start,
                                       true,
                                       2,
                                       { gotL[0].data(), gotL[1].data() },
                                       { gotR[0].data(), gotR[1].data() },
                                       { true, true } };
                        sources[1] = { bL.data(),          bR.data(),          step,     start, start, step, true, 1,
                                       { gotL[1].data() }, { gotR[1].data() }, { false } };
                        sources[2] = { c.data(),
                                       c.data(),
                                       start,
                                       0.0f,
                                       step,
                                       0.0f,
                                       false,
                                       2,
                                       { gotL[2].data(), gotL[0].data() },
                                       { gotR[2].data(), gotR[0].data() },
                                       { true, false } };
                        float* zeroed[] = { gotL[3].data(), gotR[3].data() };
                        // The amplitude row is scaled by a gain of the table along the way.
                        Row amp = awkwardRow (rng);
                        Row wantAmp = amp;
                        const float ampGain = gains[(size_t) (n % 7)];
                        for (int s = 0; s < n; ++s)
                            wantAmp[(size_t) s] *= ampGain;
                        voicemix::mixSources (sources, 3, offset, zeroed, 2, rowLength, amp.data(), ampGain, n);

                        const std::string what = std::string (target) + " n " + std::to_string (n) + " start " +
                                                 std::to_string (start) + " step " + std::to_string (step);
                        for (size_t r = 0; r < 4; ++r)
                        {
                            expectSameRows (gotL[r], wantL[r], what + " left row " + std::to_string (r));
                            expectSameRows (gotR[r], wantR[r], what + " right row " + std::to_string (r));
                        }
                        expectSameRows (amp, wantAmp, what + " amplitude");
                    }
        });
}

TEST (VoiceMixKernels, BusSumsAsSampleBySample)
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
                    // A second share after it, onto rows of its own, with no filter rows.
                    Row otherL = awkwardRow (rng), otherR = awkwardRow (rng);
                    Row wantOtherL = otherL, wantOtherR = otherR;
                    for (int s = 0; s < n; ++s)
                    {
                        wantOtherL[(size_t) s] += directR[(size_t) s] * amp[(size_t) s];
                        wantOtherR[(size_t) s] += directL[(size_t) s] * amp[(size_t) s];
                    }
                    voicemix::BusShare shares[2];
                    shares[0] = { outL.data(),
                                  outR.data(),
                                  directL.data(),
                                  directR.data(),
                                  { aL.data(), bL.data() },
                                  { aR.data(), bR.data() },
                                  count };
                    shares[1] = { otherL.data(), otherR.data(), directR.data(), directL.data(), {}, {}, 0 };
                    voicemix::addToBuses (shares, 2, amp.data(), n);
                    const std::string what =
                        std::string (target) + " n " + std::to_string (n) + " filters " + std::to_string (count);
                    expectSameRows (outL, wantL, what + " left");
                    expectSameRows (outR, wantR, what + " right");
                    expectSameRows (otherL, wantOtherL, what + " second share left");
                    expectSameRows (otherR, wantOtherR, what + " second share right");
                }
        });
}
