#pragma once

// The MIX page: a mixing desk with one column per sound source and per filter output (on switch,
// level, pan, filter route and effects bus), the two filters' own settings below it, and the
// voice and routing settings. Every control is a parameter widget; the page only lays them out
// and has nothing to poll. Message thread only.

#include "Page.h"

#include <array>
#include <vector>

class MixPage : public Page
{
public:
    explicit MixPage (AmbergroveEditor& editor);

    void resized() override;

    struct Column
    {
        Caption* caption = nullptr;
        std::vector<juce::Component*> controls;
    };

    ag::ui::Panel* mixerPanel = nullptr;
    std::array<Column, 7> rows;
    std::array<ag::ui::Panel*, 2> filterPanels{};
    std::array<std::vector<juce::Component*>, 2> filterControls;
    ag::ui::Panel* voicePanel = nullptr;
    std::vector<juce::Component*> voiceControls;

private:
    void layOutColumn (const Column& column, int x, int y, int width, int height);
    static void layOutFilter (const std::vector<juce::Component*>& widgets, juce::Rectangle<int> panel);
};
