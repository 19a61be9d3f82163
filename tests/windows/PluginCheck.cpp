// vardle_plugin_check: loads the built plug-in files through the framework's own hosting code, as
// a host does, and checks what a host sees: identity, buses, tail, latency, programs, the distance
// parameter and its texts, state carried from one instance to another, bypass, the editor (opened
// in a real window, resized, dragged with the real pointer and pictured: EditorChecks), and audio
// rendered at 44.1, 48 and 96 kHz in irregular blocks with the distance automated. It also
// reads the files through their own exports (the VST3 factory, the LV2 descriptors) and the LV2
// bundle's .ttl files, and round-trips the framework's image and gzip codecs.
//
// The same source is built for Linux and, cross-built, for Windows (run under wine). The Linux
// build writes its renders (--write-renders); the Windows build compares its own renders with them
// (--compare-renders), so both platforms are shown to produce the same audio.
//
//   vardle_plugin_check [--vst3 <Vardle.vst3>] [--lv2 <Vardle.lv2>]
//                       [--write-renders <dir> | --compare-renders <dir>] [--tolerance <t>]
//                       [--no-editor] [--screenshots <dir>]
//
// Exit code 0 when every check passes, 1 when one fails, 2 on a usage error.

#include "CheckReport.h"
#include "EditorChecks.h"
#include "OutsideText.h"
#include "ToolApplication.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Command-line settings, filled by parseArguments and read by runAll and Checks. An empty File
// means the option was not given.
struct Options
{
    juce::File vst3, lv2;
    juce::File writeDir, compareDir, screenshotDir;
    // Largest absolute per-sample difference that compare allows. --tolerance replaces it through
    // getDoubleValue, so text that is not a number gives 0.
    double tolerance = 1.0e-6;
    bool editor = true;
};

// Set before the tool application starts and only read after that.
Options options;

//==============================================================================
// The deterministic test signal. Built from integer arithmetic and exact float operations only (no
// maths library calls), so the Linux and the Windows build feed bit-identical input.
class Signal
{
public:
    // Each call advances the one shared generator, so the sample stream depends on the order of
    // calls. bypass and render both take channel 0 then channel 1 for each sample, and must keep
    // doing so for both builds to get equal input.
    float next (int channel)
    {
        state = state * 1664525u + 1013904223u; // the classic 32-bit LCG
        // The state read as a signed 32-bit number, divided by 2^31, gives noise in [-1, 1).
        const auto noise = (float)(int32_t)state / 2147483648.0f;
        // Each channel has its own period, 101 and 257 samples, counted by its own index.
        const auto period = channel == 0 ? 101 : 257;
        const auto phase = (float)(index[channel] % period) / (float)period;
        ++index[channel];
        // Triangle: phase 0 gives 1 and phase 0.5 gives -1. Saw: rises from -1 toward 1. The sum
        // stays within ±0.45.
        const auto tone = channel == 0 ? 4.0f * std::abs (phase - 0.5f) - 1.0f // triangle
                                       : 2.0f * phase - 1.0f;                  // saw
        return 0.3f * tone + 0.15f * noise;
    }

private:
    // Each Signal starts from the same seed, so every render and the bypass check get the same
    // input from their first sample.
    uint32_t state = 12345u;
    // Samples taken per channel. They set the tone's phase independently of the shared noise
    // state.
    int64_t index[2]{};
};

// Irregular block sizes, every one of them within the prepared maximum.
constexpr int maxBlock = 1024;
// render cycles through these sizes. One cycle is 3873 samples, so 1.8 s at 48 kHz (86400 samples)
// takes about 22 cycles and ends with a shortened block.
constexpr int blockSizes[] = {1, 7, 31, 32, 33, 64, 127, 480, 512, 1024, 5, 256, 999, 2, 300};

// The distance automation: from this time on (in seconds), the distance in metres.
struct AutomationPoint
{
    // Time from which the point applies. render applies it at the first block that starts at or
    // after it.
    double seconds;
    // Distance in metres, turned into a parameter value by normalisedFor.
    double metres;
};
// Points in rising time order. render's while loop relies on this order to apply each point once.
constexpr AutomationPoint automation[] = {{0.25, 40.0}, {0.6, 8.0}, {0.9, 80.0}, {1.2, 12.0}, {1.45, 25.0}};
// With silentFromSeconds, the last 0.4 s of each render is the plug-in's response to zero input.
constexpr double renderSeconds = 1.8;
constexpr double silentFromSeconds = 1.4; // the input stops here; the tail decays into silence

// Logarithmic mapping: 8 m gives 0, 16 m gives 0.30103, 80 m gives 1, and 8 × 10^0.5 ≈ 25.3 m
// gives 0.5.
double normalisedFor (double metres)
{
    return std::log10 (metres / 8.0);
}

//==============================================================================
std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                           const juce::String& identifier, double sampleRate,
                                                           juce::String& error)
{
    // For VST3 the identifier is a path, for LV2 a URI; the format interprets it.
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    if (types.isEmpty())
    {
        error = "no plug-in found in " + identifier;
        return {};
    }
    // Only the first description found is used. Every instance is created with maxBlock as its
    // largest block, and render never exceeds it. On failure createInstanceFromDescription may
    // fill error.
    return format.createInstanceFromDescription (*types[0], sampleRate, maxBlock, error);
}

// Matches the name as read up to 100 characters and returns the first match, or null when none
// exists.
juce::AudioProcessorParameter* findDistance (juce::AudioPluginInstance& instance)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == "Distance")
            return p;
    return nullptr;
}

// Runs stereo 64-sample blocks of silence. The buffer is cleared each time because processBlock
// replaces it in place. The caller must have called prepareToPlay.
void processSilence (juce::AudioPluginInstance& instance, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
    }
}

