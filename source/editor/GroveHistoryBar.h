#pragma once

// Stand-in: the strip of undo, redo and compare buttons in the status row. Until it is built it
// only holds its place and answers refresh.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag
{
class GroveHistory;

class GroveHistoryBar : public juce::Component
{
public:
    explicit GroveHistoryBar (GroveHistory& history) : history (history) {}

    void refresh() { repaint(); }

private:
    GroveHistory& history;
};
} // namespace ag
