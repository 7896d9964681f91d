// The top bar's preset actions: the preset-name text, stepping through the factory presets, and
// the buttons' handlers.

#include "AmbergroveEditor.h"

#include "pages/Page.h"
#include "../presets/FactoryPresets.h"
#include "../processor/AmbergroveProcessor.h"
#include "../processor/ChoiceNames.h"

void AmbergroveEditor::installTopBarHandlers()
{
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    presetNameButton.onClick = [this] { showPresetMenu(); };
    surpriseButton.onClick = [this] { processorRef.makeSurprisePreset (processorRef.presetCategory); };
    initButton.onClick = [this] { processorRef.initPatch(); };
}

void AmbergroveEditor::updatePresetName()
{
    juce::String prefix;
    if (const int category = processorRef.presetCategory; category >= 0)
        prefix = ag::presetCategoryNames[category].toUpperCase() + "  /  ";
    presetNameButton.setButtonText (prefix + processorRef.presetName);

    for (auto* page : pages)
        if (page->isVisible())
            page->refresh();
}

void AmbergroveEditor::stepPreset (int delta)
{
    const int n = (int) ag::factoryPresets().size();
    processorRef.applyFactoryPreset ((n + (delta + processorRef.getCurrentProgram()) % n) % n);
}

void AmbergroveEditor::showPresetMenu() {}
