#pragma once

// Carries the changes the plug-in makes itself (a knob turned in the editor, a preset applied, an
// undo, a restored state) to the host, and keeps them apart from the changes the host made.
//
// For each parameter it remembers the normalised value the host last knew (sent by the host, or
// sent to it). A framework listener call with any other value marks the parameter pending; the
// next process or flush writes the pending ones as CLAP_EVENT_PARAM_VALUE, framed by the editor's
// change gestures. The host is asked for that flush (request_flush) when a change arrives off the
// audio thread. Other news (latency, parameter texts, non-parameter state) is handed to the main
// thread through onMainThreadWork.
//
// Threads: the listener callbacks run on whichever thread changed the value; emit runs on the
// audio thread in process, or on the main thread in flush while inactive (never both at once).

#include "ClapAbi.h"
#include "ClapParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ag::clap
{

class ParameterChanges final : public juce::AudioProcessorListener
{
public:
    explicit ParameterChanges (const Parameters& parameters);

    // Runs off the audio thread when a flush should be requested.
    std::function<void()> onFlushWanted;
    // Runs on any thread when main-thread work was queued (see takeWork).
    std::function<void()> onMainThreadWork;

    // Call from process (audio thread) so the listener knows which thread it is on.
    void setAudioThread() noexcept { audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed); }

    // The host set this value (automation or flush): remember it so the echo is not sent back.
    void hostSet (int index, float normalised) noexcept { hostKnown[(size_t) index].store (normalised); }

    // After a wholesale change the host rescans: forget what is pending and take the current
    // values as known.
    void takeCurrentAsKnown() noexcept;

    // Writes pending gestures and values; what the host's queue refuses stays pending.
    void emit (const clap_output_events_t& out) noexcept;

    enum Work : uint32_t
    {
        latencyChanged = 1 << 0,
        textsChanged = 1 << 1,
        stateChanged = 1 << 2,
    };
    uint32_t takeWork() noexcept { return work.exchange (0); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    void pushGesture (int index, bool begin) noexcept;
    void wantFlush() noexcept;
    bool emitValues (const clap_output_events_t& out) noexcept;
    bool isAudioThread() const noexcept;

    const Parameters& parameters;
    std::unique_ptr<std::atomic<float>[]> hostKnown;
    std::unique_ptr<std::atomic<bool>[]> pending;
    std::atomic<bool> anyPending{ false };
    std::atomic<bool> flushRequested{ false };
    std::atomic<uint32_t> work{ 0 };
    std::atomic<std::thread::id> audioThread{};

    struct Gesture
    {
        int index;
        bool begin;
    };
    static constexpr int gestureCapacity = 512;
    juce::AbstractFifo gestureFifo{ gestureCapacity };
    std::array<Gesture, gestureCapacity> gestures{};
    juce::SpinLock gestureWriteLock; // producers only; the consumer never takes it
};

} // namespace ag::clap
