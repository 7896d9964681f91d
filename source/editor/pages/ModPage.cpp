/*
 * Builds widgets for all envelopes, LFOs, macros and matrix slots at once and shows one envelope
 * and one LFO at a time. The selector buttons store a clamped index, pass it to the envelope view
 * or grid editor and call refresh. That sets visibility, updates macro captions and calls resized,
 * which picks the LFO widgets to place by their visible flags, so visibility must be settled
 * before layout.
 */
#include "ModPage.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../AmbergroveEditor.h"
#include "../ui/FlowLayout.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"
#include "../ui/Widgets.h"

namespace
{
// The groups differ so that choosing an envelope does not switch off the chosen LFO's button; both
// rows share one parent.
constexpr int envelopeRadioGroup = 301;
constexpr int lfoRadioGroup = 302;
constexpr int selectorWidth = 36;
// An LFO's widgets start with its shape and sync switch; then its division, shown while synced, and its rate.
constexpr int divIndex = 2, rateIndex = 3;

// The matrix's five columns, shared by the captions and every slot row.
constexpr int columnWidths[] = { 128, 100, 196, 118, 56 };
// The five columns and four gaps need 622 units. In a narrower row the rightmost columns get what
// is left, down to nothing.
constexpr int columnGap = 6;

// The panel's area below its 28-unit title and inside 8-unit margins, in the page's coordinates.
// The panel must already have its bounds: one 230 high yields 194.
juce::Rectangle<int> innerArea (const juce::Component& panel)
{
    const auto b = panel.getBounds();
    return { b.getX() + 8, b.getY() + 28, juce::jmax (0, b.getWidth() - 16), juce::jmax (0, b.getHeight() - 36) };
}

void placeSelectors (const juce::Array<juce::Button*>& buttons, juce::Rectangle<int> row)
{
    for (auto* button : buttons)
    {
        button->setBounds (row.removeFromLeft (selectorWidth));
        row.removeFromLeft (4);
    }
}

// Stops at the shorter of the widget list and the column table, so neither is read past its end.
// The row is a copy, which leaves the caller's rectangle untouched.
template <typename Widgets>
void placeColumns (const Widgets& widgets, juce::Rectangle<int> row)
{
    for (size_t k = 0; k < widgets.size() && k < std::size (columnWidths); ++k)
    {
        widgets[k]->setBounds (row.removeFromLeft (columnWidths[k]));
        row.removeFromLeft (columnGap);
    }
}
} // namespace

// The base class is constructed first, so processor is already bound when gridEditor and envView
// receive it.
ModPage::ModPage (AmbergroveEditor& e) : Page (e), gridEditor (processor), envView (processor)
{
    envelopePanel = addPanel ("Envelopes  (Env 1 = volume, Env 2 = filter)");
    lfoPanel = addPanel ("LFOs");
    macroPanel = addPanel ("Macros");
    matrixPanel = addPanel ("Mod matrix  -  source  >  amount  >  destination  (aux scales the amount)");

    for (int n = 1; n <= numEnvelopes; ++n)
    {
        // n is the number in the label and parameter IDs, from 1; the handler takes an index from
        // 0.
        envelopeButtons.add (addSelector (juce::String (n), envelopeRadioGroup, "Show envelope " + juce::String (n) + ".",
                                          [this, n] { onEnvelopeClicked (n - 1); }));
        for (const char* suffix : { "a", "h", "d", "s", "r", "curve" })
            envelopeControls[n - 1].push_back (controlFor ("e" + juce::String (n) + "_" + suffix, false));
    }
    // Sent without notification, since a click here would lay out the page before the LFO, macro
    // and matrix widgets exist.
    envelopeButtons[0]->setToggleState (true, juce::dontSendNotification);

    for (int n = 1; n <= numLfos; ++n)
    {
        lfoButtons.add (
            addSelector (juce::String (n), lfoRadioGroup, "Show LFO " + juce::String (n) + ".", [this, n] { onLfoClicked (n - 1); }));
        // divIndex and rateIndex point into this list, so reordering the suffixes means changing
        // them too.
        for (const char* suffix : { "shape", "sync", "div", "rate", "mode", "rise", "steps", "smooth" })
            lfoControls[n - 1].push_back (controlFor ("l" + juce::String (n) + "_" + suffix, false));
    }
    lfoButtons[0]->setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (gridEditor);
    addAndMakeVisible (envView);

    for (int i = 1; i <= 8; ++i)
        if (auto* knob = dynamic_cast<ag::ui::Knob*> (controlFor ("m" + juce::String (i), false)))
            macroKnobs.push_back (knob);

    // Suffix order matches columnWidths and the captions below. The widgets take the flag MixPage
    // uses for its compact form, as a slot row is at most 26 units high.
    for (int n = 1; n <= numSlots; ++n)
        for (const char* suffix : { "src", "amt", "dst", "aux", "curve" })
            matrixRows[n - 1].push_back (controlFor ("mx" + juce::String (n) + "_" + suffix, true));

    for (const char* text : { "SOURCE", "AMOUNT", "DESTINATION", "AUX (SCALE)", "CURVE" })
    {
        auto* caption = new Caption (text, 10.5f, ag::ui::palette::dimText);
        addOwned (caption);
        captions.push_back (caption);
    }
}

