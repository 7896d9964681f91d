/*
 * Gives each widget its bounds by moving one cursor along the row; spanWidth sets how far it
 * advances and so where the row breaks.
 */
#include "FlowLayout.h"

#include <algorithm>

namespace ag::ui
{

int spanWidth (const juce::Component& widget, int cellWidth, int gap)
{
    const auto& properties = widget.getProperties();
    const int cells =
        std::max ({ 1, properties.contains ("wide") ? 2 : 1, (int) properties.getWithDefault ("cells", 1) });
    // Inner gaps count, so two 84 px cells with a gap of 4 make 172 and edges stay aligned across
    // rows.
    return cells * cellWidth + (cells - 1) * gap;
}

void flowLayout (std::vector<juce::Component*>& widgets, juce::Rectangle<int> area, int cellWidth, int cellHeight,
                 int gap)
{
    int x = area.getX(), y = area.getY();

    for (auto* widget : widgets)
    {
        if (widget == nullptr)
            continue;

        const int w = spanWidth (*widget, cellWidth, gap);
        if (x + w > area.getRight() + 1)
        {
            y += cellHeight + gap;
            x = area.getX();
        }

        widget->setBounds (x, y, w, cellHeight);
        x += w + gap;
    }
}

} // namespace ag::ui
