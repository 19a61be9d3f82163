// The built vardle-host run as a user runs it, on small crafted WAV files: every bad argument and every
// file it cannot render faithfully is refused with a message and a non-zero exit before anything is
// written; a render that fails while writing or is interrupted leaves an existing file as it was and
// nothing behind; and the streamed render equals, bit for bit, the whole-buffer render of the shared
// hosting code.
#ifdef VARDLE_HOST_BINARY
#include "BuildPaths.h"
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
juce::File hostBinary()
{
    return buildpaths::file (VARDLE_HOST_BINARY);
}

juce::File vst3Bundle()
{
    // .../Vardle.vst3/Contents/x86_64-linux/Vardle.so
    return buildpaths::file (VARDLE_VST3_BINARY)
        .getParentDirectory()
        .getParentDirectory()
        .getParentDirectory();
}

juce::File lv2Bundle()
{
    return buildpaths::file (VARDLE_LV2_BINARY).getParentDirectory();
}

// A WAV file's header and data, written byte by byte so that it can claim what it does not hold.
struct WavSpec
{
    int channels = 2;
    juce::int64 rate = 48000;
    int bits = 32;
    int formatTag = 3;                        // 1: integer PCM, 3: float
    juce::int64 frames = 0;                   // frames of data the file holds
    std::optional<juce::int64> claimedFrames; // what the header says, when not `frames`
    bool rf64 = false;
};

WavSpec wav (int channels, juce::int64 rate, int bits, int formatTag, juce::int64 frames,
             std::optional<juce::int64> claimedFrames = std::nullopt, bool rf64 = false)
{
    return {channels, rate, bits, formatTag, frames, claimedFrames, rf64};
}

juce::MemoryBlock craftWav (const WavSpec& spec, const juce::AudioBuffer<float>* audio = nullptr)
{
    const juce::int64 frameBytes = spec.channels * spec.bits / 8;
    const juce::int64 heldBytes = spec.frames * frameBytes;
    const juce::int64 claimedBytes = spec.claimedFrames.value_or (spec.frames) * frameBytes;
    juce::MemoryOutputStream out;
    const auto tag = [&] (const char* fourCC) { out.write (fourCC, 4); };
    const juce::int64 headerBytes = 4 + (spec.rf64 ? 8 + 28 : 0) + 8 + 16 + 8;

    tag (spec.rf64 ? "RF64" : "RIFF");
    out.writeInt (spec.rf64 ? -1 : (int)(headerBytes + claimedBytes));
    tag ("WAVE");
    if (spec.rf64)
    {
        tag ("ds64");
        out.writeInt (28);
        out.writeInt64 (headerBytes + claimedBytes);                // the RIFF size
        out.writeInt64 (claimedBytes);                              // the data size
        out.writeInt64 (spec.claimedFrames.value_or (spec.frames)); // the sample count
        out.writeInt (0);                                           // no table
    }
    tag ("fmt ");
    out.writeInt (16);
    out.writeShort ((short)spec.formatTag);
    out.writeShort ((short)spec.channels);
    out.writeInt ((int)spec.rate);
    out.writeInt ((int)(spec.rate * frameBytes));
    out.writeShort ((short)frameBytes);
    out.writeShort ((short)spec.bits);
    tag ("data");
    out.writeInt (spec.rf64 ? -1 : (int)claimedBytes);
    if (audio != nullptr)
    {
        for (int i = 0; i < audio->getNumSamples(); ++i)
            for (int channel = 0; channel < spec.channels; ++channel)
                out.writeFloat (audio->getSample (channel, i));
    }
    else
        out.writeRepeatedByte (0, (size_t)heldBytes);
    return out.getMemoryBlock();
}

// A phrase of plucked-like bursts, different left and right.
juce::AudioBuffer<float> phrase (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (7);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
        {
            const auto t = (double)(i % 12000) / 48000.0;
            const auto tone =
                std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 196.0 : 293.0) * t);
            buffer.setSample (
                channel, i, (float)(0.4 * std::exp (-t * 11.0) * tone) + 0.02f * (random.nextFloat() - 0.5f));
        }
    return buffer;
}

// The file's audio, or no samples when it is missing or no WAV (as when vardle-host failed to write it).
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

struct Run
{
    int exitCode = -1;
    juce::String output; // stdout and stderr
};

// Runs vardle-host (under `/bin/sh -c SHELL_PREFIX` when given, e.g. to set a limit) in `folder`.
Run runHost (const juce::File& folder, const juce::StringArray& args, const juce::String& shellPrefix = {},
             const juce::File& host = hostBinary())
{
    juce::StringArray command;
    if (shellPrefix.isNotEmpty())
        command.addArray ({"/bin/sh", "-c", shellPrefix + " && exec \"$@\"", "sh"});
    command.add (host.getFullPathName());
    command.addArray (args);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    juce::ChildProcess process;
    Run run;
    const bool started =
        process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    previous.setAsCurrentWorkingDirectory();
    if (!started)
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int)process.getExitCode();
    return run;
}

class VardleHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("vardle-host-run-" + juce::String (getpid()) + "-" +
                                    juce::String::toHexString (juce::Random().nextInt64()));
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        keepACopy (name, bytes);
        return file;
    }

    // The input fuzzer's seeds (tools/host/fuzz/run-input-fuzzer): with VARDLE_HOST_TEST_INPUTS set to a
    // folder, every file a test writes is copied there too, named after the test.
    static void keepACopy (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto* folderForCopies = std::getenv ("VARDLE_HOST_TEST_INPUTS");
        if (folderForCopies == nullptr)
            return;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto copyName = (juce::String (test->test_suite_name()) + "." + test->name() + "." + name)
                                  .replaceCharacters ("/", "_");
        juce::File (juce::String::fromUTF8 (folderForCopies))
            .getChildFile (copyName)
            .replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Every file in the folder, hidden ones (a temporary) included.
    juce::StringArray filesHere() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};

// A stereo float file of `frames` samples of the phrase: a good input.
juce::MemoryBlock goodWav (juce::int64 frames = 4800)
{
    const auto audio = phrase (2, (int)frames);
    return craftWav (wav (2, 48000, 32, 3, frames), &audio);
}

struct Refusal
{
    const char* name;
    std::function<juce::MemoryBlock()> input;
    std::vector<juce::String> args; // after PLUGIN: "in.wav" and "out" name the input and the prefix
    const char* message;            // part of what vardle-host must say
    const char* shellPrefix = "";   // run through /bin/sh first, e.g. to add an empty argument
};

