/*
 * Shows the three oscillators as columns of identical make, and fits each column to its
 * oscillator's mode. The constructor creates the widgets for every mode and groups them by the key
 * lists below. refresh then reads the mode, table and sample slot from the processor, sets which
 * widgets are visible and ends with resized, which packs the visible ones together. Visibility
 * therefore has to be settled before the layout runs.
 */
#include "OscPage.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../AmbergroveEditor.h"
#include "../SampleChooser.h"
#include "../ui/FlowLayout.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"
#include "../ui/Widgets.h"
#include "../views/OscDisplay.h"

namespace
{
// The order matters: the constructor and refresh reach the mode and table choices as head[1] and
// head[2].
const char* const headKeys[] = { "on", "mode", "table" };
const char* const commonKeys[] = { "pos", "oct", "semi",  "fine",  "level", "pan",
                                   "uni", "det", "width", "phase", "rand",  "smooth" };
// resized picks the two type choices by position, 0 and 2, so types and amounts must keep
// alternating.
const char* const warpKeys[] = { "w1type", "w1amt", "w2type", "w2amt" };
const char* const sampleKeys[] = { "sloop", "slstart", "slend", "srate", "ssnap", "sslices", "skey", "srev" };
const char* const granularKeys[] = { "gsize", "gdens", "gspray", "gpitch", "grev" };
const char* const spectralKeys[] = { "partials", "transient" };
// Unison and smooth morphing only mean something where a wavetable plays.
const char* const tableOnlyKeys[] = { "uni", "det", "width", "smooth" };

constexpr int gap = 4;
// Table choices from this index on need something loaded in the oscillator's sample slot, even in
// wavetable mode.
constexpr int userTableIndex = 128;

// Index 1 gives "oB_", which with the key "mode" makes the parameter ID "oB_mode".
juce::String prefixOf (int i)
{
    return juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + "_";
}

// isVisible reads the widget's own flag and ignores its parents, so the layout also comes out
// right while the whole page is hidden.
std::vector<juce::Component*> visibleOf (const std::vector<juce::Component*>& widgets)
{
    std::vector<juce::Component*> shown;
    for (auto* w : widgets)
        if (w != nullptr && w->isVisible())
            shown.push_back (w);
    return shown;
}
} // namespace

// The captions are indexed by the mode numbers refresh tests. An index out of range is clamped, so
// -1 gives the wavetable text and 7 the spectral one.
const char* OscPage::modeCaption (int mode)
{
    static const char* const captions[] = {
        "Wavetable: classic synth tones. Turn POSITION to morph.",
        "Sample: plays your audio. Loop, slice and tape-stop it.",
        "Multisample: load an .SFZ instrument.",
        "Granular: hold a note and turn POSITION through the sound.",
        "Spectral: re-synthesises a sample's harmonics. POSITION scans.",
    };
    return captions[juce::jlimit (0, 4, mode)];
}

OscPage::OscPage (AmbergroveEditor& e) : Page (e)
{
    for (int i = 0; i < 3; ++i)
    {
        auto& col = columns[(size_t) i];
        const auto prefix = prefixOf (i);
        const auto add = [&] (std::vector<juce::Component*>& group, const char* key)
        { group.push_back (controlFor (prefix + key, false)); };

        col.panel = addPanel ("Oscillator " + juce::String::charToString ((juce::juce_wchar) ('A' + i)));

        for (auto* key : headKeys)
            add (col.head, key);
        col.head[1]->getProperties().set ("wide", true);
        col.head[2]->getProperties().set ("wide", true);

        col.display = static_cast<OscDisplay*> (addOwned (new OscDisplay (processor, i, false)));

        // The button callbacks hold this instead of a plain pointer, and do nothing once the page
        // is gone.
        juce::Component::SafePointer<OscPage> safe (this);
        col.load = addButton ("LOAD", "Load your own sample, SFZ multisample, or wavetable file into this oscillator.",
                              [safe, i]
                              {
                                  if (safe != nullptr)
                                      chooseSampleFile (safe->editor, i, safe->chooser);
                              });
        col.factory = addButton ("FACTORY", "Pick one of the built-in samples.",
                                 [safe, i]
                                 {
                                     if (safe != nullptr)
                                         showBuiltInSamples (safe->editor, i, safe->columns[(size_t) i].factory);
                                 });
        col.clear = addButton ("CLEAR", "Remove this oscillator's sample.",
                               [safe, i]
                               {
                                   if (safe != nullptr)
                                       safe->processor.setSampleSlot (i, nullptr);
                               });

        for (auto* key : commonKeys)
            add (col.common, key);
        for (auto* key : warpKeys)
            add (col.warps, key);
        for (auto* key : sampleKeys)
            add (col.sample, key);
        for (auto* key : granularKeys)
            add (col.granular, key);
        for (auto* key : spectralKeys)
            add (col.spectral, key);

        col.caption = static_cast<Caption*> (addOwned (new Caption ({}, 11.0f, ag::ui::palette::amber)));
    }
}

OscPage::~OscPage()
{
    // Drops a file dialog that may still be open before the rest of the page is torn down.
    chooser.reset();
}

