// The processor's whole-patch operations: reset, factory presets and the init patch. They run on
// the message thread (a host's program change is posted there); only the constructor's init patch
// may run on whichever thread builds the processor, before anything else can read it. Parameters
// are written through the framework's parameter objects, so the audio thread picks the values up
// with its next snapshot.

#include "../processor/AmbergroveProcessor.h"
#include "FactoryPresets.h"

namespace
{
// The builder every processor-side patch write uses.
struct ProcessorBuilder : ag::PresetBuilder
{
    explicit ProcessorBuilder (AmbergroveProcessor& p) : processor (p) {}

    void set (const juce::String& id, float plainValue) override { processor.setParameterValue (id, plainValue); }

    void setMacroName (int macro, const juce::String& label) override
    {
        if (macro < 0)
            return;
        const juce::ScopedLock lock (processor.patchInfoLock);
        if (macro < processor.macroNames.size())
            processor.macroNames.set (macro, label);
        else
            processor.macroNames.add (label);
    }

    void loadFactorySample (int oscillator, int sampleIndex) override
    {
        processor.loadFactorySample (oscillator, sampleIndex);
    }

    ag::PatternData& patternData() override { return processor.patternData; }

    AmbergroveProcessor& processor;
};
} // namespace

void AmbergroveProcessor::resetPatch()
{
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! ranged->getParameterID().startsWith ("key_"))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }

    patternData.setDefaults();

    const juce::ScopedLock lock (patchInfoLock);
    for (int i = 0; i < 8; ++i)
    {
        const auto label = "Macro " + juce::String (i + 1);
        if (i < macroNames.size())
            macroNames.set (i, label);
        else
            macroNames.add (label);
    }
}

void AmbergroveProcessor::applyFactoryPreset (int index)
{
    const auto& presets = ag::factoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;

    // Sample slots, macro labels and the preset name belong to the message thread, which the
    // editor reads them on; a host's program change is posted there by setCurrentProgram.
    jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::existsAndIsCurrentThread());

    resetPatch();

    const auto& preset = presets[(size_t) index];
    ProcessorBuilder builder (*this);
    preset.recipe (builder);

    currentProgram.store (index);
    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = preset.name;
        presetCategory = preset.category;
    }

    if (onPresetChanged)
        onPresetChanged();
}

void AmbergroveProcessor::initPatch()
{
    resetPatch();

    {
        const juce::ScopedLock lock (patchInfoLock);
        const auto& labels = ag::macroVocabulary();
        for (int i = 0; i < labels.size(); ++i)
            macroNames.set (i, labels[i]);
    }

    ProcessorBuilder builder (*this);
    builder.set ("oA_pos", 0.66f);
    builder.set ("m1", 0.5f);
    builder.setCommonMasterAndNoise();
    builder.set ("l1_div", 3.0f);
    builder.addMacroRoutes();

    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = "Init";
        presetCategory = -1;
    }

    if (onPresetChanged)
        onPresetChanged();
}
