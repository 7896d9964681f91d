#pragma once

// A cheap rational soft clipper: x (x^2 + 27) / (9 x^2 + 27) after clamping to +-4.5. It has slope
// 1 at 0 and rises monotonically to 1.016 at the clamp, which bounds its output.

#include <algorithm>
#include <cmath>

namespace ag
{

inline float softClip (float x) noexcept
{
    x = std::clamp (x, -4.5f, 4.5f);
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

// The output limiter: unity up to 0.8, then a soft knee into softClip, so that no output sample
// exceeds 0.8 + 0.2 x softClip (4.5), about 1.003. A non-finite input becomes 0.
inline float limitOutputSample (float y) noexcept
{
    if (! std::isfinite (y))
        return 0.0f;
    const float m = std::abs (y);
    return m > 0.8f ? std::copysign (0.8f + 0.2f * softClip ((m - 0.8f) / 0.2f), y) : y;
}

} // namespace ag
