/*
 * Counts the allocator calls a thread makes while it has a scope open. The C allocator functions
 * and the global operator new and delete are replaced with wrappers that note the call in
 * thread-local counters and forward it to glibc. A scope switches counting on for its thread,
 * remembers the totals at that moment and reports the difference, so it has to be opened, read and
 * closed on the same thread.
 */
#include "HeapCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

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
// Plain thread-locals with constant initialisation: reading them never allocates, so the
// allocator itself may use them on any thread from the first call on.
thread_local bool countingHere = false;
// Running totals that are never reset; scopes subtract their starting values, which is what lets
// them nest.
thread_local long allocationsHere = 0;
thread_local long releasesHere = 0;

inline void noteAllocation() noexcept
{
    if (countingHere)
        ++allocationsHere;
}

// Freeing null does nothing, so it is not counted as a release.
inline void noteRelease (void* p) noexcept
{
    if (countingHere && p != nullptr)
        ++releasesHere;
}

// Calls glibc directly rather than the malloc below, so one new counts as one allocation, however
// many retries it takes.
void* newOrThrow (std::size_t size)
{
    noteAllocation();
    for (;;)
    {
        // A zero-size new must still return a non-null pointer, so it asks for one byte.
        if (void* p = __libc_malloc (size > 0 ? size : 1))
            return p;
        // The handler may release memory or throw; if it returns, the loop tries again.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* newAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // Small alignments are raised to pointer size: with 8-byte pointers, 4 becomes 8 and 32 stays
    // 32.
    const auto a = (std::size_t) alignment < sizeof (void*) ? sizeof (void*) : (std::size_t) alignment;
    if (void* p = __libc_memalign (a, size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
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

// Counts as one allocation and no release, even when the block moves.
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    noteRelease (p);
    __libc_free (p);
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
    // A power of two shares no bits with itself minus one: 16 & 15 is 0, but 24 & 23 is 16 and is
    // refused. Refused calls are not counted and leave the output pointer untouched.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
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

void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Catching everything also covers whatever a new handler throws, which must not leave a
    // noexcept function.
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

// Every delete goes through free, which does the counting.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
// glibc's free also accepts blocks from memalign, so the aligned forms need no path of their own.
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { free (p); }

namespace ag::bench
{

HeapScope::HeapScope() noexcept : start { allocationsHere, releasesHere }, wasCounting (countingHere)
{
    countingHere = true;
}

HeapScope::~HeapScope() noexcept
{
    // Restoring the earlier flag instead of clearing it keeps an enclosing scope counting after an
    // inner one closes.
    countingHere = wasCounting;
}

HeapCounts HeapScope::counts() const noexcept
{
    return { allocationsHere - start.allocations, releasesHere - start.releases };
}

} // namespace ag::bench
