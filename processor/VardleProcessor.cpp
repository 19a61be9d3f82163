#include "VardleProcessor.h"

#include "DistanceParameter.h"
#include "VardleEditor.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A raw value that is not a number (a corrupted saved state, a host sending garbage) must never
// reach the engine: it would poison every recursive state. The engine's clamp holds it to 8..80 m
// and counts not-a-number as the default distance.
double usableDistance (float raw)
{
    return StreetEngine::clampDistance (static_cast<double> (raw));
}

// The framework writes numbers through a stream that follows the process's global C++ locale, so a
// host that sets a comma-decimal locale would get "12,500000000000000" where the classic locale
// gives "12.5", and the value would read back as 12. Turn such a text into the classic one: the
// decimal point, and the trailing zeros trimmed as the framework trims them (one digit kept).
juce::String withDecimalPoint (const juce::String& number)
{
    if (!number.containsChar (',') || number.containsAnyOf ("eE"))
        return number;
    auto text = number.replaceCharacter (',', '.');
    const auto point = text.indexOfChar ('.');
    int end = text.length();
    while (end > point + 2 && text[end - 1] == '0')
        --end;
    return text.substring (0, end);
}

// The framework's XML reader misbehaves on some text that no block we write contains: text that is
// not valid UTF-8 (a truncated multi-byte sequence sends it past the end of its buffer), a processing
// instruction inside an element (it re-reads the same place for ever), a numeric character reference
// cut off by the end of the text (it steps over the terminator), document type declarations with
// their entities (self-referencing expansions), and deep nesting (it recurses once per level, so some
// thousands of levels overflow a host thread's stack). What we write is an XML declaration, two
// elements, attributes and the five named entities; text with anything else is refused before it is
// parsed.
//
// None of these checks follows quotes or markup: the reader's idea of where a quoted value or a tag
// ends differs from any other reader's (it ends a closing tag at the first '>' whatever is quoted, and
// a declaration at the first "?>"), so a check that reads them its own way can be led to see a quoted
// value where the reader sees elements. Instead the whole text, quoted or not, may hold only so many
// element starts: each level of the reader's recursion needs one, so that bounds its depth too. The
// checks look at the decoded text, as the reader does, so an over-long encoding cannot hide a "<";
// they take one pass over it, so a large block costs no more than the framework's own parse.
constexpr int maximumStateElements = 64;

bool isStateTextWeCanRead (const char* utf8, int numBytes)
{
    if (!juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return false;

    std::vector<juce::juce_wchar> text;
    text.reserve (static_cast<size_t> (numBytes));
    for (juce::CharPointer_UTF8 p (utf8), end (utf8 + numBytes); p.getAddress() < end.getAddress();)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            break;
        text.push_back (c);
    }

    const auto size = text.size();
    const auto at = [&] (size_t i) -> juce::juce_wchar { return i < size ? text[i] : 0; };
    const auto startsWith = [&] (size_t i, const char* word)
    {
        for (; *word != 0; ++word, ++i)
            if (at (i) != static_cast<juce::juce_wchar> (*word))
                return false;
        return true;
    };
    // A character reference after '&' at i: one of the five names, or a bounded number and ';'.
    const auto isWellFormedEntity = [&] (size_t i)
    {
        for (auto* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
            if (startsWith (i, name))
                return true;
        if (at (i) != '#')
            return false;
        const bool hex = at (i + 1) == 'x' || at (i + 1) == 'X';
        size_t digits = i + (hex ? 2 : 1), count = 0;
        while (count < 13 && (hex ? juce::CharacterFunctions::getHexDigitValue (at (digits + count)) >= 0
                                  : juce::CharacterFunctions::isDigit (at (digits + count))))
            ++count;
        return count >= 1 && count <= (hex ? 8u : 12u) && at (digits + count) == ';';
    };

    int elements = 0;
    size_t lastMarkup = size;
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];
        if (c == '&' && !isWellFormedEntity (i + 1))
            return false;
        if (c != '<')
            continue;
        const auto next = at (i + 1);
        // Comments, CDATA and document types, and processing instructions other than the declaration
        // at the very start.
        if (next == '!' || (next == '?' && i > 0))
            return false;
        if (next != '/' && next != '?' && ++elements > maximumStateElements)
            return false;
        lastMarkup = i;
    }

    // A block cut short: the reader takes a root whose start tag never ends ("<STATE", "<STATE id=")
    // as a whole empty element, and one that stops inside its closing tag as complete. The text must
    // end with the root's closing tag, or be a single element that closes itself.
    auto last = size;
    while (last > 0 && juce::CharacterFunctions::isWhitespace (text[last - 1]))
        --last;
    if (last == 0 || lastMarkup >= last || text[last - 1] != '>')
        return false;
    return at (lastMarkup + 1) == '/' || (elements == 1 && at (last - 2) == '/');
}

// Whether a saved tree gives the distance a value. The framework resets a parameter that the tree does
// not name, or names without a value, to its default; such a tree (an empty "STATE" made by hand, say)
// is ignored instead, like any other state that is not ours.
bool givesTheDistance (const juce::ValueTree& tree)
{
    bool named = false;
    for (const auto& child : tree)
    {
        // The framework takes each child that carries the parameter's id, in order.
        if (child.getProperty ("id").toString() != distance::id)
            continue;
        if (!child.hasProperty ("value"))
            return false;
        named = true;
    }
    return named;
}

// Channels from the third on carry nothing: the plug-in's output is stereo.
void clearSurplusChannels (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}
} // namespace

VardleProcessor::VardleProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "STATE", createParameterLayout())
{
    distanceParam = apvts.getRawParameterValue (distance::id);
}

VardleProcessor::~VardleProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VardleProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (distance::createParameter());
    return layout;
}

