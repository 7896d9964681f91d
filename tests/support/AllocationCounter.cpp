/*
 * Keeps two counters per thread, one of heap requests and one of releases, and lets
 * AllocationScope report how far they have moved since it opened. The preprocessor picks one of
 * three arrangements: hooks on a sanitizer's heap, a full set of replacements that forward to
 * glibc, or no counting. In the first two, calls end in noteAllocation or noteRelease, which count
 * only while a scope is open on the calling thread. The counters are never reset, so scopes work
 * with differences and can nest.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

#ifndef DUSKMOOR_COUNT_ALLOCATIONS
#define DUSKMOOR_COUNT_ALLOCATIONS 1
#endif

// A sanitizer that owns the heap. Its interceptors (strdup, operator new and the like) allocate
// from it directly and hand blocks to plain free later, so malloc and free must stay its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUSKMOOR_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The check is nested because a compiler without __has_feature could not parse the call in the
// same condition as the defined test.
#define DUSKMOOR_SANITIZER_HEAP 1
#endif
#endif
#ifndef DUSKMOOR_SANITIZER_HEAP
// From here on the macro is 0 or 1, so it works in #if and in ordinary expressions alike.
#define DUSKMOOR_SANITIZER_HEAP 0
#endif

namespace
{
// Plain thread-locals of the executable with constant initialisation: reading them never
// allocates, so the allocator itself may use them on any thread from the first call on.
thread_local bool countingHere = false;
thread_local long allocationsHere = 0;
thread_local long releasesHere = 0;

[[maybe_unused]] inline void noteAllocation() noexcept
{
    if (countingHere)
        ++allocationsHere;
}

// Freeing null is legal and gives nothing back, so it is not counted.
[[maybe_unused]] inline void noteRelease (const volatile void* p) noexcept
{
    if (countingHere && p != nullptr)
        ++releasesHere;
}
} // namespace

#if DUSKMOOR_SANITIZER_HEAP
extern "C"
{
    // The sanitizers' allocator interface (no header ships with GCC).
    int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                   void (*freeHook) (const volatile void*));
    int __sanitizer_get_ownership (const volatile void* p);
}
#endif

#if DUSKMOOR_COUNT_ALLOCATIONS && DUSKMOOR_SANITIZER_HEAP
namespace
{
// The hook type fixes the parameters. Only the fact of the call matters here, not the block or its
// size.
void countedAllocation (const volatile void*, std::size_t)
{
    noteAllocation();
}
void countedRelease (const volatile void* p)
{
    noteRelease (p);
}

// Installed before main, while this is the only thread. The hooks see every block the
// sanitizer's heap hands out or takes back: malloc and its relatives, and operator new and
// delete, which the sanitizer implements on the same heap.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countedAllocation, countedRelease) != 0;
} // namespace

#elif DUSKMOOR_COUNT_ALLOCATIONS
// glibc's own entry points, which stay reachable when the program defines malloc and friends.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}

namespace
{
// Counts once per request, however often the loop below tries and even if it fails in the end. It
// calls __libc_malloc because going through malloc would count the request twice.
void* newOrThrow (std::size_t size)
{
    noteAllocation();
    // The standard's protocol for a failed new: the handler may free some memory, then the request
    // is tried again. The loop ends with a block, with an exception from the handler, or with
    // bad_alloc when no handler is set.
    for (;;)
    {
        // new must return a non-null pointer even for size 0, while malloc may answer 0 with null,
        // which would look like a lack of memory here.
        if (void* p = __libc_malloc (size > 0 ? size : 1))
            return p;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* newAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // Raises small alignments to the size of a pointer: with 8-byte pointers, 4 becomes 8.
    const auto a = (std::size_t) alignment < sizeof (void*) ? sizeof (void*) : (std::size_t) alignment;
    for (;;)
    {
        if (void* p = __libc_memalign (a, size > 0 ? size : 1))
            return p;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

// The one way out for free and every operator delete. Blocks from __libc_memalign may go to
// __libc_free as well, so aligned blocks need no release of their own.
void release (void* p) noexcept
{
    noteRelease (p);
    // Must not be free, which calls this function and would recurse without end.
    __libc_free (p);
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // One allocation per call, whether or not the block moves. The old block is not counted as a
    // release.
    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        release (p);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        // Refused before anything is counted. A power of two shares no bit with the number below
        // it: 64 & 63 is 0, but 48 & 47 is 32. Zero already fails the first test.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteAllocation();
        void* p = __libc_memalign (alignment, size);
        // The error is the return value, and *out keeps what it held.
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    void* valloc (std::size_t size)
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size)
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }
}

// clang-format off
void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Catches whatever the handler throws as well as bad_alloc, since an exception leaving a
    // noexcept function would end the program.
    try { return newOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return newOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return newAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return newAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return newAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return newAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

// The delete forms ignore size and alignment, as __libc_free needs only the pointer. They have to
// stay a complete set with the new forms above, so that each block returns to the heap it came
// from.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
// clang-format on
#endif

namespace ag::test
{

bool allocationCountingAvailable() noexcept
{
#if DUSKMOOR_COUNT_ALLOCATIONS && DUSKMOOR_SANITIZER_HEAP
    // Installing the hooks can fail; counting is then reported as unavailable.
    return hooksInstalled;
#else
    return DUSKMOOR_COUNT_ALLOCATIONS != 0;
#endif
}

bool heapIsTheSanitizers() noexcept
{
    return DUSKMOOR_SANITIZER_HEAP != 0;
}

bool sanitizerOwns ([[maybe_unused]] const void* p) noexcept
{
#if DUSKMOOR_SANITIZER_HEAP
    return __sanitizer_get_ownership (p) != 0;
#else
    return false;
#endif
}

// Notes where the counters stand and whether an outer scope was already counting, then switches
// counting on.
AllocationScope::AllocationScope() noexcept
    : startAllocations (allocationsHere), startReleases (releasesHere), wasCounting (countingHere)
{
    countingHere = true;
}

AllocationScope::~AllocationScope() noexcept
{
    // Restores the earlier setting instead of clearing it, so closing an inner scope leaves the
    // outer one counting.
    countingHere = wasCounting;
}

// Meaningful only on the thread that opened the scope: elsewhere it would subtract this start
// value from another thread's counter. An outer scope includes what its inner scopes counted.
long AllocationScope::count() const noexcept
{
    return allocationsHere - startAllocations;
}

long AllocationScope::releases() const noexcept
{
    return releasesHere - startReleases;
}

} // namespace ag::test