void PrintTo (const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class Refused : public VardleHost, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P (Refused, WithAMessageAndNothingWritten)
{
    const auto& refusal = GetParam();
    write ("in.wav", refusal.input());
    const auto before = filesHere();

    juce::StringArray args;
    for (const auto& arg : refusal.args)
        args.add (arg == "PLUGIN" ? vst3Bundle().getFullPathName() : arg);
    const auto run = runHost (folder, args, refusal.shellPrefix);

    EXPECT_NE (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (refusal.message)) << "said: " << run.output;
    EXPECT_EQ (filesHere(), before) << run.output;
}

const std::vector<juce::String> fixedAt16{"PLUGIN", "in.wav", "out", "16"};

std::vector<juce::String> with (std::vector<juce::String> options,
                                const std::vector<juce::String>& rest = fixedAt16)
{
    options.insert (options.end(), rest.begin(), rest.end());
    return options;
}

std::vector<juce::String> distances (std::initializer_list<const char*> metres)
{
    std::vector<juce::String> args{"PLUGIN", "in.wav", "out", "16"};
    args.insert (args.end(), metres.begin(), metres.end());
    return args;
}

const auto files = ::testing::Values (
    // Rates the plug-in must not be given: a 1 GHz header on a few kilobytes, and below 8 kHz.
    Refusal{"RateOf1GHz", [] { return craftWav (wav (2, 1000000000, 32, 3, 4800)); }, fixedAt16,
            "sample rate of 1000000000 Hz"},
    Refusal{"RateOf4kHz", [] { return craftWav (wav (2, 4000, 32, 3, 4800)); }, fixedAt16,
            "sample rate of 4000 Hz"},
    Refusal{"RateOf0Hz", [] { return craftWav (wav (2, 0, 32, 3, 4800)); }, fixedAt16, "cannot read"},
    Refusal{"RateAbove768kHz", [] { return craftWav (wav (2, 768001, 32, 3, 4800)); }, fixedAt16,
            "sample rate of 768001 Hz"},
    // A data chunk that claims 32 MiB in a file of 19 kB, and an RF64 file that claims more than
    // 2^32 frames (beyond a 32-bit count) in as little.
    Refusal{"DataChunkCutShort",
            [] { return craftWav (wav (2, 48000, 32, 3, 2400, (juce::int64)4 * 1024 * 1024)); }, fixedAt16,
            "is cut short"},
    Refusal{"Rf64CutShort", [] { return craftWav (wav (2, 48000, 32, 3, 2400, (juce::int64)5 << 30, true)); },
            fixedAt16, "is cut short"},
    Refusal{"EightChannels", [] { return craftWav (wav (8, 48000, 16, 1, 4800)); }, fixedAt16,
            "has 8 channels"},
    Refusal{"ThreeChannels", [] { return craftWav (wav (3, 48000, 16, 1, 4800)); }, fixedAt16,
            "has 3 channels"},
    Refusal{"NoSamples", [] { return craftWav (wav (2, 48000, 32, 3, 0)); }, fixedAt16, "holds no samples"},
    Refusal{"ALawEncoding", [] { return craftWav (wav (2, 48000, 8, 6, 4800)); }, fixedAt16, "cannot read"},
    Refusal{"NotAWav",
            []
            {
                juce::MemoryBlock text;
                text.append ("hello, this is no audio", 23);
                return text;
            },
            fixedAt16, "cannot read"},
    Refusal{"MissingInput", [] { return goodWav(); }, {"PLUGIN", "missing.wav", "out", "16"}, "cannot open"});

const auto arguments = ::testing::Values (
    Refusal{"DistanceAbc", [] { return goodWav(); }, distances ({"abc"}), "the distance \"abc\""},
    Refusal{"DistanceEmpty", [] { return goodWav(); }, distances ({}), "the distance \"\"",
            "set -- \"$@\" \"\""}, // the framework's child process drops an empty argument
    Refusal{"DistanceZero", [] { return goodWav(); }, distances ({"0"}), "the distance \"0\""},
    Refusal{"DistanceNegative", [] { return goodWav(); }, distances ({"-5"}), "the distance \"-5\""},
    Refusal{"Distance200", [] { return goodWav(); }, distances ({"200"}), "the distance \"200\""},
    Refusal{"DistanceBelow8", [] { return goodWav(); }, distances ({"7.99"}), "the distance \"7.99\""},
    Refusal{"DistanceExponent", [] { return goodWav(); }, distances ({"1e1"}), "the distance \"1e1\""},
    Refusal{"DistanceTrailingPoint", [] { return goodWav(); }, distances ({"12."}), "the distance \"12.\""},
    Refusal{"DistanceWithUnit", [] { return goodWav(); }, distances ({"20m"}), "the distance \"20m\""},
    Refusal{"AtAbc", [] { return goodWav(); }, with ({"--at", "abc:40"}), "not \"abc:40\""},
    Refusal{"AtNegative", [] { return goodWav(); }, with ({"--at", "-100:40"}), "not \"-100:40\""},
    Refusal{"AtPastTheEnd", [] { return goodWav(); }, with ({"--at", "3000000000:40"}),
            "the input has only 4800 samples"},
    Refusal{"AtTheEnd", [] { return goodWav(); }, with ({"--at", "4800:40"}),
            "the input has only 4800 samples"},
    // The last control step of 4800 samples starts at 4768: a change after it would be taken and never
    // applied.
    Refusal{"AtPastTheLastControlStep", [] { return goodWav(); }, with ({"--at", "4769:40"}),
            "the last such step of this input starts at sample 4768"},
    Refusal{"AtTheLastSample", [] { return goodWav(); }, with ({"--at", "4799:40"}),
            "the last such step of this input starts at sample 4768"},
    Refusal{"AtPastTheLastControlStepAfterOthers", [] { return goodWav(); },
            with ({"--at", "1000:40", "--at", "4790:8"}), "--at 4790:8 would change nothing"},
    Refusal{"AtNoColon", [] { return goodWav(); }, with ({"--at", "100"}), "not \"100\""},
    Refusal{"AtBadMetres", [] { return goodWav(); }, with ({"--at", "100:200"}), "the distance \"200\""},
    Refusal{"AtOutOfOrder", [] { return goodWav(); }, with ({"--at", "2000:40", "--at", "1000:8"}),
            "comes before --at 2000:40"},
    Refusal{"AtWithoutValue",
            [] { return goodWav(); },
            {"PLUGIN", "in.wav", "out", "16", "--at"},
            "--at wants a value"},
    Refusal{"BlockZero", [] { return goodWav(); }, with ({"--block", "0"}), "not \"0\""},
    Refusal{"BlockTooLarge", [] { return goodWav(); }, with ({"--block", "65537"}), "not \"65537\""},
    Refusal{"BlockAbc", [] { return goodWav(); }, with ({"--block", "abc"}), "not \"abc\""},
    Refusal{"UnknownOption", [] { return goodWav(); }, with ({"--speed", "2"}), "unknown option --speed"},
    // A prefix that ends in a folder would name files after the folder, beside it. The shell puts the
    // empty one in, which the framework's child process would drop.
    Refusal{"PrefixEmpty",
            [] { return goodWav(); },
            {"PLUGIN", "in.wav", "16"},
            "the output prefix \"\"",
            "set -- \"$1\" \"$2\" \"$3\" \"\" \"$4\""},
    Refusal{
        "PrefixDot", [] { return goodWav(); }, {"PLUGIN", "in.wav", ".", "16"}, "the output prefix \".\""},
    Refusal{"PrefixDotDot",
            [] { return goodWav(); },
            {"PLUGIN", "in.wav", "..", "16"},
            "the output prefix \"..\""},
    Refusal{"PrefixEndingInASlash",
            [] { return goodWav(); },
            {"PLUGIN", "in.wav", "sub/", "16"},
            "the output prefix \"sub/\""},
    Refusal{"DistanceTwice", [] { return goodWav(); }, distances ({"30", "16"}),
            "the distance \"16\" is given twice"},
    Refusal{"NoParameterOfThatName", [] { return goodWav(); }, with ({"--parameter", "Width"}),
            "no parameter named Width"});

const auto refusalName = [] (const auto& info) { return std::string (info.param.name); };
INSTANTIATE_TEST_SUITE_P (Files, Refused, files, refusalName);
INSTANTIATE_TEST_SUITE_P (Arguments, Refused, arguments, refusalName);

// The streamed render, a stretch at a time, equals the whole-buffer render of the hosting code bit for
// bit: an odd block size that divides nothing, a file that spans several stretches, changes inside
// blocks, at a block's start, two at one sample and one on a stretch's edge; stereo and mono input,
// through either plug-in file.
struct StreamCase
{
    const char* name;
    std::function<juce::File()> bundle;
    int channels;
};

void PrintTo (const StreamCase& streamCase, std::ostream* out)
{
    *out << streamCase.name;
}

class Streamed : public VardleHost, public ::testing::WithParamInterface<StreamCase>
{
};

TEST_P (Streamed, EqualsTheWholeBufferRender)
{
    const auto& param = GetParam();
    const int frames = 200000, block = 333;
    const auto audio = phrase (param.channels, frames);
    write ("in.wav", craftWav (wav (param.channels, 48000, 32, 3, frames), &audio));

    const std::vector<pluginhost::ParameterChange> changes{
        {1000, "40"}, {block * 30, "8"}, {block * 30, "9.5"}, {65536, "80"}, {150001, "12.5"}};
    juce::StringArray args{"--float", "--block", juce::String (block)};
    for (const auto& change : changes)
        args.addArray ({"--at", juce::String (change.sample) + ":" + change.text});
    args.addArray ({param.bundle().getFullPathName(), "in.wav", "out", "30"});
    const auto run = runHost (folder, args);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    auto formats = pluginhost::makeFormatManager();
    juce::PluginDescription description;
    juce::String error;
    ASSERT_TRUE (pluginhost::describe (*formats, param.bundle().getFullPathName(), description, error))
        << error;
    const auto whole =
        pluginhost::renderAt (*formats, description, audio, 48000.0, block, "Distance", "30", changes);
    ASSERT_TRUE (whole.error.isEmpty()) << whole.error;

    const auto streamed = readWav (folder.getChildFile ("out-30m.wav"));
    ASSERT_EQ (streamed.getNumChannels(), 2);
    ASSERT_EQ (streamed.getNumSamples(), frames);
    for (int channel = 0; channel < 2; ++channel)
        ASSERT_EQ (std::memcmp (streamed.getReadPointer (channel), whole.output.getReadPointer (channel),
                                sizeof (float) * (size_t)frames),
                   0)
            << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (Files, Streamed,
                          ::testing::Values (StreamCase{"Vst3Stereo", vst3Bundle, 2},
                                             StreamCase{"Vst3Mono", vst3Bundle, 1},
                                             StreamCase{"Lv2Stereo", lv2Bundle, 2}),
                          [] (const auto& info) { return std::string (info.param.name); });

// Each --at change takes effect from the plug-in's first 32-sample control step at or after its sample
// (counted from the file's first), also inside a block, inside the last one (a 4800-sample file in
// blocks of 512 has no block start after 4608) and in the last control step (from 4768): the render
// equals the one without the changes, bit for bit, up to that step and differs from its first sample on,
// and it equals the render in blocks of a size that puts every change on a block's start.
struct AtCase
{
    const char* name;
    std::vector<const char*> at;
    int alignedBlock; // divides every change's sample
};

void PrintTo (const AtCase& atCase, std::ostream* out)
{
    *out << atCase.name;
}

class ChangeAt : public VardleHost, public ::testing::WithParamInterface<AtCase>
{
};

TEST_P (ChangeAt, TakesEffectFromTheFirstControlStepAtOrAfterIt)
{
    const auto& param = GetParam();
    write ("in.wav", goodWav());
    const auto render = [&] (const juce::String& name, int block, bool withChanges)
    {
        juce::StringArray args{"--float", "--block", juce::String (block)};
        for (const auto* change : param.at)
            if (withChanges)
                args.addArray ({"--at", change});
        args.addArray ({vst3Bundle().getFullPathName(), "in.wav", name, "16"});
        const auto run = runHost (folder, args);
        EXPECT_EQ (run.exitCode, 0) << name << ": " << run.output;
        return readWav (folder.getChildFile (name + "-16m.wav"));
    };
    const auto unchanged = render ("unchanged", 512, false);
    const auto changed = render ("changed", 512, true);
    const auto aligned = render ("aligned", param.alignedBlock, true);
    ASSERT_FALSE (HasFailure()) << "a render failed: its output is not compared";
    ASSERT_EQ (unchanged.getNumSamples(), 4800);
    ASSERT_EQ (changed.getNumSamples(), 4800);
    ASSERT_EQ (aligned.getNumSamples(), 4800);

    const int first = juce::String (param.at.front()).getIntValue();
    const int firstStep = (first + 31) / 32 * 32;
    int firstDifference = -1;
    for (int i = 0; i < 4800; ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            ASSERT_EQ (changed.getSample (channel, i), aligned.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
            if (firstDifference < 0 && changed.getSample (channel, i) != unchanged.getSample (channel, i))
                firstDifference = i;
        }
    EXPECT_EQ (firstDifference, firstStep) << "the first difference";
}

INSTANTIATE_TEST_SUITE_P (
    Renders, ChangeAt,
    ::testing::Values (AtCase{"InsideABlock", {"700:80"}, 100},
                       AtCase{"InsideTheLastBlock", {"4700:80"}, 100},
                       AtCase{"SeveralInsideOneBlock", {"2100:8", "2200:80", "2500:12.5"}, 100},
                       AtCase{"OnABlockStart", {"4608:80"}, 256}, AtCase{"OffAControlStep", {"1000:80"}, 100},
                       AtCase{"BeforeTheLastControlStep", {"4767:80"}, 4767},
                       AtCase{"OnTheLastControlStep", {"4768:80"}, 32}),
    [] (const auto& info) { return std::string (info.param.name); });

// Valid distances name the files as they are written, each as long as the input, and a file that is
// there already is replaced whole.
TEST_F (VardleHost, WritesOneFilePerDistanceNamedAsGiven)
{
    write ("in.wav", goodWav());
    write ("out-80m.wav", juce::MemoryBlock ("old", 3));
    const auto run = runHost (folder, {vst3Bundle().getFullPathName(), "in.wav", "out", "8", "12.5", "80"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (filesHere(), juce::StringArray ({"in.wav", "out-12.5m.wav", "out-80m.wav", "out-8m.wav"}));
    for (const auto* name : {"out-8m.wav", "out-12.5m.wav", "out-80m.wav"})
    {
        const auto output = readWav (folder.getChildFile (name));
        EXPECT_EQ (output.getNumChannels(), 2) << name;
        EXPECT_EQ (output.getNumSamples(), 4800) << name;
    }
}

// Paths are UTF-8 bytes, taken and given back as they are. A plug-in file, an input and a prefix in a
// folder whose name is not ASCII and holds a space, with HOME there too, render as plain names do: into
// the file named byte for byte as asked (a decomposed "é" stays decomposed), printed as it is named.
// Non-ASCII: characters the Windows ANSI code pages cannot hold among them.
struct Utf8Case
{
    const char* name;
    std::function<juce::File()> bundle; // copied into `folder`
    const char* folder;
    const char* input;
    const char* prefix;
};

void PrintTo (const Utf8Case& utf8Case, std::ostream* out)
{
    *out << utf8Case.name;
}

class Utf8Paths : public VardleHost, public ::testing::WithParamInterface<Utf8Case>
{
};

// A folder's entries as the file system holds their names, byte for byte.
std::vector<std::string> rawNames (const juce::File& folder)
{
    std::vector<std::string> names;
    if (auto* dir = opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);
        closedir (dir);
    }
    std::sort (names.begin(), names.end());
    return names;
}

TEST_P (Utf8Paths, RenderAsPlainNamesDo)
{
    const auto& param = GetParam();
    const auto place = folder.getChildFile (juce::String::fromUTF8 (param.folder));
    ASSERT_TRUE (place.getChildFile ("home").createDirectory());
    const auto bundle = place.getChildFile (param.bundle().getFileName());
    ASSERT_TRUE (param.bundle().copyDirectoryTo (bundle));
    const auto input = goodWav();
    write ("plain.wav", input);
    ASSERT_TRUE (place.getChildFile (juce::String::fromUTF8 (param.input))
                     .replaceWithData (input.getData(), input.getSize()));

    const auto plain = runHost (folder, {param.bundle().getFullPathName(), "plain.wav", "plain", "12"});
    ASSERT_EQ (plain.exitCode, 0) << plain.output;
    // An empty HOME of its own: the framework's LV2 hosting would take a bundle in ~/.lv2 first.
    const auto run = runHost (place,
                              {bundle.getFullPathName(), juce::String::fromUTF8 (param.input),
                               juce::String::fromUTF8 (param.prefix), "12"},
                              "HOME=\"$PWD/home\"; export HOME");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const std::string output = std::string (param.prefix) + "-12m.wav";
    std::vector<std::string> expected{"home", param.input, output, bundle.getFileName().toStdString()};
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (rawNames (place), expected) << run.output;
    const auto written = place.getChildFile (juce::String::fromUTF8 (output.c_str()));
    EXPECT_TRUE (run.output.contains (written.getFullPathName())) << run.output;

    const auto expectedAudio = readWav (folder.getChildFile ("plain-12m.wav"));
    const auto audio = readWav (written);
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), expectedAudio.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (audio.getReadPointer (channel), expectedAudio.getReadPointer (channel),
                                sizeof (float) * (size_t)audio.getNumSamples()),
                   0)
            << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (
    Names, Utf8Paths,
    ::testing::Values (
        Utf8Case{"Vst3", vst3Bundle, "j\xc3\xb6s\xc3\xa9 dir", "caf\xc3\xa9.wav", "m\xc3\xbcll"},
        Utf8Case{"Lv2", lv2Bundle, "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xe6\x97\xa5\xe6\x9c\xac",
                 "\xe5\x85\xa5\xe5\x8a\x9b \xc3\x9f.wav",
                 "\xe1\xbc\x94\xce\xbe\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},
        Utf8Case{"Vst3Decomposed", vst3Bundle, "jose\xcc\x81 dir", "cafe\xcc\x81.wav", "mu\xcc\x88ll"}),
    [] (const auto& info) { return std::string (info.param.name); });

// An RF64 file holding what it claims renders as the same audio in a plain RIFF file does.
TEST_F (VardleHost, ReadsRf64AsRiff)
{
    const auto audio = phrase (2, 9600);
    write ("riff.wav", craftWav (wav (2, 48000, 32, 3, 9600), &audio));
    write ("rf64.wav", craftWav (wav (2, 48000, 32, 3, 9600, std::nullopt, true), &audio));
    ASSERT_EQ (
        runHost (folder, {"--float", vst3Bundle().getFullPathName(), "riff.wav", "riff", "20"}).exitCode, 0);
    ASSERT_EQ (
        runHost (folder, {"--float", vst3Bundle().getFullPathName(), "rf64.wav", "rf64", "20"}).exitCode, 0);
    EXPECT_TRUE (
        folder.getChildFile ("riff-20m.wav").hasIdenticalContentTo (folder.getChildFile ("rf64-20m.wav")));
}

// Files built chunk by chunk, so that a test can state in them what it likes.
struct Chunk
{
    const char* id;
    juce::MemoryBlock data;
};

// The file's header (FORM and its size in an AIFF, RIFF in a WAV), then each chunk's id, size (big-endian
// in an AIFF) and data, padded to an even length.
juce::MemoryBlock chunkFile (const char* kind, const std::vector<Chunk>& chunks)
{
    const bool aiff = juce::String (kind).startsWith ("AIF");
    juce::MemoryOutputStream body;
    body.write (kind, 4);
    for (const auto& chunk : chunks)
    {
        body.write (chunk.id, 4);
        const auto size = (int)chunk.data.getSize();
        aiff ? body.writeIntBigEndian (size) : body.writeInt (size);
        body << chunk.data;
        if (size % 2 != 0)
            body.writeByte (0);
    }
    juce::MemoryOutputStream out;
    out.write (aiff ? "FORM" : "RIFF", 4);
    const auto size = (int)body.getDataSize();
    aiff ? out.writeIntBigEndian (size) : out.writeInt (size);
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf (std::function<void (juce::MemoryOutputStream&)> writeThem)
{
    juce::MemoryOutputStream out;
    writeThem (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock repeated (int byte, int count)
{
    return bytesOf ([&] (auto& out) { out.writeRepeatedByte ((juce::uint8)byte, (size_t)count); });
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, int count)
{
    return juce::MemoryBlock (block.getData(), (size_t)count);
}

// A sample rate as an AIFF states it: an 80-bit extended float (sign and exponent, then a 64-bit
// mantissa with its leading one).
juce::MemoryBlock extended80 (double rate)
{
    int exponent = 0;
    const auto fraction = std::frexp (rate, &exponent); // rate = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = (juce::uint64)std::ldexp (fraction, 64);
    return bytesOf (
        [&] (auto& out)
        {
            out.writeShortBigEndian ((short)(16383 + exponent - 1));
            out.writeInt64BigEndian ((juce::int64)mantissa);
        });
}

// The format, `frames` of it (16-bit stereo at 48 kHz unless given); an AIFC's also names its
// compression type, with an empty name.
Chunk comm (int frames, bool aifc = false, int channels = 2, int bits = 16, const char* compression = "NONE",
            double rate = 48000.0)
{
    return {"COMM", bytesOf (
                        [&] (auto& out)
                        {
                            out.writeShortBigEndian ((short)channels);
                            out.writeIntBigEndian (frames);
                            out.writeShortBigEndian ((short)bits);
                            out << extended80 (rate);
                            if (aifc)
                            {
                                out.write (compression, 4);
                                out.writeShort (0);
                            }
                        })};
}

// The stated offset and a block size of 0, then `skipped` bytes and the sound.
Chunk ssnd (int offset, const juce::MemoryBlock& sound, int skipped = 0)
{
    return {"SSND", bytesOf (
                        [&] (auto& out)
                        {
                            out.writeIntBigEndian (offset);
                            out.writeIntBigEndian (0);
                            out.writeRepeatedByte (0x7f, (size_t)skipped);
                            out << sound;
                        })};
}

Chunk fver (int version)
{
    return {"FVER", bytesOf ([&] (auto& out) { out.writeIntBigEndian (version); })};
}

// A WAV's format at 48 kHz (16-bit stereo integers unless given): WAVE_FORMAT_PCM (1) or
// WAVE_FORMAT_IEEE_FLOAT (3), or, with `validBits`, WAVE_FORMAT_EXTENSIBLE of that subformat with
// those valid bits in containers of `bits`.
Chunk wavFmt (int channels = 2, int bits = 16, int formatTag = 1, std::optional<int> validBits = {})
{
    return {"fmt ", bytesOf (
                        [&] (auto& out)
                        {
                            const int blockAlign = channels * ((bits + 7) / 8);
                            out.writeShort ((short)(validBits.has_value() ? 0xfffe : formatTag));
                            out.writeShort ((short)channels);
                            out.writeInt (48000);
                            out.writeInt (48000 * blockAlign);
                            out.writeShort ((short)blockAlign);
                            out.writeShort ((short)bits);
                            if (!validBits.has_value())
                                return;
                            out.writeShort (22);
                            out.writeShort ((short)*validBits);
                            out.writeInt (channels == 1 ? 4 : 3); // front centre, or front left and right
                            out.writeInt (formatTag);             // the subformat: KSDATAFORMAT_SUBTYPE_...
                            out.writeShort (0);
                            out.writeShort (0x10);
                            out.write ("\x80\x00\x00\xaa\x00\x38\x9b\x71", 8);
                        })};
}

// Another chunk, of bytes that are no part of the sound.
Chunk other (const char* id, int bytes)
{
    return {id, repeated (0x11, bytes)};
}

// The sample formats a WAV or AIFF file can state, each in a file of the phrase at the format's
// resolution: vardle-host either renders it exactly as it renders a float file of the same samples, or
// refuses it with a message and writes nothing. libsndfile reads integer samples of any size up to 32
// bits as their whole bytes, which hold them left-justified (12 or 20 bits in 16 or 24-bit containers,
// as plain WAV and AIFF store them), and floats of 32 bits; a float of another size is refused.
enum class Layout
{
    wav,           // WAVE_FORMAT_PCM (1) or WAVE_FORMAT_IEEE_FLOAT (3)
    wavExtensible, // WAVE_FORMAT_EXTENSIBLE: `bits` is the container, `validBits` the sample in it
    aiff,
    aifc
};

struct SampleFormat
{
    const char* name;
    Layout layout;
    int bits;                      // bits per sample as the header states them
    int validBits;                 // the sample's significant bits, left-justified in its bytes
    bool isFloat;                  // as the header states it
    const char* refusal = nullptr; // what vardle-host says, or nullptr: it renders the file
    int channels = 2;
    const char* compression = "NONE"; // AIFC's compression type
};

void PrintTo (const SampleFormat& format, std::ostream* out)
{
    *out << format.name;
}

struct SampleFile
{
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> decoded; // the samples the file holds, as a faithful reader gives them
};

// The phrase in the format's bytes, each sample rounded to its significant bits.
SampleFile craftSamples (const SampleFormat& format, int frames)
{
    const bool isWav = format.layout == Layout::wav || format.layout == Layout::wavExtensible;
    const bool littleEndian = isWav || juce::String (format.compression) == "sowt";
    const int containerBytes = (format.bits + 7) / 8;
    const auto source = phrase (format.channels, frames);
    SampleFile file;
    file.decoded.setSize (format.channels, frames);

    juce::MemoryOutputStream data;
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < format.channels; ++channel)
        {
            const double x = source.getSample (channel, i);
            juce::uint64 word = 0;
            if (format.isFloat && containerBytes == 4)
            {
                const auto value = (float)x;
                juce::uint32 pattern;
                std::memcpy (&pattern, &value, 4);
                word = pattern;
                file.decoded.setSample (channel, i, value);
            }
            else if (format.isFloat && containerBytes == 8)
                std::memcpy (&word, &x, 8);
            else
            {
                const double scale = std::ldexp (1.0, format.validBits - 1);
                const auto sample = (juce::int64)juce::jlimit (-scale, scale - 1.0, std::round (x * scale));
                word = (juce::uint64) (sample * ((juce::int64)1 << (8 * containerBytes - format.validBits)));
                if (isWav && containerBytes == 1)
                    word += 128; // WAV's bytes are unsigned
                file.decoded.setSample (channel, i, (float)((double)sample / scale));
            }
            for (int byte = 0; byte < containerBytes; ++byte)
                data.writeByte ((char)(word >> (8 * (littleEndian ? byte : containerBytes - 1 - byte))));
        }

    const auto sound = data.getMemoryBlock();
    if (isWav)
        file.bytes = chunkFile (
            "WAVE", {wavFmt (format.channels, format.bits, format.isFloat ? 3 : 1,
                             format.layout == Layout::wavExtensible ? std::optional<int> (format.validBits)
                                                                    : std::nullopt),
                     {"data", sound}});
    else if (format.layout == Layout::aifc)
        file.bytes = chunkFile (
            "AIFC", {fver ((int)0xa2805140),
                     comm (frames, true, format.channels, format.bits, format.compression), ssnd (0, sound)});
    else
        file.bytes =
            chunkFile ("AIFF", {comm (frames, false, format.channels, format.bits), ssnd (0, sound)});
    return file;
}

// Runs vardle-host on `bytes` as `input` and expects either the refusal (exit 1, the message, nothing
// written) or, with `refusal` null, the render of a float file of the `decoded` samples, byte for byte.
class RenderedOrRefused : public VardleHost
{
protected:
    void expectRenderedOrRefused (const juce::String& input, const juce::MemoryBlock& bytes,
                                  const juce::AudioBuffer<float>& decoded, const char* refusal)
    {
        write (input, bytes);
        const auto before = filesHere();
        const auto run = runHost (folder, {"--float", vst3Bundle().getFullPathName(), input, "out", "16"});

        if (refusal != nullptr)
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains (refusal)) << "said: " << run.output;
            EXPECT_EQ (filesHere(), before) << run.output;
            return;
        }
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const int frames = decoded.getNumSamples();
        write ("same.wav", craftWav (wav (decoded.getNumChannels(), 48000, 32, 3, frames), &decoded));
        ASSERT_EQ (
            runHost (folder, {"--float", vst3Bundle().getFullPathName(), "same.wav", "same", "16"}).exitCode,
            0);
        const auto render = readWav (folder.getChildFile ("same-16m.wav"));
        ASSERT_GT (render.getMagnitude (0, frames), 0.01f); // the phrase came through, not silence
        EXPECT_TRUE (
            folder.getChildFile ("out-16m.wav").hasIdenticalContentTo (folder.getChildFile ("same-16m.wav")));
    }
};

class SampleFormats : public RenderedOrRefused, public ::testing::WithParamInterface<SampleFormat>
{
};

TEST_P (SampleFormats, RenderTheirSamplesOrAreRefused)
{
    const auto& format = GetParam();
    const auto file = craftSamples (format, 9600);
    const juce::String input =
        format.layout == Layout::aiff || format.layout == Layout::aifc ? "in.aiff" : "in.wav";
    expectRenderedOrRefused (input, file.bytes, file.decoded, format.refusal);
}

INSTANTIATE_TEST_SUITE_P (
    Files, SampleFormats,
    ::testing::Values (
        SampleFormat{"WavInt8", Layout::wav, 8, 8, false},
        SampleFormat{"WavInt16", Layout::wav, 16, 16, false},
        SampleFormat{"WavInt24", Layout::wav, 24, 24, false},
        SampleFormat{"WavInt24Mono", Layout::wav, 24, 24, false, nullptr, 1},
        SampleFormat{"WavInt32", Layout::wav, 32, 32, false},
        SampleFormat{"WavFloat32", Layout::wav, 32, 32, true},
        // The reader reads an extensible file's whole container, which holds the valid bits left-justified.
        SampleFormat{"ExtensibleInt16", Layout::wavExtensible, 16, 16, false},
        SampleFormat{"Extensible12In16", Layout::wavExtensible, 16, 12, false},
        SampleFormat{"Extensible20In24", Layout::wavExtensible, 24, 20, false},
        SampleFormat{"Extensible24In32", Layout::wavExtensible, 32, 24, false},
        SampleFormat{"ExtensibleFloat32", Layout::wavExtensible, 32, 32, true},
        SampleFormat{"AiffInt8", Layout::aiff, 8, 8, false},
        SampleFormat{"AiffInt16", Layout::aiff, 16, 16, false},
        SampleFormat{"AiffInt24", Layout::aiff, 24, 24, false},
        SampleFormat{"AiffInt32", Layout::aiff, 32, 32, false},
        SampleFormat{"AifcInt24", Layout::aifc, 24, 24, false},
        SampleFormat{"AifcLittleEndian16", Layout::aifc, 16, 16, false, nullptr, 2, "sowt"},
        SampleFormat{"AifcLittleEndian24", Layout::aifc, 24, 24, false, nullptr, 2, "sowt"},
        SampleFormat{"AifcFloat32", Layout::aifc, 32, 32, true, nullptr, 2, "fl32"},
        // Samples smaller than their bytes, read as their bytes.
        SampleFormat{"Wav12In16", Layout::wav, 12, 12, false},
        SampleFormat{"Wav12In16Mono", Layout::wav, 12, 12, false, nullptr, 1},
        SampleFormat{"Wav20In24", Layout::wav, 20, 20, false},
        SampleFormat{"Wav4In8", Layout::wav, 4, 4, false},
        SampleFormat{"Aiff12In16", Layout::aiff, 12, 12, false},
        SampleFormat{"Aiff20In24", Layout::aiff, 20, 20, false},
        // Floats of other sizes than 32 bits. libsndfile would read an fl32 AIFC that states 64-bit
        // samples as 32-bit floats, so the size the file states is checked too.
        SampleFormat{"WavFloat16", Layout::wav, 16, 16, true, "cannot read"},
        SampleFormat{"WavFloat24", Layout::wav, 24, 24, true, "cannot read"},
        SampleFormat{"AifcFloat32Of64Bits", Layout::aifc, 64, 64, true, "holds 64-bit float samples", 2,
                     "fl32"},
        // Formats this host does not read.
        SampleFormat{"WavFloat64", Layout::wav, 64, 64, true, "cannot read"},
        SampleFormat{"ExtensibleFloat64", Layout::wavExtensible, 64, 64, true, "cannot read"},
        SampleFormat{"AifcFloat64", Layout::aifc, 64, 64, true, "cannot read", 2, "fl64"},
        SampleFormat{"AifcMuLaw", Layout::aifc, 16, 16, false, "cannot read", 2, "ulaw"}),
    [] (const auto& info) { return std::string (info.param.name); });

// Where a file's samples lie: in its one chunk of sound data (an AIFF's SSND, a WAV's data), from the
// offset an SSND states, as many as the header promises. vardle-host renders the samples of the one
// chunk that holds them all, exactly, or refuses the file: one with no such chunk or with two, one whose
// offset puts the samples outside the chunk, one whose chunk holds fewer than the header promises.
// Each file holds the phrase as 9600 frames of 16-bit stereo.
struct ChunkLayout
{
    const char* name;
    // The file around the phrase's sound: 9600 frames as big-endian (AIFF) or little-endian (WAV) bytes.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& sound)> file;
    const char* refusal = nullptr; // what vardle-host says, or nullptr: it renders the phrase
    bool isWav = false;
};

void PrintTo (const ChunkLayout& layout, std::ostream* out)
{
    *out << layout.name;
}

class SoundChunks : public RenderedOrRefused, public ::testing::WithParamInterface<ChunkLayout>
{
};

TEST_P (SoundChunks, RenderTheOneChunkThatHoldsTheSamplesOrAreRefused)
{
    const auto& layout = GetParam();
    const int frames = 9600;
    const auto samples =
        craftSamples (SampleFormat{"", layout.isWav ? Layout::wav : Layout::aiff, 16, 16, false}, frames);
    const auto soundBytes = (size_t)frames * 4;
    const juce::MemoryBlock sound (static_cast<const char*> (samples.bytes.getData()) +
                                       samples.bytes.getSize() - soundBytes,
                                   soundBytes);
    expectRenderedOrRefused (layout.isWav ? "in.wav" : "in.aiff", layout.file (sound), samples.decoded,
                             layout.refusal);
}

constexpr int phraseFrames = 9600, phraseBytes = 9600 * 4;

INSTANTIATE_TEST_SUITE_P (
    Files, SoundChunks,
    ::testing::Values (
        // Well-formed: the reader takes the samples from inside the SSND.
        ChunkLayout{"AiffSsndAtAnOffset",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {comm (phraseFrames), ssnd (12, sound, 12)});
                    }},
        ChunkLayout{"AiffSsndBeforeComm",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {ssnd (0, sound), comm (phraseFrames)});
                    }},
        ChunkLayout{"AiffOddChunksAroundSsnd",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {comm (phraseFrames), other ("NAME", 5), ssnd (0, sound),
                                                   other ("ID3 ", 7)});
                    }},
        // Every chunk of the file counts, also one after a chunk that a reader before libsndfile
        // stopped at (a chunk it did not know, in an AIFC; a version it did not know).
        ChunkLayout{"AifcSsndAfterAnUnknownChunk",
                    [] (const auto& sound)
                    {
                        return chunkFile ("AIFC",
                                          {fver ((int)0xa2805140), comm (phraseFrames, true), ssnd (0, sound),
                                           other ("junk", 4), ssnd (0, repeated (0x11, phraseBytes))});
                    },
                    "has 2 sound-data (SSND) chunks"},
        ChunkLayout{"AiffSsndAfterAVersion",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {comm (phraseFrames), fver (1), ssnd (0, sound)});
                    }},
        ChunkLayout{"AiffNoSsnd",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {comm (phraseFrames), {"APPL", sound}});
                    },
                    "has no sound-data (SSND) chunk"},
        ChunkLayout{"AiffTwoSsnds",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {comm (phraseFrames), ssnd (0, sound), ssnd (0, sound)});
                    },
                    "has 2 sound-data (SSND) chunks"},
        // Offsets that put the samples before the sound data (on the offset and block size) or past the
        // chunk (in the next one), and one that leaves room for fewer frames than promised.
        ChunkLayout{"AiffNegativeOffset",
                    [] (const auto& sound) {
                        return chunkFile ("AIFF", {comm (phraseFrames), ssnd (-8, sound)});
                    },
                    "offset of -8 bytes"},
        ChunkLayout{"AiffOffsetBeyondTheChunk",
                    [] (const auto& sound)
                    {
                        return chunkFile ("AIFF", {comm (phraseFrames), ssnd (phraseBytes + 16, sound),
                                                   other ("APPL", 2 * phraseBytes)});
                    },
                    "offset of 38416 bytes"},
        ChunkLayout{"AiffOffsetLeavesTooFewFrames",
                    [] (const auto& sound)
                    {
                        return chunkFile ("AIFF", {comm (phraseFrames),
                                                   ssnd (400, firstBytes (sound, phraseBytes - 400), 400),
                                                   other ("APPL", phraseBytes)});
                    },
                    "holds 9500 samples per channel"},
        // An SSND of half the promised frames: at the file's end, and followed by another chunk (whose
        // header the reader would take as the last two frames: it counts the SSND's offset and block
        // size as sound).
        ChunkLayout{"AiffSsndShorterThanComm",
                    [] (const auto& sound) {
                        return chunkFile (
                            "AIFF", {comm (phraseFrames), ssnd (0, firstBytes (sound, phraseBytes / 2))});
                    },
                    "is cut short"},
        ChunkLayout{"AiffSsndShorterThanCommThenAChunk",
                    [] (const auto& sound)
                    {
                        return chunkFile ("AIFF",
                                          {comm (phraseFrames), ssnd (0, firstBytes (sound, phraseBytes / 2)),
                                           other ("APPL", phraseBytes)});
                    },
                    "holds 4800 samples per channel"},
        // A WAV's data chunks, two (also after an empty chunk) or none.
        ChunkLayout{"WavTwoDataChunks",
                    [] (const auto& sound) {
                        return chunkFile ("WAVE", {wavFmt(), {"data", sound}, {"data", sound}});
                    },
                    "has 2 data chunks", true},
        ChunkLayout{"WavDataAfterAnEmptyUnknownChunk",
                    [] (const auto& sound)
                    {
                        return chunkFile ("WAVE", {wavFmt(),
                                                   {"data", sound},
                                                   other ("junk", 0),
                                                   {"data", repeated (0x11, phraseBytes)}});
                    },
                    "has 2 data chunks", true},
        ChunkLayout{"WavNoDataChunk",
                    [] (const auto& sound) {
                        return chunkFile ("WAVE", {wavFmt(), {"LIST", sound}});
                    },
                    "has no data chunk", true}),
    [] (const auto& info) { return std::string (info.param.name); });

