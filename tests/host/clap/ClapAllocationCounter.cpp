#include "ClapAllocationCounter.h"

#include <cstddef>

// Under AddressSanitizer the sanitizer's runtime owns the heap: its interceptors (strdup and the
// like, operator new) allocate from it directly, and whatever they hand out is later released
// through plain free. Forwarding malloc and free to glibc there would split the heap in two, and
// glibc's free would be given blocks it never made (libX11's extension names, strdup'ed while a
// display opens and freed when it closes, end up as "free(): invalid size"). So in that build the
// allocator stays the sanitizer's, and its allocation hooks do the counting.
#if defined(__SANITIZE_ADDRESS__)
#define DUSKMOOR_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUSKMOOR_SANITIZER_HEAP 1
#endif
#endif
#ifndef DUSKMOOR_SANITIZER_HEAP
#define DUSKMOOR_SANITIZER_HEAP 0
#endif

#if DUSKMOOR_COUNT_ALLOCATIONS
namespace
{
// Initial-exec TLS of the executable: reading it never allocates.
thread_local bool counting = false;
thread_local long allocations = 0;

inline void note()
{
    if (counting)
        ++allocations;
}
} // namespace
#endif

#if DUSKMOOR_SANITIZER_HEAP
extern "C"
{
    // The sanitizer's allocator interface (no header ships with GCC).
    int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                   void (*freeHook) (const volatile void*));
    int __sanitizer_get_ownership (const volatile void* p);
}
#endif

#if DUSKMOOR_COUNT_ALLOCATIONS && DUSKMOOR_SANITIZER_HEAP
namespace
{
void countedAllocation (const volatile void*, size_t)
{
    note();
}

void releasedAllocation (const volatile void*) {}

// Hooks go in before main, while this is the only thread; they see every allocation the
// sanitizer's heap makes, for the program and the plug-in alike.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countedAllocation, releasedAllocation) != 0;
} // namespace
#elif DUSKMOOR_COUNT_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

extern "C"
{
    void* malloc (size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        note();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif

namespace duskmoor::clap_host
{

bool allocationCountingAvailable()
{
#if DUSKMOOR_COUNT_ALLOCATIONS && DUSKMOOR_SANITIZER_HEAP
    return hooksInstalled;
#else
    return DUSKMOOR_COUNT_ALLOCATIONS != 0;
#endif
}

bool heapIsTheSanitizers()
{
    return DUSKMOOR_SANITIZER_HEAP != 0;
}

bool sanitizerOwns ([[maybe_unused]] const void* p)
{
#if DUSKMOOR_SANITIZER_HEAP
    return __sanitizer_get_ownership (p) != 0;
#else
    return false;
#endif
}

void startCountingAllocations()
{
#if DUSKMOOR_COUNT_ALLOCATIONS
    allocations = 0;
    counting = true;
#endif
}

long stopCountingAllocations()
{
#if DUSKMOOR_COUNT_ALLOCATIONS
    counting = false;
    return allocations;
#else
    return 0;
#endif
}

} // namespace duskmoor::clap_host