//==============================================================================
// One plug-in file under test: its format, how to find it and what differs between the formats.
struct Subject
{
    juce::String name; // "VST3" or "LV2"
    // Returns the format object that runAll owns, so each check can load fresh instances. That
    // object must outlive the Checks.
    std::function<juce::AudioPluginFormat&()> format;
    // Passed unchanged to createInstance for every instance the checks load.
    juce::String identifier; // the file for VST3, the URI for LV2
    // What the framework's LV2 hosting cannot show: it answers a tail of 0 and no version, an LV2
    // plug-in's ports fix its layout, and a parameter travels as its plain value (8..80, mapped
    // linearly) with no text or label of the plug-in's. The bundle's .ttl files say the rest.
    bool isLv2 = false;
};

// All checks for one Subject, tallied in report. run returns the number of failures.
class Checks
{
public:
    // report is built from subject.name after the move. This works because subject is declared
    // before report, and members are initialised in declaration order.
    explicit Checks (Subject s) : subject (std::move (s)), report (subject.name) {}

    int run()
    {
        juce::String error;
        // This instance is shared by identity, buses, timing, parameter, state (as its source) and
        // the editor checks. The other checks load instances of their own.
        auto instance = createInstance (subject.format(), subject.identifier, 48000.0, error);
        // When loading fails, nothing else can be checked. The loader's error text is appended to
        // the message.
        if (!report.expect (instance != nullptr, "loads " + subject.identifier + " " + error))
            return report.failures;

        identity (*instance);
        if (subject.isLv2)
            bundleFiles();
        buses (*instance);
        timing (*instance);
        parameter (*instance);
        state (*instance);
        deeplyNestedStateIsRefused();
        bypass();
        for (auto rate : {44100.0, 48000.0, 96000.0})
            render (rate);
        // The mono-input render runs only for VST3, as an LV2 plug-in's ports fix its layout.
        if (!subject.isLv2)
            render (48000.0, true);
        // False after --no-editor, or on Linux when DISPLAY is empty.
        if (options.editor)
        {
            editor (*instance);
            // Settings are given in field order: format name, the LV2 flag, and the screenshot
            // folder (empty when not asked for).
            editorcheck::run (*instance, report, {subject.name, subject.isLv2, options.screenshotDir});
        }
        return report.failures;
    }

private:
    void identity (juce::AudioPluginInstance& instance)
    {
        const auto desc = instance.getPluginDescription();
        report.expectEqual (desc.name, juce::String (VARDLE_PRODUCT_NAME), "name");
        report.expectEqual (instance.getName(), juce::String (VARDLE_PRODUCT_NAME), "processor name");
        report.expectEqual (desc.manufacturerName, juce::String (VARDLE_MAKER_NAME), "maker");
        // The framework's LV2 hosting answers no version, so only VST3 is compared.
        if (!subject.isLv2)
            report.expectEqual (desc.version, juce::String (VARDLE_VERSION_STRING), "version");
        if (subject.name == "VST3")
            report.expectEqual (desc.category, juce::String ("Fx"), "category");
        report.expectEqual (desc.isInstrument, false, "is an instrument");
        report.expectEqual (instance.acceptsMidi(), false, "accepts MIDI");
        report.expectEqual (instance.producesMidi(), false, "produces MIDI");
        report.expectEqual (instance.hasEditor(), true, "has an editor");
        // The framework's VST3 client publishes a program list only for more than one program; its
        // LV2 client writes the one program as a preset.
        if (subject.isLv2)
        {
            // LV2 hosts see exactly one program, named "Default". The VST3 program list is not
            // checked.
            report.expectEqual (instance.getNumPrograms(), 1, "programs");
            report.expectEqual (instance.getProgramName (0), juce::String ("Default"), "program 0's name");
        }
    }