// vardle-host's command line as exec takes it: the words, and the null-ended array pointing into them.
struct HostCommand
{
    explicit HostCommand (const juce::StringArray& args)
    {
        words.push_back (hostBinary().getFullPathName().toStdString());
        for (const auto& arg : args)
            words.push_back (arg.toStdString());
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);
    }

    HostCommand (const HostCommand&) = delete;
    HostCommand& operator= (const HostCommand&) = delete;

    std::vector<std::string> words;
    std::vector<char*> argv;
};

// vardle-host run on an input as an attacker or a damaged copy would hand it over, bounded: its address
// space limited to 1 GiB (rendering an ordinary file it reserves about 230 MiB) and killed if it has not
// ended after 30 seconds. The limits are guards, not measurements: a file it cannot read is refused in
// milliseconds.
struct GuardedRun
{
    bool ended = false;
    int status = 0; // the wait status, once ended
    juce::String output;

    bool exitedWith (int code) const { return ended && WIFEXITED (status) && WEXITSTATUS (status) == code; }
};

GuardedRun runGuarded (const juce::File& folder, const juce::StringArray& args)
{
    HostCommand command (args);
    auto& argv = command.argv;
    const auto log = folder.getSiblingFile (folder.getFileName() + ".log");
    const auto logPath = log.getFullPathName().toStdString(), where = folder.getFullPathName().toStdString();

    GuardedRun run;
    const auto pid = fork();
    if (pid == 0)
    {
        // Only calls that are safe between fork and exec in a process with threads.
        const rlimit memory{rlim_t{1} << 30, rlim_t{1} << 30};
        const int out = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir (where.c_str()) != 0 || setrlimit (RLIMIT_AS, &memory) != 0 || out < 0 ||
            dup2 (out, 1) < 0 || dup2 (out, 2) < 0)
            _exit (127);
        execv (argv[0], argv.data());
        _exit (127);
    }
    if (pid < 0)
        return run;
    for (const auto deadline = juce::Time::getMillisecondCounter() + 30000;
         !run.ended && juce::Time::getMillisecondCounter() < deadline;)
    {
        run.ended = waitpid (pid, &run.status, WNOHANG) == pid;
        if (!run.ended)
            juce::Thread::sleep (5);
    }
    if (!run.ended)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    run.output = log.loadFileAsString();
    log.deleteFile();
    return run;
}

