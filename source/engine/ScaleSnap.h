#pragma once

// Moving a note into a key: the scale table and the nearest-degree search the engine's snap uses.

#include <array>

namespace ag
{

struct Scale
{
    int count;
    std::array<int, 12> degrees; // semitones above the root, ascending
};

// Indexed by `key_scale`: Minor, Major, Minor Pent, Major Pent, Chromatic.
inline constexpr std::array<Scale, 5> scaleDegrees { {
    { 7, { 0, 2, 3, 5, 7, 8, 10 } },
    { 7, { 0, 2, 4, 5, 7, 9, 11 } },
    { 5, { 0, 3, 5, 7, 10 } },
    { 5, { 0, 2, 4, 7, 9 } },
    { 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
} };

// The nearest note of the scale (root 0..11 as a pitch class, scale an index of scaleDegrees),
// searching across the octave so that the degrees of the octaves above and below compete; a tie
// goes to the lower note. The result is clamped to 0..127. Out-of-range root and scale are clamped.
int snapNoteToScale (int note, int root, int scale) noexcept;

} // namespace ag
