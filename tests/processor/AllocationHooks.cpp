/*
 * Replaces the global new and delete operators and interposes pthread_mutex_lock and
 * pthread_mutex_trylock so the processor tests can count every allocation, release, lock attempt,
 * requested byte and largest request, from any thread, between startCounting and stopCounting. All
 * hooks share the atomic counters below and read the counting flag with relaxed ordering.
 * Allocations also check failFrom, which ScopedAllocationFailure lowers for its lifetime: requests
 * at or above it throw std::bad_alloc, or yield nullptr through the nothrow form.
 */
#include "AllocationHooks.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <new>
#include <pthread.h>

namespace
{
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> locks{0};
std::atomic<std::size_t> bytes{0};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> failFrom{std::numeric_limits<std::size_t>::max()};

void* countedAllocation (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
    {
        allocations.fetch_add (1);
        bytes.fetch_add (size);
        auto seen = largest.load();
        // On failure compare_exchange_weak reloads seen, so the loop ends once largest already
        // holds at least size or the store succeeds; with largest 100 and size 300 it stores 300,
        // and a rival thread storing 500 first ends it.
        while (size > seen && !largest.compare_exchange_weak (seen, size))
        {
        }
    }
    if (size >= failFrom.load (std::memory_order_relaxed))
        throw std::bad_alloc();
    // malloc(0) may return null, which would throw here; asking for one byte gives a distinct
    // pointer instead.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void countedFree (void* p) noexcept
{
    // Releases add to the same allocations counter, so a new followed by its delete counts 2.
    if (p != nullptr && counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1);
    std::free (p);
}

template <typename Function> Function nextSymbol (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

namespace hooks
{
void startCounting()
{
    allocations = 0;
    locks = 0;
    bytes = 0;
    largest = 0;
    // Set last, after the zeroing, so nothing is counted against stale totals.
    counting = true;
}

Counts stopCounting()
{
    counting = false;
    return {allocations.load(), locks.load(), bytes.load(), largest.load()};
}

ScopedAllocationFailure::ScopedAllocationFailure (std::size_t size)
{
    failFrom = size;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    failFrom = std::numeric_limits<std::size_t>::max();
}
} // namespace hooks

void* operator new (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocation (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    countedFree (p);
}

// Every lock the framework or our code takes goes through these (the binary's definitions win over
// the C library's), so a lock on the audio path is counted.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // Static, so dlsym runs once; RTLD_NEXT skips this binary's own definition and finds the C
    // library's, which does the actual locking.
    static auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (counting.load (std::memory_order_relaxed))
        locks.fetch_add (1);
    return real (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (counting.load (std::memory_order_relaxed))
        locks.fetch_add (1);
    return real (mutex);
}