    void buses (juce::AudioPluginInstance& instance)
    {
        report.expectEqual (instance.getBusCount (true), 1, "input buses");
        report.expectEqual (instance.getBusCount (false), 1, "output buses");
        // getBus may return null. The bus counts above have already failed in that case, so the
        // name and layout checks are skipped.
        if (auto* in = instance.getBus (true, 0))
        {
            report.expectEqual (in->getName(), juce::String ("Input"), "input bus name");
            report.expect (in->getCurrentLayout() == juce::AudioChannelSet::stereo(), "input bus is stereo");
        }
        if (auto* out = instance.getBus (false, 0))
        {
            report.expectEqual (out->getName(), juce::String ("Output"), "output bus name");
            report.expect (out->getCurrentLayout() == juce::AudioChannelSet::stereo(),
                           "output bus is stereo");
        }
        // LV2 ports fix the layout, so only VST3 is asked about other layouts.
        if (subject.isLv2)
            return;

        using Set = juce::AudioChannelSet;
        struct Case
        {
            Set in, out;
            bool accepted;
            const char* what;
        };
        // Mono or stereo in with stereo out must be accepted. A mono output or a 5.1 input must be
        // refused.
        const Case cases[] = {
            {Set::mono(), Set::stereo(), true, "mono in, stereo out"},
            {Set::stereo(), Set::stereo(), true, "stereo in, stereo out"},
            {Set::stereo(), Set::mono(), false, "stereo in, mono out"},
            {Set::create5point1(), Set::stereo(), false, "5.1 in, stereo out"},
        };
        for (const auto& c : cases)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            // checkBusesLayoutSupported only asks. The instance keeps its current layout.
            report.expectEqual (instance.checkBusesLayoutSupported (layout), c.accepted,
                                juce::String ("layout accepted: ") + c.what);
        }
    }

    void timing (juce::AudioPluginInstance& instance)
    {
        if (!subject.isLv2)
            report.expectEqual (instance.getTailLengthSeconds(), 3.0, "tail (s)");
        // Latency is read after prepareToPlay, since that is where a plug-in may set it.
        instance.prepareToPlay (48000.0, maxBlock);
        report.expectEqual (instance.getLatencySamples(), 0, "latency after prepareToPlay");
        instance.releaseResources();
    }

    void parameter (juce::AudioPluginInstance& instance)
    {
        auto* p = findDistance (instance);
        if (!report.expect (p != nullptr, "has the parameter \"Distance\""))
            return;
        report.expect (p->isAutomatable(), "is automatable");
        // The LV2 view has a plain 8..80 range and none of the plug-in's texts, so it gets its own
        // checks.
        if (subject.isLv2)
        {
            plainParameter (*p);
            return;
        }
        report.expectEqual (p->getLabel(), juce::String ("m"), "label");
        // 16 m normalises to log10 (2), about 0.30103.
        report.expectNear (p->getDefaultValue(), normalisedFor (16.0), 1.0e-5, "default (normalised)");

        struct TextCase
        {
            double normalised;
            const char* text;
        };
        // The expected texts show one decimal below 10 m and none from 10 m on. Normalised 0.5 is
        // about 25.3 m and must read "25 m".
        const TextCase texts[] = {
            {0.0, "8.0 m"}, {normalisedFor (9.9), "9.9 m"}, {normalisedFor (16.0), "16 m"},
            {0.5, "25 m"},  {normalisedFor (40.0), "40 m"}, {1.0, "80 m"}};
        for (const auto& t : texts)
            report.expectEqual (p->getText ((float)t.normalised, 100), juce::String (t.text),
                                "text at " + juce::String (t.normalised, 5));

        struct TypedCase
        {
            const char* typed;
            double normalised;
        };
        // A number without a unit is accepted. Values beyond the range are clamped: "100" gives 1
        // and "5" gives 0.
        const TypedCase typed[] = {
            {"40 m", normalisedFor (40.0)}, {"12.5", normalisedFor (12.5)}, {"100", 1.0}, {"5", 0.0}};
        for (const auto& t : typed)
            report.expectNear (p->getValueForText (t.typed), t.normalised, 1.0e-5,
                               juce::String ("value for typed ") + juce::String (t.typed).quoted());
    }

    // The LV2 view: a plain 8..80 range with the default at 16.
    void plainParameter (juce::AudioProcessorParameter& p)
    {
        // Linear mapping: 8 m gives 0, 16 m gives 8 / 72 ≈ 0.111, 40 m gives 32 / 72 ≈ 0.444.
        const auto plain = [] (double metres) { return (metres - 8.0) / 72.0; };
        report.expectNear (p.getDefaultValue(), plain (16.0), 1.0e-5, "default (plain 8..80)");
        // Plain values read as whole numbers without a unit.
        report.expectEqual (p.getText (0.0f, 100), juce::String ("8"), "text at 0");
        report.expectEqual (p.getText ((float)plain (16.0), 100), juce::String ("16"), "text at the default");
        report.expectEqual (p.getText (1.0f, 100), juce::String ("80"), "text at 1");
        report.expectNear (p.getValueForText ("40"), plain (40.0), 1.0e-5, "value for typed \"40\"");
    }

    // What an LV2 host reads before it loads the binary.
    void bundleFiles()
    {
        const auto bundle = options.lv2;
        // A missing file loads as an empty string, so each of its checks below fails instead of
        // stopping the run.
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
#if JUCE_WINDOWS
        // The UI type and the binary's name differ between the platforms. The binary's name is
        // kept in angle brackets, as in the manifest.
        const juce::String uiType = "ui:WindowsUI", binary = "<Vardle.dll>";
#else
        const juce::String uiType = "ui:X11UI", binary = "<libVardle.so>";
#endif
        const auto uri = juce::String ("<") + VARDLE_LV2_URI;
        // The strings include the exact newlines and tabs, so a change in the files' layout fails
        // these checks as well.
        const juce::String expectedManifest[] = {
            uri + ">\n\ta lv2:Plugin ;", uri + ":UI>\n\ta " + uiType + " ;", "lv2:binary " + binary + " ;"};
        for (const auto& text : expectedManifest)
            report.expect (manifest.contains (text),
                           "manifest.ttl holds " + text.replace ("\n\t", " ").quoted());
        // substring drops the angle brackets: "<libVardle.so>" becomes "libVardle.so".
        report.expect (bundle.getChildFile (binary.substring (1, binary.length() - 1)).existsAsFile(),
                       "the bundle holds " + binary);

        // The UI tells LV2 hosts that they may resize it: resize among its features, noUserResize
        // not (the framework lists both as extension data in every UI, which says nothing).
        const auto ui = bundle.getChildFile ("ui.ttl").loadFileAsString();
        // Only text after the first "lv2:requiredFeature" is searched. When that word is absent
        // this is empty, and the noUserResize check passes.
        const auto features = ui.fromFirstOccurrenceOf ("lv2:requiredFeature", false, false);
        // ui:resize must follow lv2:optionalFeature directly, with this indentation.
        report.expect (ui.contains ("lv2:optionalFeature\n\t\tui:resize ,"),
                       "ui.ttl offers the host ui:resize");
        report.expect (!features.contains ("noUserResize"), "ui.ttl has no ui:noUserResize feature");

        // The distance port's label, range and default must appear as one block. Two audio ports
        // each way plus the framework's other ports must be named.
        const juce::String expectedDsp[] = {
            juce::String ("doap:name \"") + VARDLE_PRODUCT_NAME + "\"",
            juce::String ("foaf:name \"") + VARDLE_MAKER_NAME + "\"",
            juce::String ("doap:revision \"") + VARDLE_VERSION_STRING + "\"",
            "doap:description \"The track from across the street. One knob: how far away.\"",
            "rdfs:label \"Distance\" ;\n\trdfs:range atom:Float ;\n\tlv2:default 16.0 ;\n\tlv2:minimum 8.0 "
            ";\n\tlv2:maximum 80.0 .",
            "lv2:name \"Input\"",
            "lv2:name \"Output\"",
            "lv2:symbol \"audio_in_1\"",
            "lv2:symbol \"audio_in_2\"",
            "lv2:symbol \"audio_out_1\"",
            "lv2:symbol \"audio_out_2\"",
            "lv2:symbol \"in\"",
            "lv2:symbol \"out\"",
            "lv2:symbol \"latency\"",
            "lv2:symbol \"freeWheeling\"",
            "lv2:symbol \"enabled\"",
        };
        for (const auto& text : expectedDsp)
            report.expect (dsp.contains (text), "dsp.ttl holds " + text.replace ("\n\t", " ").quoted());
        // A third audio port either way would mean more than stereo.
        report.expect (!dsp.contains ("lv2:symbol \"audio_in_3\"") &&
                           !dsp.contains ("lv2:symbol \"audio_out_3\""),
                       "dsp.ttl has two audio ports each way");
    }

    void state (juce::AudioPluginInstance& source)
    {
        auto* p = findDistance (source);
        if (p == nullptr)
            return;
        // 40 m normalises to about 0.69897. It is kept as a float so the restored value can be
        // compared within 1e-6.
        const auto wanted = (float)normalisedFor (40.0);
        source.prepareToPlay (48000.0, maxBlock);
        p->setValueNotifyingHost (wanted);
        processSilence (source, 2); // some clients publish a new value with the next block
        juce::MemoryBlock saved;
        source.getStateInformation (saved);
        source.releaseResources();
        // The size is shown in the message even when the check fails.
        report.expect (saved.getSize() > 0, "state is saved (" + juce::String (saved.getSize()) + " bytes)");
        // VARDLE_LV2_URI is joined to the key by literal concatenation, so it must be a string
        // literal.
        if (subject.isLv2) // the framework's LV2 client keeps its state under the plug-in's own key
            report.expect (saved.toString().contains (VARDLE_LV2_URI ":StateString"),
                           "state is stored under " VARDLE_LV2_URI ":StateString");

        juce::String error;
        auto target = createInstance (subject.format(), subject.identifier, 48000.0, error);
        if (!report.expect (target != nullptr, "second instance loads " + error))
            return;
        target->prepareToPlay (48000.0, maxBlock);
        // The state is applied after prepareToPlay, then two blocks let a client publish the
        // restored value.
        target->setStateInformation (saved.getData(), (int)saved.getSize());
        processSilence (*target, 2);
        auto* q = findDistance (*target);
        if (q != nullptr)
            report.expectNear (q->getValue(), wanted, 1.0e-6, "distance restored in another instance");
        juce::MemoryBlock again;
        target->getStateInformation (again);
        // Byte-for-byte equality: any field in the saved state that differs between instances
        // fails this check.
        report.expect (again == saved, "the restored instance saves the same bytes");
        target->releaseResources();
    }

    // Saved state nested 50,000 levels deep (about 350 kB of XML) would overflow the stack of the
    // framework's recursive XML reader, and a Windows thread has only 1 MB: the plug-in must refuse it
    // before parsing, keep its distance and go on working. The block travels inside the host's own
    // state, in place of the plug-in's saved block.
    void deeplyNestedStateIsRefused()
    {
        juce::String error;
        // Both loads share error, so the message shows whatever the last failing load wrote.
        auto source = createInstance (subject.format(), subject.identifier, 48000.0, error);
        auto target = createInstance (subject.format(), subject.identifier, 48000.0, error);
        if (!report.expect (source != nullptr && target != nullptr, "instances for the deep state " + error))
            return;
        auto* p = findDistance (*source);
        auto* q = findDistance (*target);
        if (p == nullptr || q == nullptr)
            return;
        for (auto* instance : {source.get(), target.get()})
            instance->prepareToPlay (48000.0, maxBlock);
        // Both instances start at 40 m. The target's value before the deep state is the reference
        // for the refusal check.
        p->setValueNotifyingHost ((float)normalisedFor (40.0));
        q->setValueNotifyingHost ((float)normalisedFor (40.0));
        processSilence (*source, 2);
        processSilence (*target, 2);
        const auto before = q->getValue();
        juce::MemoryBlock hostState;
        // The source's saved state serves as a real host state. Only the plug-in's block inside it
        // is replaced.
        source->getStateInformation (hostState);

        juce::MemoryOutputStream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE>";
        constexpr int levels = 50000;
        // Each level adds "<a>" and "</a>", 7 bytes, so 50,000 levels make about 350,000 bytes.
        for (int i = 0; i < levels; ++i)
            xml << "<a>";
        for (int i = 0; i < levels; ++i)
            xml << "</a>";
        // A PARAM element asking for 25. A distance still at 40 m afterwards shows that the block
        // was not applied.
        xml << "<PARAM id=\"distance\" value=\"25\"/></STATE>";
        juce::MemoryBlock deep;
        {
            // The inner scope ends the stream so that deep holds exactly the written bytes before
            // it is encoded.
            juce::MemoryOutputStream out (deep, false);
            out.writeInt (0x21324356); // "VC2!", then the length, the text and a zero byte
            out.writeInt ((int)xml.getDataSize());
            // The text is written as raw bytes after its length. A zero byte ends the block.
            out.write (xml.getData(), xml.getDataSize());
            out.writeByte (0);
        }

        juce::MemoryBlock replaced;
        if (subject.isLv2)
        {
            // The host's state is LV2 state as text; the plug-in's block is the StateString value.
            const auto text = hostState.toString();
            const auto key = juce::String (VARDLE_LV2_URI ":StateString> \"");
            const auto from = text.indexOf (key);
            // to stays -1 when the key is missing. The check below then sees -1 > -1, false, and
            // the run stops before splicing.
            const auto to = from < 0 ? -1 : text.indexOfChar (from + key.length(), '"');
            if (!report.expect (to > from, "the LV2 host's state holds the plug-in's block"))
                return;
            // Keeps the text up to and including the opening quote, puts in the new block as
            // base64, and keeps everything from the closing quote on.
            const auto swapped =
                text.substring (0, from + key.length()) + deep.toBase64Encoding() + text.substring (to);
            // Appended without a terminating zero, so the host state holds exactly the text's
            // UTF-8 bytes.
            replaced.append (swapped.toRawUTF8(), swapped.getNumBytesAsUTF8());
        }
        else
        {
            // The host's state is an XML block whose IComponent element holds the component's state.
            auto head =
                juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
            auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
            if (!report.expect (component != nullptr, "the VST3 host's state holds the component's state"))
                return;
            // The component's old text is removed first, so the deep block is its only content.
            component->deleteAllTextElements();
            component->addTextElement (deep.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*head, replaced);
        }
        target->setStateInformation (replaced.getData(), (int)replaced.getSize());
        processSilence (*target, 2);
        // Measured after two blocks, the same time the state check allows for a restored value to
        // appear.
        report.expectNear (q->getValue(), before, 1.0e-6,
                           "state nested 50,000 levels deep is refused (the distance stays at 40 m)");
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        // A single impulse on channel 0. A finite magnitude afterwards means the output holds no
        // NaN or infinity.
        buffer.setSample (0, 0, 1.0f);
        juce::MidiBuffer midi;
        target->processBlock (buffer, midi);
        report.expect (std::isfinite (buffer.getMagnitude (0, 64)), "and the plug-in goes on working");
        target->releaseResources();
        source->releaseResources();
    }

    void bypass()
    {
        juce::String error;
        auto instance = createInstance (subject.format(), subject.identifier, 48000.0, error);
        if (instance == nullptr)
            return;
        // A missing bypass parameter fails the check, and the rest is skipped.
        auto* bypassParameter = instance->getBypassParameter();
        if (!report.expect (bypassParameter != nullptr, "offers a bypass parameter"))
            return;
        instance->prepareToPlay (48000.0, maxBlock);
        bypassParameter->setValueNotifyingHost (1.0f);
        // Two silent blocks let the bypass take effect before the signal starts.
        processSilence (*instance, 2);

        Signal signal;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        bool passes = true;
        // Eight blocks of 512 samples from a fresh Signal.
        for (int block = 0; block < 8; ++block)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, signal.next (ch));
            // A copy of the input is kept, because processBlock overwrites buffer in place.
            juce::AudioBuffer<float> input (buffer);
            instance->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    passes = passes && buffer.getSample (ch, i) == input.getSample (ch, i);
        }
        report.expect (passes, "bypassed, the input passes unchanged");
        instance->releaseResources();
    }

    // Renders the test signal with the distance automated; with a mono input bus (VST3 only: an LV2
    // plug-in's ports are fixed) channel 1 still carries a signal, which the plug-in must not read.
    void render (double sampleRate, bool monoInput = false)
    {
        const auto variant = subject.name + (monoInput ? " mono in" : "");
        // For example "VST3 mono in at 48.0 kHz". The file name below becomes
        // "vst3-mono-in-48000.f32".
        const auto label = variant + " at " + juce::String (sampleRate / 1000.0, 1) + " kHz";
        juce::String error;
        auto instance = createInstance (subject.format(), subject.identifier, sampleRate, error);
        if (!report.expect (instance != nullptr, "instance for " + label + " " + error))
            return;
        auto* p = findDistance (*instance);
        if (p == nullptr)
            return;
        if (monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            // The layout is set before prepareToPlay. If it is refused, this render is skipped.
            if (!report.expect (instance->setBusesLayout (layout), label + ": mono input layout set"))
                return;
        }
        instance->prepareToPlay (sampleRate, maxBlock);

        // At 44.1 kHz this is 79380 samples in all, with the input silent from sample 61740. At 96
        // kHz it is 172800 and 134400.
        const auto total = (int)std::lround (renderSeconds * sampleRate);
        const auto silentFrom = (int)std::lround (silentFromSeconds * sampleRate);
        juce::AudioBuffer<float> output (2, total);
        // The block buffer is allocated once at maxBlock. setSize, asked to avoid reallocating,
        // only changes the length it reports.
        juce::AudioBuffer<float> block (2, maxBlock);
        juce::MidiBuffer midi;
        Signal signal;
        size_t nextPoint = 0, sizeIndex = 0;
        for (int pos = 0; pos < total;)
        {
            // Every point whose start sample is at or before pos is applied, in order. The value
            // therefore changes only at block starts: at 48 kHz the 0.25 s point (sample 12000)
            // takes effect at the first block starting at or after 12000.
            while (nextPoint < std::size (automation) && automation[nextPoint].seconds * sampleRate <= pos)
                p->setValueNotifyingHost ((float)normalisedFor (automation[nextPoint++].metres));
            // The size list keeps cycling, and the last block is cut to what remains of total.
            const auto n = std::min (blockSizes[sizeIndex++ % std::size (blockSizes)], total - pos);
            block.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, pos + i < silentFrom ? signal.next (ch) : 0.0f);
            instance->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, pos, block, ch, 0, n);
            pos += n;
        }
        instance->releaseResources();

        // Finite, and no subnormal numbers (which cost a host's CPU dearly on silence).
        bool normal = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                const auto kind = std::fpclassify (output.getSample (ch, i));
                // fpclassify rejects NaN, infinities and subnormal numbers alike. Only normal
                // numbers and zeros pass.
                normal = normal && (kind == FP_NORMAL || kind == FP_ZERO);
            }
        report.expect (normal, label + ": output is finite, without subnormal numbers");
        report.expect (output.getMagnitude (0, total) > 0.01f, label + ": output is not silent");

        // Names depend only on the variant and the rate, so Linux and Windows runs refer to the
        // same file.
        const auto fileName =
            variant.toLowerCase().replace (" ", "-") + "-" + juce::String ((int)sampleRate) + ".f32";
        if (options.writeDir != juce::File())
            report.expect (writeRender (options.writeDir.getChildFile (fileName), output),
                           label + ": render written to " +
                               options.writeDir.getChildFile (fileName).getFullPathName());
        if (options.compareDir != juce::File())
            compare (options.compareDir.getChildFile (fileName), output, label);
    }

    // Writes raw native floats, all of channel 0 then all of channel 1, with no header. compare
    // reads this exact layout.
    static bool writeRender (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        file.getParentDirectory().createDirectory();
        // The old file is removed first, since a FileOutputStream on an existing file writes at
        // its end.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (!out.openedOk())
            return false;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            out.write (audio.getReadPointer (ch), sizeof (float) * (size_t)audio.getNumSamples());
        out.flush();
        // The stream's status reports any write that failed on the way.
        return out.getStatus().wasOk();
    }

    void compare (const juce::File& file, const juce::AudioBuffer<float>& audio, const juce::String& label)
    {
        juce::MemoryBlock reference;
        // Two channels of 4-byte floats: at 48 kHz, 2 × 86400 × 4 = 691200 bytes. A reference of
        // any other size is refused before comparing.
        const auto expectedBytes = sizeof (float) * (size_t)(audio.getNumChannels() * audio.getNumSamples());
        if (!report.expect (file.loadFileAsData (reference) && reference.getSize() == expectedBytes,
                            label + ": reference render " + file.getFullPathName() + " has " +
                                juce::String ((juce::int64)expectedBytes) + " bytes"))
            return;
        const auto* ref = static_cast<const float*> (reference.getData());
        double worst = 0.0;
        int worstChannel = 0, worstIndex = 0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                // The same offset writeRender produced: channel times the sample count, plus the
                // sample.
                const auto diff =
                    std::abs ((double)audio.getSample (ch, i) -
                              (double)ref[(size_t)ch * (size_t)audio.getNumSamples() + (size_t)i]);
                // Only a strictly larger difference replaces the worst so far, so on a tie the
                // earliest sample is reported.
                if (!(diff <= worst)) // also catches NaN
                {
                    worst = diff;
                    worstChannel = ch;
                    worstIndex = i;
                }
            }
        report.expect (worst <= options.tolerance,
                       label + ": matches the reference render, largest difference " +
                           juce::String (worst, 10) + " (channel " + juce::String (worstChannel) +
                           ", sample " + juce::String (worstIndex) + ", tolerance " +
                           juce::String (options.tolerance) + ")");
    }

    void editor (juce::AudioPluginInstance& instance)
    {
        // Two rounds show that an editor can be opened again after one was closed.
        for (int round = 1; round <= 2; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> ed (instance.createEditorIfNeeded());
            if (!report.expect (ed != nullptr, "editor opens (round " + juce::String (round) + ")"))
                return;
            report.expect (ed->getWidth() > 0 && ed->getHeight() > 0,
                           "editor has a size: " + juce::String (ed->getWidth()) + " x " +
                               juce::String (ed->getHeight()));
            {
                juce::DocumentWindow window ("Vardle check", juce::Colours::black, 0, true);
                window.setUsingNativeTitleBar (true);
                // The window does not own the editor. Its content is cleared before the window
                // goes, and the editor is reset only after that.
                window.setContentNonOwned (ed.get(), true);
                window.setVisible (true);
                // 400 ms of the message loop lets the window appear and the editor paint.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
                report.expect (window.isOnDesktop() && ed->isShowing(), "editor is showing in a window");
                window.clearContentComponent();
            }
            ed.reset();
            // A further 100 ms lets the close be processed before the next round or the final
            // check.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }
        // After both rounds, the instance must report no active editor.
        report.expect (instance.getActiveEditor() == nullptr, "editor closed");
    }

    Subject subject;
    Report report;
};

