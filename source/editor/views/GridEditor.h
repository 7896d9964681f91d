#pragma once

// The drawable 64-step grid of one LFO (the data of the "Grid (Draw)" shape) with that LFO's live
// output as a dot at the right edge. Left-drag draws the height under the pointer into the cell
// under it; right-drag writes 0, cell by cell. The 50 ms timer only repaints.
//
// Message thread only. Each cell is one atomic float that the audio thread reads, so a drawing
// gesture is heard cell by cell; the live value is read without a lock and only for display.

#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/TimerWhileShowing.h"

class AmbergroveProcessor;

class GridEditor : public juce::Component, private juce::Timer
{
public:
    static constexpr int frameIntervalMs = 50;

    explicit GridEditor (AmbergroveProcessor& processor);
    ~GridEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Writes the cell under the event (see mouseDown). An editor without area writes nothing.
    void setCell (const juce::MouseEvent& event);
    // The selected LFO's grid steps, truncated and clamped to 1..64.
    int stepCount() const;

    AmbergroveProcessor& processor;
    int lfoIndex = 0;

private:
    void timerCallback() override { repaint(); }

    ag::ui::TimerWhileShowing frameTimer { *this, *this, frameIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridEditor)
};
