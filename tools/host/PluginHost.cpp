#include "PluginHost.h"

#if !JUCE_WINDOWS
#include <cstdlib>
#include <vector>
#endif

namespace pluginhost
{
namespace
{
// The framework's LV2 hosting, able to load one bundle given by path. The framework loads LV2 plug-ins
// only from folders of bundles, with lilv, which takes every entry of such a folder for a bundle and
// prints three errors for each one that is not (a WAV beside the bundle, say). So a bundle given by path
// is loaded from a private folder in the temporary folder that holds only a link to it. lilv reads the
// plug-in's files and opens its library through that link whenever an instance is made, so the folder
// lives as long as the format and goes with it.
class Lv2Format final : public juce::LV2PluginFormat
{
public:
    Lv2Format() = default;
    Lv2Format (const Lv2Format&) = delete;
    Lv2Format& operator= (const Lv2Format&) = delete;

    ~Lv2Format() override
    {
        for (const auto& folder : privateFolders)
            folder.deleteRecursively(); // the link, not what it points to
    }

    void loadBundle (const juce::File& bundle)
    {
        const auto folder = makePrivateFolder();
        if (folder != juce::File() &&
            bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), false))
        {
            searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
            return;
        }
        // No private folder or no link here: the folder that holds the bundle, with lilv's errors for
        // whatever else it holds.
        searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                               false);
    }

private:
    // A new folder of ours in the temporary folder, made with a name no other had, or none.
    juce::File makePrivateFolder()
    {
#if JUCE_WINDOWS
        return {};
#else
        const auto pattern =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vardle-lv2-XXXXXX");
        const auto bytes = pattern.getFullPathName().toStdString();
        std::vector<char> name (bytes.begin(), bytes.end());
        name.push_back ('\0');
        if (mkdtemp (name.data()) == nullptr)
            return {};
        privateFolders.emplace_back (juce::CharPointer_UTF8 (name.data()));
        return privateFolders.back();
#endif
    }

    std::vector<juce::File> privateFolders;
};
} // namespace

std::unique_ptr<juce::AudioPluginFormatManager> makeFormatManager()
{
    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
    formats->addFormat (new juce::VST3PluginFormat());
    formats->addFormat (new Lv2Format());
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
            // Not in the standard locations: load the bundle itself.
            if (auto* ours = dynamic_cast<Lv2Format*> (lv2))
                ours->loadBundle (file);
            else
                lv2->searchPathsForPlugins (
                    juce::FileSearchPath (file.getParentDirectory().getFullPathName()), false, false);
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

namespace
{
// One render's walk through its blocks, shared by the whole-buffer and the streamed render so both
// feed the plug-in the same blocks with the same changes: the block sizes in turn, each change applied
// at its own sample (a block that holds one strictly inside is run as two parts, split there), the
// input copied into a cleared block.
class BlockRun
{
public:
    BlockRun (juce::AudioPluginInstance& pluginToRun, int inputChannels, const RenderOptions& optionsToUse)
        : plugin (pluginToRun), options (optionsToUse), inputChannelCount (inputChannels)
    {
        const int numChannels = juce::jmax (2, plugin.getTotalNumInputChannels(),
                                            plugin.getTotalNumOutputChannels(), inputChannels);
        scratch.setSize (numChannels, largestBlock (options));
        parameter = findParameter (plugin, options.parameterName);

        // The framework's LV2 host runs a bypassed block like any other unless its bypass parameter
        // (the plug-in's "enabled" port) is set, so set it for the whole render, as a host's bypass
        // switch does.
        bypass = plugin.getBypassParameter();
        if (options.bypassed && bypass != nullptr)
            bypass->setValueNotifyingHost (1.0f);
    }

    ~BlockRun()
    {
        if (options.bypassed && bypass != nullptr)
            bypass->setValueNotifyingHost (0.0f);
    }

    static int largestBlock (const RenderOptions& options)
    {
        int largest = 1;
        for (auto size : options.blockSizes)
            largest = juce::jmax (largest, size);
        return largest;
    }

    // The length of the block that starts at the next block's start, with `remaining` samples left.
    // A block that `process` splits at a change is still one block of the cycle of sizes.
    int nextLength (juce::int64 remaining)
    {
        const int wanted = options.blockSizes.empty() ? 512 : options.blockSizes[nextSize];
        nextSize = options.blockSizes.empty() ? 0 : (nextSize + 1) % options.blockSizes.size();
        return (int)juce::jlimit<juce::int64> (1, remaining, wanted);
    }

    // Runs the block of `length` samples that starts at sample `start` of the render, taking its input
    // from `input` at `inputOffset` and putting its output into `output` at `outputOffset`. Changes due
    // by a part's start are applied before it, and a part ends where the next change falls, so a block
    // with no change strictly inside it is run whole, exactly as one with no change at all.
    void process (juce::int64 start, int length, const juce::AudioBuffer<float>& input, int inputOffset,
                  juce::AudioBuffer<float>& output, int outputOffset)
    {
        const auto end = start + length;
        for (auto partStart = start; partStart < end;)
        {
            while (parameter != nullptr && nextChange < options.changes.size() &&
                   options.changes[nextChange].sample <= partStart)
                setParameterFromText (*parameter, options.changes[nextChange++].text);

            auto partEnd = end;
            if (parameter != nullptr && nextChange < options.changes.size())
                partEnd = juce::jmin (end, options.changes[nextChange].sample);
            const auto offset = (int)(partStart - start);
            processPart ((int)(partEnd - partStart), input, inputOffset + offset, output,
                         outputOffset + offset);
            partStart = partEnd;
        }
    }

private:
    void processPart (int length, const juce::AudioBuffer<float>& input, int inputOffset,
                      juce::AudioBuffer<float>& output, int outputOffset)
    {
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), length);
        block.clear();
        const int inputsFed = inputChannelCount == 1 ? juce::jmax (1, plugin.getTotalNumInputChannels())
                                                     : juce::jmin (block.getNumChannels(), inputChannelCount);
        for (int channel = 0; channel < inputsFed; ++channel)
            block.copyFrom (channel, 0, input, juce::jmin (channel, inputChannelCount - 1), inputOffset,
                            length);

        midi.clear();
        if (options.bypassed)
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, outputOffset, block, channel, 0, length);
    }

    juce::AudioPluginInstance& plugin;
    const RenderOptions& options;
    const int inputChannelCount;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    juce::AudioProcessorParameter* parameter = nullptr;
    juce::AudioProcessorParameter* bypass = nullptr;
    size_t nextChange = 0;
    size_t nextSize = 0;
};
} // namespace

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 const RenderOptions& options)
{
    const int totalSamples = input.getNumSamples();
    juce::AudioBuffer<float> output (2, totalSamples);
    BlockRun run (plugin, input.getNumChannels(), options);
    for (int start = 0; start < totalSamples;)
    {
        const int length = run.nextLength (totalSamples - start);
        run.process (start, length, input, start, output, start);
        start += length;
    }
    return output;
}

