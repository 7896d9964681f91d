/*
 * Lays out a mixer band across the top and two filter panels and a voice panel below it. The
 * constructor creates the widgets from the ID tables, and resized divides the page into panels
 * before handing their bounds to the column, filter and flow layouts. Widgets are placed by their
 * position in the lists, so the order of keys in the tables is also the order on screen.
 */
#include "MixPage.h"

#include "../ui/FlowLayout.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"

#include <algorithm>

namespace
{
// A mixer column's caption, parameter prefix and keys. layOutColumn relies on the order: key 0 is
// the switch, keys 1 and 2 sit side by side, and later ones stack beneath.
struct ColumnSpec
{
    const char* caption;
    const char* prefix;
    std::vector<const char*> keys;
};

// The filter outputs have no route: a filter only chooses the bus it feeds.
const ColumnSpec columnSpecs[7] = {
    { "OSC A", "oA_", { "on", "level", "pan", "route", "bus" } },
    { "OSC B", "oB_", { "on", "level", "pan", "route", "bus" } },
    { "OSC C", "oC_", { "on", "level", "pan", "route", "bus" } },
    { "SUB", "sub_", { "on", "level", "pan", "route", "bus", "shape", "oct" } },
    { "NOISE", "noise_", { "on", "level", "pan", "route", "bus", "type", "tone" } },
    { "FILTER 1", "f1_", { "on", "level", "pan", "bus" } },
    { "FILTER 2", "f2_", { "on", "level", "pan", "bus" } },
};

// These follow "f1_" or "f2_", while the voice IDs below are complete as written. The first entry
// of either table is marked wide in the constructor.
const char* const filterKeys[] = { "type", "cutoff", "res", "drive", "key", "env", "mix" };
const char* const voiceIds[] = { "f_routing", "mono", "legato", "mpe", "poly", "glide", "drift", "velo", "bend" };
} // namespace

MixPage::MixPage (AmbergroveEditor& e) : Page (e)
{
    mixerPanel = addPanel ("Mixer  -  route each source to a filter and an FX bus");

    // rows and columnSpecs share this index, so the two must keep the same length.
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& spec = columnSpecs[r];
        auto* caption = new Caption (spec.caption, 13.0f, ag::ui::palette::amber);
        addOwned (caption);
        caption->setJustificationType (juce::Justification::centred);
        rows[r].caption = caption;
        // A column's seventh widget gets only the 24 units left at the panel's foot: too little
        // for a captioned knob (it would not show at all) or a captioned box (8 units high), so
        // it is the compact form, a bar or a box without caption, which stays usable there.
        for (size_t k = 0; k < spec.keys.size(); ++k)
            rows[r].controls.push_back (controlFor (juce::String (spec.prefix) + spec.keys[k], k >= 6));
    }

    // n counts from 1 because it is part of the parameter IDs, as in "f1_cutoff"; the arrays take
    // n - 1.
    for (int n = 1; n <= 2; ++n)
    {
        filterPanels[(size_t) n - 1] = addPanel ("Filter " + juce::String (n));
        const auto prefix = "f" + juce::String (n) + "_";
        auto& widgets = filterControls[(size_t) n - 1];
        for (const char* key : filterKeys)
            widgets.push_back (controlFor (prefix + key, false));
        // layOutFilter reads this property and gives the widget two cells and the gap between
        // them.
        widgets.front()->getProperties().set ("wide", true);
    }

    voicePanel = addPanel ("Voice & routing");
    for (const char* id : voiceIds)
        voiceControls.push_back (controlFor (id, false));
    voiceControls.front()->getProperties().set ("wide", true);
}

