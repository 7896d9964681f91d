#pragma once

// The last input and result of a pure library call that control-rate code makes again and again
// with the same argument (a pan position, a pitch that does not move). The same bits in give the
// same bits out, so a repeat returns the kept result and skips the call. Keyed on the exact bits,
// so -0 and +0, and every NaN, are inputs of their own. Plain values; audio thread only.

#include "OscillatorMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ag
{

// oscmath::panGains at unit level; the level is applied after, as panGains applies it.
struct RepeatedPanGains
{
    bool known = false;
    uint32_t panBits = 0;
    float unitLeft = 0.0f, unitRight = 0.0f;

    void operator() (float pan, float level, float& left, float& right) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &pan, sizeof bits);
        if (!known || bits != panBits)
        {
            oscmath::panGains (pan, 1.0f, unitLeft, unitRight);
            panBits = bits;
            known = true;
        }
        left = unitLeft * level;
        right = unitRight * level;
    }
};

// One double-precision function of a double (std::exp2 or std::exp, say).
template <double (*function) (double)>
struct RepeatedDoubleCall
{
    bool known = false;
    uint64_t inputBits = 0;
    double result = 0.0;

    double operator() (double x) noexcept
    {
        uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        if (!known || bits != inputBits)
        {
            result = function (x);
            inputBits = bits;
            known = true;
        }
        return result;
    }
};

namespace repeated
{
inline double exp2 (double x) noexcept
{
    return std::exp2 (x);
}
inline double exp (double x) noexcept
{
    return std::exp (x);
}
} // namespace repeated

using RepeatedExp2 = RepeatedDoubleCall<repeated::exp2>;
using RepeatedExp = RepeatedDoubleCall<repeated::exp>;

} // namespace ag
