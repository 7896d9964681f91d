/*
 * Builds the widgets of three effects racks up front and lays out the nine units of the selected
 * one. One table of titles and parameter keys drives the construction, so the racks share their
 * panels and differ in the prefix put before each key. A rack click stores the selection and goes
 * through refresh, which switches visibility and then calls resized, because the layout places the
 * selected rack's widgets alone. An impulse response travels from the load button through an
 * asynchronous chooser to the processor, whose reply ends in the status line.
 */
#include "FxPage.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../AmbergroveEditor.h"
#include "../ImpulseChooser.h"
#include "../ui/FlowLayout.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"
#include "../ui/Widgets.h"

#include <algorithm>

namespace
{
// A spec's position in the table below is also its place in the 3 by 3 grid: index 5 lands in the
// second row, third column. FxPage::reverbUnit is such an index, so it has to follow if the units
// are reordered.
struct UnitSpec
{
    const char* title;
    std::vector<const char*> keys; // the first is the module's on switch
};

// In the racks' processing order. The utility unit puts its mid/side switch second, beside the
// on switch, although it is the rack's last parameter.
const UnitSpec unitSpecs[FxPage::numUnits] = {
    { "Distortion", { "dist_on", "dist_mode", "dist_drive", "dist_tone", "dist_mix" } },
    { "Frequency Shifter", { "shift_on", "shift_mode", "shift_amt", "shift_mix" } },
    { "Chorus", { "chor_on", "chor_rate", "chor_depth", "chor_mix" } },
    { "Phaser", { "phas_on", "phas_rate", "phas_depth", "phas_fb", "phas_mix" } },
    { "Delay", { "dly_on", "dly_mode", "dly_time", "dly_fb", "dly_tone", "dly_mix" } },
    { "Reverb", { "rev_on", "rev_type", "rev_size", "rev_damp", "rev_width", "rev_mix" } },
    { "EQ", { "eq_on", "eq_low", "eq_mid", "eq_midf", "eq_high" } },
    { "Compressor",
      { "comp_on", "comp_mode", "comp_thresh", "comp_ratio", "comp_amt", "comp_atk", "comp_rel", "comp_gain" } },
    { "Utility", { "util_on", "util_ms", "util_gain", "util_pan", "util_width", "util_mono", "util_hp", "util_lp" } },
};

// Prefix and unit key join into a parameter ID: "fxB_" and "dly_mix" give "fxB_dly_mix". Both
// arrays share their index with rackControls and the engine's racks.
const char* const rackPrefixes[FxPage::numRacks] = { "fxA_", "fxB_", "fxM_" };
const char* const rackNames[FxPage::numRacks] = { "BUS A", "BUS B", "MASTER" };
} // namespace

FxPage::FxPage (AmbergroveEditor& e) : Page (e)
{
    for (int i = 0; i < numRacks; ++i)
    {
        const auto help = i == 2 ? juce::String ("MASTER rack: processes everything (after Bus A and B).")
                                 : "Effects rack " + juce::String (rackNames[i]) +
                                       ". Send oscillators or filters to it on the MIX page.";
        rackButtons.add (addSelector (rackNames[i], 202, help, [this, i] { onRackClicked (i); }));
    }
    // Matches selectedRack's initial 2. It is set without notification because the rack handler
    // would refresh units and a load button that do not exist yet.
    rackButtons[2]->setToggleState (true, juce::dontSendNotification);

    flowCaption = new Caption ("Signal flow: sources > filters > Bus A / Bus B / Main > MASTER rack > output. "
                               "Each rack runs top-left to bottom-right.",
                               12.0f, ag::ui::palette::dimText);
    addOwned (flowCaption);

    for (int u = 0; u < numUnits; ++u)
    {
        unitPanels[(size_t) u] = addPanel (unitSpecs[u].title);
        for (int r = 0; r < numRacks; ++r)
            for (const char* key : unitSpecs[u].keys)
                rackControls[(size_t) r][(size_t) u].push_back (
                    controlFor (juce::String (rackPrefixes[r]) + key, false));
    }

    loadImpulseButton = addButton ("LOAD IR...",
                                   "Load an impulse response (a WAV recording of a real space) for the Convolution "
                                   "reverb type.",
                                   [this] { onLoadImpulseClicked(); });
}

void FxPage::refresh()
{
    for (int r = 0; r < numRacks; ++r)
        for (auto& unit : rackControls[(size_t) r])
            for (auto* widget : unit)
                widget->setVisible (r == selectedRack);

    // The caption is renewed here, not in onImpulseChosen, so a newly loaded name appears with the
    // next refresh.
    loadImpulseButton->setButtonText ("IR: " + processor.engine->racks[selectedRack].getImpulseName());
    resized();
}

void FxPage::onRackClicked (int rack)
{
    selectedRack = rack;
    refresh();
}

