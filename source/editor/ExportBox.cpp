/*
 * Turns the current sound into a file in one of two ways and hands the result to the drag tile.
 * Both ways end alike: the file's full path goes into tile.file, the tile is repainted and the
 * status line names the file. A bounce finishes later through a completion, while stopping a
 * recording returns its file directly. The processor knows whether a take runs; the box copies
 * that into its button when it is built and on each timer tick.
 */
#include "ExportBox.h"

#include "../processor/AmbergroveProcessor.h"
#include "AmbergroveEditor.h"
#include "ui/Help.h"

#include <cmath>

namespace
{
constexpr int notes[] = { 24, 36, 48, 60, 72, 84 };
// Has to be one of notes, as startBars has to be one of barChoices. The constructor selects by
// item id, and an id without an item makes getSelectedId return 0, so startBounce would ask for
// note -1 or for 0 bars.
constexpr int startNote = 48;
constexpr int barChoices[] = { 1, 2, 4, 8, 16 };
constexpr int startBars = 4;
} // namespace

ExportBox::ExportBox (AmbergroveEditor& e) : editor (&e), processor (&e.processorRef)
{
    tile.setMouseCursor (DragTile::dragHandCursor());

    // Item ids are the note + 1 and the number of bars, so a selection reads back directly.
    for (const int note : notes)
        noteBox.addItem (juce::MidiMessage::getMidiNoteName (note, true, true, 3), note + 1);
    // The + 1 also keeps every id above 0, which a ComboBox reserves for "nothing selected".
    noteBox.setSelectedId (startNote + 1, juce::sendNotificationAsync);
    for (const int bars : barChoices)
        barsBox.addItem (juce::String (bars) + (bars == 1 ? " bar" : " bars"), bars);
    barsBox.setSelectedId (startBars, juce::sendNotificationAsync);
    tailToggle.setToggleState (true, juce::dontSendNotification);

    ag::ui::setHelp (noteBox, "Which note to bounce.");
    ag::ui::setHelp (barsBox, "How long to hold the note (at your Ableton tempo).");
    ag::ui::setHelp (tailToggle,
                     "On = keep the release and reverb tail. Off = cut exactly at the bar length (perfect loops).");
    ag::ui::setHelp (bounceButton, "BOUNCE: renders the current sound to a WAV file you can drag into Ableton. "
                                   "Grooves, arps and sequences are bounced in time.");
    ag::ui::setHelp (recButton, "REC: records everything you play live into a WAV file. Click again to stop.");
    ag::ui::setHelp (openFolderButton, "Opens the folder where your exports are saved.");
    ag::ui::setHelp (tile, "Drag this file straight into an Ableton track or Simpler/Sampler.");
    bounceButton.getProperties().set ("accent", true);

    bounceButton.onClick = [this] { startBounce(); };
    // The button flips its state before onClick runs, so toggleRecording reads the state the click
    // asked for.
    recButton.setClickingTogglesState (true);
    recButton.onClick = [this] { toggleRecording(); };
    openFolderButton.onClick = [this] { openExportsFolder(); };

    for (juce::Component* c : std::initializer_list<juce::Component*>{ &noteBox, &barsBox, &tailToggle, &bounceButton,
                                                                       &recButton, &openFolderButton, &tile })
        addAndMakeVisible (c);

    // A take may already be running when this box is built, so the button starts from the
    // processor's state.
    showRecordingState();
}

ExportBox::~ExportBox()
{
    // timerCallback touches recButton, and the Timer base class is destroyed only after the
    // members.
    stopTimer();
}

