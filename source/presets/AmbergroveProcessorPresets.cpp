// The processor's whole-patch operations: reset, factory presets and the init patch. They run on
// the message thread (a host's program change is posted there); only the constructor's init patch
// may run on whichever thread builds the processor, before anything else can read it.
//
// A patch is first written into a draft: every parameter value, the pattern data, the macro
// labels, the samples it loads (built here, which can take a while) and its name. Only then is
// the draft handed over, in one step for the audio thread and for a host's state save (see
// commitPatch), so neither ever sees half of the old patch and half of the new one.

#include "../processor/AmbergroveProcessor.h"
#include "FactoryPresets.h"

#include "../engine/FactorySamples.h"
#include "../engine/PatchWavetables.h"
#include "../engine/WavetableBank.h"

#include <cmath>

namespace ag
{
struct PatchDraft
{
    std::vector<float> values; // normalised, by parameter index; NaN leaves the parameter alone
    PatternData pattern;
    juce::StringArray macroNames;
    std::shared_ptr<SampleSlot> slots[3];
    bool loadsSlot[3]{};
    juce::String name;
    int category = -1;
};
} // namespace ag

namespace
{
void copyPattern (const ag::PatternData& from, ag::PatternData& to) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    for (int i = 0; i < ag::kNumLfos; ++i)
        for (int j = 0; j < ag::kGridSteps; ++j)
            to.grids[i][j].store (from.grids[i][j].load (relaxed), relaxed);

    for (int c = 0; c < ag::kNumClips; ++c)
        for (int j = 0; j < ag::kClipSteps; ++j)
        {
            const auto& a = from.clips[c][j];
            auto& b = to.clips[c][j];
            b.on.store (a.on.load (relaxed), relaxed);
            b.pitch.store (a.pitch.load (relaxed), relaxed);
            b.velocity.store (a.velocity.load (relaxed), relaxed);
            b.length.store (a.length.load (relaxed), relaxed);
            b.modA.store (a.modA.load (relaxed), relaxed);
            b.modB.store (a.modB.load (relaxed), relaxed);
        }
    to.touch();
}

// The builder every processor-side patch write uses; it writes into a draft, never the live
// processor.
struct DraftBuilder : ag::PresetBuilder
{
    DraftBuilder (AmbergroveProcessor& p, ag::PatchDraft& d) : processor (p), draft (d) {}

    // As AmbergroveProcessor::setParameterValue would store it: snapped, then normalised.
    void set (const juce::String& id, float plainValue) override
    {
        if (auto* parameter = processor.parameters.getParameter (id))
        {
            const auto index = (size_t) parameter->getParameterIndex();
            if (index < draft.values.size())
            {
                const auto& range = parameter->getNormalisableRange();
                draft.values[index] = range.convertTo0to1 (range.snapToLegalValue (plainValue));
            }
        }
    }

    void setMacroName (int macro, const juce::String& label) override
    {
        if (macro < 0)
            return;
        if (macro < draft.macroNames.size())
            draft.macroNames.set (macro, label);
        else
            draft.macroNames.add (label);
    }

    void loadFactorySample (int oscillator, int sampleIndex) override
    {
        if (oscillator < 0 || oscillator >= 3)
            return;
        draft.slots[oscillator] = ag::makeFactorySample (sampleIndex);
        draft.loadsSlot[oscillator] = true;
    }

    ag::PatternData& patternData() override { return draft.pattern; }

    AmbergroveProcessor& processor;
    ag::PatchDraft& draft;
};

// A patch is one step including its wavetables, as it is including its samples: the tables its
// oscillators play are built before the hand-over, so the old patch plays on until they exist and
// no note of the new one starts on a stand-in table. Bounded in case the bank thread, which may
// be building one of them, is starved.
constexpr int draftTableWaitMs = 2000;

void buildDraftWavetables (AmbergroveProcessor& processor, const ag::PatchDraft& draft)
{
    int tables[3];
    int count = 0;
    for (const char* prefix : { "oA_", "oB_", "oC_" })
    {
        const auto plain = [&] (const char* key)
        {
            auto* parameter = processor.parameters.getParameter (juce::String (prefix) + key);
            if (parameter == nullptr)
                return 0.0f;
            const auto index = (size_t) parameter->getParameterIndex();
            float value = index < draft.values.size() ? draft.values[index] : NAN;
            if (std::isnan (value))
                value = parameter->getValue();
            return parameter->convertFrom0to1 (value);
        };
        if (const int table = ag::factoryTablePlayed (plain ("on"), plain ("mode"), plain ("table")); table >= 0)
            tables[count++] = table;
    }
    ag::buildWavetablesNow (tables, count, draftTableWaitMs);
}
} // namespace

std::unique_ptr<ag::PatchDraft> AmbergroveProcessor::startDraft()
{
    // The reset state: every parameter but the key_ ones at its default, the pattern data at its
    // defaults, labels "Macro 1" to "Macro 8"; the name, the category and the slots as they are.
    auto draft = std::make_unique<ag::PatchDraft>();

    const auto& list = getParameters();
    draft->values.assign ((size_t) list.size(), NAN);
    for (int i = 0; i < list.size(); ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[i]))
            if (! ranged->getParameterID().startsWith ("key_"))
                draft->values[(size_t) i] = ranged->getDefaultValue();

    draft->pattern.setDefaults();

    const juce::ScopedLock lock (patchInfoLock);
    draft->macroNames = macroNames;
    for (int i = 0; i < 8; ++i)
    {
        const auto label = "Macro " + juce::String (i + 1);
        if (i < draft->macroNames.size())
            draft->macroNames.set (i, label);
        else
            draft->macroNames.add (label);
    }
    draft->name = presetName;
    draft->category = presetCategory;
    return draft;
}

