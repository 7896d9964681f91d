/*
 * Watches every parameter of the processor and turns bursts of message-thread changes into undo
 * steps. The listener callbacks only raise flags and reset counters; the timer later decides
 * whether a burst has ended and then compares fresh values with the baseline in `current`. Undo,
 * redo and slot switches all write back through applySnapshot, which holds `applying` up so that
 * its own notifications are not recorded as new edits. Whatever moves the parameters must leave
 * `current` equal to their values, because the next step stores that baseline.
 */
#include "GroveHistory.h"

#include "AmbergroveProcessor.h"

#include <cmath>

namespace ag
{

namespace
{
// NaN on either side counts as a difference, so a broken value is never taken as "unchanged".
bool valuesDiffer (float a, float b) noexcept
{
    return std::isnan (a) || std::isnan (b) || a != b;
}

bool snapshotsDiffer (const GroveHistory::Snapshot& a, const GroveHistory::Snapshot& b) noexcept
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (valuesDiffer (a[i], b[i]))
            return true;
    return false;
}
} // namespace

GroveHistory::GroveHistory (AmbergroveProcessor& owner) : processor (owner)
{
    // Without a message manager the id stays null, and callbacks count as off-thread until the
    // first tick stores it.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        messageThread.store (manager->getCurrentMessageThread());

    for (auto* parameter : processor.getParameters())
    {
        parameters.push_back (parameter);
        parameter->addListener (this);
    }

    // Needs the parameter list filled above. The compare slots start as empty snapshots, which
    // selectSlot takes as "nothing stored yet".
    current = captureSnapshot();
    compareSlots.assign (numCompareSlots, Snapshot {});
    startTimer (tickMs);
}

GroveHistory::~GroveHistory()
{
    stopTimer();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

GroveHistory::Snapshot GroveHistory::captureSnapshot() const
{
    Snapshot snapshot;
    snapshot.reserve (parameters.size());
    for (auto* parameter : parameters)
        snapshot.push_back (parameter->getValue());
    return snapshot;
}

void GroveHistory::pushLimited (Stack& stack, Snapshot snapshot)
{
    stack.push_back (std::move (snapshot));
    while (stack.size() > (size_t) maxDepth)
        stack.pop_front();
}

void GroveHistory::notifyChange()
{
    if (onChange)
        onChange();
}

bool GroveHistory::isMessageThread() const noexcept
{
    const auto id = messageThread.load (std::memory_order_relaxed);
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

//==============================================================================
void GroveHistory::parameterValueChanged (int, float)
{
    // Only the message thread may look at `applying`; an off-thread change that lands while the
    // history applies a snapshot is real and is folded into the baseline like any other.
    if (! isMessageThread())
    {
        // The flag stays set while an edit is pending; the tick folds it in only once none is.
        changedOffThread.store (true);
        return;
    }

    if (applying)
        return;

    pending = true;
    quietTicks = 0;
}

void GroveHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! isMessageThread() || applying)
        return;

    quietTicks = 0;
    // The floor at zero absorbs an end whose start was ignored, for instance one that came
    // off-thread; a negative count would let a commit through during the next gesture.
    openGestures = std::max (0, openGestures + (gestureIsStarting ? 1 : -1));
}

void GroveHistory::timerCallback()
{
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    if (resetRequested.exchange (false))
        reset();

    if (pending)
    {
        if (openGestures > 0)
            return;

        // A change sets the count to 0, so the next ticks make it 1, 2 and 3, and the third
        // commits.
        if (++quietTicks >= quietTicksToCommit)
            commit();
    }
    else if (changedOffThread.exchange (false))
    {
        current = captureSnapshot();
    }
}

//==============================================================================
void GroveHistory::commit()
{
    pending = false;
    auto snapshot = captureSnapshot();

    if (! snapshotsDiffer (snapshot, current))
        return;

    // The step stores the values from before the edit. `current` is moved from here and must be
    // refilled before anything reads it.
    pushLimited (undoStack, std::move (current));
    redoStack.clear();
    current = std::move (snapshot);
    notifyChange();
}

void GroveHistory::reset()
{
    undoStack.clear();
    redoStack.clear();
    for (auto& slot : compareSlots)
        slot.clear();
    pending = false;
    current = captureSnapshot();
    notifyChange();
}

void GroveHistory::moveBaseline (const std::function<void()>& change)
{
    if (pending && openGestures == 0)
        commit();

    // Restoring the earlier value instead of false keeps an outer apply protected when calls nest.
    const bool wasApplying = applying;
    applying = true;
    change();
    applying = wasApplying;
    current = captureSnapshot();
}

void GroveHistory::applySnapshot (const Snapshot& snapshot)
{
    const bool wasApplying = applying;
    applying = true;

    const auto count = std::min (parameters.size(), snapshot.size());
    for (size_t i = 0; i < count; ++i)
    {
        auto* parameter = parameters[i];
        if (! valuesDiffer (parameter->getValue(), snapshot[i]))
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (snapshot[i]);
        parameter->endChangeGesture();
    }

    // Read back from the parameters, not copied from the snapshot, so the baseline matches what
    // they really hold.
    current = captureSnapshot();
    applying = wasApplying;
}

void GroveHistory::step (Stack& from, Stack& to)
{
    if (from.empty())
        return;

    // With undo holding A, B and current C, an undo puts C on redo, leaves A on undo and applies
    // B.
    pushLimited (to, current);
    auto target = std::move (from.back());
    from.pop_back();
    applySnapshot (target);
    notifyChange();
}

void GroveHistory::undo()
{
    if (pending && openGestures == 0)
        commit();
    step (undoStack, redoStack);
}

void GroveHistory::redo()
{
    // If this commit records a step it also clears the redo stack, so the redo then does nothing.
    if (pending && openGestures == 0)
        commit();
    step (redoStack, undoStack);
}

void GroveHistory::selectSlot (int slot)
{
    slot = juce::jlimit (0, numCompareSlots - 1, slot);
    if (slot == currentSlot)
        return;

    if (pending && openGestures == 0)
        commit();

    compareSlots[(size_t) currentSlot] = captureSnapshot();
    currentSlot = slot;

    const auto& target = compareSlots[(size_t) slot];
    if (! target.empty() && snapshotsDiffer (target, current))
    {
        // Undoing this step brings the values back but leaves `currentSlot` as it is.
        pushLimited (undoStack, current);
        redoStack.clear();
        const auto copy = target;
        applySnapshot (copy);
    }

    notifyChange();
}

void GroveHistory::copyToOtherSlot()
{
    compareSlots[(size_t) ((currentSlot + 1) % numCompareSlots)] = captureSnapshot();
    notifyChange();
}

juce::String GroveHistory::copyLabel() const
{
    return currentSlot == 0 ? "A>B" : "B>A";
}

} // namespace ag
