// vardle-host: renders a WAV file through a VST3 or LV2 plug-in at one or more distances, using the
// framework's own hosting classes. Also prints what a host sees of the plug-in (--info).
//
// It refuses, with a message and before writing anything, every argument it cannot take as given and
// every file it cannot render faithfully. It streams the file through the plug-in a stretch at a time,
// so the memory it holds does not grow with the file's length, and writes each output into a hidden
// temporary beside it that is moved into place only when complete and flushed to disk. An interrupt
// (SIGINT, SIGTERM, SIGHUP) stops the render, removes that temporary, releases what the framework made
// and ends the process by the signal.
#include "InputFile.h"
#include "OutsideText.h"
#include "PluginHost.h"
#include "StreetEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <iostream>
#include <optional>

// vardle-host is a POSIX tool (it is not built for Windows).
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* usage =
    "usage: vardle-host PLUGIN --info\n"
    "       vardle-host PLUGIN INPUT.wav OUTPUT-PREFIX DISTANCE...\n"
    "  PLUGIN    a .vst3 file or folder, an .lv2 bundle or an LV2 URI\n"
    "  INPUT     a mono or stereo WAV (or AIFF) file at 8000 to 768000 Hz\n"
    "  OUTPUT-PREFIX  a path whose last part starts the output files' names (\"dir/take\", not \"dir/\")\n"
    "  DISTANCE  metres, a plain decimal number from 8 to 80, each once; writes\n"
    "            OUTPUT-PREFIX-<distance>m.wav (24-bit, stereo, as long as the input) for each\n"
    "  options:  --block N (block size, 1 to 65536, default 512), --parameter NAME (default Distance),\n"
    "            --float (32-bit float files, for comparing renders exactly),\n"
    "            --at SAMPLE:DISTANCE (move to DISTANCE from the first 32-sample control step at or\n"
    "            after SAMPLE: the plug-in takes a new distance every 32 samples, counted from the\n"
    "            file's first; repeat for more changes, in order of SAMPLE)\n";

constexpr double nearest = 8.0, furthest = 80.0;
// The plug-in takes a new distance at its control steps, every this many samples counted from the
// file's first, whatever the block size: a change takes effect from the first step at or after it.
constexpr int controlStep = StreetEngine::controlBlockSize;

// The first interrupting signal to arrive, or 0. The handler only sets it (a lock-free atomic, so
// setting it is safe in a handler and reading it is safe on any thread); the render checks it between
// stretches and between files, and stops there.
std::atomic<int> interruption{0};
static_assert (std::atomic<int>::is_always_lock_free);

bool interrupted()
{
    return interruption.load() != 0;
}

void noteInterruption (int signal)
{
    int none = 0;
    interruption.compare_exchange_strong (none, signal);
}

// From here on SIGINT, SIGTERM and SIGHUP stop the run rather than end the process with a temporary
// or the framework's folders left behind. A second signal while the run stops changes nothing, so it
// cannot cut that short either (stopping takes one stretch, removing a file and releasing the plug-in). A
// signal ignored when we start stays ignored, so that nohup and a background job of a script keep their
// meaning. SA_RESTART: a call that the signal interrupts carries on, rather than failing as if the disk had.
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

// Ends the process, once the run has removed its temporary and released what the framework made, by the
// signal that interrupted it, with the signal's default action: the shell's $? is then 128 + the signal as
// for any program the signal ends, and a script running vardle-host in a loop stops on Ctrl-C (bash ends a
// script on SIGINT only when its child died of SIGINT, not when the child exited by itself).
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

// The hidden file a render is written into, beside its output: a short name of our own, so that a folder
// that takes the output's name takes it too whatever the output's length, made exclusively (never a file
// that was there) and removed unless it is moved over the output.
class HiddenTemporary
{
public:
    explicit HiddenTemporary (const juce::File& target)
    {
        for (int attempt = 0; attempt < 100 && !made && problem.isEmpty(); ++attempt)
        {
            const auto name = juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
            file = target.getSiblingFile (".vardle-host-" + name.paddedLeft ('0', 8) + ".part");
            // The mode the framework gives the files it creates, as the temporaries had it before.
            const int descriptor =
                open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            made = descriptor >= 0;
            if (made)
                close (descriptor);
            else if (errno != EEXIST)
                problem = std::strerror (errno);
        }
        if (!made && problem.isEmpty())
            problem = "no free name for a hidden temporary file in its folder";
    }

    HiddenTemporary (const HiddenTemporary&) = delete;
    HiddenTemporary& operator= (const HiddenTemporary&) = delete;

    ~HiddenTemporary()
    {
        if (made)
            file.deleteFile();
    }

