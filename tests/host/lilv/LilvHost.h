#pragma once
// What our small LV2 hosts on lilv share (the idle host, the options host): URID mapping, finding the
// plug-in by bundle or URI, and an instance with a buffer on every port. lilv is how LV2 hosts such as
// jalv, Ardour and Audacity load plug-ins; no framework here.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lilvhost
{
// URIDs for the plug-in, from any of its threads.
struct UridMap
{
    std::mutex lock;
    std::vector<std::string> uris;
    LV2_URID_Map feature{this, map};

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

    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

inline bool isUri (const std::string& text)
{
    return text.find ("://") != std::string::npos || text.rfind ("urn:", 0) == 0;
}

// PLUGIN is a plug-in URI (looked up in LV2_PATH) or an .lv2 bundle (its first plug-in).
inline const LilvPlugin* findPlugin (LilvWorld* world, const std::string& pluginOrBundle)
{
    if (isUri (pluginOrBundle))
    {
        lilv_world_load_all (world);
        auto* uri = lilv_new_uri (world, pluginOrBundle.c_str());
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        return plugin;
    }

    auto path = pluginOrBundle;
    if (path.empty() || path.back() != '/')
        path += '/';
    auto* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
    lilv_world_load_bundle (world, bundle);
    const LilvPlugin* plugin = nullptr;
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
    return plugin;
}

// One instance with a buffer on each of its ports, connected: audio ports of maxBlock samples (inputs
// silent), atom inputs holding an empty sequence, atom outputs offering their whole capacity,
// control ports at their defaults. Freed (deactivated first when it was activated) on destruction.
struct Instance
{
    static constexpr size_t atomCapacity = 8192;

    LilvInstance* instance = nullptr;
    bool active = false;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;

    Instance (LilvWorld* world, const LilvPlugin* plugin, UridMap& uridMap, double sampleRate,
              const LV2_Feature* const* features, uint32_t maxBlock)
        : instance (lilv_plugin_instantiate (plugin, sampleRate, features))
    {
        if (instance == nullptr)
            return;

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        sequenceType = uridMap (LV2_ATOM__Sequence);
        chunkType = uridMap (LV2_ATOM__Chunk);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        controls.assign (numPorts, 0.0f);
        // Sized first: the ports keep pointers into these.
        size_t numAudioIn = 0, numAudioOut = 0;
        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            if (lilv_port_is_a (plugin, port, audioClass))
                ++(lilv_port_is_a (plugin, port, inputClass) ? numAudioIn : numAudioOut);
        }
        audioIn.assign (numAudioIn, std::vector<float> (maxBlock, 0.0f));
        audioOut.assign (numAudioOut, std::vector<float> (maxBlock, 0.0f));

        size_t nextIn = 0, nextOut = 0;
        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            void* buffer = nullptr;
            if (lilv_port_is_a (plugin, port, audioClass))
                buffer = input ? audioIn[nextIn++].data() : audioOut[nextOut++].data();
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atoms.emplace_back (
                    new uint64_t[atomCapacity / sizeof (uint64_t)]()); // atoms are 64-bit aligned
                atomInputs.push_back (input);
                buffer = atoms.back().get();
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
                buffer = &controls[index];
            }
            lilv_instance_connect_port (instance, index, buffer);
        }
        resetAtoms();

        for (auto* node : {audioClass, atomClass, controlClass, inputClass})
            lilv_node_free (node);
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    void activate()
    {
        lilv_instance_activate (instance);
        active = true;
    }

    // One block: the atom ports are made ready again first (an empty input sequence, the whole
    // capacity offered to each output).
    void run (uint32_t samples)
    {
        resetAtoms();
        lilv_instance_run (instance, samples);
    }

private:
    void resetAtoms()
    {
        for (size_t i = 0; i < atoms.size(); ++i)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[i].get());
            sequence->atom.type = atomInputs[i] ? sequenceType : chunkType;
            sequence->atom.size = atomInputs[i] ? sizeof (LV2_Atom_Sequence_Body)
                                                : static_cast<uint32_t> (atomCapacity - sizeof (LV2_Atom));
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
    }

    std::vector<std::unique_ptr<uint64_t[]>> atoms;
    std::vector<bool> atomInputs;
    LV2_URID sequenceType = 0, chunkType = 0;
};
} // namespace lilvhost
