/*
 * Sets out one row per oscillator sample on the left, with impulse loaders and the export box on
 * the right. Button clicks call the processor directly or open a file chooser, whose result comes
 * back later through a callback that first checks the page still exists. Impulse names are polled
 * in refresh, so loading code never touches the captions. Failures come back as text and end up in
 * the editor's status line.
 */
#include "SamplesPage.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../AmbergroveEditor.h"
#include "../ImpulseChooser.h"
#include "../SampleChooser.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"
#include "../views/OscDisplay.h"

namespace
{
// The position is the rack number that refresh, chooseImpulse and the processor use, so the order
// must follow the engine's racks.
const char* const rackNames[] = { "Bus A", "Bus B", "Master" };

juce::String letterOf (int i)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + i));
}

// A strip of at most `size` from the top of area, and what is left below it.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int size)
{
    return area.removeFromTop (juce::jmin (size, area.getHeight()));
}
} // namespace

SamplesPage::SamplesPage (AmbergroveEditor& e) : Page (e), exportBox (e)
{
    // The callbacks copy this pointer instead of capturing the page itself; it turns null when the
    // page is deleted, and each one tests it before acting.
    juce::Component::SafePointer<SamplesPage> safe (this);

    for (int i = 0; i < 3; ++i)
    {
        auto& row = rows[(size_t) i];
        row.panel = addPanel ("Osc " + letterOf (i) + " sample");
        row.display = static_cast<OscDisplay*> (addOwned (new OscDisplay (processor, i, true)));
        row.load = addButton ("LOAD FILE...",
                              "Load a WAV/AIFF/FLAC/OGG/MP3, an SFZ multisample, or a wavetable (2048-sample frames).",
                              [safe, i]
                              {
                                  if (safe != nullptr)
                                      chooseSampleFile (safe->editor, i, safe->chooser);
                              });
        row.factory = addButton ("FACTORY", "Built-in samples.",
                                 [safe, i]
                                 {
                                     if (safe != nullptr)
                                         showBuiltInSamples (safe->editor, i, safe->rows[(size_t) i].factory);
                                 });
        row.clear = addButton ("CLEAR", "Remove the sample.",
                               [safe, i]
                               {
                                   if (safe != nullptr)
                                       safe->processor.setSampleSlot (i, nullptr);
                               });
        row.exportScore = addButton ("EXPORT MIDI SCORE",
                                     "Finds every hit in this sample and saves a MIDI file (one note per slice, from "
                                     "C1). Drag it into Ableton to replay the rhythm with any sound.",
                                     [safe, i]
                                     {
                                         if (safe != nullptr)
                                             safe->exportScore (i);
                                     });
    }

    impulsePanel = addPanel ("Convolution reverb impulse responses");
    for (int r = 0; r < 3; ++r)
    {
        impulseButtons[(size_t) r] = addButton (juce::String ("LOAD IR: ") + rackNames[r],
                                                "Load a real-space recording for this rack's Convolution reverb.",
                                                [safe, r]
                                                {
                                                    if (safe != nullptr)
                                                        safe->chooseImpulse (r);
                                                });
        impulseCaptions[(size_t) r] =
            static_cast<Caption*> (addOwned (new Caption ({}, 11.0f, ag::ui::palette::dimText)));
    }

    exportPanel = addPanel ("Export to Ableton");
    // The box is a member of the page, so it is added directly; handing it to addOwned would have
    // it deleted twice.
    addAndMakeVisible (exportBox);

    tip = static_cast<Caption*> (addOwned (new Caption (
        "Tip: drag audio files anywhere onto the plugin. On the OSC page, drop onto an oscillator to load it there.",
        11.5f, ag::ui::palette::dimText)));
}

SamplesPage::~SamplesPage()
{
    // Drops a pending chooser while the page's members and widgets are all still alive.
    chooser.reset();
}

