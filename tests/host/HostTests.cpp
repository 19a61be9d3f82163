// The built plug-in files as a host sees them: loaded by path through the framework's own VST3 and
// LV2 hosting classes, asked what they are, given state, and run at several rates in irregular blocks
// with the distance automated. The audio must equal, sample for sample, the street engine driven
// directly with the same input and the same distances.
#include "BuildPaths.h"
#include "PluginHost.h"
#include "StateBlocks.h"
#include "StreetEngine.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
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

// The framework's LV2 hosting finds plug-ins by URI in ~/.lv2 and the system folders and ignores
// LV2_PATH. A scratch home whose .lv2 holds only a link to the freshly built bundle makes sure the
// tests load that bundle, not an installed copy.
class ScratchHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("vardle-host-tests-" + juce::String (getpid()) + "-" +
                                  juce::String::toHexString (juce::Random().nextInt64()));
        home.getChildFile (".lv2").createDirectory();
        lv2Bundle().createSymbolicLink (home.getChildFile (".lv2").getChildFile ("Vardle.lv2"), true);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { home.deleteRecursively (false); }

private:
    juce::File home;
};

[[maybe_unused]] auto* const scratchHome = ::testing::AddGlobalTestEnvironment (new ScratchHome);

struct Format
{
    const char* name;
    std::function<juce::File()> bundle;
};

// Test names and messages show the format, not the bytes of the record.
[[maybe_unused]] void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

class Hosted : public ::testing::TestWithParam<Format>
{
protected:
    static void SetUpTestSuite() { formats = pluginhost::makeFormatManager(); }
    static void TearDownTestSuite() { formats.reset(); }

    bool isVst3() const { return juce::String (GetParam().name) == "VST3"; }

    juce::PluginDescription describe()
    {
        juce::PluginDescription description;
        juce::String error;
        EXPECT_TRUE (
            pluginhost::describe (*formats, GetParam().bundle().getFullPathName(), description, error))
            << error;
        return description;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 1024)
    {
        juce::String error;
        auto instance = pluginhost::load (*formats, describe(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter& distanceOf (juce::AudioProcessor& plugin)
    {
        auto* parameter = pluginhost::findParameter (plugin, "Distance");
        if (parameter == nullptr)
            throw std::runtime_error ("no Distance parameter");
        return *parameter;
    }

    // The distance in metres that the plug-in takes from a hosted parameter value. A VST3 host
    // speaks the plug-in's own normalised scale (8 x 10^x); an LV2 host sends plain metres on a
    // linear scale over the declared range, which the plug-in maps onto its scale and back. Where the
    // shortest decimal near 8 x 10^x maps back onto the same normalised value, the plug-in takes
    // that decimal (so 16 stays 16 rather than 15.99999905).
    float metresFor (float hostedValue) const
    {
        const auto toNormalised = [] (float metres) { return std::log (metres / 8.0f) / std::log (10.0f); };
        const auto fromNormalised = [&] (float x)
        {
            x = juce::jlimit (0.0f, 1.0f, x);
            const auto metres = std::pow (10.0f, x) * 8.0f;
            double scale = 1.0;
            for (int decimals = 0; decimals <= 5; ++decimals, scale *= 10.0)
            {
                const auto candidate = (float)(std::round ((double)metres * scale) / scale);
                if (candidate == metres)
                    break;
                if (candidate >= 8.0f && candidate <= 80.0f && toNormalised (candidate) == x)
                    return candidate;
            }
            return metres;
        };
        if (isVst3())
            return juce::jlimit (8.0f, 80.0f, fromNormalised (hostedValue));
        const auto plain = juce::NormalisableRange<float> (8.0f, 80.0f).convertFrom0to1 (hostedValue);
        const auto held = juce::jlimit (8.0f, 80.0f, plain);
        return juce::jlimit (8.0f, 80.0f, fromNormalised (toNormalised (held)));
    }

    static void processSilence (juce::AudioPluginInstance& plugin, int samples = 256)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels()), samples);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    static inline std::unique_ptr<juce::AudioPluginFormatManager> formats;
};

TEST_P (Hosted, DescribesItselfAsVardle)
{
    const auto description = describe();
    EXPECT_EQ (description.name, "Vardle");
    EXPECT_EQ (description.manufacturerName, "Quorrin");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    if (isVst3())
    {
        EXPECT_EQ (description.version, VARDLE_EXPECTED_VERSION);
        EXPECT_EQ (description.category, "Fx");
    }
    else
    {
        // LV2 plug-ins are known by their URI; the version lives in the bundle's description
        // (checked with lv2info in the LV2 tools test), which the framework's host does not read.
        EXPECT_EQ (description.fileOrIdentifier, VARDLE_EXPECTED_LV2_URI);
    }

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Vardle");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    // LV2 has no notion of a tail; the VST3 client reports the processor's.
    if (isVst3())
    {
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 3.0);
    }
}