// Damaged and hostile inputs, each of a kind that crashed, hung or exhausted the reader vardle-host
// used before libsndfile, and odd rates: each is refused with a message and nothing written, or
// rendered (then exactly as a float file of the phrase it holds), within the guard. The sound, where
// there is one, is the phrase as 9600 frames of 16-bit stereo.
struct Damaged
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& wavSound, const juce::MemoryBlock& aiffSound)>
        file;
    const char* refusal = nullptr; // what vardle-host says, or nullptr: it renders the phrase
    const char* input = "in.wav";
};

void PrintTo (const Damaged& damaged, std::ostream* out)
{
    *out << damaged.name;
}

// A 16-bit stereo AIFF of the phrase whose COMM states `rate`.
Damaged aiffAtRate (const char* name, double rate, const char* refusal)
{
    return {name,
            [rate] (const auto&, const auto& sound) {
                return chunkFile ("AIFF", {comm (phraseFrames, false, 2, 16, "NONE", rate), ssnd (0, sound)});
            },
            refusal, "in.aiff"};
}

class DamagedInputs : public RenderedOrRefused, public ::testing::WithParamInterface<Damaged>
{
};

// The bytes of a chunk whose size says `claimed` while `held` bytes follow (a WAV's little-endian size).
juce::MemoryBlock claimingChunk (const char* id, juce::uint32 claimed, const juce::MemoryBlock& held)
{
    return bytesOf (
        [&] (auto& out)
        {
            out.write (id, 4);
            out.writeInt ((int)claimed);
            out << held;
        });
}

