/*
 * Buffers what the processor's listener callbacks report and turns it into CLAP output events when
 * the host next offers a queue. A callback raises atomic flags or pushes a gesture into the FIFO,
 * then may ask for a flush; emit later drains both from process or flush. The flags in pending say
 * which parameters to send, anyPending lets emitValues skip the scan, and hostKnown filters out
 * echoes. For that filter to work, hostSet has to run before the parameter itself is set.
 */
#include "ClapParameterChanges.h"

namespace ag::clap
{

// The arrays are sized once from count(), so the parameters must be built before this object is
// made. The minimum of one element keeps the arrays non-empty for a processor without parameters.
ParameterChanges::ParameterChanges (const Parameters& p)
    : parameters (p)
    , hostKnown (new std::atomic<float>[(size_t) juce::jmax (1, p.count())])
    , pending (new std::atomic<bool>[(size_t) juce::jmax (1, p.count())])
{
    for (int i = 0; i < parameters.count(); ++i)
        pending[(size_t) i].store (false);
    takeCurrentAsKnown();
}

// Compares with the thread that last called setAudioThread. Before the first process the stored id
// is the default one, which matches no running thread, so changes then count as off the audio
// thread.
bool ParameterChanges::isAudioThread() const noexcept
{
    return audioThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
}

void ParameterChanges::takeCurrentAsKnown() noexcept
{
    // The summary flag goes down before the loop, so a change arriving meanwhile raises it again;
    // lowering it last could hide a flag that was just set.
    anyPending.store (false);
    for (int i = 0; i < parameters.count(); ++i)
    {
        pending[(size_t) i].store (false);
        hostKnown[(size_t) i].store (parameters.parameterAt (i).getValue());
    }
}

void ParameterChanges::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The exact float comparison is intended: hostSet stored the same float the listener now
    // receives. Going from a known 0.5 to 0.7 and back to 0.5 leaves the parameter pending, and
    // emitValues then sends 0.5.
    if (index < 0 || index >= parameters.count() || hostKnown[(size_t) index].load() == newValue)
        return;

    // The parameter's flag is set before the summary, the reverse of how emitValues takes them.
    // Otherwise emitValues could consume the summary, find nothing and leave this parameter
    // waiting.
    pending[(size_t) index].store (true);
    anyPending.store (true);
    wantFlush();
}

void ParameterChanges::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    uint32_t news = 0;
    if (details.latencyChanged)
        news |= latencyChanged;
    if (details.parameterInfoChanged || details.programChanged)
        news |= textsChanged;
    if (details.nonParameterStateChanged)
        news |= stateChanged;

    if (news != 0)
    {
        // The bits are merged before the callback runs, so the main thread finds them, and
        // repeated news of one kind collapses into one bit.
        work.fetch_or (news);
        if (onMainThreadWork != nullptr)
            onMainThreadWork();
    }
}

void ParameterChanges::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    pushGesture (index, true);
}

void ParameterChanges::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    pushGesture (index, false);
}

void ParameterChanges::pushGesture (int index, bool begin) noexcept
{
    if (index < 0 || index >= parameters.count())
        return;

    {
        // AbstractFifo allows one writer at a time, while gestures may come from several threads.
        // The scope is destroyed before the lock, so the entry is published while the lock is
        // still held; with a full FIFO blockSize1 is 0 and the gesture is dropped.
        const juce::SpinLock::ScopedLockType lock (gestureWriteLock);
        const auto scope = gestureFifo.write (1);
        if (scope.blockSize1 > 0)
            gestures[(size_t) scope.startIndex1] = { index, begin };
    }
    wantFlush();
}

// A burst of changes leads to one request, because flushRequested stays up until emit lowers it.
void ParameterChanges::wantFlush() noexcept
{
    // On the audio thread the next process sends the change anyway, and the host's
    // request_flush may not be called there.
    if (isAudioThread() || flushRequested.exchange (true))
        return;
    if (onFlushWanted != nullptr)
        onFlushWanted();
}

bool ParameterChanges::emitValues (const clap_output_events_t& out) noexcept
{
    if (!anyPending.exchange (false))
        return true;

    bool allSent = true;
    for (int i = 0; i < parameters.count(); ++i)
    {
        if (!pending[(size_t) i].exchange (false))
            continue;

        // Read after the flag was cleared, so a later change raises the flag again. The same
        // reading goes to the host and into hostKnown.
        const float value = parameters.parameterAt (i).getValue();

        clap_event_param_value_t event{};
        event.header.size = sizeof (event);
        event.header.time = 0;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.header.flags = 0;
        event.param_id = parameters.idAt (i);
        event.cookie = nullptr;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = parameters.toPlain (i, value);

        if (out.try_push (&out, &event.header))
        {
            hostKnown[(size_t) i].store (value);
        }
        else
        {
            // A refused value is marked again, and the summary below with it, so the next emit
            // retries it with the value current then.
            pending[(size_t) i].store (true);
            allSent = false;
        }
    }

    if (!allSent)
        anyPending.store (true);
    return allSent;
}

void ParameterChanges::emit (const clap_output_events_t& out) noexcept
{
    // Lowered before anything is read, so a change arriving during emit can ask for another flush.
    flushRequested.store (false);
    if (out.try_push == nullptr)
        return;

    // Gestures in the order they happened; the values go out before the first gesture end so a
    // host recording automation sees each value inside its gesture.
    bool valuesSent = false;
    // A wrapped read comes in two blocks: four gestures from index 510 are 510 and 511, then 0 and
    // 1. The slots are freed when scope ends with emit.
    const auto scope = gestureFifo.read (gestureFifo.getNumReady());
    const auto send = [&] (int start, int size)
    {
        for (int n = 0; n < size; ++n)
        {
            const auto g = gestures[(size_t) (start + n)];
            if (!g.begin && !valuesSent)
            {
                emitValues (out);
                valuesSent = true;
            }

            clap_event_param_gesture_t event{};
            event.header.size = sizeof (event);
            event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            event.header.type = (uint16_t) (g.begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
            event.param_id = parameters.idAt (g.index);
            out.try_push (&out, &event.header);
        }
    };
    send (scope.startIndex1, scope.blockSize1);
    send (scope.startIndex2, scope.blockSize2);

    // Covers batches without a gesture end. If the values already went out, the summary flag is
    // down and this returns at once.
    emitValues (out);
}

} // namespace ag::clap
