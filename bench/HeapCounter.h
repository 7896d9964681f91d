#pragma once

// Counts heap traffic made by the calling thread while a scope is open. The benchmark program
// interposes the C allocator (malloc, calloc, realloc, the aligned forms and free) and replaces
// the global operator new and delete, here and nowhere else: the framework's buffers allocate
// through malloc and realloc, not through new, so a counter of new alone would miss them.

namespace ag::bench
{

struct HeapCounts
{
    long allocations = 0; // malloc, calloc, realloc, aligned forms, operator new
    long releases = 0;    // free and operator delete of a non-null pointer

    long total() const noexcept { return allocations + releases; }
};

class HeapScope
{
public:
    HeapScope() noexcept;
    ~HeapScope() noexcept;

    HeapScope (const HeapScope&) = delete;
    HeapScope& operator= (const HeapScope&) = delete;

    // Heap calls on this thread since the scope opened.
    HeapCounts counts() const noexcept;

private:
    HeapCounts start;
    bool wasCounting;
};

} // namespace ag::bench