//==============================================================================
// The framework's codecs, compiled into this program from the same static zlib, libpng and libjpeg
// as the plug-in files: a picture survives PNG (lossless) and JPEG (close), and bytes survive gzip.
int codecChecks()
{
    Report report ("codecs");
    // A 64 × 48 opaque gradient: red from x × 4 (up to 252), green from y × 5 (up to 235), blue
    // 200.
    juce::Image picture (juce::Image::ARGB, 64, 48, true);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (
                x, y, juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 5), 200, (juce::uint8)255));

    // Encodes into memory and decodes with the same format. A failed encode gives an invalid
    // image.
    const auto roundTrip = [&picture] (juce::ImageFileFormat& format)
    {
        juce::MemoryOutputStream encoded;
        if (!format.writeImageToStream (picture, encoded))
            return juce::Image();
        juce::MemoryInputStream in (encoded.getData(), encoded.getDataSize(), false);
        return format.decodeImage (in);
    };
    // 256 is larger than any channel difference can be. It marks a decode that failed or has the
    // wrong size.
    const auto largestDifference = [&picture] (const juce::Image& decoded)
    {
        if (!decoded.isValid() || decoded.getBounds() != picture.getBounds())
            return 256;
        int worst = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto a = picture.getPixelAt (x, y), b = decoded.getPixelAt (x, y);
                worst =
                    std::max ({worst, std::abs (a.getRed() - b.getRed()),
                               std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue())});
            }
        return worst;
    };

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // Highest quality, yet JPEG still loses detail. A difference of up to 8 per channel is
    // allowed.
    jpeg.setQuality (1.0f);
    report.expectEqual (largestDifference (roundTrip (png)), 0, "PNG round trip, largest channel difference");
    const auto jpegDifference = largestDifference (roundTrip (jpeg));
    report.expect (jpegDifference <= 8,
                   "JPEG round trip, largest channel difference " + juce::String (jpegDifference));

    juce::MemoryOutputStream zipped;
    // 33 characters repeated 50 times make 1650 ASCII characters, so length equals bytes.
    const juce::String text = juce::String::repeatedString ("the track from across the street ", 50);
    {
        // The scope ends the compressor so that all of its output is in zipped before reading.
        juce::GZIPCompressorOutputStream gzip (zipped);
        gzip.writeString (text);
    }
    juce::MemoryInputStream zippedIn (zipped.getData(), zipped.getDataSize(), false);
    juce::GZIPDecompressorInputStream unzip (zippedIn);
    // The compressed size must be smaller than the text, and the decompressed string must match it
    // exactly.
    report.expect (zipped.getDataSize() < (size_t)text.length() && unzip.readString() == text,
                   "gzip round trip");
    return report.failures;
}