// A RIFF WAVE of the given body bytes, its size as given (the file's own, unless told).
juce::MemoryBlock riffOf (const juce::MemoryBlock& body, std::optional<juce::uint32> riffBytes = {})
{
    return bytesOf (
        [&] (auto& out)
        {
            out.write ("RIFF", 4);
            out.writeInt ((int)riffBytes.value_or ((juce::uint32)body.getSize() + 4));
            out.write ("WAVE", 4);
            out << body;
        });
}

juce::MemoryBlock concatenated (std::initializer_list<juce::MemoryBlock> blocks)
{
    juce::MemoryBlock all;
    for (const auto& block : blocks)
        all.append (block.getData(), block.getSize());
    return all;
}

// A WAV's chunks as chunkFile writes them, without the RIFF header around them.
juce::MemoryBlock wavChunks (const std::vector<Chunk>& chunks)
{
    const auto file = chunkFile ("WAVE", chunks);
    return juce::MemoryBlock (static_cast<const char*> (file.getData()) + 12, file.getSize() - 12);
}

juce::MemoryBlock absurdFormat()
{
    return bytesOf (
        [] (auto& out)
        {
            out.writeShort (1);                             // integer PCM
            out.writeShort (2);                             // channels
            out.writeInt (-1);                              // rate
            out.writeInt (std::numeric_limits<int>::min()); // bytes a second
            out.writeShort (0);                             // block size
            out.writeShort (-1);                            // bits
        });
}

