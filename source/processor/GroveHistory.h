#pragma once

// Undo, redo and A/B comparison over the values of every parameter of one processor.
//
// A snapshot is every parameter's normalised value (0..1) in the processor's parameter order.
// Each finished edit made on the message thread (a knob turn with its gesture, a menu pick, a
// factory preset) becomes one undo step once nothing has moved for three 100 ms ticks and no
// gesture is open. Changes made on other threads (host automation on the audio thread, program
// changes and state loads on host threads) never become steps; they only move the baseline, so
// an undo does not jump back over them.
//
// Threads: everything is message-thread only, except the listener callbacks, which may arrive on
// any thread and then only touch atomics (no lock, no allocation), and `resetRequested`, which
// any thread may set to have the next tick reset the history.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

class AmbergroveProcessor;

namespace ag
{

class GroveHistory : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    using Snapshot = std::vector<float>;
    using Stack = std::deque<Snapshot>;

    static constexpr int maxDepth = 100;
    static constexpr int tickMs = 100;
    static constexpr int quietTicksToCommit = 3;
    static constexpr int numCompareSlots = 2;

    explicit GroveHistory (AmbergroveProcessor& owner);
    ~GroveHistory() override;

    // Each parameter's current normalised value, in parameter order.
    Snapshot captureSnapshot() const;

    // Turns the pending change into an undo step when the values differ from the baseline; a
    // change that was turned back by hand leaves no step.
    void commit();

    // Forgets everything (both stacks, both compare slots' contents) and takes the current values
    // as the baseline. Used after a host state load; the active slot stays.
    void reset();

    // Runs a change made for the host (a program it chose) as none of the user's: it leaves no
    // undo step, and the values after it are the new baseline. A user's edit still waiting is
    // committed first, as a step of its own.
    void moveBaseline (const std::function<void()>& change);

    // Moves one snapshot from `from` to `to`: undo is step (undoStack, redoStack), redo the other
    // way round. An empty `from` does nothing.
    void step (Stack& from, Stack& to);

    // Undo and redo as the buttons and shortcuts do them: a pending edit with no gesture open is
    // committed first, so an edit made a moment ago is undone as a step of its own.
    void undo();
    void redo();

    // Makes compare slot 0 (A) or 1 (B) active, storing the current values in the slot left.
    // Switching to a slot that holds other values applies them as one undoable step.
    void selectSlot (int slot);

    // Fills the inactive compare slot with the values heard now; the sound does not change.
    void copyToOtherSlot();

    // "A>B" while A is active, "B>A" while B is.
    juce::String copyLabel() const;

    void timerCallback() override;

    // Run after every change to the history (commit, reset, slot switch, copy, undo, redo).
    std::function<void()> onChange;

    // Read by the history bar and the editor's shortcuts; message thread only.
    Stack undoStack;
    Stack redoStack;
    Snapshot current;
    std::vector<Snapshot> compareSlots;
    int currentSlot = 0;
    bool pending = false;
    int openGestures = 0;

    // Set from any thread to have the next tick reset the history (a state load off the message
    // thread).
    std::atomic<bool> resetRequested { false };

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Sets every parameter that differs from the snapshot, each inside its own change gesture,
    // and takes the result as the new baseline. Listener calls it causes are ignored.
    void applySnapshot (const Snapshot& snapshot);

    void pushLimited (Stack& stack, Snapshot snapshot);
    bool isMessageThread() const noexcept;
    void notifyChange();

    AmbergroveProcessor& processor;
    std::vector<juce::AudioProcessorParameter*> parameters;
    bool applying = false;
    int quietTicks = 0;
    std::atomic<bool> changedOffThread { false };

    // The framework's own check takes a mutex, which the audio thread must not do, so the
    // message thread's id is kept here: taken at construction and refreshed on every tick, since
    // a plug-in's message thread can change while the instance lives.
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroveHistory)
};

} // namespace ag