void SamplesPage::resized()
{
    auto area = getLocalBounds().reduced (8);
    // The right column is 320 wide, or the full width when there is less; the left one gets the
    // rest, minus a gap of 8.
    auto right = area.removeFromRight (juce::jmin (320, area.getWidth()));
    auto left = area;
    left.removeFromRight (juce::jmin (8, left.getWidth()));

    // Taken off the bottom before the row height is worked out, so that the three rows share only
    // what remains.
    tip->setBounds (left.removeFromBottom (juce::jmin (left.getHeight(), 20)));

    // The 16 pixels are the two gaps between rows: 500 high gives (500 - 16) / 3 = 161 per row.
    // The gap taken after the last row just uses up leftover pixels.
    const int rowHeight = juce::jmax ((left.getHeight() - 16) / 3, 0);
    for (auto& row : rows)
    {
        const auto panelArea = takeTop (left, rowHeight);
        takeTop (left, 8);
        row.panel->setBounds (panelArea);

        // The panel's edge takes 8 pixels at the sides and bottom, and its title 28 at the top.
        juce::Rectangle<int> inner (panelArea.getX() + 8, panelArea.getY() + 28,
                                    juce::jmax (panelArea.getWidth() - 16, 0),
                                    juce::jmax (panelArea.getHeight() - 36, 0));
        auto buttons = inner.removeFromRight (juce::jmin (inner.getWidth(), 170));
        inner.removeFromRight (juce::jmin (8, inner.getWidth()));
        row.display->setBounds (inner);

        // Four buttons of 30 with three gaps of 6 need 138 pixels. When a row is shorter the lower
        // buttons shrink: 125 pixels leave 17 for the last one.
        for (auto* button : { row.load, row.factory, row.clear, row.exportScore })
        {
            button->setBounds (takeTop (buttons, 30));
            takeTop (buttons, 6);
        }
    }

    // 190 less the 36 of panel edge leaves 154, enough for three blocks of 28 + 18 + 4 = 50.
    const auto impulseArea = takeTop (right, 190);
    takeTop (right, 8);
    impulsePanel->setBounds (impulseArea);
    exportPanel->setBounds (right);

    juce::Rectangle<int> inner (impulseArea.getX() + 8, impulseArea.getY() + 28,
                                juce::jmax (impulseArea.getWidth() - 16, 0),
                                juce::jmax (impulseArea.getHeight() - 36, 0));
    for (int r = 0; r < 3; ++r)
    {
        impulseButtons[(size_t) r]->setBounds (takeTop (inner, 28));
        impulseCaptions[(size_t) r]->setBounds (takeTop (inner, 18));
        takeTop (inner, 4);
    }

    // In page coordinates, since the box is a child of the page and only lies over the panel.
    exportBoxBounds = { right.getX() + 8, right.getY() + 28, juce::jmax (right.getWidth() - 16, 0),
                        juce::jmax (right.getHeight() - 36, 0) };
    exportBox.setBounds (exportBoxBounds);
}

// Reads the names from the engine each time, so a caption follows its rack however the impulse
// came to be loaded.
void SamplesPage::refresh()
{
    for (int r = 0; r < 3; ++r)
        impulseCaptions[(size_t) r]->setText (processor.engine->racks[r].getImpulseName(), juce::dontSendNotification);
}

void SamplesPage::exportScore (int row)
{
    juce::String error;
    const auto file = processor.exportSampleHitsAsMidi (row, error);
    // Failure is told by the error text and not by the returned file. Returning here leaves
    // lastScore and the tile on the previous score.
    if (error.isNotEmpty())
    {
        editor.setStatus (error);
        return;
    }

    showScoreInTile (file);
    editor.setStatus ("Saved " + file.getFileName() + ". Drag the tile into a MIDI track in Ableton.");
}

void SamplesPage::showScoreInTile (const juce::File& file)
{
    lastScore = file;
    exportBox.tile.file = file.getFullPathName();
    // The tile's path is a plain field and assigning it draws nothing, so the repaint has to be
    // asked for.
    exportBox.tile.repaint();
}

void SamplesPage::chooseImpulse (int rack)
{
    // Replacing the holder's chooser first drops the old one's pending result.
    chooser = makeImpulseChooser (juce::File());

    juce::Component::SafePointer<SamplesPage> safe (this);
    // launchAsync returns at once and the chooser must outlive the dialog, which is why it is kept
    // in a member and not in a local.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe, rack] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->onImpulseChosen (rack, fc.getResult());
                          });
}

void SamplesPage::onImpulseChosen (int rack, const juce::File& file)
{
    // A cancelled chooser delivers a file with an empty path, and existsAsFile is false for a
    // folder. Leaving before setStatus keeps the current status text. The rack is checked before
    // it reaches the processor.
    if (rack < 0 || rack > 2 || file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;

    const auto error = processor.loadImpulseResponse (rack, file);
    // An empty error means success. The caption isn't set here; the next refresh picks up the new
    // name.
    editor.setStatus (error.isNotEmpty() ? error : juce::String ("Impulse response loaded."));
}
