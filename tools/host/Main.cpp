// vardle-host: renders a WAV file through a VST3 or LV2 plug-in at one or more distances, using the
// framework's own hosting classes. Also prints what a host sees of the plug-in (--info).
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
const char* usage =
    "usage: vardle-host PLUGIN --info\n"
    "       vardle-host PLUGIN INPUT.wav OUTPUT-PREFIX DISTANCE...\n"
    "  PLUGIN    a .vst3 file or folder, an .lv2 bundle or an LV2 URI\n"
    "  DISTANCE  metres (8 to 80); writes OUTPUT-PREFIX-<distance>m.wav (24-bit, stereo) for each\n"
    "  options:  --block N (block size, default 512), --parameter NAME (default Distance),\n"
    "            --float (32-bit float files, for comparing renders exactly),\n"
    "            --at SAMPLE:DISTANCE (move to DISTANCE from the block that starts at SAMPLE on;\n"
    "            repeat for more changes, in order)\n";

int fail (const juce::String& message)
{
    std::cerr << "vardle-host: " << message << "\n";
    return 1;
}

void printInfo (juce::AudioPluginInstance& plugin, const juce::PluginDescription& description)
{
    const bool isVst3 = description.pluginFormatName == "VST3";
    std::cout << "name: " << description.name << "\nmaker: " << description.manufacturerName << "\n";
    // What each format carries: LV2 names no version to the framework's host and has no tail, and
    // the framework's VST3 host counts programs only when there is more than one.
    if (description.version.isNotEmpty())
        std::cout << "version: " << description.version << "\n";
    std::cout << "format: " << description.pluginFormatName << " (" << description.fileOrIdentifier << ")\n";
    if (isVst3)
        std::cout << "category: " << description.category << "\n";
    std::cout << "inputs: " << plugin.getTotalNumInputChannels()
              << "\noutputs: " << plugin.getTotalNumOutputChannels()
              << "\nlatency: " << plugin.getLatencySamples() << " samples\n";
    if (isVst3)
        std::cout << "tail: " << plugin.getTailLengthSeconds() << " s\n";
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << "program " << i << ": " << plugin.getProgramName (i) << "\n";
    for (auto* parameter : plugin.getParameters())
        std::cout << "parameter: " << parameter->getName (100) << " = " << parameter->getCurrentValueAsText()
                  << "\n";
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    int blockSize = 512;
    juce::String parameterName = "Distance";
    int bits = 24;
    std::vector<pluginhost::ParameterChange> later;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--at" && i + 1 < argc)
        {
            const juce::String change (argv[++i]);
            if (!change.containsChar (':'))
                return fail ("--at wants SAMPLE:DISTANCE, not " + change);
            later.push_back ({change.upToFirstOccurrenceOf (":", false, false).getIntValue(),
                              change.fromFirstOccurrenceOf (":", false, false)});
        }
        else if ((arg == "--block" || arg == "--parameter") && i + 1 < argc)
        {
            if (arg == "--block")
                blockSize = juce::jlimit (1, 65536, juce::String (argv[++i]).getIntValue());
            else
                parameterName = argv[++i];
        }
        else if (arg == "--float")
            bits = 32;
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        else
            args.add (arg);
    }

    const bool infoOnly = args.size() == 2 && args[1] == "--info";
    if (!infoOnly && args.size() < 4)
    {
        std::cerr << usage;
        return 2;
    }

    auto formats = pluginhost::makeFormatManager();
    juce::PluginDescription description;
    juce::String error;
    if (!pluginhost::describe (*formats, args[0], description, error))
        return fail (error);

    if (infoOnly)
    {
        auto plugin = pluginhost::load (*formats, description, 48000.0, blockSize, error);
        if (plugin == nullptr)
            return fail ("cannot load " + args[0] + ": " + error);
        printInfo (*plugin, description);
        return 0;
    }

    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    juce::AudioFormatManager audioFormats;
    audioFormats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (inputFile));
    if (reader == nullptr)
        return fail ("cannot read " + inputFile.getFullPathName());

    const auto sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> input ((int)juce::jmax (1u, reader->numChannels), (int)reader->lengthInSamples);
    reader->read (&input, 0, input.getNumSamples(), 0, true, true);

    const auto prefix = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    for (int i = 3; i < args.size(); ++i)
    {
        const auto metres = args[i];
        // A fresh instance per distance, so each file starts from silence at its own distance.
        const auto rendered = pluginhost::renderAt (*formats, description, input, sampleRate, blockSize,
                                                    parameterName, metres, later);
        if (rendered.error.isNotEmpty())
            return fail ("cannot render through " + args[0] + ": " + rendered.error);
        if (i == 3 && input.getNumChannels() == 1)
            std::cerr << "vardle-host: mono input: "
                      << (rendered.inputLayout == "mono" ? "through the plug-in's mono input"
                                                         : "the same signal on both of the plug-in's inputs")
                      << "\n";

        const auto file = prefix.getSiblingFile (prefix.getFileName() + "-" + metres + "m.wav");
        if (!writeWav (file, rendered.output, sampleRate, bits))
            return fail ("cannot write " + file.getFullPathName());
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}
