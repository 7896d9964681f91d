#pragma once

// The small dark strip at the right end of the status line: UNDO and REDO step through the
// processor's history, A and B switch between its two compare slots, and the copy button (A>B, or
// B>A while B is current) copies the sound heard now into the other slot. The bar polls the
// history five times a second, so changes made elsewhere (shortcuts, preset loads, automation)
// show within 200 ms; nothing in the history calls the bar.
//
// Message thread only. The history belongs to the processor and outlives the bar.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag
{
class GroveHistory;

class GroveHistoryBar : public juce::Component, private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 200;

    // Light buttons on the dark strip: orange while on, bold small text, greyed when disabled.
    class Look : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    explicit GroveHistoryBar (GroveHistory& history);
    ~GroveHistoryBar() override;

    // Brings the buttons up to date with the history.
    void refresh();

    void onUndoClicked();
    void onRedoClicked();
    void onSlotClicked (int slot);
    void onCopyClicked();

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getDividerX() const noexcept { return dividerX; }

private:
    void timerCallback() override { refresh(); }

    GroveHistory& history;
    Look look;

public:
    juce::TextButton undoButton{ "UNDO" };
    juce::TextButton redoButton{ "REDO" };
    juce::TextButton slotAButton{ "A" };
    juce::TextButton slotBButton{ "B" };
    juce::TextButton copyButton{ "A>B" };

private:
    int dividerX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroveHistoryBar)
};
} // namespace ag
