#pragma once

// The one definition of pi for the engine, in double and in single precision (the nearest float,
// as the single-precision paths have always used).

namespace ag
{

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 2.0 * pi;
inline constexpr float piF = (float) pi;
inline constexpr float twoPiF = (float) twoPi;

static_assert (piF == 3.14159265358979f && twoPiF == 6.28318530717958647692f);

} // namespace ag
