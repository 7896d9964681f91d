#pragma once

namespace ag
{

// The one soft clipper: clamp to +-4.5, then x (x^2 + 27) / (9 x^2 + 27). Odd and monotonic on
// the clamped range, slope 1 at 0, about 1.016 at the clamp.
inline float softClip (float x) noexcept
{
    x = x < -4.5f ? -4.5f : (x > 4.5f ? 4.5f : x);
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

} // namespace ag