//==============================================================================
// The VST3 module's factory as any host reads it, through the module's own entry point: the vendor,
// the two classes in their order, their category, version and class IDs.
int factoryChecks (const juce::File& module)
{
    using namespace Steinberg;
    Report report ("VST3 factory");
    // The factory's strings are fixed-size char arrays. At most size characters are read, and
    // trailing spaces are trimmed.
    const auto text = [] (const char8* s, size_t size)
    { return juce::String (juce::CharPointer_UTF8 (s), size).trimEnd(); };

    juce::DynamicLibrary library;
    // library is declared first, so it closes only after the factory objects below are released.
    if (!report.expect (library.open (module.getFullPathName()), "opens " + module.getFullPathName()))
        return report.failures;
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    // A missing export gives null, and the check below then fails without calling it.
    auto* getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (!report.expect (factory != nullptr, "GetPluginFactory returns a factory"))
        return report.failures;

    PFactoryInfo info{};
    // info starts zeroed, so a field the factory leaves unset reads as empty.
    factory->getFactoryInfo (&info);
    report.expectEqual (text (info.vendor, sizeof (info.vendor)), juce::String (VARDLE_MAKER_NAME), "vendor");
    report.expectEqual (text (info.url, sizeof (info.url)), juce::String (VARDLE_MAKER_URL),
                        "vendor's web address");
    // The vendor's e-mail must be empty.
    report.expectEqual (text (info.email, sizeof (info.email)), juce::String(), "vendor's e-mail");
    report.expectEqual ((int)factory->countClasses(), 2, "classes");

    // The framework's class IDs: two fixed words, then the maker's and the plug-in's four-character codes.
    const auto code = [] (const char* c)
    { return (uint32)(((uint8)c[0] << 24) | ((uint8)c[1] << 16) | ((uint8)c[2] << 8) | (uint8)c[3]); };
    const auto maker = code (VARDLE_MAKER_CODE), plugin = code (VARDLE_PLUGIN_CODE);
    struct ClassCase
    {
        const char* category;
        uint32 word;
    };
    // Expected in this order: index 0 first, index 1 second.
    const ClassCase classes[] = {{"Audio Module Class", 0x9182FAEB},
                                 {"Component Controller Class", 0x1234ABCD}};

    const TUID factory2Iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB); // IPluginFactory2
    IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface hands out a reference, released after the loop.
    if (report.expect (factory->queryInterface (factory2Iid, reinterpret_cast<void**> (&factory2)) ==
                               kResultOk &&
                           factory2 != nullptr,
                       "offers IPluginFactory2"))
    {
        for (int32 i = 0; i < 2; ++i)
        {
            PClassInfo2 c{};
            if (!report.expect (factory2->getClassInfo2 (i, &c) == kResultOk,
                                "class " + juce::String (i) + " info"))
                continue;
            const auto prefix = "class " + juce::String (i) + " ";
            report.expectEqual (text (c.category, sizeof (c.category)), juce::String (classes[i].category),
                                prefix + "category");
            report.expectEqual (text (c.name, sizeof (c.name)), juce::String (VARDLE_PRODUCT_NAME),
                                prefix + "name");
            report.expectEqual (text (c.subCategories, sizeof (c.subCategories)), juce::String ("Fx"),
                                prefix + "sub-category");
            report.expectEqual (text (c.vendor, sizeof (c.vendor)), juce::String (VARDLE_MAKER_NAME),
                                prefix + "vendor");
            report.expectEqual (text (c.version, sizeof (c.version)), juce::String (VARDLE_VERSION_STRING),
                                prefix + "version");
            report.expect (text (c.sdkVersion, sizeof (c.sdkVersion)).startsWith ("VST 3."),
                           prefix + "SDK version " + text (c.sdkVersion, sizeof (c.sdkVersion)).quoted());
            // Each class must allow many instances.
            report.expectEqual ((int)c.cardinality, (int)PClassInfo::kManyInstances, prefix + "instances");
            const TUID expectedId = INLINE_UID (0xABCDEF01, classes[i].word, maker, plugin);
            // The whole 16-byte ID is compared, in the byte order INLINE_UID gives on this
            // platform.
            report.expect (std::memcmp (c.cid, expectedId, sizeof (TUID)) == 0, prefix + "class ID");
        }
        factory2->release();
    }
    factory->release();
    return report.failures;
}

