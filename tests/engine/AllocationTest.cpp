// After `prepare` the engine never allocates: this file replaces the global allocation functions with
// counting ones and renders at every supported rate, with the distance moving.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace
{
std::atomic<long> allocations{0};
std::atomic<long> deallocations{0};

void* allocate (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t> (alignment);
    const std::size_t rounded = (std::max<std::size_t> (size, 1) + align - 1) / align * align;
#ifdef _WIN32
    void* p = _aligned_malloc (rounded, align);
#else
    void* p = std::aligned_alloc (align, rounded);
#endif
    if (p != nullptr)
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr)
        deallocations.fetch_add (1, std::memory_order_relaxed);
    std::free (p);
}

void releaseAligned (void* p) noexcept
{
    if (p != nullptr)
        deallocations.fetch_add (1, std::memory_order_relaxed);
#ifdef _WIN32
    _aligned_free (p);
#else
    std::free (p);
#endif
}

// Counts the allocation and release calls made since its construction.
struct AllocationCounter
{
    long allocationsAtStart = allocations.load();
    long deallocationsAtStart = deallocations.load();

    long allocated() const { return allocations.load() - allocationsAtStart; }
    long released() const { return deallocations.load() - deallocationsAtStart; }
};
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseAligned (p);
}

namespace
{
TEST (Allocation, CounterSeesAllocations)
{
    AllocationCounter counter;
    void* volatile probe = ::operator new (64);
    ::operator delete (probe);
    std::vector<float> grown;
    grown.resize (100);
    EXPECT_GE (counter.allocated(), 2);
    EXPECT_GE (counter.released(), 1);
}

void expectNoAllocation (double rate);

class NoAllocationAfterPrepare : public ::testing::TestWithParam<double>
{
    enginetest::ScopedFlushDenormals flush;
};

TEST_P (NoAllocationAfterPrepare, InProcessSetDistanceControlStepAndReset)
{
    for (const int lanes : enginetest::renderWidths)
    {
        SCOPED_TRACE (std::to_string (lanes) + "-lane render");
        enginetest::ScopedRender chosen (lanes);
        expectNoAllocation (GetParam());
    }
}

void expectNoAllocation (double rate)
{
    StreetEngine engine;
    engine.prepare (rate);

    // The audio buffers belong to the host and exist before the audio thread runs.
    auto input = enginetest::noise (4096, 21);
    std::vector<float> left (input), right (input);
    float* channels[] = {left.data(), right.data()};

    AllocationCounter counter;
    engine.setDistance (8.0);
    double distance = 8.0;
    int pos = 0;
    for (const int blockSize : {1, 7, 32, 33, 64, 100, 512, 1024, 2048})
    {
        for (int repeat = 0; repeat < 4; ++repeat)
        {
            distance = distance * 1.37 > 80.0 ? 8.0 : distance * 1.37;
            engine.targetDistance = distance; // a new target every block
            float* block[] = {channels[0] + pos % 2048, channels[1] + pos % 2048};
            engine.process (block, repeat % 2 == 0 ? 2 : 1, blockSize);
            pos += 37;
        }
    }
    engine.controlStep();
    engine.setDistance (55.0);
    engine.reset();
    engine.process (channels, 2, 4096);

    EXPECT_EQ (counter.allocated(), 0);
    EXPECT_EQ (counter.released(), 0);
}

INSTANTIATE_TEST_SUITE_P (Rates, NoAllocationAfterPrepare, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)); });
} // namespace
