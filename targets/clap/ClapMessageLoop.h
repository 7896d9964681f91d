#pragma once

// The framework's message loop inside a CLAP plug-in on Linux. All instances in the process share
// one loop, set up by the first instance's init and torn down by the last instance's destroy.
//
// When the host offers timer-support, the host's main thread becomes the framework's message
// thread and each instance pumps the loop from its host timer: main-thread calls (params, state,
// gui) then run on the message thread, which the editor needs. A host without timer-support gets
// the framework's loop on a thread of its own instead, as the framework's VST3 wrapper does; the
// main-thread calls then arrive off the message thread, so no editor is offered.
//
// Every function here runs on the host's main thread.

namespace ag::clap
{

class MessageLoop
{
public:
    // hostCanPump: the calling instance has host timer-support. The first instance decides the
    // mode for all instances alive at the same time.
    static void acquire (bool hostCanPump);
    static void release();

    // True when the host's main thread is the framework's message thread.
    static bool isHostDriven();

    // Dispatches what is queued on the message thread (timers, async calls, window events),
    // bounded so that a busy loop never starves the host.
    static void dispatchPending();
};

} // namespace ag::clap
