// The allocation counter every no-allocation proof relies on: it has to see every way code can
// take memory from the heap, and it has to leave the program one heap. A block made by one
// allocator and released by another corrupts the heap, which then fails far from the cause.
// Built into the test program and the CLAP host alike, so it depends on nothing but the counter.

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

using namespace ag::test;

namespace
{
// Stored through, so the compiler keeps every allocation below.
void* volatile lastBlock = nullptr;

struct AllocationWay
{
    const char* name;
    void* (*allocate)();
    void (*release) (void*);
};

void releaseWithFree (void* p)
{
    std::free (p);
}

struct Wide
{
    alignas (64) char bytes[64];
};

const AllocationWay allocationWays[] = {
    { "malloc", [] { return std::malloc (24); }, releaseWithFree },
    { "calloc", [] { return std::calloc (3, 8); }, releaseWithFree },
    { "realloc of nothing", [] { return std::realloc (nullptr, 24); }, releaseWithFree },
    { "aligned_alloc", [] { return std::aligned_alloc (64, 64); }, releaseWithFree },
    { "posix_memalign",
      []
      {
          void* p = nullptr;
          return posix_memalign (&p, 64, 24) == 0 ? p : nullptr;
      },
      releaseWithFree },
    { "memalign", [] { return memalign (64, 24); }, releaseWithFree },
    // libX11 names its extensions this way and frees the names with free when a display closes.
    { "strdup", [] { return (void*) strdup ("BIG-REQUESTS"); }, releaseWithFree },
    { "operator new", [] { return ::operator new (24); }, [] (void* p) { ::operator delete (p); } },
    { "operator new nothrow", [] { return ::operator new (24, std::nothrow); },
      [] (void* p) { ::operator delete (p); } },
    { "new[]", [] { return (void*) new char[24]; }, [] (void* p) { delete[] static_cast<char*> (p); } },
    { "new[] nothrow", [] { return (void*) new (std::nothrow) char[24]; },
      [] (void* p) { delete[] static_cast<char*> (p); } },
    { "aligned new", [] { return (void*) new Wide; }, [] (void* p) { delete static_cast<Wide*> (p); } },
    { "aligned new[]", [] { return (void*) new Wide[2]; }, [] (void* p) { delete[] static_cast<Wide*> (p); } },
    { "aligned new nothrow", [] { return ::operator new (64, std::align_val_t (64), std::nothrow); },
      [] (void* p) { ::operator delete (p, std::align_val_t (64)); } },
};
} // namespace

TEST (AllocationCounter, CountsEveryWayOfAllocatingOnOneHeap)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "the leak checker owns malloc in this build";

    for (const auto& way : allocationWays)
    {
        long allocated = 0, released = 0;
        void* block = nullptr;
        {
            AllocationScope scope;
            block = way.allocate();
            lastBlock = block;
            allocated = scope.count();
            way.release (block);
            released = scope.releases();
        }

        ASSERT_NE (block, nullptr) << way.name;
        EXPECT_GE (allocated, 1) << way.name << " is not counted";
        EXPECT_GE (released, 1) << way.name << "'s release is not counted";
    }
}

TEST (AllocationCounter, CountsGrowthThroughRealloc)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "the leak checker owns malloc in this build";

    void* block = std::malloc (16);
    lastBlock = block;
    long counted = 0;
    {
        AllocationScope scope;
        block = std::realloc (block, 1 << 20);
        lastBlock = block;
        counted = scope.count();
    }
    ASSERT_NE (block, nullptr);
    EXPECT_GE (counted, 1) << "growing a block with realloc is not counted";
    std::free (block);
}

TEST (AllocationCounter, LeavesTheSanitizersHeapInCharge)
{
    if (!heapIsTheSanitizers())
        GTEST_SKIP() << "this build runs on the C library's heap";

    for (const auto& way : allocationWays)
    {
        void* block = way.allocate();
        lastBlock = block;
        EXPECT_TRUE (sanitizerOwns (block)) << way.name << " bypasses the sanitizer's heap";
        way.release (block);
    }
}

TEST (AllocationCounter, CountsOnlyInsideAScopeOnItsOwnThread)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "the leak checker owns malloc in this build";

    AllocationScope outer;
    {
        AllocationScope inner;
        lastBlock = std::malloc (8);
        EXPECT_EQ (inner.count(), 1);
        std::free (lastBlock);
        EXPECT_EQ (inner.releases(), 1);
    }
    // The inner scope closing leaves the outer one counting.
    lastBlock = std::malloc (8);
    std::free (lastBlock);
    EXPECT_EQ (outer.count(), 2);
    EXPECT_EQ (outer.releases(), 2);
}
