#include "ClapAllocationCounter.h"

#include <cstddef>

#if DUSKMOOR_COUNT_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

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
    return DUSKMOOR_COUNT_ALLOCATIONS != 0;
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
