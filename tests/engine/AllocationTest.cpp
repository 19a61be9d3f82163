// After `prepare` the engine never allocates: this file replaces the global allocation functions with
// counting ones and renders at every supported rate, with the distance moving. It also holds the engine to
// the memory its rate needs, and to a clean state when an allocation in `prepare` fails.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace
{
std::atomic<long> allocations{0};
std::atomic<long> deallocations{0};
// Allocations of at least this many bytes fail, as on a machine out of memory.
std::atomic<std::size_t> failFrom{std::numeric_limits<std::size_t>::max()};

void* allocate (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (size >= failFrom.load (std::memory_order_relaxed))
        throw std::bad_alloc();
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

// Two seconds of noise through the engine in blocks of 512.
enginetest::Stereo rendered (StreetEngine& engine)
{
    enginetest::ScopedFlushDenormals flush;
    enginetest::Stereo audio (enginetest::noise (96000, 5), enginetest::noise (96000, 6));
    enginetest::render (engine, audio, 512);
    return audio;
}

bool sameBits (const enginetest::Stereo& a, const enginetest::Stereo& b)
{
    return a.size() == b.size() &&
           std::memcmp (a.left.data(), b.left.data(), a.size() * sizeof (float)) == 0 &&
           std::memcmp (a.right.data(), b.right.data(), a.size() * sizeof (float)) == 0;
}

// An engine prepared again at a lower rate holds what that rate needs, as a fresh engine does, and renders
// the same bits; the same rate again allocates nothing; an unusable rate frees everything.
TEST (Memory, FollowsTheRateDownAsWellAsUp)
{
    auto fresh = enginetest::preparedEngine (48000.0, 20.0);
    const auto freshHolds = fresh.memoryHeld();
    const auto expected = rendered (fresh);

    for (const double higher : {96000.0, 768000.0})
    {
        SCOPED_TRACE (std::to_string (higher) + " Hz first");
        auto engine = enginetest::preparedEngine (higher, 20.0);
        EXPECT_GT (engine.memoryHeld(), freshHolds * (higher == 96000.0 ? 19 : 155) / 10);
        rendered (engine);
        engine.prepare (48000.0);
        EXPECT_EQ (engine.memoryHeld(), freshHolds);
        EXPECT_TRUE (sameBits (rendered (engine), expected));

        AllocationCounter counter;
        engine.prepare (48000.0);
        EXPECT_EQ (counter.allocated(), 0);
        EXPECT_TRUE (sameBits (rendered (engine), expected));
    }

    for (const double unusable : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e300})
    {
        auto engine = enginetest::preparedEngine (768000.0, 20.0);
        AllocationCounter counter;
        engine.prepare (unusable);
        EXPECT_EQ (counter.allocated(), 0) << unusable;
        EXPECT_EQ (engine.memoryHeld(), sizeof (StreetEngine)) << unusable;
        EXPECT_EQ (engine.sampleRate, 0.0) << unusable;
    }
}

// An allocation that fails in `prepare` (here every one of 100 kB or more: the flutter lines at 96 kHz)
// passes on to the caller and leaves the engine released, not with some buffers sized for the new rate
// and some for the old: it writes silence, and the next `prepare` renders as a fresh engine.
TEST (Memory, AFailedAllocationLeavesTheEngineReleased)
{
    auto engine = enginetest::preparedEngine (48000.0, 20.0);
    rendered (engine);
    failFrom = 100 * 1024;
    EXPECT_THROW (engine.prepare (96000.0), std::bad_alloc);
    failFrom = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ (engine.sampleRate, 0.0);
    EXPECT_EQ (engine.memoryHeld(), sizeof (StreetEngine));
    const auto silent = rendered (engine);
    EXPECT_TRUE (sameBits (silent, enginetest::Stereo (silent.size())));

    engine.prepare (96000.0);
    auto fresh = enginetest::preparedEngine (96000.0, 20.0);
    EXPECT_TRUE (sameBits (rendered (engine), rendered (fresh)));
}
} // namespace
