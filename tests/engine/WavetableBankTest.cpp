// The process-wide bank: lifetime across references, requests and the order they are served in,
// index clamping, lookups from many threads while the bank thread builds, and lookups that never
// allocate.

#include "WavetableTestSupport.h"

#include "engine/WavetableBank.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace ag
{
namespace
{

// Exercises the shared bank through BankRef lifetimes, lookups, explicit requests and blocking
// builds, with reference tables from test::buildFactoryTable to compare against. A lookup that
// misses hands back table 0 and raises a flag. The bank thread then builds the table and publishes
// its pointer, which is what this wait polls for. The bank exists only while a BankRef does, so
// tests take one before touching the instance, and the fixture refuses to start if one is left
// over.
bool waitUntilReady (int index)
{
    // The deadline turns a bank thread that never delivers into a failed assertion instead of a
    // test run that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Polling asks for nothing by itself, so the table must have been requested before the wait
    // begins.
    while (!isWavetableReady (index))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

bool sameSamples (const Wavetable& a, const Wavetable& b)
{
    // Sizes are compared first, so memcmp cannot read past the shorter table. The comparison is on
    // bytes, which means the two builds must agree exactly and not merely closely.
    return a.samples.size() == b.samples.size() &&
           std::memcmp (a.samples.data(), b.samples.data(), a.samples.size() * sizeof (float)) == 0;
}

// Needs a live bank, since it goes straight through the instance pointer. The flags are read one
// after another, so the count is a snapshot only while nobody is raising more.
int requestedCount()
{
    int count = 0;
    for (const auto& flag : Bank::getInstance()->requested)
        count += flag.load() ? 1 : 0;
    return count;
}

// Gives each test a process without a bank. The assertion is fatal, and GoogleTest skips the test
// body after a fatal failure in SetUp, so a leaked reference is reported here and does not distort
// the results that follow.
class WavetableBank : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ (Bank::getInstance(), nullptr) << "a bank reference outlived its test"; }
};

TEST_F (WavetableBank, LookupsWithoutAnyReferenceFindNothing)
{
    // Table 3 has not been asked for and table 0 is the one a bank starts with, yet both lookups
    // come back empty: without a reference there is no fallback either.
    EXPECT_EQ (getWavetable (3), nullptr);
    EXPECT_FALSE (isWavetableReady (0));
}

TEST_F (WavetableBank, FirstReferenceBuildsTableZeroBeforeReturning)
{
    BankRef ref;
    ASSERT_NE (Bank::getInstance(), nullptr);
    // Asserted without any wait, because the constructor itself must have finished table 0. The
    // fallback for missing tables depends on it.
    ASSERT_TRUE (isWavetableReady (0));

    const Wavetable* table0 = getWavetable (0);
    ASSERT_NE (table0, nullptr);
    EXPECT_TRUE (sameSamples (*table0, *test::buildFactoryTable (0)));

    // Nothing else is built unasked.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    for (int index = 1; index < kFactoryWavetableCount; ++index)
        EXPECT_FALSE (isWavetableReady (index)) << index;
    EXPECT_EQ (requestedCount(), 0);
}

TEST_F (WavetableBank, MissingTablePlaysTableZeroUntilBuilt)
{
    BankRef ref;
    const Wavetable* table0 = getWavetable (0);

    // The miss has two effects, checked in turn: the caller gets something playable at once, and
    // the flag for 40 goes up for the bank thread.
    EXPECT_EQ (getWavetable (40), table0);
    EXPECT_TRUE (Bank::getInstance()->requested[40].load());

    ASSERT_TRUE (waitUntilReady (40));
    const Wavetable* table40 = getWavetable (40);
    EXPECT_NE (table40, table0);
    EXPECT_TRUE (sameSamples (*table40, *test::buildFactoryTable (40)));
    EXPECT_EQ (getWavetable (40), table40); // published once, never replaced
}

TEST_F (WavetableBank, OutOfRangeIndicesAreClamped)
{
    BankRef ref;
    const Wavetable* table0 = getWavetable (0);

    // -5 clamps to 0, which is already built, so the lookup is a hit and raises no flag.
    EXPECT_EQ (getWavetable (-5), table0);
    EXPECT_EQ (requestedCount(), 0);

    // 1000 clamps to 127, and that table has not been built yet.
    EXPECT_FALSE (isWavetableReady (1000));
    EXPECT_EQ (requestedCount(), 0) << "isWavetableReady raises no request";

    EXPECT_EQ (getWavetable (500), table0);
    EXPECT_TRUE (Bank::getInstance()->requested[127].load());
    // Exactly one flag proves that the request went to the clamped index and to no other.
    EXPECT_EQ (requestedCount(), 1);

    ASSERT_TRUE (waitUntilReady (127));
    EXPECT_EQ (getWavetable (500), getWavetable (127));
    EXPECT_NE (getWavetable (127), table0);
    // Both calls now clamp onto built tables, 127 and 0.
    EXPECT_TRUE (isWavetableReady (1000));
    EXPECT_TRUE (isWavetableReady (-1));
}

TEST_F (WavetableBank, LowestPendingIndexIsBuiltFirst)
{
    BankRef ref;
    auto* bank = Bank::getInstance();
    std::this_thread::sleep_for (std::chrono::milliseconds (10)); // let the thread go idle

    // Raised straight on the flags and woken once, so both are pending when the pass starts.
    bank->requested[90].store (true);
    // Stored after 90, so building in order of arrival would start with 90. Only a scan from the
    // lowest index upwards builds 10 first.
    bank->requested[10].store (true);
    bank->notify();

    // Table 10 is published before table 90 starts, so whenever 90 is seen, 10 must be too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // 90 has to be read before 10. The other way round, both tables could be published between
        // the two reads, and the test would see 10 missing with 90 ready although the order was
        // right.
        const bool ready90 = isWavetableReady (90);
        const bool ready10 = isWavetableReady (10);
        if (ready90)
        {
            EXPECT_TRUE (ready10);
            break;
        }
    }
    // Also covers the case where the loop above ran into its deadline without ever seeing table
    // 90.
    EXPECT_TRUE (waitUntilReady (90));
    EXPECT_TRUE (waitUntilReady (10));
}

