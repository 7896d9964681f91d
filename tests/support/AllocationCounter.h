#pragma once

// Counts heap calls made by the calling thread while a scope is open: malloc, calloc, realloc,
// the aligned forms and every operator new, and separately free and operator delete. The
// framework's buffers (HeapBlock, AudioBuffer) allocate through malloc and realloc, not through
// new, so a counter of new alone would miss the commonest audio-thread fault.
//
// One source serves every program that proves a path allocation-free: the test program, the
// benchmarks, the soak program and the CLAP host (which links neither the framework nor the
// library, so this file depends on the standard library alone).
//
// In a plain build the program interposes the C allocator with forwarders to glibc's own entry
// points and replaces the global operator new and delete. Under a sanitizer that brings its own
// heap (address, thread) the allocator stays the sanitizer's: interposing it would split the
// program between two heaps. There the sanitizer's allocation hooks count instead, which see
// every block its heap hands out, operator new's included.
//
// DUSKMOOR_COUNT_ALLOCATIONS=0 leaves the allocator alone altogether (a leak-checking build,
// whose sanitizer owns malloc without defining a macro for it); available() then says false.

namespace ag::test
{

// Whether counting works in this build.
bool allocationCountingAvailable() noexcept;

// Whether this program runs on a sanitizer's heap, and whether p is a live block of it.
bool heapIsTheSanitizers() noexcept;
bool sanitizerOwns (const void* p) noexcept;

class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope() noexcept;

    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    // Allocations (malloc, calloc, realloc, aligned forms, operator new) on this thread since
    // the scope opened.
    long count() const noexcept;

    // free and operator delete of a non-null pointer on this thread since the scope opened.
    long releases() const noexcept;

private:
    long startAllocations;
    long startReleases;
    bool wasCounting;
};

} // namespace ag::test
