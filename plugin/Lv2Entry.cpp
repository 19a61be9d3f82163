// The LV2 file's entry point: the framework's LV2 plug-in descriptor, whose instantiate first gives
// the framework options it can read, with no largest block length it cannot prepare for
// (Lv2OptionSizes.h), and lets no exception out. Every other field is the framework's own,
// and the instance handle it returns is the framework's, so its state and other extension data work
// as before. The framework's entry point is renamed at build time (cmake/Lv2Entry.cmake).
#include "Lv2OptionSizes.h"

#include <lv2/core/lv2.h>

namespace juce::lv2_client
{
const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);
} // namespace juce::lv2_client

namespace
{
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    // No exception may leave: the LV2 interface is C, and one thrown into a host ends it. Whatever
    // fails here (the options' copy, the framework's instance) is a refusal to instantiate, a null
    // instance, which every host is ready for.
    try
    {
        const auto* framework = juce::lv2_client::frameworkLv2Descriptor (0);
        const vardle::Lv2OptionSizes readable (features);
        return framework->instantiate (framework, sampleRate, bundlePath, readable.features());
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The framework's client describes one plug-in, at index 0.
    const auto* framework = juce::lv2_client::frameworkLv2Descriptor (index);
    if (framework == nullptr || index != 0)
        return framework;

    static const LV2_Descriptor descriptor = [framework]
    {
        auto ours = *framework;
        ours.instantiate = instantiate;
        return ours;
    }();
    return &descriptor;
}