// The LV2 binary's two entry points as an LV2 host calls them: index 0 describes the plug-in and its
// UI under their URIs, and there is no index 1. (Each descriptor starts with its URI.)
int lv2EntryChecks (const juce::File& binary)
{
    Report report ("LV2 entry points");
    juce::DynamicLibrary library;
    if (!report.expect (library.open (binary.getFullPathName()), "opens " + binary.getFullPathName()))
        return report.failures;
    // Reading only this first field needs no LV2 headers.
    struct DescriptorHead
    {
        const char* uri;
    };
    using Entry = const DescriptorHead* (*)(uint32_t);
    struct EntryCase
    {
        const char* symbol;
        juce::String uri;
    };
    const EntryCase entries[] = {{"lv2_descriptor", VARDLE_LV2_URI},
                                 {"lv2ui_descriptor", VARDLE_LV2_URI ":UI"}};
    for (const auto& e : entries)
    {
        auto* entry = reinterpret_cast<Entry> (library.getFunction (e.symbol));
        if (!report.expect (entry != nullptr, juce::String (e.symbol) + " is exported"))
            continue;
        // Index 0 must give a descriptor whose URI equals the expected one.
        const auto* first = entry (0);
        report.expect (first != nullptr && first->uri != nullptr && e.uri == first->uri,
                       juce::String (e.symbol) + " (0) describes " + e.uri);
        // Index 1 must give null, so a host finds exactly one descriptor per entry point.
        report.expect (entry (1) == nullptr, juce::String (e.symbol) + " (1) describes nothing");
    }
    return report.failures;
}

