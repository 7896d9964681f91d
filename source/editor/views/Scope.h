#pragma once

// The small output oscilloscope of the top bar: a triggered trace read from the processor's scope
// ring, behind glass. It keeps no state between paints; the 33 ms timer only repaints.
//
// Message thread only. The audio thread writes the ring and its index without a lock, so a trace
// may mix two neighbouring blocks; nothing depends on it.

#include <juce_gui_basics/juce_gui_basics.h>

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

private:
    void timerCallback() override { repaint(); }

    AmbergroveProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scope)
};