TEST_F (WavetableBank, ReferencesShareOneBankUntilTheLastGoes)
{
    // Held by pointer so that the references can be released one at a time, in a chosen order,
    // within one scope.
    auto first = std::make_unique<BankRef>();
    auto* bank = Bank::getInstance();
    // The result is dropped on purpose, since the call is made for the request it raises.
    getWavetable (33);
    ASSERT_TRUE (waitUntilReady (33));

    auto second = std::make_unique<BankRef>();
    EXPECT_EQ (Bank::getInstance(), bank);

    // The reference that created the bank goes first. The bank and its built table 33 must survive
    // on the second one alone.
    first.reset();
    EXPECT_EQ (Bank::getInstance(), bank);
    EXPECT_TRUE (isWavetableReady (33));

    second.reset();
    EXPECT_EQ (Bank::getInstance(), nullptr);

    // A new first reference starts over: table 0 again, nothing else.
    BankRef third;
    ASSERT_NE (Bank::getInstance(), nullptr);
    EXPECT_TRUE (isWavetableReady (0));
    EXPECT_FALSE (isWavetableReady (33));
    EXPECT_EQ (requestedCount(), 0);
}

TEST_F (WavetableBank, ReferencesTakenOnManyThreadsShareOneBank)
{
    constexpr int numThreads = 6;
    // The references live outside the threads. If each died with its thread, the bank could be
    // torn down and created again between two of them, and the pointers could differ.
    std::unique_ptr<BankRef> refs[numThreads];
    Bank* seen[numThreads]{};

    std::vector<std::thread> threads;
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back (
            [&, i]
            {
                // Each thread writes only its own two slots, and they are read after the joins, so
                // no lock is needed.
                refs[i] = std::make_unique<BankRef>();
                seen[i] = Bank::getInstance();
            });
    for (auto& thread : threads)
        thread.join();

    for (auto* bank : seen)
        EXPECT_EQ (bank, seen[0]);

    for (auto& ref : refs)
        ref.reset();
    EXPECT_EQ (Bank::getInstance(), nullptr);
}

