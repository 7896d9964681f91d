/*
 * Walks the list once with a running x and y, so the vector's order is the reading order.
 */
#include "FlowLayout.h"

namespace ag::ui
{

void flowLayout (std::vector<juce::Component*>& widgets, juce::Rectangle<int> area, int cellWidth, int cellHeight,
                 int gap)
{
    int x = area.getX(), y = area.getY();

    for (auto* widget : widgets)
    {
        if (widget == nullptr)
            continue;

        const int w = widget->getProperties().contains ("wide") ? 2 * cellWidth + gap : cellWidth;
        // With 100-pixel cells and gaps of 10, three fit in 319 pixels, since 320 is not over 319
        // + 1.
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
