// vardle-lv2-options-host: an LV2 host on lilv that offers the plug-in its block lengths and sequence
// size as atom:Int options sized as it is told: 4 bytes, as the options are defined, or 8 bytes, a
// 64-bit integer under the 32-bit type, as Debian's Audacity 3.2.4 passes them.
//
// By default it instantiates the plug-in, runs blocks of the largest length with a signal on every
// input, and fails unless the plug-in instantiated and its output is finite and not silent. With
// --refused it expects the plug-in to refuse: lilv_plugin_instantiate must return null, and the
// host then ends normally (a crash or an abort in the plug-in ends it otherwise).
//
// The host caps its own address space (4 GiB): a plug-in that prepares for a huge block then fails
// to allocate rather than filling the machine's memory until the kernel ends a process.
//
//   vardle-lv2-options-host PLUGIN --int-size 4|8 [--block N] [--refused]
//   PLUGIN: an .lv2 bundle (its first plug-in) or a plug-in URI
//   N: the largest (and nominal) block length offered, 1024 unless given; any value the option's
//      size holds, so also one no host should offer (0, negative, huge)
#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 48000.0;
// The run lasts at least this many samples, in at least two blocks: a burst on the inputs for the
// first half, its decay after.
constexpr int64_t runSamples = 24 * 1024;
// The largest block this host runs: its own buffers hold a block on every port.
constexpr int64_t largestRunBlock = int64_t{1} << 22;
constexpr rlim_t addressSpace = rlim_t{4} << 30;

// An option's value stored at either width, as the host under test stores it.
struct IntValue
{
    int32_t narrow = 0;
    int64_t wide = 0;
};

bool parseInt64 (const char* text, int64_t& value)
{
    errno = 0;
    char* end = nullptr;
    const auto parsed = std::strtoll (text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    value = static_cast<int64_t> (parsed);
    return true;
}

// Instantiates, runs and checks the output; 0 when the plug-in processed as it should.
int instantiateAndRun (LilvWorld* world, const LilvPlugin* plugin, lilvhost::UridMap& uridMap,
                       const LV2_Feature* const* features, int intSize, int block)
{
    lilvhost::Instance instance (world, plugin, uridMap, sampleRate, features, static_cast<uint32_t> (block));
    if (instance.instance == nullptr)
    {
        std::printf ("FAIL: the plug-in refused to instantiate with %d-byte atom:Int options, block %d\n",
                     intSize, block);
        return 1;
    }

    instance.activate();
    const auto numBlocks = static_cast<int> (std::max<int64_t> (2, (runSamples + block - 1) / block));
    // A plucked-string-like burst of noise on every input, then its decay: deterministic.
    uint32_t seed = 12345;
    double energy = 0.0;
    bool finite = true;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (auto& channel : instance.audioIn)
            for (int n = 0; n < block; ++n)
            {
                seed = seed * 1664525u + 1013904223u;
                const auto noise = static_cast<float> (seed >> 8) / static_cast<float> (1u << 24) - 0.5f;
                channel[static_cast<size_t> (n)] = b < numBlocks / 2 ? 0.5f * noise : 0.0f;
            }
        instance.run (static_cast<uint32_t> (block));
        for (const auto& channel : instance.audioOut)
            for (int n = 0; n < block; ++n)
            {
                const auto sample = channel[static_cast<size_t> (n)];
                finite = finite && std::isfinite (sample);
                energy += static_cast<double> (sample) * sample;
            }
    }
    const auto samples = static_cast<double> (numBlocks) * block *
                         static_cast<double> (std::max<size_t> (1, instance.audioOut.size()));
    const auto rms = std::sqrt (energy / samples);
    if (instance.audioOut.empty() || !finite || !(rms > 1.0e-4))
    {
        std::printf ("FAIL: %zu outputs, finite %s, output RMS %g over %d blocks of %d\n",
                     instance.audioOut.size(), finite ? "yes" : "no", rms, numBlocks, block);
        return 1;
    }
    std::printf ("OK: instantiated with %d-byte atom:Int options; %d blocks of %d samples, output RMS %.4f\n",
                 intSize, numBlocks, block, rms);
    return 0;
}

