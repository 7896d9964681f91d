// The kept results of control-rate library calls: every input, repeated or not, gives the bits
// the call itself gives.

#include "engine/RepeatedCalls.h"
#include "engine/OscillatorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Repeats, signed zeros, the clamp's edges, values past them and the non-finite ones, each
// met more than once and in between others.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
const float inputs[] = { 0.0f,   0.0f,   -0.0f, 0.0f,       0.25f,      0.25f, -1.0f,    1.0f,
                         1.0f,   3.0f,   -3.0f, notANumber, notANumber, 0.25f, infinity, -infinity,
                         1e-40f, 1e-40f, -0.7f, 0.999f,     0.999f,     0.0f };
} // namespace

TEST (RepeatedCalls, PanGainsGiveTheBitsOfTheCallAtEveryLevel)
{
    ag::RepeatedPanGains repeated;
    for (const float pan : inputs)
        for (const float level : { 1.0f, 0.5f, 0.0f, 2.0f, notANumber })
        {
            float left, right, expectedLeft, expectedRight;
            repeated (pan, level, left, right);
            ag::oscmath::panGains (pan, level, expectedLeft, expectedRight);
            EXPECT_TRUE (sameBits (left, expectedLeft)) << "pan " << pan << " level " << level;
            EXPECT_TRUE (sameBits (right, expectedRight)) << "pan " << pan << " level " << level;
        }
}

TEST (RepeatedCalls, DoubleCallsGiveTheBitsOfTheCall)
{
    ag::RepeatedExp2 exp2;
    ag::RepeatedExp exp;
    for (const float input : inputs)
    {
        const double x = (double) input * 7.5 - 0.125;
        EXPECT_TRUE (sameBits (exp2 (x), std::exp2 (x))) << x;
        EXPECT_TRUE (sameBits (exp (x), std::exp (x))) << x;
        EXPECT_TRUE (sameBits (exp2 ((double) input), std::exp2 ((double) input))) << input;
    }
}