void ExportBox::resized()
{
    // The rows and the folder button have fixed heights and the tile takes the rest. A box 200
    // high leaves it 200 - 26 - 6 - 34 - 6 - 24 - 6 = 98.
    auto area = getLocalBounds();
    const int w = area.getWidth();

    auto row1 = area.removeFromTop (26);
    noteBox.setBounds (row1.removeFromLeft (70));
    row1.removeFromLeft (4);
    barsBox.setBounds (row1.removeFromLeft (84));
    row1.removeFromLeft (4);
    tailToggle.setBounds (row1);

    area.removeFromTop (6);
    auto row2 = area.removeFromTop (34);
    // Half the row, or more when the button's text needs it: the framework's button text keeps
    // an indent of up to 0.6 of its font's height at each side.
    const auto font = getLookAndFeel().getTextButtonFont (bounceButton, row2.getHeight());
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (bounceButton.getButtonText())) +
                          2 * juce::roundToInt (font.getHeight() * 0.6f);
    // With w = 274 half the row is 135; a text width of 150 wins and leaves 120 for REC after the
    // gap. The outer limits keep the result between 0 and w.
    bounceButton.setBounds (row2.removeFromLeft (juce::jmax (0, juce::jmin (w, juce::jmax (w / 2 - 2, textWidth)))));
    row2.removeFromLeft (4);
    recButton.setBounds (row2);

    area.removeFromTop (6);
    openFolderButton.setBounds (area.removeFromBottom (24));
    area.removeFromBottom (6);
    tile.setBounds (area);
}

//==============================================================================
void ExportBox::startBounce()
{
    // Stays off until onBounceFinished, so this box has one bounce under way at most.
    bounceButton.setEnabled (false);
    editor->setStatus ("Bouncing...");

    // The window may close while the bounce renders; its completion then finds no box.
    juce::Component::SafePointer<ExportBox> safe (this);
    // Turns the ids back into values: id 49 is note 48, and id 4 is 4 bars.
    processor->bounceToWav (noteBox.getSelectedId() - 1, barsBox.getSelectedId(), tailToggle.getToggleState(),
                            [safe] (const juce::File& file, const juce::String& error)
                            {
                                if (auto* box = safe.getComponent())
                                    box->onBounceFinished (file, error);
                            });
}

void ExportBox::onBounceFinished (const juce::File& file, const juce::String& error)
{
    // Comes before the error check, so a failed bounce can be tried again. After an error the tile
    // keeps its earlier file.
    bounceButton.setEnabled (true);
    if (error.isNotEmpty())
    {
        editor->setStatus (error);
        return;
    }
    tile.file = file.getFullPathName();
    tile.repaint();
    editor->setStatus ("Bounced to " + file.getFileName() + ". Drag the tile into Ableton!");
}

//==============================================================================
void ExportBox::toggleRecording()
{
    if (recButton.getToggleState())
    {
        // A take started in the other box goes on: starting anew would end it unannounced.
        if (!processor->isRecording() && !processor->startRecording())
        {
            // Set silently: a notification would run onClick and enter toggleRecording again on
            // its stop path.
            recButton.setToggleState (false, juce::dontSendNotification);
            editor->setStatus ("Couldn't start recording.");
            return;
        }
        recButton.setButtonText ("STOP");
        editor->setStatus ("Recording... play something, then click STOP.");
        return;
    }

    // Done before the checks below, so each early return leaves a button that reads REC.
    recButton.setButtonText ("REC");
    // Stopped in the other box meanwhile: that box has reported the take.
    if (!processor->isRecording())
        return;

    const auto take = processor->stopRecording();
    if (!take.existsAsFile())
        return;
    tile.file = take.getFullPathName();
    tile.repaint();
    editor->setStatus ("Recording saved: " + take.getFileName());
}

void ExportBox::showRecordingState()
{
    // Runs on every tick, so the state is set without a notification, which would call
    // toggleRecording and act on the take.
    const bool on = processor->isRecording();
    recButton.setToggleState (on, juce::dontSendNotification);
    const juce::String text = on ? "STOP" : "REC";
    if (recButton.getButtonText() != text)
        recButton.setButtonText (text);
}

void ExportBox::timerCallback()
{
    showRecordingState();
}

void ExportBox::openExportsFolder()
{
    // Does nothing when the path is empty or no such directory exists.
    const auto folder = AmbergroveProcessor::getExportsFolder();
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        folder.startAsProcess();
}