std::function<void (const juce::File&)> FxPage::makeImpulseResultHandler()
{
    // The safe pointer turns null if the page is deleted while the dialog is open, and the late
    // result is then dropped.
    return [safe = juce::Component::SafePointer<FxPage> (this), rack = selectedRack] (const juce::File& file)
    {
        if (safe != nullptr)
            safe->onImpulseChosen (rack, file);
    };
}

void FxPage::onLoadImpulseClicked()
{
    // launchAsync returns at once, so the chooser is held in a member to outlive this call.
    impulseChooser = makeImpulseChooser ({});
    impulseChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [handler = makeImpulseResultHandler()] (const juce::FileChooser& chooser)
                                 { handler (chooser.getResult()); });
}

void FxPage::onImpulseChosen (int rack, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;

    // An empty reply counts as success; other text is shown to the user as it is.
    const auto reply = processor.loadImpulseResponse (rack, file);
    editor.setStatus (reply.isNotEmpty() ? reply : juce::String ("Impulse response loaded."));
}

void FxPage::resized()
{
    const int W = std::max (getWidth() - 16, 0);
    const int H = std::max (getHeight() - 16, 0);

    const int strip = std::min (H, 30);
    // Each button and gap takes what is left at most, so a narrow page shrinks the later ones
    // instead of overrunning. With W at 284 the buttons get 110, 110 and 52, and the caption 0.
    int widthLeft = W;
    int x = 8;
    for (auto* button : rackButtons)
    {
        const int w = std::min (110, widthLeft);
        button->setBounds (x, 8, w, strip);
        widthLeft -= w;
        const int gap = std::min (6, widthLeft);
        widthLeft -= gap;
        x += w + gap;
    }
    flowCaption->setBounds (x, 8, widthLeft, strip);

    int heightLeft = H - strip;
    const int gap = std::min (6, heightLeft);
    heightLeft -= gap;

    // The 16 is the two 8-pixel gaps between three rows or columns. With 648 left in height, each
    // unit is (648 - 16) / 3 = 210 high.
    const int rh = std::max ((heightLeft - 16) / 3, 0);
    const int cw = std::max ((W - 16) / 3, 0);
    for (int u = 0; u < numUnits; ++u)
    {
        unitPanels[(size_t) u]->setBounds (8 + (u % 3) * (cw + 8), 8 + strip + gap + (u / 3) * (rh + 8), cw, rh);
        layOutUnit (u);
    }
}

void FxPage::layOutUnit (int unit)
{
    const auto p = unitPanels[(size_t) unit]->getBounds();
    const int x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();
    const auto& widgets = rackControls[(size_t) selectedRack][(size_t) unit];

    // The on switch sits in the title row, which is why both loops below start at 1 and widget i
    // uses slots[i - 1].
    widgets.front()->setBounds (x + w - 98, y + 1, 86, 20);

    // Five cells and their four 4-pixel gaps fit one row: a panel 336 wide gives cells of 60, the
    // fifth ending 324 from the panel's left, inside the wrap limit of 329.
    const int cell = (w - 36) / 5;
    const int left = x + 8;

    // Where each widget falls in its row, before the rows' height is known. A mode choice whose
    // items are longer than a cell spans two, which can move the unit's last widgets to a
    // second row.
    struct Slot
    {
        int x, row, width;
    };
    std::vector<Slot> slots;
    int cx = left, row = 0;
    for (size_t i = 1; i < widgets.size(); ++i)
    {
        ag::ui::spanToShowEveryItem (*widgets[i], cell, 4);
        const int cwi = std::max (ag::ui::spanWidth (*widgets[i], cell, 4), 0);
        if (cx + cwi > x + w - 7)
        {
            cx = left;
            ++row;
        }
        slots.push_back ({ cx, row, cwi });
        cx += cwi + 4;
    }
    const int rows = row + 1;

    int usable = std::max (h - 36, 0);
    if (unit == reverbUnit)
    {
        // The button takes the bottom right half. In a panel 336 wide it starts at 168; a last row
        // holding one 60-wide widget ends at 68, so both can share that height.
        const int bw = std::max (w - 16, 0) / 2;
        const int bh = std::min (usable, 22);
        const int bx = x + w - 8 - bw;
        loadImpulseButton->setBounds (bx, y + h - 8 - bh, bw, bh);
        // The button needs a band of its own only when the last row reaches across to it.
        if (cx - 4 > bx || rows == 1)
            usable -= bh;
    }

    // The 4 taken off is the gap between two rows. With 164 usable and two rows, (164 - 4) / 2 =
    // 80 is capped to 76.
    const int ch = std::max (std::min ((usable - 4) / rows, 76), 0);
    for (size_t i = 1; i < widgets.size(); ++i)
    {
        const auto& slot = slots[i - 1];
        widgets[i]->setBounds (slot.x, y + 28 + slot.row * (ch + 4), slot.width, ch);
    }
}
