#pragma once

// The OSC page: the three oscillators side by side, one column each, with every oscillator
// parameter, a live picture of what the oscillator plays, and buttons to load, pick or remove its
// sample. Which controls a column shows follows the oscillator's mode: the page re-reads the
// modes on every refresh and lays itself out again, so hidden controls leave no holes.
//
// Message thread only. The page owns one sample chooser; a new LOAD replaces the one before.

#include "Page.h"

#include <array>
#include <memory>
#include <vector>

class OscDisplay;

class OscPage : public Page
{
public:
    explicit OscPage (AmbergroveEditor& editor);
    ~OscPage() override;

    void resized() override;
    void refresh() override;

    static const char* modeCaption (int mode);

    struct Column
    {
        ag::ui::Panel* panel = nullptr;
        std::vector<juce::Component*> head, common, warps, sample, granular, spectral;
        OscDisplay* display = nullptr;
        juce::TextButton* load = nullptr;
        juce::TextButton* factory = nullptr;
        juce::TextButton* clear = nullptr;
        Caption* caption = nullptr;
    };

    std::array<Column, 3> columns;
    // Declared last, so it goes first: an open chooser is abandoned before anything it names.
    std::unique_ptr<juce::FileChooser> chooser;
};
