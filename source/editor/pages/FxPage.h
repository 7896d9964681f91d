#pragma once

// The FX page: one of the three effects racks (Bus A, Bus B or the master rack) at a time, as nine
// titled units in the rack's processing order, each with its module's widgets and its on switch
// in the title row, and the button that loads an impulse response into the shown rack's
// convolution reverb. Every rack's widgets exist from the start; the page shows only the
// selected rack's. Message thread only.

#include "Page.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class FxPage : public Page
{
public:
    static constexpr int numRacks = 3;
    static constexpr int numUnits = 9;
    static constexpr int reverbUnit = 5;

    explicit FxPage (AmbergroveEditor& editor);

    void resized() override;
    void refresh() override;

    void onRackClicked (int rack);
    void onLoadImpulseClicked();
    // Loads the file into rack's reverb and reports in the status line; a cancelled choice, a
    // folder or a missing path does nothing.
    void onImpulseChosen (int rack, const juce::File& file);
    // The handler for a chooser opened now: it loads into the rack shown at this moment, whichever
    // rack is selected by the time the user picks a file.
    std::function<void (const juce::File&)> makeImpulseResultHandler();

    juce::Array<juce::TextButton*> rackButtons;
    Caption* flowCaption = nullptr;
    std::array<ag::ui::Panel*, numUnits> unitPanels{};
    std::array<std::array<std::vector<juce::Component*>, numUnits>, numRacks> rackControls;
    juce::TextButton* loadImpulseButton = nullptr;
    int selectedRack = 2;
    std::unique_ptr<juce::FileChooser> impulseChooser;

private:
    void layOutUnit (int unit);
};
