#include "ClapMessageLoop.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
// The framework's Linux message pump (juce_linux_Messaging.cpp); its plug-in wrappers drive the
// loop through it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ag::clap
{
namespace
{
// The framework's loop on a thread of its own, for hosts that cannot pump it.
class LoopThread final : public juce::Thread
{
public:
    LoopThread() : juce::Thread ("Duskmoor Message Thread")
    {
        startThread (juce::Thread::Priority::high);
        ready.wait (10000);
    }

    ~LoopThread() override
    {
        signalThreadShouldExit();
        stopThread (4000);
        // Hand the message thread back to the caller, so the shutdown that follows runs there.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ready.signal();

        while (!threadShouldExit())
            if (!juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

private:
    juce::WaitableEvent ready;
};

struct LoopState
{
    int users = 0;
    bool hostDriven = false;
    std::unique_ptr<LoopThread> thread;
};

LoopState& state()
{
    static LoopState s;
    return s;
}
} // namespace

void MessageLoop::acquire (bool hostCanPump)
{
    auto& s = state();
    if (s.users++ > 0)
        return;

    // Creates the message manager on this thread (the host's main thread) when none exists.
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    s.hostDriven = hostCanPump;
    if (!s.hostDriven)
        s.thread = std::make_unique<LoopThread>();
}

void MessageLoop::release()
{
    auto& s = state();
    if (s.users == 0 || --s.users > 0)
        return;

    s.thread.reset();
    s.hostDriven = false;

    // Runs what is still queued (for example posts made by a destructor), then frees the
    // framework's singletons, so nothing is left running when the host unloads the library.
    dispatchPending();
    juce::shutdownJuce_GUI();
}

bool MessageLoop::isHostDriven()
{
    return state().users > 0 && state().hostDriven;
}

void MessageLoop::dispatchPending()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    for (int i = 0; i < 256; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

} // namespace ag::clap
