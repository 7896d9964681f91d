#pragma once

// The small output oscilloscope of the top bar: a triggered trace read from the processor's scope
// ring, behind glass. The 33 ms timer runs while the scope is on screen and repaints only when the
// trace would change: silence, or a stopped host, draws the same flat line frame after frame, and
// each repaint also repaints the window's backdrop under the glass.
//
// Message thread only. The audio thread writes the ring and its index without a lock, so a trace
// may mix two neighbouring blocks; nothing depends on it.

#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/TimerWhileShowing.h"

class AmbergroveProcessor;

class Scope : public juce::Component, private juce::Timer
{
public:
    static constexpr int frameIntervalMs = 33;
    static constexpr int ringSize = 1024;
    static constexpr int tracePoints = 400;

    explicit Scope (AmbergroveProcessor& processor);
    ~Scope() override;

    void paint (juce::Graphics& g) override;

    // Offset after the oldest sample of the first rising zero crossing in positions 300..699 of the
    // ring, or 0 when there is none. The trace starts 300 + that after the oldest sample.
    static int findTrigger (const float* ring, int writeIndex) noexcept;

    // What each frame of the timer does: reads the trace and asks for a repaint when it differs
    // from the one the last repaint was asked for (or none was asked yet). True when it asked.
    bool pollTrace();

private:
    void timerCallback() override { pollTrace(); }
    // The trace's samples as the next paint would draw them, clamped to -1..1.
    void readTrace (float* trace) const noexcept;

    AmbergroveProcessor& processor;
    // The trace the last repaint the timer asked for was for.
    float requestedTrace[tracePoints] {};
    bool hasRequested = false;

    ag::ui::TimerWhileShowing frameTimer { *this, *this, frameIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scope)
};
