#include "WavetableBank.h"

#include <algorithm>

namespace ag
{

namespace
{
// Guards the reference count and the creation and deletion of the bank, so processors created at
// the same time on different threads share one bank.
std::mutex& lifetimeMutex()
{
    static std::mutex m;
    return m;
}

int referenceCount = 0; // guarded by lifetimeMutex()
std::atomic<Bank*> currentBank{ nullptr };

int clampIndex (int index) noexcept
{
    return std::clamp (index, 0, kFactoryWavetableCount - 1);
}

// A pass that built nothing sleeps this long unless a lookup wakes it first.
constexpr int idleWaitMs = 30;
// The thread looks at the exit request between frames, so it stops well within this.
constexpr int stopTimeoutMs = 2000;
} // namespace

//==============================================================================
const Wavetable* getWavetable (int index) noexcept
{
    auto* bank = Bank::getInstance();
    if (bank == nullptr)
        return nullptr; // a caller without a BankRef: nothing to play, but no crash either

    const int i = clampIndex (index);

    if (auto* table = bank->tables[i].load())
        return table;

    // Only the flip from false to true wakes the thread: an oscillator asking for a missing table
    // every sub-block signals the event once, not thousands of times.
    if (!bank->requested[i].exchange (true))
        bank->notify();

    return bank->tables[0].load();
}

void requestWavetable (int index) noexcept
{
    auto* bank = Bank::getInstance();
    if (bank == nullptr)
        return;

    const int i = clampIndex (index);
    if (bank->tables[i].load() == nullptr && !bank->requested[i].exchange (true))
        bank->notify();
}

bool buildWavetablesNow (const int* indices, int count, int timeoutMs)
{
    auto* bank = Bank::getInstance();
    if (bank == nullptr)
        return false;

    // The bank thread starts on the lowest of them while this thread works from the highest
    // down, so two missing tables take the time of one.
    for (int k = 0; k < count; ++k)
        requestWavetable (indices[k]);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (timeoutMs, 0);
    bool allBuilt = true;
    for (int k = count; --k >= 0;)
    {
        const int i = clampIndex (indices[k]);
        if (bank->tables[i].load() != nullptr || bank->buildTable (i))
            continue;

        while (bank->tables[i].load() == nullptr && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
        allBuilt = allBuilt && bank->tables[i].load() != nullptr;
    }
    return allBuilt;
}

bool isWavetableReady (int index) noexcept
{
    auto* bank = Bank::getInstance();
    return bank != nullptr && bank->tables[clampIndex (index)].load() != nullptr;
}

//==============================================================================
BankRef::BankRef()
{
    const std::lock_guard<std::mutex> lock (lifetimeMutex());
    if (referenceCount++ == 0)
        Bank::setInstance (new Bank());
}

BankRef::~BankRef()
{
    const std::lock_guard<std::mutex> lock (lifetimeMutex());
    if (--referenceCount == 0)
        delete Bank::takeInstance();
}

//==============================================================================
Bank::Bank() : juce::Thread ("AG Wavetables")
{
    for (int i = 0; i < kFactoryWavetableCount; ++i)
    {
        tables[i].store (nullptr);
        requested[i].store (false);
        claimed[i].store (false);
    }

    buildTable (0);
    startThread (juce::Thread::Priority::low);
}

Bank::~Bank()
{
    stopThread (stopTimeoutMs);

    for (auto& entry : tables)
        entry.store (nullptr);
    for (auto& table : owned)
        table.reset();
}

void Bank::setInstance (Bank* bank) noexcept
{
    currentBank.store (bank);
}
Bank* Bank::getInstance() noexcept
{
    return currentBank.load();
}
Bank* Bank::takeInstance() noexcept
{
    return currentBank.exchange (nullptr);
}

std::unique_ptr<Wavetable> Bank::makeTable (int index, const std::function<bool()>& shouldStop)
{
    const int family = index / kFactoryVariantCount;
    const int variant = index % kFactoryVariantCount;
    return buildWavetable (
        [family, variant] (int frame, float* out) { generateFactoryFrame (family, variant, frame, out); }, shouldStop);
}

void Bank::publish (int index, std::unique_ptr<Wavetable> table)
{
    const std::lock_guard<std::mutex> lock (mutex);
    owned[index] = std::move (table);
    // Written completely before its address becomes visible.
    tables[index].store (owned[index].get());
}

bool Bank::buildTable (int index)
{
    const int i = clampIndex (index);
    if (claimed[i].exchange (true))
        return false;
    publish (i, makeTable (i, {}));
    return true;
}

void Bank::run()
{
    const std::function<bool()> shouldStop = [this] { return threadShouldExit(); };

    while (!threadShouldExit())
    {
        bool builtAny = false;

        // Ascending order within a pass: the lowest pending index is served first, whatever order
        // the requests came in; a request behind the pass waits for the next one.
        for (int i = 0; i < kFactoryWavetableCount; ++i)
        {
            if (threadShouldExit())
                return;

            if (!requested[i].load() || tables[i].load() != nullptr || claimed[i].exchange (true))
                continue;

            auto table = makeTable (i, shouldStop);
            if (table == nullptr)
                return; // asked to exit in the middle of the build

            publish (i, std::move (table));
            builtAny = true;
        }

        if (!builtAny)
            wait (idleWaitMs);
    }
}

} // namespace ag
