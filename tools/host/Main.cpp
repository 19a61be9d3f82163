// vardle-host: renders a WAV file through a VST3 or LV2 plug-in at one or more distances, using the
// framework's own hosting classes. Also prints what a host sees of the plug-in (--info).
//
// It refuses, with a message and before writing anything, every argument it cannot take as given and
// every file it cannot render faithfully. It streams the file through the plug-in a stretch at a time,
// so the memory it holds does not grow with the file's length, and writes each output into a hidden
// temporary beside it that is moved into place only when complete and flushed to disk. An interrupt
// (SIGINT, SIGTERM, SIGHUP) stops the render, removes that temporary and ends the process by the signal.
#include "InputFile.h"
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <iostream>
#include <optional>

#if !JUCE_WINDOWS
#include <signal.h>
#endif

namespace
{
const char* usage =
    "usage: vardle-host PLUGIN --info\n"
    "       vardle-host PLUGIN INPUT.wav OUTPUT-PREFIX DISTANCE...\n"
    "  PLUGIN    a .vst3 file or folder, an .lv2 bundle or an LV2 URI\n"
    "  INPUT     a mono or stereo WAV (or AIFF) file at 8000 to 768000 Hz\n"
    "  DISTANCE  metres, a plain decimal number from 8 to 80; writes OUTPUT-PREFIX-<distance>m.wav\n"
    "            (24-bit, stereo, as long as the input) for each\n"
    "  options:  --block N (block size, 1 to 65536, default 512), --parameter NAME (default Distance),\n"
    "            --float (32-bit float files, for comparing renders exactly),\n"
    "            --at SAMPLE:DISTANCE (move to DISTANCE from SAMPLE on, splitting the block that\n"
    "            SAMPLE falls inside; repeat for more changes, in order of SAMPLE)\n";

constexpr double nearest = 8.0, furthest = 80.0;

// The first interrupting signal to arrive, or 0. The handler only sets it (a lock-free atomic, so
// setting it is safe in a handler and reading it is safe on any thread); the render checks it between
// stretches and between files, and stops there.
std::atomic<int> interruption{0};
static_assert (std::atomic<int>::is_always_lock_free);

bool interrupted()
{
    return interruption.load() != 0;
}

#if !JUCE_WINDOWS
void noteInterruption (int signal)
{
    int none = 0;
    interruption.compare_exchange_strong (none, signal);
}

// From here on SIGINT, SIGTERM and SIGHUP stop the render rather than end the process with a temporary
// left behind. A second signal while the render stops changes nothing, so it cannot cut that short
// either (stopping takes one stretch and removing a file). A signal ignored when we start stays
// ignored, so that nohup and a background job of a script keep their meaning. SA_RESTART: a call
// that the signal interrupts carries on, rather than failing as if the disk had.
void stopRenderingOnInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = noteInterruption;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        struct sigaction previous = {};
        if (sigaction (signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction (signal, &action, nullptr);
    }
}
#else
void stopRenderingOnInterrupts() {}
#endif

// Ends the process, once the render in progress has removed its temporary, by the signal that
// interrupted it, with the signal's default action: the shell's $? is then 128 + the signal as for
// any program the signal ends, and a script running vardle-host in a loop stops on Ctrl-C (bash ends
// a script on SIGINT only when its child died of SIGINT, not when the child exited by itself).
int endInterrupted()
{
    const int signal = interruption.load();
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
#ifdef SIGHUP
    name = signal == SIGHUP ? "SIGHUP" : name;
#endif
    std::cerr << "vardle-host: interrupted by " << name
              << "; no unfinished file was left and existing files are as they were\n";
    std::cout.flush(); // the paths of the files already finished: a death by signal flushes nothing
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    return 128 + signal; // only if the signal did not end the process
}

int fail (const juce::String& message)
{
    std::cerr << "vardle-host: " << message << "\n";
    return 1;
}

// A mistake in the command line: the message, and the exit code a usage error has.
int refuseArgument (const juce::String& message)
{
    std::cerr << "vardle-host: " << message << "\n";
    return 2;
}

bool isPlainInteger (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// Metres as the user wrote them, when they are a plain decimal number ("12", "12.5") within the
// plug-in's range; the same text then names the output file.
bool isDistance (const juce::String& text)
{
    const auto whole = text.upToFirstOccurrenceOf (".", false, false);
    const auto fraction = text.fromFirstOccurrenceOf (".", false, false);
    if (!isPlainInteger (whole) || (text.containsChar ('.') && !isPlainInteger (fraction)))
        return false;
    const auto metres = text.getDoubleValue();
    return metres >= nearest && metres <= furthest;
}

// A sample position: a plain non-negative integer of at most 18 digits, so it fits 64 bits.
std::optional<juce::int64> samplePosition (const juce::String& text)
{
    if (!isPlainInteger (text) || text.length() > 18)
        return std::nullopt;
    return text.getLargeIntValue();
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

// An output file that remembers the first failure of any write, seek or flush. The WAV writer reports
// some failures to nobody (its last header, written as it is destroyed) and the framework's buffered
// file stream drops a short write when it seeks, so this stream is unbuffered (the writer is handed
// long stretches) and syncs the file to disk as it closes. `failure` outlives it.
class CheckedOutput final : public juce::OutputStream
{
public:
    CheckedOutput (const juce::File& file, juce::String& failureToFill)
        : stream (file, 0), failure (failureToFill)
    {
        check (stream.openedOk());
    }

    ~CheckedOutput() override
    {
        if (interrupted())
            return; // the file is about to be removed: syncing it would only delay that
        stream.flush();
        check (true);
    }

    void flush() override
    {
        stream.flush();
        check (true);
    }
    bool setPosition (juce::int64 position) override { return check (stream.setPosition (position)); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t bytes) override { return check (stream.write (data, bytes)); }

private:
    bool check (bool succeeded)
    {
        if (failure.isEmpty() && stream.getStatus().failed())
            failure = stream.getStatus().getErrorMessage();
        else if (failure.isEmpty() && !succeeded)
            failure = "the file took only part of a write (a full disk or a file size limit)";
        return succeeded && failure.isEmpty();
    }

    juce::FileOutputStream stream;
    juce::String& failure;
};

// The input, read with libsndfile (InputFile.h), which refuses what this host cannot render faithfully.
struct Input
{
    juce::String name;
    std::unique_ptr<vardleinput::InputFile> file;
    juce::String readProblem; // why a read during the render failed
};

std::optional<Input> openInput (const juce::File& file, juce::String& problem)
{
    Input input;
    input.name = file.getFullPathName();
    std::string refusal;
    input.file = vardleinput::InputFile::open (input.name.toStdString(), refusal);
    if (input.file == nullptr)
    {
        problem = juce::String::fromUTF8 (refusal.c_str());
        return std::nullopt;
    }
    return input;
}

// Renders one output file through a fresh instance: into a hidden temporary in the output's folder,
// moved into place only when complete and flushed to disk, so a failed render or a full disk leaves
// an existing file as it was and no part of a file behind.
juce::String renderFile (pluginhost::FixedInstance& fixed, Input& input, const juce::File& target, int bits)
{
    auto& reader = *input.file;
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    juce::String failure;
    {
        auto stream = std::make_unique<CheckedOutput> (temporary.getFile(), failure);
        if (failure.isNotEmpty())
            return "cannot write " + target.getFullPathName() + ": " + failure;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), reader.sampleRate(), 2, bits, {}, 0));
        if (writer == nullptr)
            return "cannot write " + target.getFullPathName();
        stream.release(); // the writer owns it now

        // An interrupt stops the render at the next stretch.
        const auto read = [&] (juce::AudioBuffer<float>& into, juce::int64 start)
        {
            std::string problem;
            if (interrupted() ||
                reader.read (into.getArrayOfWritePointers(), start, into.getNumSamples(), problem))
                return !interrupted();
            input.readProblem = juce::String::fromUTF8 (problem.c_str());
            return false;
        };
        const auto write = [&] (const juce::AudioBuffer<float>& output)
        { return !interrupted() && writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()); };
        const bool rendered = pluginhost::renderStreamed (*fixed.plugin, reader.channels(), reader.frames(),
                                                          fixed.options, read, write);
        fixed.plugin->releaseResources();
        if (!rendered && input.readProblem.isNotEmpty())
            return input.readProblem;
        writer.reset(); // writes the header, then the stream syncs the file and closes it
        // Interrupted in the render or while the file was finished: the existing file stays. Past here
        // the move is one rename, so a later interrupt leaves the new file or the old one, each whole.
        if (interrupted())
            return "interrupted";
        if (!rendered || failure.isNotEmpty())
            return "cannot write " + target.getFullPathName() + ": " +
                   (failure.isNotEmpty() ? failure : juce::String ("the writer refused the audio"));
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return "cannot move the finished render into place as " + target.getFullPathName();
    return {};
}
} // namespace