bool renderStreamed (juce::AudioPluginInstance& plugin, int inputChannels, juce::int64 totalSamples,
                     const RenderOptions& options, const InputReader& read, const OutputWriter& write)
{
    // The input is read and the output handed on a stretch of whole blocks at a time: long enough
    // that reading and writing cost little per sample, short enough that the memory stays small.
    const int stretchLength = juce::jmax (65536, BlockRun::largestBlock (options));
    juce::AudioBuffer<float> input (juce::jmax (1, inputChannels), stretchLength);
    juce::AudioBuffer<float> output (2, stretchLength);
    BlockRun run (plugin, input.getNumChannels(), options);

    juce::int64 stretchStart = 0;
    int stretchFilled = 0; // samples of input read into the current stretch
    const auto handOn = [&] (juce::int64 end)
    {
        const juce::AudioBuffer<float> done (output.getArrayOfWritePointers(), 2, (int)(end - stretchStart));
        return done.getNumSamples() == 0 || write (done);
    };

    for (juce::int64 start = 0; start < totalSamples;)
    {
        const int length = run.nextLength (totalSamples - start);
        if (start + length > stretchStart + stretchFilled)
        {
            // The block runs past what has been read: hand on the output so far, read on from here.
            // The whole block is read before `process` splits it at any change, so no part of it
            // spans a stretch's end either.
            if (!handOn (start))
                return false;
            stretchStart = start;
            stretchFilled = (int)juce::jmin<juce::int64> (stretchLength, totalSamples - start);
            juce::AudioBuffer<float> into (input.getArrayOfWritePointers(), input.getNumChannels(),
                                           stretchFilled);
            if (!read (into, start))
                return false;
        }
        const int offset = (int)(start - stretchStart);
        run.process (start, length, input, offset, output, offset);
        start += length;
    }
    return handOn (totalSamples);
}

FixedInstance loadAt (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                      int inputChannels, double sampleRate, int blockSize, const juce::String& parameterName,
                      const juce::String& text, const std::vector<ParameterChange>& later)
{
    FixedInstance result;
    result.plugin = load (formats, description, sampleRate, blockSize, result.error, inputChannels);
    if (result.plugin == nullptr)
        return result;
    if (findParameter (*result.plugin, parameterName) == nullptr)
    {
        result.plugin.reset();
        result.error = "the plug-in has no parameter named " + parameterName;
        return result;
    }
    result.inputLayout = result.plugin->getTotalNumInputChannels() == 1 ? "mono" : "stereo";

    // Set before the first block, which the plug-in starts at the distance it is given.
    result.options.blockSizes = {blockSize};
    result.options.parameterName = parameterName;
    result.options.changes = {{0, text}};
    result.options.changes.insert (result.options.changes.end(), later.begin(), later.end());
    return result;
}

FixedRender renderAt (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                      const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                      const juce::String& parameterName, const juce::String& text,
                      const std::vector<ParameterChange>& later)
{
    FixedRender result;
    auto fixed = loadAt (formats, description, input.getNumChannels(), sampleRate, blockSize, parameterName,
                         text, later);
    result.error = fixed.error;
    if (fixed.plugin == nullptr)
        return result;
    result.inputLayout = fixed.inputLayout;
    result.output = render (*fixed.plugin, input, fixed.options);
    fixed.plugin->releaseResources();
    return result;
}
} // namespace pluginhost
