#pragma once

// A cheap rational soft clipper: x (x^2 + 27) / (9 x^2 + 27) after clamping to +-4.5. It has slope
// 1 at 0 and rises monotonically to about 1.0 at the clamp, so its output stays within +-1.0003.

#include <algorithm>

namespace ag
{

inline float softClip (float x) noexcept
{
    x = std::clamp (x, -4.5f, 4.5f);
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

} // namespace ag
