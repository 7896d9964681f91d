#pragma once

// The editor's place for getting sound out of the instrument: it bounces one held note of the
// current sound to a WAV file, records everything played live, opens the exports folder, and
// shows its latest result in a drag tile from which the user drags the file into the host. The
// EASY and SAMPLES pages each own one; the page adds it and gives it its bounds.
//
// The record button shows the processor's recording, not a state of its own, so the two boxes
// always agree: a take started in one can be stopped in the other, and a box never starts a take
// over one already running.
//
// Message thread only. A bounce's completion reaches the box only while the box exists.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/TimerWhileShowing.h"
#include "views/DragTile.h"

class AmbergroveEditor;
class AmbergroveProcessor;

class ExportBox : public juce::Component, private juce::Timer
{
public:
    static constexpr int recordingCheckMs = 250;

    explicit ExportBox (AmbergroveEditor& editor);
    ~ExportBox() override;

    void resized() override;

    // The buttons' actions.
    void startBounce();
    void toggleRecording();
    void openExportsFolder();

    // A bounce's end: the written file and an empty text, or an empty file and the message.
    void onBounceFinished (const juce::File& file, const juce::String& error);

    // Sets the record button from the processor: on, reading "STOP", while a take runs.
    void showRecordingState();

    AmbergroveEditor* editor;
    AmbergroveProcessor* processor;

    juce::ComboBox noteBox;
    juce::ComboBox barsBox;
    juce::ToggleButton tailToggle{ "+ TAIL" };
    juce::TextButton bounceButton{ "BOUNCE TO AUDIO" };
    juce::TextButton recButton{ "REC" };
    juce::TextButton openFolderButton{ "OPEN EXPORTS FOLDER" };
    // Pages may set tile.file (and repaint the tile) to offer an export of their own.
    DragTile tile;

private:
    void timerCallback() override;

    // Only a box on screen follows the take; one that comes into view catches up at once.
    ag::ui::TimerWhileShowing recordingTimer { *this, *this, recordingCheckMs, ag::ui::TimerWhileShowing::OnShow::tick };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportBox)
};