TEST_P (Hosted, HasStereoBusesAndAcceptsMonoOrStereoIntoStereo)
{
    // Asked before the plug-in is prepared: a running VST3 instance is not asked at all.
    juce::String error;
    auto plugin = formats->createPluginInstance (describe(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
    // The LV2 file has fixed stereo ports; a VST3 host may switch the input to mono.
    if (isVst3())
    {
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (
            layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    }
}

TEST_P (Hosted, OffersOneProgramNamedDefault)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    if (!isVst3())
    {
        // The LV2 client publishes the program as a preset.
        EXPECT_EQ (plugin->getNumPrograms(), 1);
        EXPECT_EQ (plugin->getProgramName (0), "Default");
        return;
    }
    // The framework's VST3 host lists programs only through a program-change parameter, which a
    // single program does not get; ask the component's program list directly, as other hosts do.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**)&units),
               Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);
    EXPECT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    EXPECT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 name{};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ (
        juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))),
        "Default");
    units->release();
}

TEST_P (Hosted, ShowsTheDistanceParameter)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto& distance = distanceOf (*plugin);
    EXPECT_EQ (distance.getName (100), "Distance");
    EXPECT_TRUE (distance.isAutomatable());
    if (isVst3())
    {
        EXPECT_EQ (distance.getLabel(), "m");
        EXPECT_NEAR (distance.getDefaultValue(), 0.30103f, 1e-5f);
        EXPECT_NEAR (distance.getValue(), 0.30103f, 1e-5f);
        EXPECT_EQ (distance.getCurrentValueAsText(), "16 m");
        EXPECT_EQ (distance.getText (0.0f, 100), "8.0 m");
        EXPECT_EQ (distance.getText (0.0413927f, 100), "8.8 m");
        EXPECT_EQ (distance.getText (0.5f, 100), "25 m");
        EXPECT_EQ (distance.getText (1.0f, 100), "80 m");
        EXPECT_NEAR (distance.getValueForText ("40 m"), 0.69897f, 1e-5f);
        EXPECT_NEAR (distance.getValueForText ("-20"), 0.39794f, 1e-5f);
        EXPECT_EQ (distance.getValueForText ("far"), 0.0f);
    }
    else
    {
        // LV2 declares plain metres with their range and default; texts are the host's own.
        EXPECT_NEAR (distance.getDefaultValue(), (16.0f - 8.0f) / 72.0f, 1e-6f);
        EXPECT_NEAR (distance.getValue(), (16.0f - 8.0f) / 72.0f, 1e-6f);
        EXPECT_NEAR (distance.getValueForText ("40"), (40.0f - 8.0f) / 72.0f, 1e-6f);
    }
}

TEST_P (Hosted, StateOfOneInstanceRestoresAnother)
{
    auto first = load();
    auto second = load();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    pluginhost::setParameterFromText (distanceOf (*first), "40");
    processSilence (*first);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int)state.getSize());
    processSilence (*second);
    EXPECT_NEAR (distanceOf (*second).getValue(), distanceOf (*first).getValue(), 1e-6f);
    EXPECT_NE (distanceOf (*second).getValue(), distanceOf (*second).getDefaultValue());

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, state);
}

// A state block of the plug-in's own ("VC2!", the text's length, the text, a zero byte) as the
// framework's hosting keeps it for the format: for VST3 the component's state in base64 inside an XML
// block of the host's, for LV2 the plug-in's state string inside the preset that lilv writes. The
// template is a state that a hosted instance gave, so the crafted one differs only in the block.
juce::MemoryBlock hostedStateHolding (const juce::String& xmlText, bool vst3, const juce::MemoryBlock& hosted)
{
    const auto block = stateblocks::blockFromXmlText (xmlText);
    juce::MemoryBlock result;
    if (vst3)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (state, result);
        return result;
    }
    const auto preset = hosted.toString();
    const auto key = preset.indexOf (":StateString> \"");
    const auto open = preset.indexOfChar (key, '"');
    const auto close = preset.indexOfChar (open + 1, '"');
    if (key < 0 || open < 0 || close < 0)
        return {};
    const auto crafted = preset.substring (0, open + 1) + block.toBase64Encoding() + preset.substring (close);
    result.append (crafted.toRawUTF8(), crafted.getNumBytesAsUTF8());
    return result;
}