// Codec checks always run. The VST3 and LV2 parts run only for the paths given. Failures from
// every part are summed into the exit code.
int runAll()
{
    int failures = codecChecks();
    if (options.vst3 != juce::File())
    {
        juce::VST3PluginFormat vst3;
        auto moduleFile = options.vst3;
        // A bundle directory is turned into its module path: "Vardle.vst3" becomes
        // "Contents/x86_64-win/Vardle.vst3" inside it on Windows, and
        // "Contents/x86_64-linux/Vardle.so" on Linux.
        if (moduleFile.isDirectory())
#if JUCE_WINDOWS
            // The framework's Windows hosting loads the module inside the bundle, as Windows hosts do.
            moduleFile = moduleFile.getChildFile ("Contents")
                             .getChildFile ("x86_64-win")
                             .getChildFile (moduleFile.getFileName());
        const auto identifier = moduleFile.getFullPathName();
#else
            moduleFile = moduleFile.getChildFile ("Contents")
                             .getChildFile ("x86_64-linux")
                             .getChildFile (moduleFile.getFileNameWithoutExtension() + ".so");
        // On Linux the framework is given the bundle itself. moduleFile is used only for
        // factoryChecks.
        const auto identifier = options.vst3.getFullPathName();
#endif
        // The format lambda refers to the local vst3. The temporary Checks ends within this
        // statement, while vst3 is still alive.
        failures +=
            Checks ({"VST3", [&vst3]() -> juce::AudioPluginFormat& { return vst3; }, identifier, false})
                .run();
        // When --vst3 names a file rather than a bundle, that file is opened directly.
        failures += factoryChecks (moduleFile);
    }
    if (options.lv2 != juce::File())
    {
        juce::LV2PluginFormat lv2;
        // The framework's LV2 hosting finds plug-ins by URI: load the folder holding the bundle.
        lv2.searchPathsForPlugins (juce::FileSearchPath (options.lv2.getParentDirectory().getFullPathName()),
                                   false, false);
        failures +=
            Checks ({"LV2", [&lv2]() -> juce::AudioPluginFormat& { return lv2; }, VARDLE_LV2_URI, true})
                .run();
#if JUCE_WINDOWS
        // The binary's name within the bundle matches the one bundleFiles expects for each
        // platform.
        failures += lv2EntryChecks (options.lv2.getChildFile ("Vardle.dll"));
#else
        failures += lv2EntryChecks (options.lv2.getChildFile ("libVardle.so"));
#endif
    }
    // One summary line on stdout, after each report's own output.
    std::printf ("%s: %d failed check(s)\n", failures == 0 ? "PASSED" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}

// Relative paths are taken from the working directory. An absolute path stays as given.
juce::File fileArgument (const juce::String& arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
}

// Each value option takes the next argument. An option given twice keeps its last value. An
// unknown argument, or a value option in last place ("--vst3" alone), fails. Parsing also fails
// unless --vst3 or --lv2 was given.
bool parseArguments (const juce::StringArray& args)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--vst3" && hasValue)
            options.vst3 = fileArgument (args[++i]);
        else if (arg == "--lv2" && hasValue)
            options.lv2 = fileArgument (args[++i]);
        else if (arg == "--write-renders" && hasValue)
            options.writeDir = fileArgument (args[++i]);
        else if (arg == "--compare-renders" && hasValue)
            options.compareDir = fileArgument (args[++i]);
        else if (arg == "--tolerance" && hasValue)
            options.tolerance = args[++i].getDoubleValue();
        else if (arg == "--screenshots" && hasValue)
            options.screenshotDir = fileArgument (args[++i]);
        else if (arg == "--no-editor")
            options.editor = false;
        else
            return false;
    }
    return options.vst3 != juce::File() || options.lv2 != juce::File();
}
} // namespace

int main (int argc, char* argv[])
{
    if (!parseArguments (vardle::commandLineArguments (argc, argv)))
    {
        std::fprintf (stderr,
                      "usage: %s [--vst3 <Vardle.vst3>] [--lv2 <Vardle.lv2>] "
                      "[--write-renders <dir> | --compare-renders <dir>] [--tolerance <t>] "
                      "[--no-editor] [--screenshots <dir>]\n",
                      argv[0]);
        // Exit code 2 marks a usage error, distinct from the 1 of a failed check.
        return 2;
    }
#if !JUCE_WINDOWS
    // Without a display there is no editor to open (a developer's terminal); the test runs give one.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        options.editor = false;
#endif
    vardle::ToolApplication::prepare ("vardle_plugin_check", [] { return runAll(); });
    return juce::JUCEApplicationBase::main();
}
