#pragma once

// The groove gate's chosen sixteen-step pattern as a strip of cells, open steps in the accent
// colour. It shows the pattern only, not the play position, and takes no clicks. The 100 ms
// timer only repaints.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/TimerWhileShowing.h"

class AmbergroveProcessor;

class PatternView : public juce::Component, private juce::Timer
{
public:
    static constexpr int frameIntervalMs = 100;

    explicit PatternView (AmbergroveProcessor& processor);
    ~PatternView() override;

    void paint (juce::Graphics& g) override;

    // The index of the shown pattern: `gate_pat` truncated and clamped to the table.
    int patternIndex() const;

    AmbergroveProcessor& processor;

private:
    void timerCallback() override { repaint(); }

    ag::ui::TimerWhileShowing frameTimer { *this, *this, frameIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternView)
};