TEST_P (Hosted, CraftedStatesLeaveTheDistanceAndTheHostAlone)
{
    // Deep nesting that the framework's XML reader would recurse into until the host's stack
    // overflows, hidden where a reader of its own would see quoted values; and blocks cut short.
    const auto deep = juce::String::repeatedString ("<a>", 50000);
    const auto param = juce::String ("<PARAM id=\"distance\" value=\"50\"/>");
    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"a whole state", "<STATE>" + param + "</STATE>", true},
        {"nesting behind a quote in a closing tag", "<STATE><b></b q=\">" + deep + "\">" + param + "</STATE>",
         false},
        {"nesting behind a quote in the declaration",
         "<?xml version=\"1.0\" q=\"?><STATE>" + deep + "\"?>" + param, false},
        {"nesting behind a comment", "<STATE><!-- \" -->" + deep + param + "</STATE>", false},
        {"cut short in the root's start tag", "<STATE id=", false},
        {"cut short in the root's closing tag", "<STATE>" + param + "</STATE", false},
    };
    for (const auto& c : cases)
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        pluginhost::setParameterFromText (distanceOf (*plugin), "30");
        processSilence (*plugin);
        const auto before = distanceOf (*plugin).getValue();
        juce::MemoryBlock hosted;
        plugin->getStateInformation (hosted);

        const auto crafted = hostedStateHolding (c.text, isVst3(), hosted);
        ASSERT_GT (crafted.getSize(), 0u) << c.name;
        plugin->setStateInformation (crafted.getData(), (int)crafted.getSize());
        processSilence (*plugin);
        if (c.accepted)
            EXPECT_NEAR (metresFor (distanceOf (*plugin).getValue()), 50.0f, 1e-3f) << c.name;
        else
            EXPECT_EQ (distanceOf (*plugin).getValue(), before) << c.name;
    }
}

juce::AudioBuffer<float> phrase (double rate, int samples)
{
    // Plucked-like bursts with different left and right, so the stereo paths are exercised.
    juce::AudioBuffer<float> buffer (2, samples);
    juce::Random random (42);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples; ++i)
        {
            const auto t = (double)(i % (int)(rate * 0.25)) / rate;
            const auto envelope = std::exp (-t * (channel == 0 ? 9.0 : 14.0));
            const auto tone =
                std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 220.0 : 331.0) * t);
            buffer.setSample (channel, i,
                              (float)(0.4 * envelope * tone) + 0.02f * (random.nextFloat() - 0.5f));
        }
    return buffer;
}

struct RenderCase
{
    double rate;
};

class HostedRender : public Hosted
{
};

