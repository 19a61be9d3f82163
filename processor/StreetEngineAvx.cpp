// The block render eight lanes wide, for processors with AVX. Only the functions below the target pragma use
// AVX, and they live in a namespace of their own: nothing compiled here can stand in for a baseline function
// elsewhere, and the rest of the engine runs on any x86-64. The choice is made once, from the processor.
#include "StreetEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx")
#define STREET_ENGINE_AVX 1
#define STREET_SIMD_NAMESPACE street_avx
#include "StreetEngineRun.h"

void StreetEngine::renderEightLanesWith (StreetEngine& engine, const RunIo& io)
{
    engine.renderRunWith<street_avx::Vec8> (io);
}
#pragma GCC pop_options

namespace
{
bool processorHasAvx()
{
    __builtin_cpu_init();
    // Also true only where the operating system saves the AVX registers.
    return __builtin_cpu_supports ("avx") != 0;
}
} // namespace

void (*const StreetEngine::renderEightLanes) (StreetEngine&,
                                              const RunIo&) = processorHasAvx()
                                                                  ? &StreetEngine::renderEightLanesWith
                                                                  : nullptr;

#else

void StreetEngine::renderEightLanesWith (StreetEngine& engine, const RunIo& io)
{
    renderFourLanes (engine, io);
}

void (*const StreetEngine::renderEightLanes) (StreetEngine&, const RunIo&) = nullptr;

#endif