TEST_F (WavetableBank, ThreadStopsCleanlyInTheMiddleOfBuilding)
{
    // A bank of its own, not the process-wide one: stopThread says whether it had to kill.
    Bank bank;
    // All flags go up before the single wake, so there is far more work queued than the short
    // sleep below is meant to let through.
    for (auto& flag : bank.requested)
        flag.store (true);
    bank.notify();
    std::this_thread::sleep_for (std::chrono::milliseconds (5));

    // The thread has to be stopped before the tables are inspected, so that nothing is published
    // during the loop below.
    EXPECT_TRUE (bank.stopThread (2000));

    // Whatever was published is complete.
    for (int index = 0; index < kFactoryWavetableCount; ++index)
    {
        // A null entry is fine, as it is a table the thread had not reached. One that is present
        // must have its full size.
        if (auto* table = bank.tables[index].load())
        {
            EXPECT_EQ (table->samples.size(), (size_t) Wavetable::numFloats);
        }
    }
}

TEST_F (WavetableBank, LastReferenceGoingMidBuildLeavesNoBank)
{
    {
        // The inner scope drops the only reference right after the requests are raised, so
        // teardown has to cope with a build in progress and more waiting.
        BankRef ref;
        for (int index = 0; index < kFactoryWavetableCount; ++index)
            getWavetable (index);
    }
    EXPECT_EQ (Bank::getInstance(), nullptr);

    // A fresh bank must come up normally after the interrupted one, with table 0 ready at once.
    BankRef again;
    EXPECT_TRUE (isWavetableReady (0));
}

TEST_F (WavetableBank, LookupsFromManyThreadsWhileBuilding)
{
    BankRef ref;
    const Wavetable* table0 = getWavetable (0);
    constexpr int numThreads = 4;
    constexpr int tablesAsked = 24;

    std::atomic<int> failures{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                // Each thread gets its own sequence. The seed must not be zero, since xorshift
                // would stay at zero forever; an odd constant times 1 to 4 cannot wrap to it.
                std::uint32_t state = 0x9e3779b9u * (std::uint32_t) (t + 1);
                const Wavetable* lastSeen[tablesAsked]{};
                for (int i = 0; i < 20000; ++i)
                {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    // Spreads the requests over indices 0, 5, 10 up to 23 x 5 = 115, all below
                    // 127, so clamping plays no part here.
                    const int index = (int) (state % tablesAsked) * 5;
                    const Wavetable* table = getWavetable (index);
                    const int slot = index / 5;

                    // Table 0 until published, then that one table for good; always complete.
                    const Wavetable* previous = lastSeen[slot];
                    // The top five bits give a frame from 0 to 31, the range that the fixed access
                    // to frame 31 below also ends on.
                    const int frame = (int) (state >> 27);
                    bool ok = table != nullptr;
                    // Changing from table 0 to another pointer is allowed once. After that the
                    // slot must keep giving the same pointer.
                    if (ok && previous != nullptr && previous != table0)
                        ok = table == previous;
                    // Entry 2048 repeats entry 0 to close the cycle. Checking that in the last
                    // frame and level, and in a random frame, catches a table that became visible
                    // before it was filled.
                    ok = ok && table->level (31, 7)[2048] == table->level (31, 7)[0] &&
                         table->level (frame, 0)[2048] == table->level (frame, 0)[0];
                    // Failures go into an atomic counter that the main thread checks after the
                    // joins, which keeps 80,000 lookups from each going through a test macro.
                    if (!ok)
                        failures.fetch_add (1);
                    lastSeen[slot] = table;
                }
            });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
    for (int slot = 0; slot < tablesAsked; ++slot)
    {
        ASSERT_TRUE (waitUntilReady (slot * 5)) << slot * 5;
        EXPECT_TRUE (sameSamples (*getWavetable (slot * 5), *test::buildFactoryTable (slot * 5))) << slot * 5;
    }
}

