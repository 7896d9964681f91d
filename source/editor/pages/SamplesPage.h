#pragma once

// The SAMPLES page: everything about audio files in one place. A row per oscillator with its
// sample's picture and the buttons to load, pick, remove it and export its hits as a MIDI score;
// a loader per effect rack for the convolution reverb's impulse response, with the name of the
// one loaded; and the export box for bouncing, recording and dragging exports into the host.
//
// Message thread only. The page owns one file chooser, shared by the sample and impulse loaders:
// a new one replaces (and silences) the one before.

#include "../ExportBox.h"
#include "Page.h"

#include <array>
#include <memory>

class OscDisplay;

class SamplesPage : public Page
{
public:
    explicit SamplesPage (AmbergroveEditor& editor);
    ~SamplesPage() override;

    void resized() override;
    void refresh() override;

    // EXPORT MIDI SCORE of row 0..2: writes the score and offers it on the drag tile.
    void exportScore (int row);
    // What the impulse chooser of rack 0..2 delivered; a cancel, a folder or a missing file does
    // nothing.
    void onImpulseChosen (int rack, const juce::File& file);

    struct Row
    {
        ag::ui::Panel* panel = nullptr;
        OscDisplay* display = nullptr;
        juce::TextButton* load = nullptr;
        juce::TextButton* factory = nullptr;
        juce::TextButton* clear = nullptr;
        juce::TextButton* exportScore = nullptr;
    };

    std::array<Row, 3> rows;
    ag::ui::Panel* impulsePanel = nullptr;
    ag::ui::Panel* exportPanel = nullptr;
    std::array<juce::TextButton*, 3> impulseButtons{};
    std::array<Caption*, 3> impulseCaptions{};
    Caption* tip = nullptr;

    // Where the export box goes: the export panel's inner rectangle.
    juce::Rectangle<int> exportBoxBounds;
    // The latest score written, the file the drag tile offers.
    juce::File lastScore;

    // The bounce, recording and score exports of this page; its tile offers the latest score too.
    ExportBox exportBox;

    // Declared last, so it goes first: an open chooser is abandoned before anything it names.
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void chooseImpulse (int rack);
    void showScoreInTile (const juce::File& file);
};
