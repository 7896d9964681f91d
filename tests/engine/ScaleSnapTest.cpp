// Snapping notes into a key and scale.

#include "engine/ScaleSnap.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ag;

TEST (ScaleSnap, NamedCasesFromTheKeyMenu)
{
    struct Case
    {
        int root, scale, note, expected;
    };
    const Case cases[] = {
        { 9, 0, 61, 60 },   // A minor: C sharp down to C
        { 9, 0, 62, 62 },   // D is in the scale
        { 9, 0, 66, 65 },   // F sharp ties between F and G: the lower wins
        { 8, 3, 127, 127 }, // G sharp major pent: pitch class 11 goes up to 128, clamped
        { 8, 3, 126, 125 },
        { 0, 0, 71, 70 },   // C minor: pc 11 snaps down to degree 10
        { 0, 3, 71, 72 },   // C major pent: pc 11 snaps up to the next root
        { 0, 1, 0, 0 },
        { 11, 2, 0, 0 },    // B minor pent, note 0 is pc 1 above B: down to B (-1), clamped to 0
        { 0, 4, 61, 61 },   // chromatic changes nothing
        { 14, 9, 61, 61 },  // out-of-range root and scale are clamped (B, chromatic)
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapNoteToScale (c.note, c.root, c.scale), c.expected)
            << "root " << c.root << " scale " << c.scale << " note " << c.note;
}

// Against a brute-force search: the nearest note of the scale anywhere on the keyboard (a tie
// to the lower note), for every scale, root and note.
TEST (ScaleSnap, EveryNoteGoesToTheNearestScaleNote)
{
    for (int scale = 0; scale < (int) scaleDegrees.size(); ++scale)
    {
        const auto& s = scaleDegrees[(size_t) scale];
        for (int root = 0; root < 12; ++root)
        {
            for (int note = 0; note < 128; ++note)
            {
                int best = -1000;
                for (int candidate = -24; candidate < 152; ++candidate)
                {
                    const int pc = ((candidate - root) % 12 + 12) % 12;
                    bool inScale = false;
                    for (int i = 0; i < s.count; ++i)
                        inScale = inScale || s.degrees[(size_t) i] == pc;
                    if (inScale && std::abs (candidate - note) < std::abs (best - note))
                        best = candidate;
                }
                const int expected = std::clamp (best, 0, 127);
                ASSERT_EQ (snapNoteToScale (note, root, scale), expected)
                    << "scale " << scale << " root " << root << " note " << note;
            }
        }
    }
}
