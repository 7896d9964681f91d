/*
 * Splits a note into its offset above the root and the rest, then swaps that offset for the
 * closest scale degree.
 */
#include "ScaleSnap.h"

#include <algorithm>
#include <cstdlib>

namespace ag
{

int snapNoteToScale (int note, int root, int scale) noexcept
{
    root = std::clamp (root, 0, 11);
    const auto& s = scaleDegrees[(size_t) std::clamp (scale, 0, (int) scaleDegrees.size() - 1)];

    const int pc = ((note - root) % 12 + 12) % 12;
    int bestDistance = 99;
    int best = 0;
    for (int i = 0; i < s.count; ++i)
    {
        // Note 71 in scale 2 with root 0 has pc 11: 12 is found first, then 10 ties and wins as
        // lower, giving 70.
        for (const int candidate : { s.degrees[(size_t) i] - 12, s.degrees[(size_t) i], s.degrees[(size_t) i] + 12 })
        {
            const int distance = std::abs (pc - candidate);
            if (distance < bestDistance || (distance == bestDistance && candidate < best))
            {
                bestDistance = distance;
                best = candidate;
            }
        }
    }
    return std::clamp (note - pc + best, 0, 127);
}

} // namespace ag
