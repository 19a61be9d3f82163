// vardle-idle-lv2: an LV2 host on lilv, as LV2 hosts (jalv, Ardour) load plug-ins, that instantiates
// and activates a plug-in and then does nothing: no window, no audio. It prints the process's idle
// cost and the plug-in's unload time (IdleMeasure.h). It offers what the framework's LV2 plug-ins
// require: URID mapping, options (the largest block) and bounded block lengths.
//
//   vardle-idle-lv2 PLUGIN [options]     PLUGIN: an .lv2 bundle (its first plug-in) or a plug-in URI
#include "IdleMeasure.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

namespace
{
constexpr int32_t maxBlock = 512;
constexpr double sampleRate = 48000.0;
constexpr size_t atomCapacity = 8192;

// URIDs for the plug-in, from any of its threads.
struct UridMap
{
    std::mutex lock;
    std::vector<std::string> uris;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const std::lock_guard<std::mutex> guard (self.lock);
        for (size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        self.uris.emplace_back (uri);
        return static_cast<LV2_URID> (self.uris.size());
    }
};

// One instance with its port buffers, connected and activated.
struct Instance
{
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<std::unique_ptr<uint64_t[]>> atoms; // 64-bit words, as atoms are aligned
    std::vector<float> controls;

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }
};

bool isUri (const std::string& text)
{
    return text.find ("://") != std::string::npos || text.rfind ("urn:", 0) == 0;
}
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
    const LilvPlugin* plugin = nullptr;
    if (isUri (options.plugin))
    {
        lilv_world_load_all (world);
        auto* uri = lilv_new_uri (world, options.plugin.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }
    else
    {
        auto path = options.plugin;
        if (path.back() != '/')
            path += '/';
        auto* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
        lilv_world_load_bundle (world, bundle);
        const auto* plugins = lilv_world_get_all_plugins (world);
        LILV_FOREACH (plugins, i, plugins)
        {
            const auto* candidate = lilv_plugins_get (plugins, i);
            if (lilv_node_equals (lilv_plugin_get_bundle_uri (candidate), bundle))
            {
                plugin = candidate;
                break;
            }
        }
        lilv_node_free (bundle);
    }
    if (plugin == nullptr)
    {
        std::printf ("FAIL: no LV2 plug-in found for %s\n", options.plugin.c_str());
        return 1;
    }

    UridMap uridMap;
    LV2_URID_Map map{&uridMap, UridMap::map};
    const auto intType = UridMap::map (&uridMap, LV2_ATOM__Int);
    const auto floatType = UridMap::map (&uridMap, LV2_ATOM__Float);
    const int32_t minBlock = 1;
    const float rate = static_cast<float> (sampleRate);
    const int32_t sequenceSize = static_cast<int32_t> (atomCapacity);
    const LV2_Options_Option hostOptions[] = {
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t),
         intType, &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
         intType, &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t),
         intType, &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_PARAMETERS__sampleRate), sizeof (float),
         floatType, &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (hostOptions)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    const auto sequenceType = UridMap::map (&uridMap, LV2_ATOM__Sequence);
    const auto chunkType = UridMap::map (&uridMap, LV2_ATOM__Chunk);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    std::vector<std::unique_ptr<Instance>> instances;
    for (int n = 0; n < options.instances; ++n)
    {
        auto instance = std::make_unique<Instance>();
        instance->instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance->instance == nullptr)
        {
            std::printf ("FAIL: the plug-in could not be instantiated\n");
            return 1;
        }
        instance->controls.assign (numPorts, 0.0f);
        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            void* buffer = nullptr;
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                instance->audio.emplace_back (maxBlock, 0.0f);
                buffer = instance->audio.back().data();
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                instance->atoms.emplace_back (new uint64_t[atomCapacity / sizeof (uint64_t)]());
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (instance->atoms.back().get());
                // An input holds an empty sequence; an output offers its whole capacity.
                const bool input = lilv_port_is_a (plugin, port, inputClass);
                sequence->atom.type = input ? sequenceType : chunkType;
                sequence->atom.size = input ? sizeof (LV2_Atom_Sequence_Body)
                                            : static_cast<uint32_t> (atomCapacity - sizeof (LV2_Atom));
                buffer = sequence;
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                instance->controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
                buffer = &instance->controls[index];
            }
            lilv_instance_connect_port (instance->instance, index, buffer);
        }
        lilv_instance_activate (instance->instance);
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

    for (auto* node : {audioClass, atomClass, controlClass, inputClass})
        lilv_node_free (node);
    lilv_world_free (world);
    return result;
}