    const juce::File& getFile() const
    {
        return file;
    }
    // Why it could not be made, or nothing.
    const juce::String& getProblem() const
    {
        return problem;
    }

    // One rename over the target (or to its name, when there is none yet): the target is the old file
    // or the new one, each whole, at every moment.
    bool moveOver (const juce::File& target)
    {
        if (!made || !file.replaceFileIn (target))
            return false;
        made = false;
        return true;
    }

private:
    juce::File file;
    juce::String problem;
    bool made = false;
};

// Renders one output file through a fresh instance: into a hidden temporary in the output's folder,
// moved into place only when complete and flushed to disk, so a failed render or a full disk leaves
// an existing file as it was and no part of a file behind.
juce::String renderFile (pluginhost::FixedInstance& fixed, Input& input, const juce::File& target, int bits)
{
    auto& reader = *input.file;
    HiddenTemporary temporary (target);
    if (temporary.getProblem().isNotEmpty())
        return "cannot write " + target.getFullPathName() + ": " + temporary.getProblem();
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
    if (!temporary.moveOver (target))
        return "cannot move the finished render into place as " + target.getFullPathName();
    return {};
}

// What stands in the way of writing `target`, found by looking before anything is rendered: its folder
// missing, not a folder or not writable; a name or path longer than the system takes; a folder at its
// path; or the input file itself there, however the two are spelled (compared as files: the device and
// the inode, through links). Nothing when the way is clear.
juce::String outputProblem (const juce::File& target, const juce::File& inputFile)
{
    const auto name = target.getFullPathName();
    const auto folder = target.getParentDirectory();
    const auto folderName = folder.getFullPathName();
    struct stat about = {};
    if (stat (folderName.toRawUTF8(), &about) != 0)
    {
        const int error = errno;
        return "cannot write " + name + ": its folder " + folderName +
               (error == ENOENT ? juce::String (" does not exist")
                                : ": " + juce::String (std::strerror (error)));
    }
    if (!S_ISDIR (about.st_mode))
        return "cannot write " + name + ": " + folderName + " is not a folder";
    if (access (folderName.toRawUTF8(), W_OK | X_OK) != 0)
    {
        const int error = errno;
        return "cannot write " + name + ": its folder " + folderName + " is not writable (" +
               juce::String (std::strerror (error)) + ")";
    }
    const auto nameBytes = (long)target.getFileName().getNumBytesAsUTF8();
    const auto longestName = pathconf (folderName.toRawUTF8(), _PC_NAME_MAX);
    if (longestName > 0 && nameBytes > longestName)
        return "cannot write " + name + ": its name is " + juce::String (nameBytes) +
               " bytes long, longer than its folder takes (" + juce::String (longestName) + ")";
    if ((long)name.getNumBytesAsUTF8() >= PATH_MAX)
        return "cannot write " + name + ": its path is " + juce::String ((long)name.getNumBytesAsUTF8()) +
               " bytes long, longer than the system takes (" + juce::String (PATH_MAX - 1) + ")";

    if (stat (name.toRawUTF8(), &about) != 0)
        return {}; // nothing there yet
    if (S_ISDIR (about.st_mode))
        return "cannot write " + name + ": a folder of that name is in the way";
    struct stat input = {};
    if (stat (inputFile.getFullPathName().toRawUTF8(), &input) == 0 && input.st_dev == about.st_dev &&
        input.st_ino == about.st_ino)
        return "cannot write " + name + ": it is the input file " + inputFile.getFullPathName() +
               " itself, which the render would replace; give another OUTPUT-PREFIX";
    return {};
}

// A change of distance during the render, as --at gives it.
struct LaterChange
{
    juce::String argument;
    juce::int64 sample;
    juce::String metres;
};

// The command line, read and checked as far as it can be without the plug-in and the input.
struct Request
{
    juce::StringArray args; // PLUGIN --info, or PLUGIN INPUT PREFIX DISTANCE...
    bool infoOnly = false;
    int blockSize = 512;
    juce::String parameterName = "Distance";
    int bits = 24;
    std::vector<LaterChange> later;
};

