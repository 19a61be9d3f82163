#include "PluginHost.h"

namespace pluginhost
{
std::unique_ptr<juce::AudioPluginFormatManager> makeFormatManager()
{
    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
    formats->addFormat (new juce::VST3PluginFormat());
    formats->addFormat (new juce::LV2PluginFormat());
    return formats;
}

juce::String lv2UriOfBundle (const juce::File& bundle)
{
    // The manifest names each plug-in as "<uri> a lv2:Plugin"; the UI and presets are other types.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    juce::String subject;
    for (auto line : juce::StringArray::fromLines (manifest))
    {
        line = line.trim();
        if (line.startsWithChar ('<') && line.endsWithChar ('>'))
            subject = line.substring (1, line.length() - 1);
        else if (line.startsWith ("a lv2:Plugin") && subject.isNotEmpty())
            return subject;
        else if (line.isEmpty())
            subject.clear();
    }
    return {};
}

namespace
{
juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat (i)->getName() == name)
            return formats.getFormat (i);
    return nullptr;
}
} // namespace

bool describe (juce::AudioPluginFormatManager& formats, const juce::String& pathOrUri,
               juce::PluginDescription& description, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    const auto isUri = pathOrUri.contains ("://");
    const juce::File file =
        isUri ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (pathOrUri);

    if (!isUri && file.getFileExtension().equalsIgnoreCase (".vst3"))
    {
        if (auto* vst3 = formatNamed (formats, "VST3"))
            vst3->findAllTypesForFile (found, file.getFullPathName());
    }
    else if (auto* lv2 = formatNamed (formats, "LV2"))
    {
        auto uri = pathOrUri;
        if (!isUri)
        {
            uri = lv2UriOfBundle (file);
            if (uri.isEmpty())
            {
                error = "no LV2 plug-in declared in " + file.getFullPathName();
                return false;
            }
        }
        lv2->findAllTypesForFile (found, uri);
        if (found.isEmpty() && !isUri)
        {
            // Not in the standard locations: load the folder that holds the bundle.
            lv2->searchPathsForPlugins (juce::FileSearchPath (file.getParentDirectory().getFullPathName()),
                                        false, false);
            lv2->findAllTypesForFile (found, uri);
        }
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + pathOrUri;
        return false;
    }
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats,
                                                 const juce::PluginDescription& description,
                                                 double sampleRate, int maximumBlockSize, juce::String& error,
                                                 int inputChannels)
{
    auto instance = formats.createPluginInstance (description, sampleRate, maximumBlockSize, error);
    if (instance == nullptr)
        return nullptr;

    instance->enableAllBuses();
    if (inputChannels == 1 && instance->getBusCount (true) > 0 && instance->getBusCount (false) > 0)
    {
        auto layout = instance->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        instance->setBusesLayout (layout); // refused by a plug-in without a mono input: it keeps stereo
    }
    instance->setPlayConfigDetails (instance->getTotalNumInputChannels(),
                                    instance->getTotalNumOutputChannels(), sampleRate, maximumBlockSize);
    instance->prepareToPlay (sampleRate, maximumBlockSize);
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

void setParameterFromText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto value = parameter.getValueForText (text);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 const RenderOptions& options)
{
    const int totalSamples = input.getNumSamples();
    const int numChannels = juce::jmax (2, plugin.getTotalNumInputChannels(),
                                        plugin.getTotalNumOutputChannels(), input.getNumChannels());
    int largestBlock = 1;
    for (auto size : options.blockSizes)
        largestBlock = juce::jmax (largestBlock, size);

    juce::AudioBuffer<float> output (2, totalSamples);
    juce::AudioBuffer<float> scratch (numChannels, largestBlock);
    juce::MidiBuffer midi;
    auto* parameter = findParameter (plugin, options.parameterName);

    // The framework's LV2 host runs a bypassed block like any other unless its bypass parameter (the
    // plug-in's "enabled" port) is set, so set it for the whole render, as a host's bypass switch does.
    auto* bypass = plugin.getBypassParameter();
    if (options.bypassed && bypass != nullptr)
        bypass->setValueNotifyingHost (1.0f);

    size_t nextChange = 0;
    size_t nextSize = 0;
    for (int start = 0; start < totalSamples;)
    {
        const int wanted = options.blockSizes.empty() ? 512 : options.blockSizes[nextSize];
        nextSize = options.blockSizes.empty() ? 0 : (nextSize + 1) % options.blockSizes.size();
        const int length = juce::jlimit (1, totalSamples - start, wanted);

        while (parameter != nullptr && nextChange < options.changes.size() &&
               options.changes[nextChange].sample <= start)
            setParameterFromText (*parameter, options.changes[nextChange++].text);

        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), numChannels, length);
        block.clear();
        const int inputsFed = input.getNumChannels() == 1 ? juce::jmax (1, plugin.getTotalNumInputChannels())
                                                          : juce::jmin (numChannels, input.getNumChannels());
        for (int channel = 0; channel < inputsFed; ++channel)
            block.copyFrom (channel, 0, input, juce::jmin (channel, input.getNumChannels() - 1), start,
                            length);

        midi.clear();
        if (options.bypassed)
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
        start += length;
    }
    if (options.bypassed && bypass != nullptr)
        bypass->setValueNotifyingHost (0.0f);
    return output;
}

FixedRender renderAt (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                      const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                      const juce::String& parameterName, const juce::String& text,
                      const std::vector<ParameterChange>& later)
{
    FixedRender result;
    auto plugin = load (formats, description, sampleRate, blockSize, result.error, input.getNumChannels());
    if (plugin == nullptr)
        return result;
    auto* parameter = findParameter (*plugin, parameterName);
    if (parameter == nullptr)
    {
        result.error = "the plug-in has no parameter named " + parameterName;
        return result;
    }
    result.inputLayout = plugin->getTotalNumInputChannels() == 1 ? "mono" : "stereo";

    // Set before the first block, which the plug-in starts at the distance it is given.
    RenderOptions options;
    options.blockSizes = {blockSize};
    options.parameterName = parameterName;
    options.changes = {{0, text}};
    options.changes.insert (options.changes.end(), later.begin(), later.end());
    result.output = render (*plugin, input, options);
    plugin->releaseResources();
    return result;
}
} // namespace pluginhost
