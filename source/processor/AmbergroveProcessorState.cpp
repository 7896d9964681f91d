// The processor's patch state: building the state tree, host state save and restore, preset
// files, the preset and export folders and the favourites.
//
// Threads: a host may save or restore state on any thread. The parameter part of a restore runs
// on that thread under the parameter tree's lock; everything else belongs to the message thread
// and is posted there with a weak reference when the restore arrives elsewhere. Preset files,
// folders and favourites are message-thread operations.

#include "AmbergroveProcessor.h"

#include "Favourites.h"
#include "PresetFiles.h"
#include "StateTree.h"

namespace
{
bool isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

//==============================================================================
juce::ValueTree AmbergroveProcessor::createStateTree()
{
    // A whole-patch change being written meanwhile (see commitPatch) is not saved half done: the
    // save holds the patch as it was before, until the new one is complete.
    for (;;)
    {
        const auto serial = patchSerial.load (std::memory_order_acquire);
        if ((serial & 1u) != 0)
        {
            {
                const juce::ScopedLock lock (committingLock);
                if (committingState.isValid())
                    return committingState.createCopy();
            }
            juce::Thread::yield(); // the change ended between the two reads
            continue;
        }

        auto tree = buildStateTree();
        std::atomic_thread_fence (std::memory_order_acquire);
        if (patchSerial.load (std::memory_order_relaxed) == serial)
            return tree;
    }
}

juce::ValueTree AmbergroveProcessor::buildStateTree()
{
    auto state = parameters.copyState();

    juce::ValueTree waiting;
    {
        const juce::ScopedLock lock (pendingExtraLock);
        waiting = pendingExtra;
    }

    ag::ExtraState extra;
    if (waiting.isValid())
    {
        // What the posted restore will make of the members once it runs.
        extra = ag::ExtraState::read (waiting);
        const juce::ScopedLock lock (patchInfoLock);
        for (int j = 0; j < 3; ++j)
            if (extra.impulses[j].isEmpty())
                extra.impulses[j] = impulsePaths[j];
    }
    else
    {
        const juce::ScopedLock lock (patchInfoLock);
        extra.preset = presetName;
        extra.category = presetCategory;
        for (int i = 0; i < 8; ++i)
        {
            extra.macroNames[i] = macroNames[i]; // empty past the end of the list
            extra.macroLocks[i] = macroLocks[i];
        }
        for (int j = 0; j < 3; ++j)
        {
            extra.slots[j] = sampleSlots[j] != nullptr ? sampleSlots[j]->path : juce::String();
            extra.impulses[j] = impulsePaths[j];
        }
    }

    return ag::StateTree::withExtra (state, extra.toTree (patternData));
}

void AmbergroveProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    ag::StateTree::writeBlock (createStateTree(), destData);
}

void AmbergroveProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = ag::StateTree::readBlock (data, sizeInBytes);
    if (! tree.isValid())
        return;

    auto copy = tree.createCopy();
    const auto extra = ag::StateTree::takeExtra (copy);
    ag::StateTree::mendParameters (copy, ag::getParameterTable());

    // A program the host chose before and that still waits would land on top of the restore.
    hostPrograms.dropWaiting();

    // The framework keeps the bool parameters' stored values as they are; snapping them here
    // tells the host the clean 0 or 1 that the instrument plays.
    parameters.replaceState (copy);
    hostPrograms.patchIsCustom();
    for (auto* parameter : getParameters())
    {
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            const float value = parameter->getValue() >= 0.5f ? 1.0f : 0.0f;
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
        }
    }

    // A restored state starts a new undo history: at once on the message thread, else through
    // the request the history's next tick honours.
    if (isMessageThread())
        history.reset();
    else
        history.resetRequested.store (true);

    if (! extra.isValid())
        return;

    if (isMessageThread())
    {
        dropPendingExtra();
        applyExtraState (extra);
    }
    else
    {
        applyExtraStateLater (extra);
    }
}

