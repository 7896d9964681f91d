#pragma once

#include <algorithm>

namespace ag
{

// The one soft clipper of the instrument: odd, monotonic on the clamped range, slope 1 at 0 and
// about 1.016 at the clamp (+-4.5), so loud signals saturate smoothly instead of wrapping.
inline float softClip (float x) noexcept
{
    x = std::clamp (x, -4.5f, 4.5f);
    return x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
}

} // namespace ag
