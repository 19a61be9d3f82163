#pragma once
// Loads a built or installed plug-in file through the framework's own hosting classes and renders
// audio through it. Shared by the command-line host and the host tests; plain portable framework
// code, so it builds wherever the framework's VST3 and LV2 hosting does.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace pluginhost
{
// A format manager that knows VST3 and LV2.
std::unique_ptr<juce::AudioPluginFormatManager> makeFormatManager();

// The plug-in URI that an LV2 bundle's manifest declares, or an empty string.
juce::String lv2UriOfBundle (const juce::File& bundle);

// Describes the plug-in in a .vst3 file or folder, an .lv2 bundle, or an LV2 URI. The framework's
// LV2 hosting finds plug-ins by URI: a copy installed in ~/.lv2 is found before a bundle given by path.
bool describe (juce::AudioPluginFormatManager& formats, const juce::String& pathOrUri,
               juce::PluginDescription& description, juce::String& error);

// Creates and prepares an instance with a stereo input and output.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats,
                                                 const juce::PluginDescription& description,
                                                 double sampleRate, int maximumBlockSize,
                                                 juce::String& error);

// The parameter whose name is given, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

// Sets a parameter to the value that its own text reader makes of a text such as "40".
void setParameterFromText (juce::AudioProcessorParameter& parameter, const juce::String& text);

// One change of a parameter, applied before the block that starts at `sample` (the first block
// that starts at or after it).
struct ParameterChange
{
    int sample = 0;
    juce::String text;
};

struct RenderOptions
{
    // Block sizes used in turn, over and over; each must not exceed the prepared maximum.
    std::vector<int> blockSizes{512};
    std::vector<ParameterChange> changes;
    juce::String parameterName{"Distance"};
    bool bypassed = false;
};

// Runs `input` (its channels fill the plug-in's input; the output keeps two channels) through the
// prepared plug-in and returns the output, the same length as the input.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 const RenderOptions& options);
} // namespace pluginhost
