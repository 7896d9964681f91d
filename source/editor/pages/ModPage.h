#pragma once

// The MOD page: the four envelopes and ten LFOs, one of each shown at a time behind numbered
// selector rows, with the envelope's drawing and the LFO's drawable grid; the eight macros; and
// the sixteen rows of the modulation matrix (source, amount, destination, aux, curve).
//
// Every widget exists from construction on; unselected envelopes and LFOs are only hidden, and a
// synced LFO shows its division where a free one shows its rate. Message thread only.

#include "Page.h"

#include "../views/EnvView.h"
#include "../views/GridEditor.h"

namespace ag::ui
{
class Knob;
}

class ModPage : public Page
{
public:
    static constexpr int numEnvelopes = 4;
    static constexpr int numLfos = 10;
    static constexpr int numSlots = 16;

    explicit ModPage (AmbergroveEditor& editor);

    void resized() override;
    void refresh() override;

    void onEnvelopeClicked (int index);
    void onLfoClicked (int index);

    ag::ui::Panel* envelopePanel = nullptr;
    ag::ui::Panel* lfoPanel = nullptr;
    ag::ui::Panel* macroPanel = nullptr;
    ag::ui::Panel* matrixPanel = nullptr;
    juce::Array<juce::Button*> envelopeButtons;
    juce::Array<juce::Button*> lfoButtons;
    std::vector<juce::Component*> envelopeControls[numEnvelopes];
    std::vector<juce::Component*> lfoControls[numLfos];
    std::vector<juce::Component*> matrixRows[numSlots];
    std::vector<ag::ui::Knob*> macroKnobs;
    std::vector<juce::Component*> captions;
    GridEditor gridEditor;
    EnvView envView;
    int selectedEnvelope = 0;
    int selectedLfo = 0;

private:
};