void OscPage::resized()
{
    auto area = getLocalBounds().reduced (8);
    // The 32 is two outer margins and two column gaps of 8 each: a page 1232 wide gives three
    // columns of 400.
    const int colW = juce::jmax ((getWidth() - 32) / 3, 0);

    for (auto& col : columns)
    {
        const auto panelArea = area.removeFromLeft (juce::jmin (colW, area.getWidth()));
        area.removeFromLeft (juce::jmin (8, area.getWidth()));
        col.panel->setBounds (panelArea);

        juce::Rectangle<int> inner (panelArea.getX() + 8, panelArea.getY() + 28,
                                    juce::jmax (panelArea.getWidth() - 16, 0),
                                    juce::jmax (panelArea.getHeight() - 36, 0));
        const int iw = inner.getWidth();
        // Six cells and five gaps of 4 make a row: an inner width of 384 gives (384 - 20) / 6 =
        // 60.
        const int cw = juce::jmax ((iw - 20) / 6, 0);
        const auto flow = [&] (std::vector<juce::Component*> widgets, juce::Rectangle<int> band, int cellHeight)
        { ag::ui::flowLayout (widgets, band.withWidth (iw), cw, cellHeight, gap); };

        // The table and slice choices hold longer items than two cells show; the head and the
        // sample rows have the room to let them span three.
        for (auto* group : { &col.head, &col.sample })
            for (auto* w : *group)
                ag::ui::spanToShowEveryItem (*w, cw, gap);

        // The head row keeps its place whether the table choice shows or not.
        flow (col.head, inner, 38);
        // The bands from here down have fixed heights, 420 in all up to the mode's own widgets,
        // which get the remainder. removeFromTop hands out no more than is left, so a short page
        // ends in empty bands, not negative ones.
        inner.removeFromTop (38);

        inner.removeFromTop (4);
        col.display->setBounds (inner.removeFromTop (100));

        inner.removeFromTop (4);
        auto buttons = inner.removeFromTop (24);
        // Two gaps of 3 separate the buttons, and CLEAR takes the rest, which absorbs the
        // rounding: 384 splits into 126, 126 and 126.
        const int third = juce::jmax (iw / 3 - 2, 0);
        col.load->setBounds (buttons.removeFromLeft (third));
        buttons.removeFromLeft (3);
        col.factory->setBounds (buttons.removeFromLeft (third));
        buttons.removeFromLeft (3);
        col.clear->setBounds (buttons);

        col.caption->setBounds (inner.removeFromTop (18));

        // 148 is two rows of 72 and a gap of 4. The band keeps that height when widgets are
        // hidden, so the warps below do not jump between modes.
        flow (visibleOf (col.common), inner.removeFromTop (148), 72);

        inner.removeFromTop (6);
        for (auto* warp : { col.warps[0], col.warps[2] })
            warp->getProperties().set ("wide", true);
        flow (col.warps, inner.removeFromTop (72), 72);

        inner.removeFromTop (6);
        // After a refresh at most one of the three groups is visible, so they can share this
        // space; modes 0 and 2 leave it empty.
        auto modeWidgets = visibleOf (col.sample);
        for (auto* group : { &col.granular, &col.spectral })
            for (auto* w : visibleOf (*group))
                modeWidgets.push_back (w);
        flow (modeWidgets, inner, 66);
    }
}

void OscPage::refresh()
{
    for (int i = 0; i < 3; ++i)
    {
        auto& col = columns[(size_t) i];
        const auto prefix = prefixOf (i);
        const auto raw = [&] (const char* key)
        {
            // A choice's raw value is its index held as a float. An unknown ID reads as 0 instead
            // of dereferencing null.
            auto* value = processor.parameters.getRawParameterValue (prefix + key);
            return value != nullptr ? (int) value->load() : 0;
        };

        const int mode = raw ("mode");
        col.head[2]->setVisible (mode == 0);
        for (auto* w : col.sample)
            w->setVisible (mode == 1);
        for (auto* w : col.granular)
            w->setVisible (mode == 3);
        for (auto* w : col.spectral)
            w->setVisible (mode == 4);
        // These are four of the twelve common widgets; modes 1 to 3 hide them and the other eight
        // close up.
        for (auto* key : tableOnlyKeys)
            controlFor (prefix + key, false)->setVisible (mode == 0 || mode == 4);

        // Wavetable mode with table 127 needs no sample, with 128 it does; the other modes need
        // one whatever the table says. LOAD is accented while the slot is then empty.
        const bool needsSample = mode != 0 || raw ("table") >= userTableIndex;
        const bool accent = needsSample && processor.sampleSlots[i] == nullptr;
        // refresh runs repeatedly, so the button is repainted just when the accent changes. A
        // property not set yet reads as false.
        if ((bool) col.load->getProperties()["accent"] != accent)
        {
            col.load->getProperties().set ("accent", accent);
            col.load->repaint();
        }

        col.caption->setText (modeCaption (mode), juce::dontSendNotification);
    }

    // Once after the loop is enough, as one pass lays out the three columns with their new
    // visibility.
    resized();
}
