#pragma once

// The process-wide bank of the 128 factory wavetables, shared by every instance in the process.
//
// Tables are built on first request by one low-priority thread, "AG Wavetables"; table 0 is built
// when the bank is created, so there is always something to play. Lookups never wait for a build:
// a table that is not built yet raises its request flag and table 0 plays meanwhile. A published
// table never changes and stays until the bank is deleted.
//
// Whoever applies a patch asks for its tables before a note can (requestWavetable), and a patch
// change that must sound whole builds the tables it plays on its own thread first
// (buildWavetablesNow), sharing the work with the bank thread: each table is built by exactly one
// of them, and the other waits for it.
//
// Lifetime: the bank lives while at least one BankRef exists. The first reference creates it (and
// builds table 0 on the creating thread), the last one stops the thread and frees every table.
//
// Threads: getWavetable and isWavetableReady may be called from any thread, the audio threads
// included, by code that holds (or is owned by something that holds) a BankRef. A hit is one atomic
// load; the first miss of a table also wakes the bank thread (a framework event's brief internal
// lock), later misses of the same table do not. Callers on the audio thread resolve the pointer
// once per sub-block, not per sample.

#include "FactoryWavetables.h"
#include "Wavetable.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace ag
{

// Table `index` (clamped to 0..127) when it is built; otherwise requests it and returns table 0.
// Never null while the bank exists; null only for a caller that holds no BankRef while no one does.
const Wavetable* getWavetable (int index) noexcept;

// Whether table `index` (clamped to 0..127) is built. Raises no request. False when no bank exists.
bool isWavetableReady (int index) noexcept;

// Asks the bank thread for table `index` (clamped to 0..127) unless it is built; returns at once.
// Any thread, the audio thread included (the same cost as a missed lookup).
void requestWavetable (int index) noexcept;

// Returns once each of the `count` tables (indices clamped to 0..127) is built: a missing one is
// built on the calling thread, or awaited while the bank thread is already building it. Waiting
// gives up after `timeoutMs` in all. Allocates and takes tens of milliseconds per missing table,
// so never on the audio thread. True when every table is built.
bool buildWavetablesNow (const int* indices, int count, int timeoutMs);

// A counted reference that keeps the process-wide bank alive. Creating the first one builds
// table 0 on the calling thread before the constructor returns.
class BankRef
{
public:
    BankRef();
    ~BankRef();

    BankRef (const BankRef&) = delete;
    BankRef& operator= (const BankRef&) = delete;
};

// The bank itself; only BankRef creates and deletes it. Declared here for the engine's own code
// and tests, which may look at its flags.
class Bank : public juce::Thread
{
public:
    Bank();
    ~Bank() override;

    // Builds factory table `index` on the calling thread and publishes it, unless another thread
    // has claimed it; true when this call built it.
    bool buildTable (int index);

    void run() override;

    static void setInstance (Bank* bank) noexcept;
    static Bank* getInstance() noexcept;
    static Bank* takeInstance() noexcept;

    // Entry N is published (sequentially consistent store) once table N is complete.
    std::atomic<const Wavetable*> tables[kFactoryWavetableCount];
    // Set by a lookup that found table N missing; never cleared.
    std::atomic<bool> requested[kFactoryWavetableCount];
    // Set by the one thread that builds table N (the bank thread or buildWavetablesNow's caller);
    // never cleared, so no table is built twice.
    std::atomic<bool> claimed[kFactoryWavetableCount];
    // What `tables` points to.
    std::unique_ptr<Wavetable> owned[kFactoryWavetableCount];
    // Held while a finished table is moved into `owned` and published.
    std::mutex mutex;

private:
    // Builds table `index` unless `shouldStop` says so between frames; null when it gave up.
    static std::unique_ptr<Wavetable> makeTable (int index, const std::function<bool()>& shouldStop);
    void publish (int index, std::unique_ptr<Wavetable> table);

    JUCE_DECLARE_NON_COPYABLE (Bank)
};

} // namespace ag