TEST_F (WavetableBank, LookupsNeverAllocate)
{
    BankRef ref;

    // Opened after the reference is taken, so that building table 0 is left out of the count.
    test::AllocationScope scope;
    for (int i = 0; i < 1000; ++i)
    {
        getWavetable (0);
        getWavetable (-5);
        getWavetable (77); // first a miss that raises the request and wakes the thread
        getWavetable (500);
        isWavetableReady (3);
    }
    EXPECT_EQ (scope.count(), 0);
}

TEST_F (WavetableBank, RequestsAskWithoutALookupAndWithoutAllocating)
{
    BankRef ref;
    {
        // The inner block ends the count before the reference tables are built for the comparison
        // below.
        test::AllocationScope scope;
        requestWavetable (61);
        requestWavetable (61);
        requestWavetable (900); // clamped, as a lookup is
        requestWavetable (0);   // built already: nothing to ask for
        EXPECT_EQ (scope.count(), 0);
    }
    EXPECT_TRUE (Bank::getInstance()->requested[61].load());
    EXPECT_TRUE (Bank::getInstance()->requested[127].load());
    // Table 0 is built already, so asking for it must not leave a request pending.
    EXPECT_FALSE (Bank::getInstance()->requested[0].load());
    ASSERT_TRUE (waitUntilReady (61));
    ASSERT_TRUE (waitUntilReady (127));
    EXPECT_TRUE (sameSamples (*getWavetable (61), *test::buildFactoryTable (61)));
}

TEST_F (WavetableBank, BuildingNowReturnsWithEveryTableBuilt)
{
    BankRef ref;
    // Mixes a duplicate, an index below the range and one above it. -4 clamps to 0 and 131 to 127,
    // leaving four distinct tables: 12, 90, 0 and 127.
    const int indices[] = { 12, 90, 12, -4, 131 };
    EXPECT_TRUE (buildWavetablesNow (indices, 5, 30000));

    for (int index : { 12, 90, 0, 127 })
    {
        // Checked without waiting, since a true result promises that the tables are there on
        // return.
        ASSERT_TRUE (isWavetableReady (index)) << index;
        EXPECT_TRUE (sameSamples (*getWavetable (index), *test::buildFactoryTable (index))) << index;
    }
    // The neighbour of a requested table stays unbuilt, so the call builds only what it was given.
    EXPECT_FALSE (isWavetableReady (13));
}

TEST_F (WavetableBank, ConcurrentBuildersPublishEachTableOnce)
{
    // Callers that build now, lookups that ask the bank thread, all for the same tables at once:
    // each table is built by one of them, so the pointer the first reader saw stays the table,
    // with samples that are never rewritten under it.
    BankRef ref;
    constexpr int builders = 6;
    const int indices[] = { 20, 21, 22, 23 };

    std::vector<std::thread> threads;
    // One row of four pointers per thread, addressed as t * 4 + k, so the threads never write to
    // the same element.
    std::vector<const Wavetable*> seen ((size_t) builders * 4, nullptr);
    std::atomic<bool> go{ false };
    for (int t = 0; t < builders; ++t)
        threads.emplace_back (
            [&, t]
            {
                // Threads hold here until all have been started, so that they reach the same
                // tables at about the same time.
                while (!go.load())
                    std::this_thread::yield();
                // Even threads raise requests first, which sets the bank thread racing against the
                // callers that build for themselves. Odd threads go straight to building.
                if (t % 2 == 0)
                    for (int index : indices)
                        getWavetable (index);
                EXPECT_TRUE (buildWavetablesNow (indices, 4, 30000));
                // The build has returned by now, so these lookups must give the final tables and
                // not the table 0 fallback.
                for (int k = 0; k < 4; ++k)
                    seen[(size_t) (t * 4 + k)] = getWavetable (indices[k]);
            });
    go.store (true);
    for (auto& thread : threads)
        thread.join();

    for (int k = 0; k < 4; ++k)
    {
        const auto* table = getWavetable (indices[k]);
        EXPECT_TRUE (sameSamples (*table, *test::buildFactoryTable (indices[k]))) << indices[k];
        for (int t = 0; t < builders; ++t)
            EXPECT_EQ (seen[(size_t) (t * 4 + k)], table) << "table " << indices[k] << " was published again";
    }
}

} // namespace
} // namespace ag
