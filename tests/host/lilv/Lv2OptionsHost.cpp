// vardle-lv2-options-host: an LV2 host on lilv that offers the plug-in its block lengths and sequence
// size as atom:Int options sized as it is told: 4 bytes, as the options are defined, or 8 bytes, a
// 64-bit integer under the 32-bit type, as Debian's Audacity 3.2.4 passes them. It instantiates the
// plug-in, runs a few blocks of the largest length with a signal on every input, and fails unless
// the plug-in instantiated and its output is finite and not silent.
//
//   vardle-lv2-options-host PLUGIN --int-size 4|8 [--block N]
//   PLUGIN: an .lv2 bundle (its first plug-in) or a plug-in URI
#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numBlocks = 24;

// An option's value stored at either width, as the host under test stores it.
struct IntValue
{
    int32_t narrow = 0;
    int64_t wide = 0;
};
} // namespace

int main (int argc, char** argv)
{
    std::string pluginArg;
    int intSize = 0;
    int block = 1024;
    bool understood = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--int-size" && i + 1 < argc)
            intSize = std::atoi (argv[++i]);
        else if (arg == "--block" && i + 1 < argc)
            block = std::atoi (argv[++i]);
        else if (pluginArg.empty() && arg.rfind ("--", 0) != 0)
            pluginArg = arg;
        else
            understood = false;
    }
    if (!understood || pluginArg.empty() || (intSize != 4 && intSize != 8) || block < 1 || block > 65536)
    {
        std::fprintf (stderr, "usage: vardle-lv2-options-host PLUGIN --int-size 4|8 [--block N]\n");
        return 2;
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

    int result = 0;
    {
        lilvhost::Instance instance (world, plugin, uridMap, sampleRate, features,
                                     static_cast<uint32_t> (block));
        if (instance.instance == nullptr)
        {
            std::printf ("FAIL: the plug-in refused to instantiate with %d-byte atom:Int options\n", intSize);
            result = 1;
        }
        else
        {
            instance.activate();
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
                        const auto noise =
                            static_cast<float> (seed >> 8) / static_cast<float> (1u << 24) - 0.5f;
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
            const auto samples =
                static_cast<double> (numBlocks) * block * std::max<size_t> (1, instance.audioOut.size());
            const auto rms = std::sqrt (energy / samples);
            if (instance.audioOut.empty() || !finite || !(rms > 1.0e-4))
            {
                std::printf ("FAIL: %zu outputs, finite %s, output RMS %g over %d blocks of %d\n",
                             instance.audioOut.size(), finite ? "yes" : "no", rms, numBlocks, block);
                result = 1;
            }
            else
                std::printf ("OK: instantiated with %d-byte atom:Int options; %d blocks of %d samples, "
                             "output RMS %.4f\n",
                             intSize, numBlocks, block, rms);
        }
    }
    lilv_world_free (world);
    return result;
}