void AmbergroveProcessor::applyExtraStateLater (const juce::ValueTree& extra)
{
    juce::uint32 serial = 0;
    {
        const juce::ScopedLock lock (pendingExtraLock);
        pendingExtra = extra.createCopy();
        serial = ++pendingExtraSerial;
    }

    runOnMessageThread ([serial] (AmbergroveProcessor& processor) {
        juce::ValueTree job;
        {
            const juce::ScopedLock lock (processor.pendingExtraLock);
            // A later restore has its own job queued behind this one, and a restore on the
            // message thread has replaced it: either way this one is stale.
            if (serial != processor.pendingExtraSerial)
                return;
            job = processor.pendingExtra;
        }

        processor.applyExtraState (job);

        const juce::ScopedLock lock (processor.pendingExtraLock);
        if (serial == processor.pendingExtraSerial)
            processor.pendingExtra = {};
    });
}

void AmbergroveProcessor::dropPendingExtra()
{
    const juce::ScopedLock lock (pendingExtraLock);
    pendingExtra = {};
    ++pendingExtraSerial;
}

void AmbergroveProcessor::applyStateTree (const juce::ValueTree& tree)
{
    if (! tree.hasType (ag::StateTree::type))
        return;

    auto copy = tree.createCopy();
    const auto extra = ag::StateTree::takeExtra (copy);
    ag::StateTree::mendParameters (copy, ag::getParameterTable());
    parameters.replaceState (copy);
    hostPrograms.patchIsCustom();

    if (extra.isValid())
    {
        dropPendingExtra();
        applyExtraState (extra);
    }
}

void AmbergroveProcessor::applyExtraState (const juce::ValueTree& extra)
{
    applyExtra (ag::ExtraState::read (extra));
}

void AmbergroveProcessor::applyExtra (const ag::ExtraState& extra)
{
    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = extra.preset;
        presetCategory = extra.category;

        for (int i = 0; i < 8; ++i)
        {
            if (i < macroNames.size())
                macroNames.set (i, extra.macroNames[i]);
            else
                macroNames.add (extra.macroNames[i]);
            macroLocks[i] = extra.macroLocks[i];
        }
    }

    for (int j = 0; j < 3; ++j)
    {
        const auto& slot = extra.slots[j];
        if (const int factory = ag::ExtraState::factoryIndex (slot); factory >= 0)
            loadFactorySample (j, factory);
        else if (slot.isEmpty() || loadSampleIntoSlot (j, juce::File (slot)).isNotEmpty())
            installSampleSlot (j, nullptr); // the patch had no sample here, or its file is unreadable

        if (extra.impulses[j].isNotEmpty())
            loadImpulseResponse (j, juce::File (extra.impulses[j]));
    }

    extra.storePattern (patternData);

    if (onPresetChanged)
        onPresetChanged();
}

//==============================================================================
bool AmbergroveProcessor::loadPreset (const juce::File& file)
{
    const auto tree = ag::readPresetFile (file);
    if (! tree.isValid())
        return false;

    applyStateTree (tree);
    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = file.getFileNameWithoutExtension();
    }

    if (onPresetChanged)
        onPresetChanged();
    return true;
}

bool AmbergroveProcessor::savePreset (const juce::File& file)
{
    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = file.getFileNameWithoutExtension();
    }

    auto tree = createStateTree();
    // A host restore still on its way to the message thread would otherwise name the file.
    tree.getChildWithName (ag::StateTree::extraType).setProperty ("preset", presetName, nullptr);

    return ag::writePresetFile (tree, file);
}

juce::File AmbergroveProcessor::getPresetsFolder()
{
    return ag::presetsFolder();
}

juce::File AmbergroveProcessor::getExportsFolder()
{
    return ag::exportsFolder();
}

//==============================================================================
juce::File AmbergroveProcessor::favouritesFile()
{
    return ag::Favourites::file();
}

juce::StringArray& AmbergroveProcessor::favouriteNames()
{
    return ag::Favourites::names();
}

bool AmbergroveProcessor::isFavourite (const juce::String& presetName)
{
    return ag::Favourites::contains (presetName);
}

void AmbergroveProcessor::markFavourite (const juce::String& presetName, bool on)
{
    ag::Favourites::mark (presetName, on);
}
