// The audio thread's side of the wavetables a block plays. The patch's tables are asked for when
// the patch is applied (WavetableRequests) and a whole patch is handed over only once the tables
// it plays are built; what remains is a table named by a single change (an edit, automation, a
// restore) that the bank has not finished yet.

#include "AmbergroveProcessor.h"

#include "../engine/PatchWavetables.h"
#include "../engine/WavetableBank.h"

bool AmbergroveProcessor::settleWavetables (ag::ParameterSnapshot& fresh) noexcept
{
    bool heldBack = false;
    for (int k = 0; k < 3; ++k)
    {
        const int table = ag::factoryTablePlayed (fresh.values.data(), k);
        if (table < 0 || ag::isWavetableReady (table))
            continue;

        ag::requestWavetable (table);

        // Offline nothing waits on this block but the host's export, and two exports of one
        // session must not differ with how fast the bank thread was: wait for the table, bounded
        // as a bounce waits, and only once for a table that does not arrive.
        if (isNonRealtime() && table != wavetableGivenUp[k])
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ag::bounce::wavetableWaitMs;
            while (!ag::isWavetableReady (table) && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);
            if (ag::isWavetableReady (table))
                continue;
            wavetableGivenUp[k] = table;
        }

        // In real time the oscillator plays on with the table it had until the new one is built,
        // rather than a stand-in that belongs to neither.
        const int tableSlot = ag::slot::oscBase (k) + ag::slot::oscTable;
        fresh[tableSlot] = snapshot[tableSlot];
        heldBack = true;
    }
    return heldBack;
}