TEST_P (HostedRender, EqualsTheEngineDrivenDirectlyAtEveryRate)
{
    const std::vector<int> sizes{1, 7, 64, 333, 1024, 31, 32, 33, 500, 2, 999, 128};
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        auto plugin = load (rate, 1024);
        ASSERT_NE (plugin, nullptr);
        auto& distance = distanceOf (*plugin);
        const int total = (int)(rate * 1.2);
        const auto input = phrase (rate, total);

        // Automation: change points in samples, as the texts a user would type.
        const std::vector<pluginhost::ParameterChange> changes{{(int)(rate * 0.25), "40"},
                                                               {(int)(rate * 0.5), "8.5"},
                                                               {(int)(rate * 0.7), "80"},
                                                               {(int)(rate * 0.95), "12.5"}};
        pluginhost::RenderOptions options;
        options.blockSizes = sizes;
        options.changes = changes;

        // The reference: the engine, prepared the same way, given each change's distance from its sample.
        // The distance each change gives is the one the host's parameter value stands for.
        std::vector<float> metresAfterChange;
        for (const auto& change : changes)
            metresAfterChange.push_back (metresFor (distance.getValueForText (change.text)));

        const auto hosted = pluginhost::render (*plugin, input, options);

        juce::ScopedNoDenormals noDenormals;
        StreetEngine engine;
        engine.prepare (rate);
        float target = metresFor (distance.getDefaultValue());
        engine.setDistance ((double)target);
        juce::AudioBuffer<float> reference (input);
        size_t nextChange = 0, nextSize = 0;
        for (int start = 0; start < total;)
        {
            const int length = juce::jmin (sizes[nextSize], total - start);
            nextSize = (nextSize + 1) % sizes.size();
            // Each change from its own sample on: a block that holds one runs in two parts.
            for (int part = start, end = start + length; part < end;)
            {
                while (nextChange < changes.size() && changes[nextChange].sample <= part)
                    target = metresAfterChange[nextChange++];
                const int partEnd =
                    nextChange < changes.size() ? juce::jmin (end, (int)changes[nextChange].sample) : end;
                float* channels[] = {reference.getWritePointer (0, part),
                                     reference.getWritePointer (1, part)};
                engine.targetDistance = juce::jlimit (8.0, 80.0, (double)target);
                engine.process (channels, 2, partEnd - part);
                part = partEnd;
            }
            start += length;
        }

        int firstDifference = -1;
        for (int i = 0; i < total && firstDifference < 0; ++i)
            for (int channel = 0; channel < 2; ++channel)
            {
                ASSERT_TRUE (std::isfinite (hosted.getSample (channel, i))) << "sample " << i;
                if (hosted.getSample (channel, i) != reference.getSample (channel, i))
                    firstDifference = i;
            }
        EXPECT_EQ (firstDifference, -1)
            << "hosted " << hosted.getSample (0, std::max (0, firstDifference)) << " reference "
            << reference.getSample (0, std::max (0, firstDifference));
        // The automation really moved the sound: after the first change the output differs from a
        // render that stays at the default distance.
        auto still = load (rate, 1024);
        pluginhost::RenderOptions unmoved;
        unmoved.blockSizes = sizes;
        const auto atDefault = pluginhost::render (*still, input, unmoved);
        const int from = (int)(rate * 0.3);
        float largest = 0.0f;
        for (int i = from; i < total; ++i)
            largest = std::max (largest, std::abs (hosted.getSample (0, i) - atDefault.getSample (0, i)));
        EXPECT_GT (largest, 1e-3f);
        for (int i = 0; i < changes.front().sample; ++i)
            ASSERT_EQ (hosted.getSample (0, i), atDefault.getSample (0, i)) << i;
    }
}

// The block sizes of blocks of `size` over `total` samples, cut also at each of `samples`.
std::vector<int> blocksCutAt (int total, int size, const std::vector<pluginhost::ParameterChange>& samples)
{
    std::vector<int> cuts;
    for (int start = 0; start < total; start += size)
        cuts.push_back (start);
    for (const auto& change : samples)
        cuts.push_back ((int)change.sample);
    cuts.push_back (total);
    std::sort (cuts.begin(), cuts.end());
    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());
    std::vector<int> sizes;
    for (size_t i = 1; i < cuts.size(); ++i)
        sizes.push_back (cuts[i] - cuts[i - 1]);
    return sizes;
}

TEST_P (HostedRender, AChangeInsideABlockRendersAsIfABlockStartedThere)
{
    // Blocks of 512 over 4800 samples: changes inside a block, inside the last one (no block starts
    // after 4608), several inside one block (two at one sample), and on block starts. Each render
    // equals, bit for bit, the render whose blocks are cut by hand at every change's sample, so that
    // each falls on a block's start; it equals the render without changes up to the first change and
    // differs from there on.
    struct Case
    {
        const char* name;
        std::vector<pluginhost::ParameterChange> changes;
    };
    const Case cases[] = {
        {"inside a block", {{700, "80"}}},
        {"inside the last block", {{4700, "80"}}},
        {"several inside one block", {{2100, "8"}, {2200, "80"}, {2200, "12.5"}, {2500, "40"}}},
        {"on block starts", {{1024, "80"}, {4608, "8"}}},
    };
    const int total = 4800;
    const auto input = phrase (48000.0, total);
    const auto renderWith =
        [&] (const std::vector<int>& sizes, const std::vector<pluginhost::ParameterChange>& changes)
    {
        auto plugin = load (48000.0, 512);
        pluginhost::RenderOptions options;
        options.blockSizes = sizes;
        options.changes = changes;
        return plugin == nullptr ? juce::AudioBuffer<float>() : pluginhost::render (*plugin, input, options);
    };
    const auto unchanged = renderWith ({512}, {});
    ASSERT_EQ (unchanged.getNumSamples(), total);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = renderWith ({512}, c.changes);
        const auto cutByHand = renderWith (blocksCutAt (total, 512, c.changes), c.changes);
        ASSERT_EQ (rendered.getNumSamples(), total);
        ASSERT_EQ (cutByHand.getNumSamples(), total);
        const int first = (int)c.changes.front().sample;
        bool differs = false;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < total; ++i)
            {
                ASSERT_EQ (rendered.getSample (channel, i), cutByHand.getSample (channel, i))
                    << "channel " << channel << ", sample " << i;
                if (i < first)
                    ASSERT_EQ (rendered.getSample (channel, i), unchanged.getSample (channel, i))
                        << "channel " << channel << ", sample " << i;
                else
                    differs = differs || rendered.getSample (channel, i) != unchanged.getSample (channel, i);
            }
        EXPECT_TRUE (differs);
    }
}

