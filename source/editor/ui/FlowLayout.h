#pragma once

// Places widgets left to right in rows of equal cells, wrapping to a new row when the next one
// would overrun the area by more than a pixel. Widgets with the `wide` property (whatever its
// value) take two cells and the gap between them; a `cells` property of 3 or more takes that many
// (a choice whose longest item needs the room). Null entries are skipped. Rows are never clipped:
// widgets may run below the area.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ag::ui
{

// The width of a widget in cells of cellWidth with gaps between them: 1, 2 when `wide`, or its
// `cells` property when that is larger.
int spanWidth (const juce::Component& widget, int cellWidth, int gap);

void flowLayout (std::vector<juce::Component*>& widgets, juce::Rectangle<int> area, int cellWidth, int cellHeight,
                 int gap);

} // namespace ag::ui