void MixPage::resized()
{
    const int W = std::max (getWidth() - 16, 0);
    const int H = std::max (getHeight() - 16, 0);

    // The mixer is served first, up to 300 units, and the lower band gets the remainder: H = 700
    // gives 300, a gap of 8 and 392.
    const int mixerHeight = std::min (H, 300);
    mixerPanel->setBounds (8, 8, W, mixerHeight);
    int heightLeft = H - mixerHeight;
    const int bandGap = std::min (8, heightLeft);
    heightLeft -= bandGap;
    const int bandY = 8 + mixerHeight + bandGap;
    const int bandHeight = heightLeft;

    // The seven columns share the panel's width less its margins; the last ones shrink when the
    // page is too narrow for all of them.
    {
        const auto p = mixerPanel->getBounds();
        // 52 is two margins of 8 and six gaps of 6. A panel 1000 wide gives columns of 948 / 7 =
        // 135.
        const int cw = (p.getWidth() - 52) / 7;
        int widthLeft = std::max (p.getWidth() - 16, 0);
        int cx = p.getX() + 8;
        for (const auto& column : rows)
        {
            const int a = std::max (std::min (cw, widthLeft), 0);
            widthLeft -= a;
            layOutColumn (column, cx, p.getY(), a, p.getHeight());
            const int gap = std::min (6, widthLeft);
            widthLeft -= gap;
            cx += a + gap;
        }
    }

    // 32 covers the page margins and the two gaps between panels. A page 1032 wide gives each
    // filter 37 percent of 1000, or 370, and leaves 260 for the voice panel.
    const int fw = std::min (W, 37 * (getWidth() - 32) / 100);
    int widthLeft = W;
    int x = 8;
    // Cuts the next piece off the band's left end, moving x and widthLeft on, so the calls must
    // run in screen order. A call whose result is ignored makes a gap.
    auto take = [&] (int wanted)
    {
        const int w = std::max (std::min (wanted, widthLeft), 0);
        widthLeft -= w;
        const int at = x;
        x += w;
        return juce::Rectangle<int> (at, bandY, w, bandHeight);
    };
    filterPanels[0]->setBounds (take (fw));
    take (8);
    filterPanels[1]->setBounds (take (fw));
    take (8);
    voicePanel->setBounds (take (widthLeft));

    for (size_t n = 0; n < 2; ++n)
        layOutFilter (filterControls[n], filterPanels[n]->getBounds());

    const auto v = voicePanel->getBounds();
    const juce::Rectangle<int> area (v.getX() + 10, v.getY() + 30, std::max (v.getWidth() - 20, 0),
                                     std::max (v.getHeight() - 40, 0));
    // Sized for three columns and four rows with gaps of 4: the 28 is the area's inset of 20 plus
    // two gaps, the 12 is three gaps.
    ag::ui::flowLayout (voiceControls, area, (v.getWidth() - 28) / 3, std::min ((area.getHeight() - 12) / 4, 80), 4);
}

// Works downwards, taking each widget's height from heightLeft, so in a short panel the lower
// widgets shrink to nothing instead of running past its foot.
void MixPage::layOutColumn (const Column& column, int cx, int y, int a, int h)
{
    const int inner = std::max (h - 36, 0);
    column.caption->setBounds (cx, y + 28, a, std::min (inner, 18));

    int rowY = y + 46;
    int heightLeft = inner - 18;
    const auto& widgets = column.controls;

    const int toggleHeight = std::max (std::min (heightLeft, 24), 0);
    widgets[0]->setBounds (cx + 20, rowY, std::max (a - 40, 0), toggleHeight);
    rowY += toggleHeight;
    heightLeft -= toggleHeight;

    const int kh = std::max (std::min (heightLeft, 78), 0);
    widgets[1]->setBounds (cx, rowY, a / 2, kh);
    // Takes the remainder of the halving, so an odd width is fully used: 135 splits into 67 and
    // 68.
    widgets[2]->setBounds (cx + a / 2, rowY, a - a / 2, kh);
    rowY += kh;
    heightLeft -= kh;

    for (size_t i = 3; i < widgets.size(); ++i)
    {
        // In a panel 300 high, 246 units remain under the caption. The switch takes 24, the knobs
        // 78 and three slots 120, which leaves 24 for a seventh widget.
        const int slot = std::max (std::min (heightLeft, 40), 0);
        widgets[i]->setBounds (cx + 2, rowY + 1, std::max (a - 4, 0), std::max (slot - 2, 0));
        rowY += slot;
        heightLeft -= slot;
    }
}

void MixPage::layOutFilter (const std::vector<juce::Component*>& widgets, juce::Rectangle<int> p)
{
    // Four cells, three gaps of 4 and 20 for the sides. A width of 370 gives c = 84.
    const int c = (p.getWidth() - 32) / 4;
    const int left = p.getX() + 10;
    const int right = p.getRight() - 9;
    int x = left, y = p.getY() + 30;

    for (auto* widget : widgets)
    {
        const int w = std::max (widget->getProperties().contains ("wide") ? 2 * c + 4 : c, 0);
        // With c = 84 the wide type widget and two more end 358 from the panel's left, inside the
        // limit of 361. The fourth wraps, and the remaining four fill the second row.
        if (x + w > right)
        {
            x = left;
            y += 124;
        }
        widget->setBounds (x, y, w, 120);
        x += w + 4;
    }
}
