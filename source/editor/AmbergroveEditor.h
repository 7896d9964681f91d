#pragma once

// The plug-in window. Everything lives in one design space of 1200 x 820 units inside `content`,
// scaled as a whole to the window's width, so no component computes scaled geometry of its own.
// The window owns the top bar, the seven pages behind their tabs, the on-screen keyboard, the
// status line (hover help, and the result of every operation for six seconds), the undo and redo
// shortcuts, and dropping audio files onto the window.
//
// Message thread only. The one entry from elsewhere is the processor's preset-change callback,
// which only ever reaches the window on the message thread and only while it exists.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "StatusExpiry.h"
#include "ui/OrangeChromeLook.h"

#include <functional>
#include <memory>

class AmbergroveProcessor;
class Backdrop;
class Page;
class Scope;

namespace ag
{
class GroveHistoryBar;
}

// A preset file chooser: that title and starting point, "*.agpreset", the system's own dialog.
std::unique_ptr<juce::FileChooser> makePresetChooser (const juce::String& title, const juce::File& initial);

class AmbergroveEditor : public juce::AudioProcessorEditor,
                         public juce::FileDragAndDropTarget,
                         public juce::DragAndDropContainer,
                         private juce::Timer
{
public:
    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 820;
    static constexpr int numPages = 7;
    static constexpr int statusCheckMs = 250;

    explicit AmbergroveEditor (AmbergroveProcessor& processor);
    ~AmbergroveEditor() override;

    // Shows a message in the status line for six seconds.
    void setStatus (const juce::String& text);
    void showPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

    void updatePresetName();
    void stepPreset (int delta);
    void showPresetMenu();

    // The preset menu's parts, apart from showing it: the user's preset files in menu order, the
    // menu built over them, and what a picked id does with the list the menu was built from.
    juce::Array<juce::File> findUserPresets() const;
    juce::PopupMenu buildPresetMenu (const juce::Array<juce::File>& userFiles) const;
    void onPresetMenuResult (int id, const juce::Array<juce::File>& userFiles);

    // SAVE and LOAD: the choosers' results, an empty file when cancelled.
    void onSaveClicked();
    // Where the save chooser starts: the presets folder, the preset's name as a legal file name.
    juce::File suggestedPresetFile() const;
    void onLoadClicked();
    void onSaveFileChosen (const juce::File& chosen);
    void onLoadFileChosen (const juce::File& chosen);
    // Asked when the saved name lands on another existing file; the answer goes to
    // onOverwriteAnswered. Tests replace it, so no dialog opens.
    std::function<void (const juce::File& target)> askToOverwrite;
    void onOverwriteAnswered (const juce::File& target, bool replace);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Checks whether the status message has run out (the 250 ms timer's work).
    void checkStatusExpiry();

    // The millisecond counter the status line reads; tests drive it instead of waiting.
    std::function<juce::uint32()> clock { [] { return juce::Time::getMillisecondCounter(); } };

    AmbergroveProcessor& processorRef;

private:
    void timerCallback() override;
    void takeKeysOnOpening();
    void takeKeysAfterMouse (juce::Component* clicked);
    void installPresetCallback();
    void installTopBarHandlers();
    void savePresetTo (const juce::File& target);
    void dropOntoOscillator (int osc, const juce::File& file);

    ag::ui::OrangeChromeLook look;

public:
    // The design space and what it holds, public so pages and tests can reach them.
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<Backdrop> backdrop;
    juce::OwnedArray<Page> pages;
    juce::OwnedArray<juce::TextButton> tabs;
    juce::TextButton previousButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton presetNameButton;
    juce::TextButton surpriseButton { "SURPRISE ME" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton initButton { "INIT" };
    std::unique_ptr<juce::Component> masterControl;
    std::unique_ptr<Scope> scope;
    juce::MidiKeyboardComponent keyboard;
    juce::Label statusLabel;
    std::unique_ptr<ag::GroveHistoryBar> historyBar;
    juce::String defaultHelp;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    bool dragHover = false;
    // Whether the opening's grab of the keyboard focus is over (taken, or given up after a few
    // ticks when the display never maps the window).
    bool openingFocusDone = false;
    int openingFocusTries = 0;
    int currentPage = 0;
    StatusExpiry status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmbergroveEditor)
};
