// The allocation counter the process tests rely on: it has to see every way the plug-in can
// allocate, and it has to leave the program one heap. A block made by one allocator and released
// by another corrupts the heap, which then fails far from the cause (libX11's display teardown).

#include "ClapAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

using namespace duskmoor::clap_host;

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

const AllocationWay allocationWays[] = {
    { "malloc", [] { return std::malloc (24); }, releaseWithFree },
    { "calloc", [] { return std::calloc (3, 8); }, releaseWithFree },
    { "realloc", [] { return std::realloc (nullptr, 24); }, releaseWithFree },
    { "aligned_alloc", [] { return std::aligned_alloc (64, 64); }, releaseWithFree },
    { "posix_memalign",
      []
      {
          void* p = nullptr;
          return posix_memalign (&p, 64, 24) == 0 ? p : nullptr;
      },
      releaseWithFree },
    // libX11 names its extensions this way and frees the names with free when a display closes.
    { "strdup", [] { return (void*) strdup ("BIG-REQUESTS"); }, releaseWithFree },
    { "operator new", [] { return ::operator new (24); }, [] (void* p) { ::operator delete (p); } },
    { "new[]", [] { return (void*) new char[24]; }, [] (void* p) { delete[] static_cast<char*> (p); } },
};
} // namespace

TEST (ClapAllocationCounter, CountsEveryWayOfAllocatingOnOneHeap)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "the leak checker owns malloc in this build";

    for (const auto& way : allocationWays)
    {
        startCountingAllocations();
        void* block = way.allocate();
        lastBlock = block;
        const long counted = stopCountingAllocations();

        ASSERT_NE (block, nullptr) << way.name;
        EXPECT_GE (counted, 1) << way.name << " is not counted";
        if (heapIsTheSanitizers())
        {
            EXPECT_TRUE (sanitizerOwns (block)) << way.name << " bypasses the sanitizer's heap";
        }
        way.release (block);
    }
}