TEST_P (DamagedInputs, AreRefusedOrRenderedWithinBounds)
{
    const auto& param = GetParam();
    const int frames = 9600;
    const auto wavSamples = craftSamples (SampleFormat{"", Layout::wav, 16, 16, false}, frames);
    const auto aiffSamples = craftSamples (SampleFormat{"", Layout::aiff, 16, 16, false}, frames);
    const auto soundOf = [&] (const SampleFile& file)
    {
        const auto bytes = (size_t)frames * 4;
        return juce::MemoryBlock (
            static_cast<const char*> (file.bytes.getData()) + file.bytes.getSize() - bytes, bytes);
    };
    write (param.input, param.file (soundOf (wavSamples), soundOf (aiffSamples)));
    const auto before = filesHere();

    const auto run =
        runGuarded (folder, {"--float", vst3Bundle().getFullPathName(), param.input, "out", "16"});
    ASSERT_TRUE (run.ended) << "still running after 30 s; said: " << run.output;
    if (param.refusal != nullptr)
    {
        EXPECT_TRUE (run.exitedWith (1)) << run.output;
        EXPECT_TRUE (run.output.contains (param.refusal)) << "said: " << run.output;
        EXPECT_EQ (filesHere(), before) << run.output;
        return;
    }
    ASSERT_TRUE (run.exitedWith (0)) << run.output;
    const auto rendered = folder.getChildFile ("out-16m.wav");
    ASSERT_TRUE (rendered.moveFileTo (folder.getChildFile ("damaged-16m.wav")));
    write ("same.wav", craftWav (wav (2, 48000, 32, 3, frames), &wavSamples.decoded));
    ASSERT_EQ (
        runHost (folder, {"--float", vst3Bundle().getFullPathName(), "same.wav", "same", "16"}).exitCode, 0);
    EXPECT_TRUE (
        folder.getChildFile ("damaged-16m.wav").hasIdenticalContentTo (folder.getChildFile ("same-16m.wav")));
}

INSTANTIATE_TEST_SUITE_P (
    Files, DamagedInputs,
    ::testing::Values (
        // Cue labels and notes after the sound, their LIST chunk running past the end of the file, as
        // a copy that ended early leaves it.
        Damaged{"ListAdtlPastTheEnd",
                [] (const auto& sound, const auto&)
                {
                    const auto labels = bytesOf (
                        [] (auto& out)
                        {
                            out.write ("adtl", 4);
                            out << claimingChunk ("labl", 14, bytesOf ([] (auto& o) { o.writeInt (1); }));
                            out.write ("take one\0\0", 10);
                        });
                    return riffOf (concatenated (
                        {wavChunks ({wavFmt(), {"data", sound}}), claimingChunk ("LIST", 4000, labels)}));
                }},
        // 24 bytes: a cue or smpl chunk that claims 2 GiB, and no format or sound.
        Damaged{"CueClaims2GiB",
                [] (const auto&, const auto&)
                { return riffOf (claimingChunk ("cue ", 0x80000000u, repeated (0xff, 4)), 16); },
                "has no format (fmt) chunk"},
        Damaged{"SmplClaims2GiB",
                [] (const auto&, const auto&)
                { return riffOf (claimingChunk ("smpl", 0x80000000u, repeated (0xff, 4)), 16); },
                "has no format (fmt) chunk"},
        // 36 bytes of a format whose rate is -1, bytes a second the lowest 32-bit integer and bits
        // 65,535 (dividing the one by the other ended the reader before); and that format with sound.
        Damaged{"AbsurdFormatIn36Bytes",
                [] (const auto&, const auto&) {
                    return chunkFile ("WAVE", {{"fmt ", absurdFormat()}});
                },
                "has no data chunk"},
        Damaged{"AbsurdFormatWithData",
                [] (const auto& sound, const auto&) {
                    return chunkFile ("WAVE", {{"fmt ", absurdFormat()}, {"data", sound}});
                },
                "cannot read"},
        // XML metadata that a parser would expand for ever or recurse into 40,000 deep: no part of the
        // sound, which renders.
        Damaged{"IxmlSelfReferringEntity",
                [] (const auto& sound, const auto&)
                {
                    const char* xml = "<!DOCTYPE a [<!ENTITY e \"&&e;\">]><a>&e;</a>";
                    return chunkFile (
                        "WAVE",
                        {wavFmt(), {"iXML", juce::MemoryBlock (xml, std::strlen (xml))}, {"data", sound}});
                }},
        Damaged{"AxmlNested40000Deep",
                [] (const auto& sound, const auto&)
                {
                    juce::MemoryOutputStream xml;
                    for (int i = 0; i < 40000; ++i)
                        xml << "<a>";
                    for (int i = 0; i < 40000; ++i)
                        xml << "</a>";
                    return chunkFile ("WAVE", {wavFmt(), {"axml", xml.getMemoryBlock()}, {"data", sound}});
                }},
        // An AIFF whose COMM ends inside the sample rate: followed by its sound, and at the file's end.
        Damaged{"CommCutInsideTheRate",
                [] (const auto&, const auto& sound)
                {
                    const auto full = comm (phraseFrames);
                    return chunkFile ("AIFF", {{"COMM", firstBytes (full.data, 11)}, ssnd (0, sound)});
                },
                "cannot read", "in.aiff"},
        Damaged{"FileEndsInsideTheRate",
                [] (const auto&, const auto&)
                {
                    const auto file = chunkFile ("AIFF", {comm (phraseFrames)});
                    return firstBytes (file, 12 + 8 + 11);
                },
                "has no sound-data (SSND) chunk", "in.aiff"},
        // A megabyte of empty cue labels after the sound, which renders.
        Damaged{"AMegabyteOfEmptyCueLabels",
                [] (const auto& sound, const auto&)
                {
                    juce::MemoryOutputStream labels;
                    labels.write ("adtl", 4);
                    for (int i = 0; labels.getDataSize() < 1024 * 1024; ++i)
                    {
                        labels.write ("labl", 4);
                        labels.writeInt (4);
                        labels.writeInt (i);
                    }
                    return chunkFile ("WAVE", {wavFmt(), {"data", sound}, {"LIST", labels.getMemoryBlock()}});
                }},
        // Markers and comments that claim 65,535 each, and hold none: no part of the sound, which renders.
        Damaged{"MarkersAndCommentsClaiming65535",
                [] (const auto&, const auto& sound)
                {
                    const auto count = bytesOf ([] (auto& out) { out.writeShortBigEndian ((short)-1); });
                    return chunkFile (
                        "AIFF", {comm (phraseFrames), {"MARK", count}, {"COMT", count}, ssnd (0, sound)});
                },
                nullptr, "in.aiff"},
        // Rates that are not whole numbers, named as the file states them, and a whole one below the range.
        aiffAtRate ("AiffRate44100.5", 44100.5, "has a sample rate of 44100.5 Hz"),
        aiffAtRate ("AiffRate7999.5", 7999.5, "has a sample rate of 7999.5 Hz"),
        aiffAtRate ("AiffRate48000.001", 48000.001, "has a sample rate of 48000.001 Hz"),
        aiffAtRate ("AiffRate7999", 7999.0, "has a sample rate of 7999 Hz"),
        // A WAV that states two formats, the second mono.
        Damaged{"WavTwoFormatChunks",
                [] (const auto& sound, const auto&) {
                    return chunkFile ("WAVE", {wavFmt(), wavFmt (1), {"data", sound}});
                },
                "has 2 format (fmt) chunks"},
        Damaged{"AiffTwoFormatChunks",
                [] (const auto&, const auto& sound) {
                    return chunkFile (
                        "AIFF", {comm (phraseFrames), comm (phraseFrames * 2, false, 1), ssnd (0, sound)});
                },
                "has 2 format (COMM) chunks", "in.aiff"}),
    [] (const auto& info)
    { return juce::String (info.param.name).replaceCharacter ('.', '_').toStdString(); });

