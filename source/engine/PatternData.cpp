/*
 * Fills all grids and clips with zeros or a starter pattern, one atomic store per cell, then bumps
 * the edit count.
 */
#include "PatternData.h"

namespace ag
{

void PatternData::clear() noexcept
{
    for (auto& grid : grids)
        for (auto& cell : grid)
            cell.store (0.0f);

    for (auto& clip : clips)
        for (auto& step : clip)
            for (auto* cell : { &step.on, &step.pitch, &step.velocity, &step.length, &step.modA, &step.modB })
                cell->store (0.0f);
    // Must stay last: its release order makes the stores above visible to a reader that acquires
    // the new count.
    touch();
}

void PatternData::setDefaults() noexcept
{
    // Repeats 1, 0, 0.5, 0.
    for (auto& grid : grids)
        for (int j = 0; j < kGridSteps; ++j)
            grid[j].store (j % 4 == 0 ? 1.0f : (j % 2 == 1 ? 0.0f : 0.5f));

    for (auto& clip : clips)
    {
        for (int j = 0; j < kClipSteps; ++j)
        {
            auto& step = clip[j];
            step.on.store (j % 4 == 3 ? 0.0f : 1.0f);
            step.pitch.store (0.0f);
            step.velocity.store (j % 4 == 0 ? 1.0f : 0.7f);
            step.length.store (0.5f);
            // Rises from 0 to 1 over eight steps.
            step.modA.store ((float) (j % 8) / 7.0f);
            step.modB.store (0.0f);
        }
    }
    touch();
}

} // namespace ag