TEST_P (HostedRender, StaysFiniteAndNormalUnderRandomAutomation)
{
    // As plug-in validators do: random block sizes from 1 to 1024 and a new random distance before
    // many blocks; no NaN, infinity or subnormal may come out.
    for (double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        auto plugin = load (rate, 1024);
        ASSERT_NE (plugin, nullptr);
        auto& distance = distanceOf (*plugin);
        juce::Random random (99);
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        for (int block = 0; block < 400; ++block)
        {
            const int length = 1 + random.nextInt (1024);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, length);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    view.setSample (channel, i, block > 300 ? 0.0f : random.nextFloat() - 0.5f);
            if (random.nextInt (3) == 0)
                distance.setValueNotifyingHost (random.nextFloat());
            plugin->processBlock (view, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                {
                    const auto v = view.getSample (channel, i);
                    ASSERT_TRUE (std::isfinite (v)) << "block " << block;
                    ASSERT_TRUE (v == 0.0f || std::fpclassify (v) == FP_NORMAL)
                        << "subnormal in block " << block;
                }
        }
    }
}

TEST_P (HostedRender, MonoInputEqualsTheEngineFedOneChannel)
{
    if (!isVst3())
        GTEST_SKIP() << "the LV2 file has fixed stereo ports";
    juce::String error;
    auto plugin = formats->createPluginInstance (describe(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 1);

    juce::AudioBuffer<float> input (1, 24000);
    input.copyFrom (0, 0, phrase (48000.0, 24000), 0, 0, 24000);
    pluginhost::RenderOptions options;
    options.blockSizes = {512, 100, 37};
    const auto hosted = pluginhost::render (*plugin, input, options);

    juce::ScopedNoDenormals noDenormals;
    StreetEngine engine;
    engine.setDistance (metresFor (distanceOf (*plugin).getDefaultValue()));
    engine.prepare (48000.0);
    juce::AudioBuffer<float> reference (2, 24000);
    reference.copyFrom (0, 0, input, 0, 0, 24000);
    reference.clear (1, 0, 24000);
    size_t nextSize = 0;
    for (int start = 0; start < 24000;)
    {
        const int length = juce::jmin (options.blockSizes[nextSize], 24000 - start);
        nextSize = (nextSize + 1) % options.blockSizes.size();
        float* channels[] = {reference.getWritePointer (0, start), reference.getWritePointer (1, start)};
        engine.process (channels, 1, length);
        start += length;
    }
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 24000; ++i)
            ASSERT_EQ (hosted.getSample (channel, i), reference.getSample (channel, i))
                << channel << ", " << i;
}

TEST_P (HostedRender, BypassPassesTheInputThrough)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto input = phrase (48000.0, 24000);
    pluginhost::RenderOptions options;
    options.blockSizes = {512, 77, 300};
    options.bypassed = true;
    const auto output = pluginhost::render (*plugin, input, options);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i)) << channel << ", " << i;
}

TEST_P (HostedRender, PassesAudioThroughAtAbsurdRatesAndRendersAgainAtAUsualOne)
{
    // A host asking for 1 or 5 GHz gets the input back untouched instead of gigabytes allocated or an
    // exception; prepared again at 48 kHz the same instance renders as a fresh one.
    const auto input = phrase (48000.0, 8192);
    pluginhost::RenderOptions options;
    options.blockSizes = {512, 77, 300};
    auto fresh = load (48000.0, 512);
    ASSERT_NE (fresh, nullptr);
    const auto expected = pluginhost::render (*fresh, input, options);
    for (const double rate : {1e9, 5e9})
    {
        SCOPED_TRACE (rate);
        auto plugin = load (rate, 512);
        ASSERT_NE (plugin, nullptr);
        const auto passed = pluginhost::render (*plugin, input, options);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (passed.getSample (channel, i), input.getSample (channel, i))
                    << channel << ", " << i;

        plugin->releaseResources();
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        const auto again = pluginhost::render (*plugin, input, options);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (again.getSample (channel, i), expected.getSample (channel, i))
                    << channel << ", " << i;
    }
}