// One run, with everything it makes of the framework in its scope: the formats (the framework's LV2
// hosting keeps a folder in the temporary folder while they live, and so do we for an LV2 bundle given
// by path), each plug-in instance and the input. When it returns, for an interrupt too, all of it has
// been released. Its result is the exit code, unless it was interrupted.
int run (const Request& request)
{
    const auto& args = request.args;
    const auto blockSize = request.blockSize;
    auto formats = pluginhost::makeFormatManager();
    juce::PluginDescription description;
    juce::String error;
    if (!pluginhost::describe (*formats, args[0], description, error))
        return fail (error);

    if (request.infoOnly)
    {
        auto plugin = pluginhost::load (*formats, description, 48000.0, blockSize, error);
        if (plugin == nullptr)
            return fail ("cannot load " + args[0] + ": " + error);
        printInfo (*plugin, description);
        return 0;
    }
    if (interrupted())
        return 0;

    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    auto input = openInput (inputFile, error);
    if (!input.has_value())
        return fail (error);
    const auto length = input->file->frames();
    // A change takes effect from the first control step at or after its sample; past the last step's
    // start none follows, and the change would be taken and never applied.
    const auto lastStep = (length - 1) / controlStep * controlStep;
    std::vector<pluginhost::ParameterChange> changes;
    for (const auto& change : request.later)
    {
        if (change.sample >= length)
            return refuseArgument ("--at " + change.argument + ": the input has only " +
                                   juce::String (length) + " samples per channel");
        if (change.sample > lastStep)
            return refuseArgument ("--at " + change.argument + " would change nothing: the plug-in takes a " +
                                   "new distance every " + juce::String (controlStep) +
                                   " samples, counted from the file's first, and the last such step of " +
                                   "this input starts at sample " + juce::String (lastStep) +
                                   ", the last sample from which a change takes effect");
        changes.push_back ({change.sample, change.metres});
    }

    // Every output is looked at before the first is rendered, so a run that cannot write one writes none.
    const auto prefix = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    std::vector<juce::File> outputs;
    for (int i = 3; i < args.size(); ++i)
    {
        outputs.push_back (prefix.getSiblingFile (prefix.getFileName() + "-" + args[i] + "m.wav"));
        const auto problem = outputProblem (outputs.back(), inputFile);
        if (problem.isNotEmpty())
            return fail (problem);
    }

    for (int i = 3; i < args.size() && !interrupted(); ++i)
    {
        const auto metres = args[i];
        // A fresh instance per distance, so each file starts from silence at its own distance.
        auto fixed =
            pluginhost::loadAt (*formats, description, input->file->channels(),
                                input->file->sampleRate(), blockSize, request.parameterName, metres, changes);
        if (fixed.plugin == nullptr)
            return fail ("cannot render through " + args[0] + ": " + fixed.error);

        const auto& file = outputs[(size_t)(i - 3)];
        const auto problem = renderFile (fixed, *input, file, request.bits);
        if (problem.isNotEmpty())
            return interrupted() ? 0 : fail (problem);
        if (i == 3 && input->file->channels() == 1)
            std::cerr << "vardle-host: mono input: "
                      << (fixed.inputLayout == "mono" ? "through the plug-in's mono input"
                                                      : "the same signal on both of the plug-in's inputs")
                      << "\n";
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}

// Whether an output prefix ends in the start of a file name. One that ends in a folder ("", ".", "..",
// "dir/") would have the folder's own name taken as the prefix and the files written beside it.
bool endsInAName (const juce::String& prefix)
{
    const auto last = prefix.fromLastOccurrenceOf ("/", false, false);
    return last.isNotEmpty() && last != "." && last != "..";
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

    Request request;
    auto& args = request.args;
    auto& later = request.later;
    const auto arguments = vardle::commandLineArguments (argc, argv);
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        const bool takesValue = arg == "--at" || arg == "--block" || arg == "--parameter";
        if (takesValue && i + 1 >= arguments.size())
            return refuseArgument (arg + " wants a value");
        if (arg == "--at")
        {
            const auto& change = arguments[++i];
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
            const auto& size = arguments[++i];
            if (!isPlainInteger (size) || size.length() > 6 || size.getIntValue() < 1 ||
                size.getIntValue() > 65536)
                return refuseArgument ("--block wants a whole number of samples from 1 to 65536, not " +
                                       size.quoted());
            request.blockSize = size.getIntValue();
        }
        else if (arg == "--parameter")
            request.parameterName = arguments[++i];
        else if (arg == "--float")
            request.bits = 32;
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

    request.infoOnly = args.size() == 2 && args[1] == "--info";
    const bool infoOnly = request.infoOnly;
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
    if (!infoOnly && !endsInAName (args[2]))
        return refuseArgument ("the output prefix " + args[2].quoted() +
                               " ends in a folder, not in the start of a file name (such as \"take\" in " +
                               "\"dir/take\")");
    for (int i = 3; !infoOnly && i < args.size(); ++i)
        if (args.indexOf (args[i]) < i)
            return refuseArgument ("the distance " + args[i].quoted() +
                                   " is given twice: each distance names one output file");

    // Until here an interrupt ends the process at once, with nothing made. From here, before the
    // framework makes anything, it stops the run: a file in progress goes, the files already finished
    // stay, no more are rendered, and what the framework made is released before the process ends by
    // the signal.
    stopRenderingOnInterrupts();
    const int status = run (request);
    return interrupted() ? endInterrupted() : status;
}
