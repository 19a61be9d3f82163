// libFuzzer target for setStateInformation: whatever bytes a host hands back, the processor survives
// and its distance stays within 8..80 m. Built only in a clang tree configured for fuzzing (see
// tests/processor/CMakeLists.txt); the seeded loop in StateTests.cpp covers the same ground in CI.
#include "VardleProcessor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Kept for the whole run and never destroyed: the framework's own statics go first at exit.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new VardleProcessor();
    juce::ignoreUnused (framework);

    processor.setStateInformation (data, static_cast<int> (size));
    const auto metres = processor.apvts.getRawParameterValue ("distance")->load();
    if (!(metres >= 8.0f && metres <= 80.0f))
        __builtin_trap();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() < 9)
        __builtin_trap();
    return 0;
}