// Only instantiates: a refusal is a null instance, handed back to this host, which then goes on.
int expectRefusal (const LilvPlugin* plugin, const LV2_Feature* const* features, int intSize, int64_t block)
{
    auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance != nullptr)
    {
        std::printf (
            "FAIL: the plug-in instantiated with a largest block length of %lld (%d-byte atom:Int)\n",
            static_cast<long long> (block), intSize);
        lilv_instance_free (instance);
        return 1;
    }
    std::printf ("OK: the plug-in refused to instantiate with a largest block length of %lld (%d-byte "
                 "atom:Int)\n",
                 static_cast<long long> (block), intSize);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::string pluginArg;
    int intSize = 0;
    int64_t block = 1024;
    bool refused = false;
    bool understood = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--int-size" && i + 1 < argc)
            intSize = std::atoi (argv[++i]);
        else if (arg == "--block" && i + 1 < argc)
            understood = parseInt64 (argv[++i], block) && understood;
        else if (arg == "--refused")
            refused = true;
        else if (pluginArg.empty() && arg.rfind ("--", 0) != 0)
            pluginArg = arg;
        else
            understood = false;
    }
    // A 4-byte option holds an int; a block this host runs fits its buffers.
    const bool blockFits = intSize == 8 || (block >= std::numeric_limits<int32_t>::min() &&
                                            block <= std::numeric_limits<int32_t>::max());
    const bool blockRuns = refused || (block >= 1 && block <= largestRunBlock);
    if (!understood || pluginArg.empty() || (intSize != 4 && intSize != 8) || !blockFits || !blockRuns)
    {
        std::fprintf (stderr,
                      "usage: vardle-lv2-options-host PLUGIN --int-size 4|8 [--block N] [--refused]\n"
                      "  N: any value of the option's size with --refused, else 1 to %lld\n",
                      static_cast<long long> (largestRunBlock));
        return 2;
    }

    const rlimit limit{addressSpace, addressSpace};
    if (setrlimit (RLIMIT_AS, &limit) != 0)
    {
        std::printf ("FAIL: the host could not cap its address space\n");
        return 1;
    }

    auto* world = lilv_world_new();
    const auto* plugin = lilvhost::findPlugin (world, pluginArg);
    if (plugin == nullptr)
    {
        std::printf ("FAIL: no LV2 plug-in found for %s\n", pluginArg.c_str());
        return 1;
    }

    lilvhost::UridMap uridMap;
    const auto intType = uridMap (LV2_ATOM__Int);
    const char* intKeys[] = {LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength,
                             LV2_BUF_SIZE__nominalBlockLength, LV2_BUF_SIZE__sequenceSize};
    const int64_t intValues[] = {1, block, block, static_cast<int64_t> (lilvhost::Instance::atomCapacity)};
    IntValue stored[4];
    std::vector<LV2_Options_Option> hostOptions;
    for (size_t i = 0; i < 4; ++i)
    {
        stored[i] = {static_cast<int32_t> (intValues[i]), intValues[i]};
        const void* value = intSize == 8 ? static_cast<const void*> (&stored[i].wide) : &stored[i].narrow;
        hostOptions.push_back (
            {LV2_OPTIONS_INSTANCE, 0, uridMap (intKeys[i]), static_cast<uint32_t> (intSize), intType, value});
    }
    const float rate = static_cast<float> (sampleRate);
    hostOptions.push_back ({LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_PARAMETERS__sampleRate), sizeof (float),
                            uridMap (LV2_ATOM__Float), &rate});
    hostOptions.push_back ({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    const LV2_Feature mapFeature{LV2_URID__map, &uridMap.feature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, hostOptions.data()};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    const int result =
        refused ? expectRefusal (plugin, features, intSize, block)
                : instantiateAndRun (world, plugin, uridMap, features, intSize, static_cast<int> (block));
    lilv_world_free (world);
    return result;
}
