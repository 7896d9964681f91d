// The sub oscillator over a sub-block against the same samples one at a time, to the bit: every
// shape (and an unknown one, which plays the sine), from phases at and around the wrap and
// outside 0..1, with increments small, large, above a whole turn, negative and not finite, which
// reach both the sine's short path and its full one.

#include "engine/SubOscillator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace ag;

TEST (SubOscillator, BlockGivesTheSamplesOfOneAtATime)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double phases[] = {
        0.0, -0.0, 0.25, 0.9999999999, std::nextafter (1.0, 0.0), 1.0, -0.3, 7.5, 1.0e16, inf, nan
    };
    const double increments[] = { 0.001, 0.3, 0.9999999, 1.0, 1.7, -0.01, -2.5, 0.0, 1.0e-300, inf, nan };
    for (const int shape : { (int) subSine, (int) subTriangle, (int) subSaw, (int) subSquare, 9 })
        for (const double start : phases)
            for (const double d : increments)
                for (const int n : { 1, 7, 32 })
                {
                    float got[32];
                    double blockPhase = start;
                    renderSubOscillator (shape, blockPhase, d, got, n);
                    double phase = start;
                    for (int s = 0; s < n; ++s)
                    {
                        phase = oscmath::advancePhase (phase, d);
                        const float want = subOscillatorSample (shape, phase, d);
                        ASSERT_TRUE (std::bit_cast<uint32_t> (got[s]) == std::bit_cast<uint32_t> (want) ||
                                     (std::isnan (got[s]) && std::isnan (want)))
                            << "shape " << shape << " from " << start << " by " << d << " sample " << s << ": "
                            << got[s] << " against " << want;
                    }
                    EXPECT_TRUE (std::bit_cast<uint64_t> (blockPhase) == std::bit_cast<uint64_t> (phase) ||
                                 (std::isnan (blockPhase) && std::isnan (phase)))
                        << "shape " << shape << " from " << start << " by " << d;
                }
}