int main (int argc, char** argv)
{
#ifdef SIGXFSZ
    // Past a file size limit a write fails with an error, which removes the unfinished file, rather
    // than the signal ending the process with the file left behind.
    std::signal (SIGXFSZ, SIG_IGN);
#endif
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    int blockSize = 512;
    juce::String parameterName = "Distance";
    int bits = 24;
    struct LaterChange
    {
        juce::String argument;
        juce::int64 sample;
        juce::String metres;
    };
    std::vector<LaterChange> later;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool takesValue = arg == "--at" || arg == "--block" || arg == "--parameter";
        if (takesValue && i + 1 >= argc)
            return refuseArgument (arg + " wants a value");
        if (arg == "--at")
        {
            const juce::String change (argv[++i]);
            const auto sample = samplePosition (change.upToFirstOccurrenceOf (":", false, false));
            const auto metres = change.fromFirstOccurrenceOf (":", false, false);
            if (!change.containsChar (':') || !sample.has_value())
                return refuseArgument ("--at wants SAMPLE:DISTANCE with SAMPLE a whole number from 0, not " +
                                       change.quoted());
            if (!isDistance (metres))
                return refuseArgument ("--at " + change + ": the distance " + metres.quoted() +
                                       " is not a plain number of metres from 8 to 80");
            if (!later.empty() && *sample < later.back().sample)
                return refuseArgument ("--at " + change + " comes before --at " + later.back().argument +
                                       ": give the changes in the order of their samples");
            later.push_back ({change, *sample, metres});
        }
        else if (arg == "--block")
        {
            const juce::String size (argv[++i]);
            if (!isPlainInteger (size) || size.length() > 6 || size.getIntValue() < 1 ||
                size.getIntValue() > 65536)
                return refuseArgument ("--block wants a whole number of samples from 1 to 65536, not " +
                                       size.quoted());
            blockSize = size.getIntValue();
        }
        else if (arg == "--parameter")
            parameterName = argv[++i];
        else if (arg == "--float")
            bits = 32;
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        else if (arg.startsWith ("--") && arg != "--info")
            return refuseArgument ("unknown option " + arg);
        else
            args.add (arg);
    }

    const bool infoOnly = args.size() == 2 && args[1] == "--info";
    if (!infoOnly && args.size() < 4)
    {
        std::cerr << usage;
        return 2;
    }
    if (!infoOnly)
        for (int i = 3; i < args.size(); ++i)
            if (!isDistance (args[i]))
                return refuseArgument ("the distance " + args[i].quoted() +
                                       " is not a plain number of metres from 8 to 80");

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

    auto input = openInput (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), error);
    if (!input.has_value())
        return fail (error);
    const auto length = input->file->frames();
    std::vector<pluginhost::ParameterChange> changes;
    for (const auto& change : later)
    {
        if (change.sample >= length)
            return refuseArgument ("--at " + change.argument + ": the input has only " +
                                   juce::String (length) + " samples per channel");
        changes.push_back ({change.sample, change.metres});
    }

    const auto prefix = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    // Until here an interrupt ends the process with nothing written. From here it stops the render: a
    // file in progress goes, the files already finished stay, and no more are rendered.
    stopRenderingOnInterrupts();
    for (int i = 3; i < args.size() && !interrupted(); ++i)
    {
        const auto metres = args[i];
        // A fresh instance per distance, so each file starts from silence at its own distance.
        auto fixed =
            pluginhost::loadAt (*formats, description, input->file->channels(), input->file->sampleRate(),
                                blockSize, parameterName, metres, changes);
        if (fixed.plugin == nullptr)
            return fail ("cannot render through " + args[0] + ": " + fixed.error);

        const auto file = prefix.getSiblingFile (prefix.getFileName() + "-" + metres + "m.wav");
        const auto problem = renderFile (fixed, *input, file, bits);
        if (problem.isNotEmpty())
            return interrupted() ? endInterrupted() : fail (problem);
        if (i == 3 && input->file->channels() == 1)
            std::cerr << "vardle-host: mono input: "
                      << (fixed.inputLayout == "mono" ? "through the plug-in's mono input"
                                                      : "the same signal on both of the plug-in's inputs")
                      << "\n";
        std::cout << file.getFullPathName() << "\n";
    }
    return interrupted() ? endInterrupted() : 0;
}
