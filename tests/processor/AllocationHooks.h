#pragma once
// The processor tests' view of every allocation and mutex lock in this binary: AllocationHooks.cpp
// replaces the global allocation functions and interposes the lock functions, counting while asked to,
// and can make large allocations fail as an exhausted machine would.
#include <cstddef>

namespace hooks
{
struct Counts
{
    long allocations = 0; // allocations and releases
    long locks = 0;
    std::size_t bytes = 0;   // bytes asked for
    std::size_t largest = 0; // the largest single allocation
};

// Zeroes the counts and counts from here on.
void startCounting();
// Stops counting and returns what was counted since startCounting.
Counts stopCounting();

// While in scope, every allocation of at least `bytes` throws std::bad_alloc.
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure (std::size_t bytes);
    ~ScopedAllocationFailure();
    ScopedAllocationFailure (const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator= (const ScopedAllocationFailure&) = delete;
};
} // namespace hooks