// What vardle-host writes: a fixed distance from the first sample, whichever file renders it.
class FixedDistance : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { formats = pluginhost::makeFormatManager(); }
    static void TearDownTestSuite() { formats.reset(); }

    static pluginhost::FixedRender renderAt (const juce::File& bundle, const juce::AudioBuffer<float>& input,
                                             const juce::String& metres)
    {
        juce::PluginDescription description;
        juce::String error;
        EXPECT_TRUE (pluginhost::describe (*formats, bundle.getFullPathName(), description, error)) << error;
        auto result = pluginhost::renderAt (*formats, description, input, 48000.0, 512, "Distance", metres);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        return result;
    }

    // The engine prepared at the distance itself, fed `channels` input channels.
    static juce::AudioBuffer<float> engineAt (double metres, const juce::AudioBuffer<float>& input,
                                              int channels)
    {
        juce::ScopedNoDenormals noDenormals;
        StreetEngine engine;
        engine.prepare (48000.0);
        engine.setDistance (metres);
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            out.copyFrom (channel, 0, input, juce::jmin (channel, input.getNumChannels() - 1), 0,
                          input.getNumSamples());
        for (int start = 0; start < input.getNumSamples(); start += 512)
        {
            float* pointers[] = {out.getWritePointer (0, start), out.getWritePointer (1, start)};
            engine.targetDistance = metres;
            engine.process (pointers, channels, juce::jmin (512, input.getNumSamples() - start));
        }
        return out;
    }

    static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = a.getNumSamples() == b.getNumSamples() ? 0.0f : 1.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                worst = std::max (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return worst;
    }

    static inline std::unique_ptr<juce::AudioPluginFormatManager> formats;
};

TEST_F (FixedDistance, BothFilesRenderTheSameDistanceFromTheFirstSample)
{
    const auto input = phrase (48000.0, 48000);
    for (const auto* metres : {"40", "8", "80", "12.5"})
    {
        const auto vst3 = renderAt (vst3Bundle(), input, metres);
        const auto lv2 = renderAt (lv2Bundle(), input, metres);
        EXPECT_LE (largestDifference (vst3.output, lv2.output), 1e-6f) << metres;
        // And that is the distance itself, not a glide towards it: the engine prepared there.
        const auto reference = engineAt (juce::String (metres).getDoubleValue(), input, 2);
        EXPECT_LE (largestDifference (vst3.output, reference), 1e-6f) << metres;
        EXPECT_LE (largestDifference (lv2.output, reference), 1e-6f) << metres;
    }
}

TEST_F (FixedDistance, MonoInputIsACentredSourceInBothFiles)
{
    // The VST3 takes a mono file through its mono input; the LV2, whose ports are stereo, gets the
    // same signal on both inputs: the same street either way.
    juce::AudioBuffer<float> mono (1, 48000);
    mono.copyFrom (0, 0, phrase (48000.0, 48000), 0, 0, 48000);
    const auto vst3 = renderAt (vst3Bundle(), mono, "40");
    const auto lv2 = renderAt (lv2Bundle(), mono, "40");
    EXPECT_EQ (vst3.inputLayout, "mono");
    EXPECT_EQ (lv2.inputLayout, "stereo");
    EXPECT_LE (largestDifference (vst3.output, engineAt (40.0, mono, 1)), 1e-6f);
    EXPECT_LE (largestDifference (lv2.output, engineAt (40.0, mono, 2)), 1e-6f);
    EXPECT_LE (largestDifference (vst3.output, lv2.output), 1e-6f);
    // Not what a plain copy into the first input gives (a source hard left, quieter).
    juce::AudioBuffer<float> leftOnly (2, 48000);
    leftOnly.clear();
    leftOnly.copyFrom (0, 0, mono, 0, 0, 48000);
    EXPECT_GT (largestDifference (lv2.output, engineAt (40.0, leftOnly, 2)), 1e-3f);
}

const auto formatsUnderTest = ::testing::Values (Format{"VST3", vst3Bundle}, Format{"LV2", lv2Bundle});
const auto formatName = [] (const auto& info) { return std::string (info.param.name); };

INSTANTIATE_TEST_SUITE_P (Files, Hosted, formatsUnderTest, formatName);
INSTANTIATE_TEST_SUITE_P (Files, HostedRender, formatsUnderTest, formatName);
} // namespace
