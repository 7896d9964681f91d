#pragma once

// The programs a host sees, and which of them the current patch is.
//
// A host gets the factory presets under their own numbers 0..n-1, then "Init" (n, the init patch)
// and "Custom" (n + 1): any patch that is none of the others, such as a restored state, a preset
// file, a described or surprise patch, or a program or the init patch after an edit. Choosing
// Custom keeps the patch as it is.
//
// The framework's VST3 wrapper builds its program parameter's default from the program reported
// when it sets up, hands the host the reported program after a state load, and passes a host's
// choice on only when it differs from the reported program. So the reported program is always
// one a host can choose, and it names a factory program or Init only while the patch is exactly
// that: choosing it again then changes nothing, and every other choice reaches the processor.
//
// Threads: the listener callbacks come on any thread (host automation on the audio thread) and
// only touch atomics. A whole-patch write (ScopedWrite) runs on one thread at a time; parameter
// changes made on that thread while it lasts are the patch's own, every other one is an edit.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace ag
{

class HostPrograms : private juce::AudioProcessorParameter::Listener
{
public:
    // Watches every parameter of the processor except the key_ ones, which no patch sets.
    HostPrograms (juce::AudioProcessor& processor, int numFactoryPrograms);
    ~HostPrograms() override;

    int count() const noexcept { return numFactory + 2; }
    int init() const noexcept { return numFactory; }
    int custom() const noexcept { return numFactory + 1; }
    bool isFactory (int program) const noexcept { return program >= 0 && program < numFactory; }

    // What a host is told is current: a host's choice still waiting to be applied, else the
    // patch's own program. Always a program number, never negative.
    int reported() const noexcept;

    // The patch is none of the programs (a restore, a file, a described or surprise patch).
    void patchIsCustom() noexcept { inPatch.store (custom()); }

    // A host's choice made off the message thread. Returns true when the caller must post the
    // apply; false when an apply is already on its way, which then takes this choice instead.
    bool wait (int program) noexcept;

    // Message thread: applies the waiting choice, and any that arrives while it is applied, until
    // none waits. The host goes on seeing the choice until its patch is in place.
    void applyWaiting (const std::function<void (int)>& apply);

    // Forgets a waiting choice (a state load replaces the whole patch after it).
    void dropWaiting() noexcept { waiting.store (-1); }

    // While it lives, this thread writes the patch of `program`: its own parameter changes are
    // not edits. When anything else changed a parameter meanwhile, the patch ends up Custom.
    class ScopedWrite
    {
    public:
        ScopedWrite (HostPrograms& owner, int program);
        ~ScopedWrite();

    private:
        HostPrograms& owner;
        const juce::uint32 editsBefore;
        const juce::Thread::ThreadID previousWriter;

        JUCE_DECLARE_NON_COPYABLE (ScopedWrite)
    };

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    const int numFactory;
    std::vector<juce::AudioProcessorParameter*> watched;
    std::atomic<int> inPatch;
    std::atomic<int> waiting{ -1 };
    std::atomic<juce::uint32> edits{ 0 };
    std::atomic<juce::Thread::ThreadID> writer{ nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostPrograms)
};

} // namespace ag