void AmbergroveProcessor::commitPatch (const ag::PatchDraft& draft)
{
    buildDraftWavetables (*this, draft);

    // A host callback inside the write may start another whole-patch change on this thread; the
    // outer one keeps the serial odd until both are written.
    const bool outermost = commitDepth++ == 0;
    if (outermost)
    {
        auto before = buildStateTree();
        {
            const juce::ScopedLock lock (committingLock);
            committingState = std::move (before);
        }
        patchSerial.fetch_add (1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
    }

    const auto& list = getParameters();
    for (int i = 0; i < list.size() && i < (int) draft.values.size(); ++i)
        if (const float value = draft.values[(size_t) i]; !std::isnan (value))
            list[i]->setValueNotifyingHost (value);

    copyPattern (draft.pattern, patternData);

    {
        const juce::ScopedLock infoLock (patchInfoLock);
        {
            const juce::SpinLock::ScopedLockType lock (pendingLock);
            for (int k = 0; k < 3; ++k)
            {
                if (!draft.loadsSlot[k])
                    continue;
                if (sampleSlots[k] != nullptr)
                    retiredSlots.push_back (sampleSlots[k]);
                sampleSlots[k] = draft.slots[k];
                pendingSlots[k] = draft.slots[k];
                pendingFlags[k] = true;
            }
        }
        macroNames = draft.macroNames;
        presetName = draft.name;
        presetCategory = draft.category;
    }

    if (--commitDepth == 0)
    {
        patchSerial.fetch_add (1, std::memory_order_release);
        const juce::ScopedLock lock (committingLock);
        committingState = {};
    }
}

bool AmbergroveProcessor::takeBlockPatch() noexcept
{
    // Audio thread. A serial that is odd, or moves while the values are read, means a patch is
    // being written: this block keeps the last one's values, pattern and slots.
    const auto serial = patchSerial.load (std::memory_order_acquire);
    if ((serial & 1u) != 0 || !pendingLock.tryEnter())
        return false;

    // A patch's slots are installed while the serial is odd, so a serial unchanged here means
    // the flagged slots belong to the patch whose values follow.
    const bool steady = patchSerial.load (std::memory_order_relaxed) == serial;
    if (steady)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (pendingFlags[i])
            {
                engine->sampleSlots[i] = pendingSlots[i];
                pendingFlags[i] = false;
            }
        }
    }
    pendingLock.exit();
    if (!steady)
        return false;

    // Each writer counts its change after storing it, so counts read before the copies that
    // equal the last block's mean that block's values and pattern are still the current ones.
    // A table still held back is looked at again every block, until it is built.
    const auto& taken = blockPatch->taken;
    const unsigned valueChanges = binding.changeCount();
    const unsigned patternEdits = patternData.edits.load (std::memory_order_acquire);
    const bool newValues = !taken.any || taken.valueChanges != valueChanges || taken.tableHeldBack;
    const bool newPattern = !taken.any || taken.patternEdits != patternEdits;
    if (!newValues && !newPattern)
        return true;

    if (newValues)
        binding.fillSnapshot (blockPatch->fresh);
    auto& next = blockPatch->patterns[1 - blockPattern];
    if (newPattern)
        copyPattern (patternData, next);

    std::atomic_thread_fence (std::memory_order_acquire);
    if (patchSerial.load (std::memory_order_relaxed) != serial)
        return false;

    if (newValues)
    {
        blockPatch->taken.tableHeldBack = settleWavetables (blockPatch->fresh);
        snapshot = blockPatch->fresh;
    }
    if (newPattern)
    {
        blockPattern = 1 - blockPattern;
        engine->patternData = &next;
    }
    blockPatch->taken = { true, valueChanges, patternEdits, blockPatch->taken.tableHeldBack };
    return true;
}

void AmbergroveProcessor::resetPatch()
{
    auto draft = startDraft();
    const ag::HostPrograms::ScopedWrite write (hostPrograms, hostPrograms.custom());
    commitPatch (*draft);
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

    const auto& preset = presets[(size_t) index];
    auto draft = startDraft();
    DraftBuilder builder (*this, *draft);
    preset.recipe (builder);
    draft->name = preset.name;
    draft->category = preset.category;

    {
        const ag::HostPrograms::ScopedWrite write (hostPrograms, index);
        commitPatch (*draft);
    }
    currentProgram.store (index);

    if (onPresetChanged)
        onPresetChanged();
}

void AmbergroveProcessor::initPatch()
{
    auto draft = startDraft();

    const auto& labels = ag::macroVocabulary();
    for (int i = 0; i < labels.size(); ++i)
        draft->macroNames.set (i, labels[i]);

    DraftBuilder builder (*this, *draft);
    builder.set ("oA_pos", 0.66f);
    builder.set ("m1", 0.5f);
    builder.setCommonMasterAndNoise();
    builder.set ("l1_div", 3.0f);
    builder.addMacroRoutes();

    draft->name = "Init";
    draft->category = -1;

    {
        const ag::HostPrograms::ScopedWrite write (hostPrograms, hostPrograms.init());
        commitPatch (*draft);
    }

    if (onPresetChanged)
        onPresetChanged();
}