const juce::String VardleProcessor::getName() const
{
    return "Vardle";
}

void VardleProcessor::prepareToPlay (double sampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    // At a rate outside the supported range (NaN, 0, 1 GHz) the engine is not prepared at all: its lines grow
    // with the rate, to gigabytes at the highest rates. The plug-in then passes its input through, as when
    // bypassed, holding no buffers. So it does when preparing fails (out of memory): an exception thrown
    // into the host would end it.
    passThrough = true;
    try
    {
        if (StreetEngine::isSupportedRate (sampleRate))
        {
            engine.prepare (sampleRate);
            engine.setDistance (usableDistance (distanceParam->load()));
            passThrough = false;
        }
        else
        {
            engine.release();
        }
    }
    catch (...)
    {
        engine.release();
    }
    startAtTarget = true;
    try
    {
        setLatencySamples (0);
        announceParametersToLv2Host();
    }
    catch (...)
    {
        // Telling the host is a courtesy; the processor is prepared whatever it throws.
    }
}

void VardleProcessor::announceParametersToLv2Host()
{
    // The framework's LV2 client tells the host a parameter's value only when it changes, and does not
    // answer a host that asks: an LV2 host shows no distance (0, outside 8..80 m) for a new or reopened
    // instance until something moves it. Announcing the current values makes the client send them
    // with the next block. Only there: any other client would pass an edit nobody made to its host.
    if (wrapperType != wrapperType_LV2)
        return;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void VardleProcessor::releaseResources() {}

void VardleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (passThrough)
    {
        passInputThrough (buffer);
        return;
    }

    juce::ScopedNoDenormals noDenormals;
    const int numInputs = juce::jmin (getTotalNumInputChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || numInputs < 1)
    {
        buffer.clear();
        return;
    }
    clearSurplusChannels (buffer);

    // Hosts often set the distance after preparing and before the first block: the LV2 client is
    // prepared when it is created and an LV2 host restores its state afterwards, and a VST3 host
    // hands its parameter changes over with the first block. Nothing has been heard yet, so the
    // first block starts at that distance rather than gliding towards it for a second.
    const auto target = usableDistance (distanceParam->load());
    if (startAtTarget)
    {
        engine.setDistance (target);
        startAtTarget = false;
    }
    engine.targetDistance = target;
    engine.process (buffer.getArrayOfWritePointers(), numInputs, numSamples);

    auto level = blockLevel (buffer, numSamples);
    if (!std::isfinite (level))
    {
        // A NaN or infinity in the input has reached the engine's recursive states and would keep
        // every later block at NaN. Clear the signal memory and drop this block, so the next clean
        // block plays normally. The level the meter computes anyway is the only check: nothing per sample.
        engine.reset();
        buffer.clear();
        level = 0.0f;
    }
    updateOutputMeter (level);
}

void VardleProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passInputThrough (buffer);
}

void VardleProcessor::passInputThrough (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    const int numInputs = juce::jmin (getMainBusNumInputChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || numInputs < 1)
    {
        buffer.clear();
        return;
    }
    clearSurplusChannels (buffer);

    if (numInputs == 1)
    {
        const auto* left = buffer.getReadPointer (0);
        auto* right = buffer.getWritePointer (1);
        if (right != nullptr && right != left)
            juce::FloatVectorOperations::copy (right, left, numSamples);
    }

    // A bypassed block is passed on as it came; a non-finite level only stays off the meter.
    const auto level = blockLevel (buffer, numSamples);
    updateOutputMeter (std::isfinite (level) ? level : 0.0f);
}

float VardleProcessor::blockLevel (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (numSamples <= 0)
        return 0.0f;
    const auto left = buffer.getRMSLevel (0, 0, numSamples);
    const auto right = buffer.getRMSLevel (1, 0, numSamples);
    // The larger of the two, but not-a-number on either side must show: a plain maximum can drop it.
    if (!std::isfinite (left) || !std::isfinite (right))
        return std::numeric_limits<float>::quiet_NaN();
    return juce::jmax (left, right);
}

void VardleProcessor::updateOutputMeter (float level)
{
    // Raise only: the editor resets the peak with an exchange, and a reset that lands between the
    // load and the swap must not be overwritten with the stale value.
    auto current = outputPeak.load();
    while (level > current && !outputPeak.compare_exchange_weak (current, level))
    {
    }
    blockCounter.fetch_add (1);
}

double VardleProcessor::getTailLengthSeconds() const
{
    return 3.0;
}

bool VardleProcessor::acceptsMidi() const
{
    return false;
}

bool VardleProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* VardleProcessor::createEditor()
{
    return new VardleEditor (*this);
}

bool VardleProcessor::hasEditor() const
{
    return true;
}

int VardleProcessor::getNumPrograms()
{
    return 1;
}

int VardleProcessor::getCurrentProgram()
{
    return 0;
}

void VardleProcessor::setCurrentProgram (int) {}

const juce::String VardleProcessor::getProgramName (int)
{
    // Hosts list the program by this name, and the VST3 validator refuses a program without one.
    return "Default";
}

void VardleProcessor::changeProgramName (int, const juce::String&) {}

void VardleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
    {
        for (auto* parameter : xml->getChildIterator())
            if (parameter->hasAttribute ("value"))
                parameter->setAttribute ("value", withDecimalPoint (parameter->getStringAttribute ("value")));
        copyXmlToBinary (*xml, destData);
    }
}

void VardleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length > 0 && !isStateTextWeCanRead (bytes + 8, juce::jmin (sizeInBytes - 8, length)))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (apvts.state.getType()))
        return;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (!givesTheDistance (tree))
        return;
    apvts.replaceState (tree);
    announceParametersToLv2Host();
}

bool VardleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VardleProcessor();
}