// The files the input fuzzer found (tools/host/fuzz), each run through vardle-host as an input: refused
// with a message and nothing written, or rendered into one stereo file as long as the input says, within
// the guard.
TEST_F (VardleHost, FuzzedInputsAreRefusedOrRenderedWithinBounds)
{
    const auto inputs = juce::File (juce::String::fromUTF8 (VARDLE_HOST_FUZZED_INPUTS));
    const auto found = inputs.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_FALSE (found.isEmpty()) << inputs.getFullPathName();
    for (const auto& input : found)
    {
        SCOPED_TRACE (input.getFileName());
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (input.copyFileTo (folder.getChildFile ("in")));
        const auto run = runGuarded (folder, {"--float", vst3Bundle().getFullPathName(), "in", "out", "16"});
        ASSERT_TRUE (run.ended) << "still running after 30 s; said: " << run.output;
        if (run.exitedWith (1))
        {
            EXPECT_TRUE (run.output.startsWith ("vardle-host: ")) << run.output;
            EXPECT_EQ (filesHere(), juce::StringArray ({"in"})) << run.output;
            continue;
        }
        ASSERT_TRUE (run.exitedWith (0)) << run.output;
        EXPECT_EQ (filesHere(), juce::StringArray ({"in", "out-16m.wav"})) << run.output;
        EXPECT_EQ (readWav (folder.getChildFile ("out-16m.wav")).getNumChannels(), 2) << run.output;
    }
}

// A write that fails part of the way (here a file size limit, as a full disk does) is a failure: the
// existing file keeps its contents and no part of the new one is left behind.
TEST_F (VardleHost, AFailedWriteLeavesTheExistingFileAndNoTemporary)
{
    write ("in.wav", goodWav (48000)); // a second of stereo: 288 kB at 24 bits
    const juce::MemoryBlock old ("an earlier render", 17);
    write ("out-16m.wav", old);
    const auto before = filesHere();

    const auto run =
        runHost (folder, {vst3Bundle().getFullPathName(), "in.wav", "out", "16"}, "ulimit -f 64");
    EXPECT_NE (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write")) << run.output;
    EXPECT_EQ (filesHere(), before);
    juce::MemoryBlock now;
    folder.getChildFile ("out-16m.wav").loadFileAsData (now);
    EXPECT_EQ (now, old);
}

// Every file and folder under `root`, by its path from there, with a file's bytes (through links) and a
// link's target: what a run must leave as it was.
std::map<juce::String, juce::String> everythingUnder (const juce::File& root)
{
    std::map<juce::String, juce::String> found;
    for (const auto& file :
         root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        if (!file.isDirectory())
            file.loadFileAsData (bytes);
        found[file.getRelativePathFrom (root)] =
            (file.isSymbolicLink() ? "-> " + file.getNativeLinkedTarget() + " " : juce::String()) +
            (file.isDirectory() ? juce::String ("folder") : bytes.toBase64Encoding());
    }
    return found;
}

// The prefix that runs the host as an ordinary user when the tests run as root, whom no folder's
// permissions stop.
juce::String asAnOrdinaryUser()
{
    return geteuid() == 0 ? "set -- setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"" : "";
}

// Outputs that cannot be written as asked, found by looking before anything is rendered: the input file
// itself, however the two are spelled (as files, not as texts: through a linked folder, a link either way,
// a second hard link); a folder that is missing, is a file or is not writable; a folder at an output's
// path, empty or not; a name longer than the folder takes. Each is refused with exit 1 and a message
// naming the output and the problem, and nothing is written, not even the outputs before the one
// refused: every file, the input first, is as it was.
struct OutputCase
{
    const char* name;
    std::function<void (const juce::File& folder)> prepare; // beside in.wav, the phrase
    std::vector<juce::String> args;                         // after PLUGIN
    const char* message;                                    // part of what vardle-host must say
    std::function<juce::String()> shellPrefix = [] { return juce::String(); };
};

void PrintTo (const OutputCase& outputCase, std::ostream* out)
{
    *out << outputCase.name;
}

class OutputRefused : public VardleHost, public ::testing::WithParamInterface<OutputCase>
{
};

TEST_P (OutputRefused, BeforeAnythingIsWritten)
{
    const auto& param = GetParam();
    write ("in.wav", goodWav());
    param.prepare (folder);
    const auto before = everythingUnder (folder);

    // An ordinary user may not reach the build folder (a clone in root's own home): that run gets copies
    // of the host and the plug-in in a folder of its own beside the run's.
    const auto shellPrefix = param.shellPrefix();
    auto host = hostBinary(), plugin = vst3Bundle();
    const auto copies = folder.getSiblingFile (folder.getFileName() + "-tools");
    if (shellPrefix.isNotEmpty())
    {
        ASSERT_TRUE (copies.createDirectory());
        host = copies.getChildFile (host.getFileName());
        plugin = copies.getChildFile (plugin.getFileName());
        ASSERT_TRUE (hostBinary().copyFileTo (host));
        ASSERT_EQ (chmod (host.getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (vst3Bundle().copyDirectoryTo (plugin));
    }

    juce::StringArray args{plugin.getFullPathName()};
    for (const auto& arg : param.args)
        args.add (arg);
    const auto run = runHost (folder, args, shellPrefix, host);
    copies.deleteRecursively();

    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains (param.message)) << "said: " << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write " + folder.getFullPathName() + "/"))
        << "said: " << run.output;
    EXPECT_TRUE (everythingUnder (folder) == before) << run.output;
}

void copyInput (const juce::File& folder, const juce::String& name)
{
    ASSERT_TRUE (folder.getChildFile ("in.wav").copyFileTo (folder.getChildFile (name)));
}

void linkTo (const juce::File& folder, const juce::String& target, const juce::String& name)
{
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile (name), target, false));
}

INSTANTIATE_TEST_SUITE_P (
    Outputs, OutputRefused,
    ::testing::Values (
        OutputCase{"TheInputItself",
                   [] (const auto& folder) { copyInput (folder, "src-12m.wav"); },
                   {"src-12m.wav", "src", "30", "12"},
                   "it is the input file"},
        OutputCase{"TheInputThroughALinkedFolder",
                   [] (const auto& folder)
                   {
                       folder.getChildFile ("real").createDirectory();
                       copyInput (folder, "real/src-12m.wav");
                       linkTo (folder, "real", "alias");
                   },
                   {"alias/src-12m.wav", "./real/../real/src", "12"},
                   "it is the input file"},
        OutputCase{"ALinkToTheInput",
                   [] (const auto& folder) { linkTo (folder, "in.wav", "take-12m.wav"); },
                   {"in.wav", "take", "12"},
                   "it is the input file"},
        OutputCase{"TheInputGivenThroughALink",
                   [] (const auto& folder)
                   {
                       copyInput (folder, "src-12m.wav");
                       linkTo (folder, "src-12m.wav", "take.wav");
                   },
                   {"take.wav", "src", "12"},
                   "it is the input file"},
        OutputCase{"AHardLinkToTheInput",
                   [] (const auto& folder)
                   {
                       ASSERT_EQ (::link (folder.getChildFile ("in.wav").getFullPathName().toRawUTF8(),
                                          folder.getChildFile ("take-12m.wav").getFullPathName().toRawUTF8()),
                                  0);
                   },
                   {"in.wav", "take", "30", "12"},
                   "it is the input file"},
        OutputCase{"FolderMissing", [] (const auto&) {}, {"in.wav", "missing/out", "16"}, "does not exist"},
        OutputCase{"FolderIsAFile", [] (const auto&) {}, {"in.wav", "in.wav/out", "16"}, "is not a folder"},
        OutputCase{"FolderNotWritable",
                   [] (const auto& folder)
                   {
                       const auto locked = folder.getChildFile ("locked");
                       ASSERT_TRUE (locked.createDirectory());
                       ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
                   },
                   {"in.wav", "locked/out", "16"},
                   "is not writable",
                   asAnOrdinaryUser},
        OutputCase{"AnEmptyFolderInTheWay",
                   [] (const auto& folder) { folder.getChildFile ("out-30m.wav").createDirectory(); },
                   {"in.wav", "out", "16", "30"},
                   "a folder of that name is in the way"},
        OutputCase{"AFolderWithFilesInTheWay",
                   [] (const auto& folder)
                   {
                       const auto inTheWay = folder.getChildFile ("out-30m.wav");
                       ASSERT_TRUE (inTheWay.createDirectory());
                       ASSERT_TRUE (inTheWay.getChildFile ("notes.txt").replaceWithText ("mine"));
                   },
                   {"in.wav", "out", "16", "30"},
                   "a folder of that name is in the way"},
        // 256 bytes with "-16m.wav".
        OutputCase{"ANameLongerThanTheFolderTakes",
                   [] (const auto&) {},
                   {"in.wav", juce::String::repeatedString ("a", 248), "16"},
                   "bytes long, longer than its folder takes (255)"}),
    [] (const auto& info) { return std::string (info.param.name); });

