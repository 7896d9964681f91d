#pragma once

// Counts heap allocations made by the calling thread while a scope is open. The test program
// replaces the global operator new once, here, so every test that proves a path allocation-free
// shares one counter instead of each defining its own allocator.

namespace ag::test
{

class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope() noexcept;

    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    // Allocations on this thread since the scope opened.
    long count() const noexcept;

private:
    long start;
    bool wasCounting;
};

} // namespace ag::test
