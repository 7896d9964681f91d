#pragma once

// For the tests of the kernels with a form per lane width: a run on every width this machine has,
// and comparison of floats by their bits.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bit>
#include <cstdint>
#include <functional>

namespace ag::test
{

// Runs `body` once per lane width the kernels were built for and this processor runs, then
// gives the dispatch back to the processor's own choice.
inline void onEveryTarget (const std::function<void (const char*)>& body)
{
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        body (hwy::TargetName (target));
    }
    hwy::SetSupportedTargetsForTest (0);
}

// The same bits, or both NaN: which NaN comes out of an operation on two (its sign, its payload)
// depends on which operand the compiler happens to put first in an addition or multiplication,
// in the scalar form as much as in the lanes; the engine only ever asks whether a value is one.
inline bool sameBits (float a, float b)
{
    return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b) || (a != a && b != b);
}

} // namespace ag::test
