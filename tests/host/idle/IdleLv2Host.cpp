// vardle-idle-lv2: an LV2 host on lilv, as LV2 hosts (jalv, Ardour) load plug-ins, that instantiates
// and activates a plug-in and then does nothing: no window, no audio. It prints the process's idle
// cost and the plug-in's unload time (IdleMeasure.h). It offers what the framework's LV2 plug-ins
// require: URID mapping, options (the largest block) and bounded block lengths.
//
//   vardle-idle-lv2 PLUGIN [options]     PLUGIN: an .lv2 bundle (its first plug-in) or a plug-in URI
#include "IdleMeasure.h"
#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

namespace
{
constexpr int32_t maxBlock = 512;
constexpr double sampleRate = 48000.0;
} // namespace

int main (int argc, char** argv)
{
    idle::Options options;
    if (!idle::parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: vardle-idle-lv2 %s", idle::usage());
        return 2;
    }
    const auto beforeLoad = idle::sampleThreads();

    auto* world = lilv_world_new();
    const auto* plugin = lilvhost::findPlugin (world, options.plugin);
    if (plugin == nullptr)
    {
        std::printf ("FAIL: no LV2 plug-in found for %s\n", options.plugin.c_str());
        return 1;
    }

    lilvhost::UridMap uridMap;
    const auto intType = uridMap (LV2_ATOM__Int);
    const auto floatType = uridMap (LV2_ATOM__Float);
    const int32_t minBlock = 1;
    const float rate = static_cast<float> (sampleRate);
    const int32_t sequenceSize = static_cast<int32_t> (lilvhost::Instance::atomCapacity);
    const LV2_Options_Option hostOptions[] = {
        {LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType,
         &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
         &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType,
         &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap.feature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (hostOptions)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    std::vector<std::unique_ptr<lilvhost::Instance>> instances;
    for (int n = 0; n < options.instances; ++n)
    {
        auto instance = std::make_unique<lilvhost::Instance> (world, plugin, uridMap, sampleRate, features,
                                                              static_cast<uint32_t> (maxBlock));
        if (instance->instance == nullptr)
        {
            std::printf ("FAIL: the plug-in could not be instantiated\n");
            return 1;
        }
        instance->activate();
        instances.push_back (std::move (instance));
    }

    auto* name = lilv_plugin_get_name (plugin);
    const std::string title = std::string (lilv_node_as_string (name)) + " (LV2, lilv)";
    lilv_node_free (name);
    const auto result = idle::measure (
        options, title, beforeLoad,
        [&]
        {
            while (instances.size() > 1)
                instances.pop_back();
        },
        [&] { instances.clear(); });

    lilv_world_free (world);
    return result;
}
