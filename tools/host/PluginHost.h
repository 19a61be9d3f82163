#pragma once
// Loads a built or installed plug-in file through the framework's own hosting classes and renders
// audio through it. Shared by the command-line host and the host tests; plain portable framework
// code, so it builds wherever the framework's VST3 and LV2 hosting does.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace pluginhost
{
// A format manager that knows VST3 and LV2. An LV2 bundle that `describe` loads by path is reached
// through a private folder in the temporary folder, removed when the manager is destroyed: destroy it
// before the process ends.
std::unique_ptr<juce::AudioPluginFormatManager> makeFormatManager();

// The plug-in URI that an LV2 bundle's manifest declares, or an empty string.
juce::String lv2UriOfBundle (const juce::File& bundle);

// Describes the plug-in in a .vst3 file or folder, an .lv2 bundle, or an LV2 URI. The framework's
// LV2 hosting finds plug-ins by URI: a copy installed in ~/.lv2 is found before a bundle given by path,
// and a bundle given by path is loaded alone, whatever else its folder holds.
bool describe (juce::AudioPluginFormatManager& formats, const juce::String& pathOrUri,
               juce::PluginDescription& description, juce::String& error);

// Creates and prepares an instance with a stereo output and a stereo input, or, when
// `inputChannels` is 1 and the plug-in offers it, a mono input.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats,
                                                 const juce::PluginDescription& description,
                                                 double sampleRate, int maximumBlockSize, juce::String& error,
                                                 int inputChannels = 2);

// The parameter whose name is given, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

// Sets a parameter to the value that its own text reader makes of a text such as "40".
void setParameterFromText (juce::AudioProcessorParameter& parameter, const juce::String& text);

// One change of a parameter, taking effect at `sample`: applied before the block that starts there,
// or, when the sample falls inside a block, before the second part of that block, split there.
// Changes are given in order of their samples.
struct ParameterChange
{
    juce::int64 sample = 0;
    juce::String text;
};

struct RenderOptions
{
    // Block sizes used in turn, over and over; each must not exceed the prepared maximum. A block split
    // at a change is still one block of the turn: its parts together have the block's size.
    std::vector<int> blockSizes{512};
    std::vector<ParameterChange> changes;
    juce::String parameterName{"Distance"};
    bool bypassed = false;
};

// Runs `input` through the prepared plug-in and returns the output (two channels, the same length
// as the input). Input channels fill the plug-in's inputs in order; a mono input fed to a plug-in
// with more inputs goes to each of them, so it stays a centred source at its own level.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 const RenderOptions& options);

// Fills `into` (the input's channels, as many samples as it holds) with the input from sample `start` on.
using InputReader = std::function<bool (juce::AudioBuffer<float>& into, juce::int64 start)>;
// Takes the next stretch of output (two channels, as many samples as it holds), in order.
using OutputWriter = std::function<bool (const juce::AudioBuffer<float>& output)>;

// `render` for an input too long to hold: reads `totalSamples` of `inputChannels` channels a stretch at
// a time, runs them through the plug-in in the same blocks, split at the same changes, and hands the
// output on a stretch at a time, so the output equals `render`'s sample for sample while the memory
// held does not grow with the length. Returns false as soon as a read or a write fails.
bool renderStreamed (juce::AudioPluginInstance& plugin, int inputChannels, juce::int64 totalSamples,
                     const RenderOptions& options, const InputReader& read, const OutputWriter& write);

// One render at a fixed distance, as the command-line host makes it: a fresh instance (a mono
// input through the plug-in's mono input where it has one), the parameter set from `text` before
// the first block, so the render is at that distance from its first sample; then `later` changes,
// each from its own sample on.
struct FixedRender
{
    juce::AudioBuffer<float> output;
    juce::String inputLayout; // "mono" when the plug-in's mono input took a mono file, else "stereo"
    juce::String error;
};
FixedRender renderAt (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                      const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                      const juce::String& parameterName, const juce::String& text,
                      const std::vector<ParameterChange>& later = {});

// The instance and the options that `renderAt` renders with, for a streamed render of the same.
struct FixedInstance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin; // null when loading failed
    RenderOptions options;
    juce::String inputLayout; // as in FixedRender
    juce::String error;
};
FixedInstance loadAt (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                      int inputChannels, double sampleRate, int blockSize, const juce::String& parameterName,
                      const juce::String& text, const std::vector<ParameterChange>& later = {});
} // namespace pluginhost
