// vardle-idle-host: a host on the framework's own hosting classes that loads a plug-in file, prepares
// its instances (a VST3 set up and made active) and then does nothing: no window, no audio. It prints
// the process's idle cost and the plug-in's unload time (IdleMeasure.h).
//
//   vardle-idle-host PLUGIN [options]     PLUGIN: a .vst3, an .lv2 bundle or an LV2 URI
//
// The framework's LV2 hosting runs a worker thread of its own that looks for work every millisecond,
// whatever the plug-in: measure an LV2 in vardle-idle-lv2 (lilv, as LV2 hosts load plug-ins).
#include "IdleMeasure.h"
#include "OutsideText.h"
#include "PluginHost.h"

int main (int argc, char** argv)
{
    idle::Options options;
    if (!idle::parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: vardle-idle-host %s", idle::usage());
        return 2;
    }
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        const auto beforeLoad = idle::sampleThreads();
        auto formats = pluginhost::makeFormatManager();
        juce::PluginDescription description;
        juce::String error;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        if (pluginhost::describe (*formats, vardle::fromUtf8 (options.plugin.c_str()), description, error))
        {
            for (int i = 0; i < options.instances && error.isEmpty(); ++i)
                if (auto instance = pluginhost::load (*formats, description, 48000.0, 512, error))
                    instances.push_back (std::move (instance));
        }
        if (error.isNotEmpty())
        {
            std::printf ("FAIL: cannot load %s: %s\n", options.plugin.c_str(), error.toRawUTF8());
            return 1;
        }
        const auto title =
            description.name + " (" + description.pluginFormatName + ", the framework's hosting)";
        result = idle::measure (
            options, title.toStdString(), beforeLoad,
            [&]
            {
                while (instances.size() > 1)
                    instances.pop_back();
            },
            [&] { instances.clear(); });
    }
    return result;
}