// The hidden temporary's name is our own and short: an output whose name is as long as the folder takes
// is written, and nothing else is left.
TEST_F (VardleHost, WritesAnOutputNameAsLongAsTheFolderTakes)
{
    write ("in.wav", goodWav());
    const auto prefix = juce::String::repeatedString ("a", 247); // 255 bytes with "-16m.wav"
    const auto run = runHost (folder, {vst3Bundle().getFullPathName(), "in.wav", prefix, "16"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (filesHere(), juce::StringArray (prefix + "-16m.wav", "in.wav"));
    EXPECT_EQ (readWav (folder.getChildFile (prefix + "-16m.wav")).getNumSamples(), 4800);
}

// A folder holding the built LV2 bundle (a link to it) among other files and folders, as a user's
// plug-in folder or the renders beside a bundle do.
juce::File lv2BundleAmongOtherFiles (const juce::File& folder)
{
    const auto plugins = folder.getChildFile ("plug-ins");
    plugins.getChildFile ("Other.lv2").createDirectory();
    plugins.getChildFile ("notes.txt").replaceWithText ("not a bundle");
    plugins.getChildFile ("take.wav").replaceWithText ("not a bundle either");
    const auto bundle = plugins.getChildFile ("Vardle.lv2");
    lv2Bundle().createSymbolicLink (bundle, false);
    return bundle;
}

// The environment the tests run vardle-host in: a temporary folder of its own (which the framework
// takes from TMPDIR) and a HOME of its own, so that no copy installed in ~/.lv2 is loaded instead of the
// bundle given by path.
struct OwnEnvironment
{
    explicit OwnEnvironment (const juce::File& folder)
        : temporary (folder.getChildFile ("tmp")), home (folder.getChildFile ("home"))
    {
        temporary.createDirectory();
        home.createDirectory();
    }

    // For runHost's shell prefix.
    juce::String exported() const
    {
        return "export TMPDIR='" + temporary.getFullPathName() + "' HOME='" + home.getFullPathName() + "'";
    }

    juce::StringArray leftInTemporary() const
    {
        juce::StringArray names;
        for (const auto& file : temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        return names;
    }

    juce::File temporary, home;
};

// A run that ends normally leaves nothing in the temporary folder, through either plug-in file; an LV2
// bundle given by path is loaded alone, whatever else its folder holds (lilv once printed three errors
// for each other entry there), for a render and for --info alike.
TEST_F (VardleHost, ANormalRunLeavesNothingInTheTemporaryFolderAndNoWordFromLilv)
{
    write ("in.wav", goodWav());
    const OwnEnvironment environment (folder);
    const auto lv2 = lv2BundleAmongOtherFiles (folder);
    for (const auto& args : {juce::StringArray{vst3Bundle().getFullPathName(), "in.wav", "out", "16"},
                             juce::StringArray{lv2.getFullPathName(), "in.wav", "lv2", "16"},
                             juce::StringArray{lv2.getFullPathName(), "--info"}})
    {
        const auto run = runHost (folder, args, environment.exported());
        SCOPED_TRACE (args.joinIntoString (" "));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.containsIgnoreCase ("error")) << run.output;
        EXPECT_FALSE (run.output.contains ("manifest")) << run.output;
        EXPECT_EQ (environment.leftInTemporary(), juce::StringArray()) << run.output;
    }
    EXPECT_EQ (readWav (folder.getChildFile ("lv2-16m.wav")).getNumSamples(), 4800);
}

// vardle-host started as a process of its own, its stdout and stderr into `log`, with the default
// action for the signals the tests send whatever this process inherited (under nohup SIGHUP is
// ignored, and an ignored signal stays ignored in vardle-host). Killed if a test ends before it does.
class HostProcess
{
public:
    // `environment`: NAME=value entries that replace or add to this process's own.
    HostProcess (const juce::StringArray& args, const juce::File& log,
                 const std::vector<std::string>& environment = {})
    {
        HostCommand command (args);
        auto& argv = command.argv;
        const auto logPath = log.getFullPathName().toStdString();
        std::vector<std::string> entries = environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            const auto name = text.substr (0, text.find ('=') + 1);
            if (std::none_of (environment.begin(), environment.end(),
                              [&] (const std::string& ours) { return ours.rfind (name, 0) == 0; }))
                entries.push_back (text);
        }
        std::vector<char*> envp;
        for (auto& entry : entries)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&files, 1, 2);
        sigset_t defaults, none;
        sigemptyset (&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset (&defaults, signal);
        sigemptyset (&none);
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn (&pid, argv[0], &files, &attributes, argv.data(), envp.data()) != 0)
            pid = 0;
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&files);
    }

    ~HostProcess()
    {
        if (pid > 0 && !status.has_value())
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool running()
    {
        int state = 0;
        if (!status.has_value() && waitpid (pid, &state, WNOHANG) == pid)
            status = state;
        return !status.has_value();
    }

    // The wait status, once the process has ended within `milliseconds`.
    std::optional<int> waitForEnd (int milliseconds)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
             running() && juce::Time::getMillisecondCounter() < deadline;)
            juce::Thread::sleep (5);
        return status;
    }

    pid_t pid = 0;

private:
    std::optional<int> status;
};

// The exit status a POSIX shell reports for a wait status ($?).
int asTheShellReports (int status)
{
    return WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// An interrupt in the middle of a render (SIGINT as Ctrl-C sends it, SIGTERM, SIGHUP) ends the process
// by that signal, as the shell sees it, with the hidden temporary removed, the existing file of the
// distance in progress byte for byte as it was, the files already finished whole and named, and nothing
// left in the temporary folder (the framework's LV2 hosting keeps a folder there while it lives, and so
// does the host for an LV2 bundle given by path).
struct Interrupt
{
    const char* name;
    int signal;
    const char* signalName;
    std::vector<juce::String> distances; // interrupted while rendering the last
    bool lv2 = false;                    // through the LV2 bundle among other files, else the VST3
};

void PrintTo (const Interrupt& interrupt, std::ostream* out)
{
    *out << interrupt.name;
}

class Interrupted : public VardleHost, public ::testing::WithParamInterface<Interrupt>
{
};

TEST_P (Interrupted, EndsByTheSignalWithNoTemporaryAndTheExistingFileKept)
{
    const auto& param = GetParam();
    // Two minutes of stereo in blocks of 4 samples: seconds of rendering for each file, against the
    // milliseconds between seeing the temporary and signalling.
    const juce::int64 frames = 48000 * 120;
    const auto input = write ("in.wav", craftWav (wav (2, 48000, 16, 1, frames)));
    const juce::MemoryBlock old ("an earlier render", 17);
    const auto inProgress = "out-" + param.distances.back() + "m";
    write (inProgress + ".wav", old);
    const auto log = folder.getChildFile ("host.log");
    const auto renders = folder.getChildFile ("renders");
    ASSERT_TRUE (renders.createDirectory());
    const OwnEnvironment environment (renders);
    const auto plugin = param.lv2 ? lv2BundleAmongOtherFiles (renders) : vst3Bundle();

    juce::StringArray args{"--block", "4", plugin.getFullPathName(), input.getFullPathName(),
                           folder.getChildFile ("out").getFullPathName()};
    for (const auto& metres : param.distances)
        args.add (metres);
    HostProcess host (args, log,
                      {"TMPDIR=" + environment.temporary.getFullPathName().toStdString(),
                       "HOME=" + environment.home.getFullPathName().toStdString()});
    ASSERT_GT (host.pid, 0);

    // Polled, not timed: the last file's render is under way once the files before it are there and a
    // hidden temporary is.
    const auto rendering = [&]
    {
        const auto here = filesHere();
        for (size_t i = 0; i + 1 < param.distances.size(); ++i)
            if (!here.contains ("out-" + param.distances[i] + "m.wav"))
                return false;
        for (const auto& name : here)
            if (name.startsWith (".vardle-host-"))
                return true;
        return false;
    };
    for (const auto deadline = juce::Time::getMillisecondCounter() + 120000;
         !rendering() && host.running() && juce::Time::getMillisecondCounter() < deadline;)
        juce::Thread::sleep (2);
    ASSERT_TRUE (rendering()) << "no temporary for " << inProgress << ": " << log.loadFileAsString();
    ASSERT_EQ (kill (host.pid, param.signal), 0);
    const auto status = host.waitForEnd (120000);
    ASSERT_TRUE (status.has_value()) << "still running two minutes after the signal";

    const auto said = log.loadFileAsString();
    EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == param.signal) << said;
    EXPECT_EQ (asTheShellReports (*status), 128 + param.signal) << said;
    EXPECT_TRUE (said.contains (juce::String ("vardle-host: interrupted by ") + param.signalName)) << said;

    EXPECT_EQ (environment.leftInTemporary(), juce::StringArray()) << said;

    juce::StringArray expected{"host.log", "in.wav", "renders"};
    for (const auto& metres : param.distances)
        expected.add ("out-" + metres + "m.wav");
    expected.sort (false);
    EXPECT_EQ (filesHere().joinIntoString (" "), expected.joinIntoString (" ")) << said;
    juce::MemoryBlock now;
    folder.getChildFile (inProgress + ".wav").loadFileAsData (now);
    EXPECT_EQ (now, old);
    for (size_t i = 0; i + 1 < param.distances.size(); ++i)
    {
        const auto finished = folder.getChildFile ("out-" + param.distances[i] + "m.wav");
        auto stream = finished.createInputStream();
        ASSERT_NE (stream, nullptr) << finished.getFileName() << " is missing";
        juce::WavAudioFormat wavFormat;
        std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (stream.release(), true));
        ASSERT_NE (reader, nullptr) << finished.getFileName();
        EXPECT_EQ (reader->lengthInSamples, frames) << finished.getFileName();
        EXPECT_TRUE (said.contains (finished.getFullPathName())) << said;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Signals, Interrupted,
    ::testing::Values (Interrupt{"Sigint", SIGINT, "SIGINT", {"16"}},
                       Interrupt{"Sigterm", SIGTERM, "SIGTERM", {"16"}},
                       Interrupt{"Sighup", SIGHUP, "SIGHUP", {"16"}},
                       Interrupt{"SigintOnFileTwo", SIGINT, "SIGINT", {"8", "16"}},
                       Interrupt{"SigintLv2", SIGINT, "SIGINT", {"16"}, true},
                       Interrupt{"SigtermLv2OnFileTwo", SIGTERM, "SIGTERM", {"8", "16"}, true}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
#endif