void ModPage::onEnvelopeClicked (int index)
{
    selectedEnvelope = juce::jlimit (0, numEnvelopes - 1, index);
    // Set before refresh, which repaints the view and would otherwise draw the previous envelope.
    envView.envelopeIndex = selectedEnvelope;
    refresh();
}

void ModPage::onLfoClicked (int index)
{
    selectedLfo = juce::jlimit (0, numLfos - 1, index);
    gridEditor.lfoIndex = selectedLfo;
    refresh();
}

void ModPage::refresh()
{
    for (int i = 0; i < numEnvelopes; ++i)
        for (auto* widget : envelopeControls[i])
            widget->setVisible (i == selectedEnvelope);

    for (int j = 0; j < numLfos; ++j)
    {
        const auto* sync = processor.parameters.getRawParameterValue ("l" + juce::String (j + 1) + "_sync");
        // A parameter that is not found counts as unsynced, so the rate stays on show.
        const bool synced = sync != nullptr && sync->load() > 0.5f;
        for (int k = 0; k < (int) lfoControls[j].size(); ++k)
        {
            // Division and rate exclude each other: with LFO 2 selected and synced, its division
            // shows and its rate hides, while the other LFOs' widgets are hidden whatever their
            // sync state.
            bool visible = j == selectedLfo;
            if (k == divIndex)
                visible = visible && synced;
            else if (k == rateIndex)
                visible = visible && !synced;
            lfoControls[j][(size_t) k]->setVisible (visible);
        }
    }

    juce::StringArray labels;
    {
        // Held just long enough to copy the names, so the captions are set without blocking other
        // users of the lock.
        const juce::ScopedLock hold (processor.patchInfoLock);
        labels = processor.macroNames;
    }
    // A knob without a matching name gets an empty caption, which also clears one left from an
    // earlier patch.
    for (int k = 0; k < (int) macroKnobs.size(); ++k)
        macroKnobs[(size_t) k]->setCaption (k < labels.size() ? labels[k].toUpperCase() : juce::String());

    envView.repaint();
    // Needed even at an unchanged size: another selection or a sync change alters which widgets
    // need a place.
    resized();
}

void ModPage::resized()
{
    auto area = getLocalBounds().reduced (8);
    // The left column is fixed at 540, so extra page width goes to the macros and matrix.
    auto left = area.removeFromLeft (540);
    area.removeFromLeft (8);
    auto right = area;

    envelopePanel->setBounds (left.removeFromTop (230));
    left.removeFromTop (8);
    lfoPanel->setBounds (left);
    macroPanel->setBounds (right.removeFromTop (118));
    right.removeFromTop (8);
    matrixPanel->setBounds (right);

    {
        auto inner = innerArea (*envelopePanel);
        placeSelectors (envelopeButtons, inner.removeFromTop (24));
        inner.removeFromTop (6);
        envView.setBounds (inner.removeFromRight (170));
        inner.removeFromRight (6);
        // Six widgets in three columns and two rows. The inner width of 524 less the view's 170
        // and its gap of 6 is 348, so cells are 112 wide and 80 high.
        ag::ui::flowLayout (envelopeControls[selectedEnvelope], inner, (inner.getWidth() - 12) / 3,
                            (inner.getHeight() - 4) / 2, 4);
    }

    {
        auto inner = innerArea (*lfoPanel);
        placeSelectors (lfoButtons, inner.removeFromTop (24));
        inner.removeFromTop (6);
        const auto widgetArea = inner.removeFromTop (144);
        std::vector<juce::Component*> shown;
        // isVisible reads the widget's own flag, not its parents', so this works while the page
        // itself is hidden. Leaving out the hidden one lets division and rate share a place.
        for (auto* widget : lfoControls[selectedLfo])
            if (widget->isVisible())
                shown.push_back (widget);
        // Seven shown widgets need two rows of four cells; two rows of 70 and a gap of 4 make up
        // the 144 set aside above.
        ag::ui::flowLayout (shown, widgetArea, (inner.getWidth() - 16) / 4, 70, 4);
        inner.removeFromTop (8);
        gridEditor.setBounds (inner);
    }

    {
        const auto inner = innerArea (*macroPanel);
        std::vector<juce::Component*> knobs (macroKnobs.begin(), macroKnobs.end());
        ag::ui::flowLayout (knobs, inner, inner.getWidth() / 8 - 4, inner.getHeight(), 4);
    }

    {
        auto inner = innerArea (*matrixPanel);
        placeColumns (captions, inner.removeFromTop (16));
        // Slots divide the height evenly when space is short and stop growing at 26, where the
        // reduction by 2 above and below leaves widgets 22 high.
        const int rowHeight = juce::jmin (inner.getHeight() / numSlots, 26);
        for (auto& row : matrixRows)
            placeColumns (row, inner.removeFromTop (rowHeight).reduced (0, 2));
    }
}
