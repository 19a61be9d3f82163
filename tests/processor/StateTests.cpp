// The saved state: the framework's XML block with the "STATE" tree. It must restore what was saved,
// give the same bytes when saved again (in any locale), and survive any bytes a host hands back.
#include "StateBlocks.h"
#include "VardleProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

namespace
{
// Reads the parameter's raw value in metres from the tree's atomic, not the normalised 0..1 value,
// so every check below compares metres directly.
float rawDistance (VardleProcessor& processor)
{
    return processor.apvts.getRawParameterValue ("distance")->load();
}

// Sets the distance through the same path host automation uses: the metres are mapped into the
// parameter's 0..1 range and handed to setValueNotifyingHost.
void setDistance (VardleProcessor& processor, float metres)
{
    auto* parameter = processor.apvts.getParameter ("distance");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (metres));
}

// Returns the bytes getStateInformation writes for the current values; the tests compare these
// blocks byte for byte.
juce::MemoryBlock saved (VardleProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

using stateblocks::blockFromXmlText;
using stateblocks::xmlTextOf;

// Checks the layout by hand: four magic bytes, a little-endian 32-bit length at offset 4, the XML
// text from offset 8, then one zero byte. With a text of L bytes the block is 4 + 4 + L + 1 = L +
// 9 bytes, hence the size - 9 and the zero last byte.
TEST (State, LayoutIsTheFrameworksXmlBlock)
{
    VardleProcessor processor;
    setDistance (processor, 40.0f);
    const auto block = saved (processor);
    // More than 9 bytes means the header, the terminator and at least one byte of text are
    // present, so reading the length and the last byte stays inside the block.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t)length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Exactly `length` bytes are read as UTF-8, leaving out the trailing zero.
    auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int)length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "STATE");
    auto* param = xml->getChildByName ("PARAM");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getStringAttribute ("id"), "distance");
    EXPECT_NEAR (param->getDoubleAttribute ("value"), 40.0, 1e-4);
}

// The distances include values between round numbers; saving the restored instance must give the
// identical block, so whatever rounding happens on the way out and back in must settle after one
// trip.
TEST (State, RestoresIntoAnotherInstanceAndSavesTheSameBytes)
{
    for (float metres : {8.0f, 9.9499f, 16.0f, 25.2982f, 63.1f, 80.0f})
    {
        VardleProcessor first;
        setDistance (first, metres);
        const auto block = saved (first);

        VardleProcessor second;
        second.setStateInformation (block.getData(), (int)block.getSize());
        // Exact float equality, not a tolerance: both instances must hold the same raw value after
        // going through the same text.
        EXPECT_EQ (rawDistance (second), rawDistance (first)) << metres;
        EXPECT_EQ (saved (second), block) << metres;
    }
}

// Pairs a label, printed when an expectation fails, with the block handed to setStateInformation.
struct RefusedCase
{
    const char* name;
    juce::MemoryBlock block;
};

// Refusal is observed by setting 30 m first and finding 30 m afterwards; only the lower-case root
// here must load and move the distance to 50 m.
TEST (State, AcceptsOnlyAStateRootIgnoringCase)
{
    VardleProcessor source;
    setDistance (source, 50.0f);
    const auto good = saved (source);
    const auto text = xmlTextOf (good);

    {
        VardleProcessor target;
        // replace changes every occurrence, so the opening and the closing tag change case
        // together and stay matched.
        const auto lower = blockFromXmlText (text.replace ("STATE", "state"));
        target.setStateInformation (lower.getData(), (int)lower.getSize());
        EXPECT_NEAR (rawDistance (target), 50.0f, 1e-4f);
    }

    // These four copies corrupt only the header: the truncated one keeps magic and length but
    // loses all text and the terminator.
    auto truncated = good;
    truncated.setSize (8);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    // Four 0xff bytes read as a signed 32-bit length give -1.
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);

    const std::vector<RefusedCase> refused{
        {"other root", blockFromXmlText (text.replace ("STATE", "OTHER"))},
        {"fewer than 9 bytes", truncated},
        {"wrong magic", wrongMagic},
        {"zero length", zeroLength},
        {"negative length", negativeLength},
        {"not XML", blockFromXmlText ("this is not xml <<<")},
        {"empty", juce::MemoryBlock()},
        // Found by the fuzzer: text ending in a broken multi-byte sequence sent the framework's
        // XML reader past the end of its buffer.
        {"broken UTF-8 at the end",
         []
         {
             // Built from fixed bytes instead of blockFromXmlText, so the header, including its
             // length field, is exactly as given.
             juce::MemoryOutputStream b;
             juce::Base64::convertFromBase64 (b, "VkMyIWYAAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGduY29kaW5nPSJVVEYtOCI"
                                                 "/Pgo8U1RBVEU+PFBSQUFNIGlkPSJkaXN0Y"
                                                 "W5jZSIgdmFsdWU9IjE2LjAwMDAwMTkwNzM0ODYzIi8+xNCsq76rusEA");
             return b.getMemoryBlock();
         }()},
        // Also found by the fuzzer: a processing instruction inside the root, followed by text, sent
        // the framework's XML reader into an endless loop.
        {"processing instruction inside",
         blockFromXmlText ("<STATE><?g?>x<PARAM id=\"distance\" value=\"50\"/></STATE>")},
        {"processing instruction behind an over-long \"<\"",
         []
         {
             juce::MemoryBlock b;
             // The explicit size of 22 keeps the embedded zero bytes, where a C string length
             // would stop at the first one.
             b.append ("VC2!\x0d\0\0\0<TE>\xc0\xbc?8\"?>\n4\0", 22);
             return b;
         }()},
        {"hex character reference cut off by the end",
         blockFromXmlText ("<STATE><PARAM id=\"distance\" value=\"50\"/>&#Xf")},
        {"unknown entity", blockFromXmlText ("<STATE><PARAM id=\"distance\" value=\"50\"/>&e;</STATE>")},
        {"document type with a self-referencing entity",
         blockFromXmlText ("<!DOCTYPE STATE [<!ENTITY e \"&e;\">]><STATE><PARAM id=\"distance\" "
                           "value=\"50\"/>&e;</STATE>")},
        {"processing instruction before the root",
         blockFromXmlText (
             "<?xml version=\"1.0\"?><?x?><STATE><PARAM id=\"distance\" value=\"50\"/></STATE>")},
    };
    // A fresh processor per case, so a block accepted in one case cannot leave its distance behind
    // for the next.
    for (const auto& c : refused)
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        target.setStateInformation (c.block.getData(), (int)c.block.getSize());
        EXPECT_NEAR (rawDistance (target), 30.0f, 1e-4f) << c.name;
    }
}

TEST (State, AStateThatGivesNoDistanceIsIgnored)
{
    // The framework would set a parameter that the tree leaves out, or names without a value, to its
    // default: these trees would move the distance to 16 m.
    const std::vector<RefusedCase> refused{
        {"empty root", blockFromXmlText ("<STATE/>")},
        {"empty root, lower case", blockFromXmlText ("<state/>")},
        {"empty root with a declaration", blockFromXmlText ("<?xml version=\"1.0\"?><STATE></STATE>")},
        {"only another parameter", blockFromXmlText ("<STATE><PARAM id=\"other\" value=\"50\"/></STATE>")},
        {"the distance without a value", blockFromXmlText ("<STATE><PARAM id=\"distance\"/></STATE>")},
        {"a later distance without a value",
         blockFromXmlText ("<STATE><PARAM id=\"distance\" value=\"50\"/><PARAM id=\"distance\"/></STATE>")},
    };
    for (const auto& c : refused)
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        target.setStateInformation (c.block.getData(), (int)c.block.getSize());
        EXPECT_NEAR (rawDistance (target), 30.0f, 1e-4f) << c.name;
    }

    // What else a tree holds beside the distance does not matter.
    VardleProcessor target;
    setDistance (target, 30.0f);
    // The unknown attribute and the OTHER element come before PARAM, so loading must skip past
    // them to find the distance.
    const auto block =
        blockFromXmlText ("<STATE mark=\"1\"><OTHER/><PARAM id=\"distance\" value=\"50\"/></STATE>");
    target.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_NEAR (rawDistance (target), 50.0f, 1e-4f);
}

// The five predefined entities plus a decimal and a hex character reference sit in an attribute;
// loading 50 m shows none of them causes refusal.
TEST (State, AcceptsTheNamedAndNumericEntitiesItCouldHaveWritten)
{
    VardleProcessor target;
    const auto block = blockFromXmlText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE note=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\">"
        "<PARAM id=\"distance\" value=\"50\"/></STATE>");
    target.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_NEAR (rawDistance (target), 50.0f, 1e-4f);
}

// With levels = 3 the text is the declaration, STATE, n1, n2, then inner, the closing tags n2 and
// n1, PARAM and the closing STATE; each attribute value holds "/>" and ">" inside quotes, so a
// count of tags that ignored quoting would get the depth wrong.
juce::String nested (int levels, const juce::String& inner)
{
    // The root, then levels - 1 elements inside each other, with `inner` at the bottom.
    juce::MemoryOutputStream open, close;
    for (int level = 1; level < levels; ++level)
        open << "<n" << level << " a=\"x/>y\">";
    for (int level = levels - 1; level >= 1; --level)
        close << "</n" << level << ">";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE>" + open.toString() + inner +
           close.toString() + "<PARAM id=\"distance\" value=\"50\"/></STATE>";
}

TEST (State, MoreElementsThanAFewDozenAreRefusedBeforeTheFrameworkParsesThem)
{
    // The framework's reader recurses once per level: 50,000 levels (about 350 kB) overflow an 8 MB
    // stack, a few thousand a Windows thread's 1 MB. We write two elements; 64 are still read, in any
    // shape. nested (levels) holds levels + 2 elements: the root, levels - 1 levels, a leaf, PARAM.
    struct Case
    {
        int levels;
        bool accepted;
    };
    // Using the stated count of levels + 2 elements: 62 levels give 64 elements and load; 63 give
    // 65, one too many, and are refused, as are the far deeper cases.
    for (auto c : {Case{2, true}, Case{16, true}, Case{62, true}, Case{63, false}, Case{1000, false},
                   Case{50000, false}})
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        const auto block = blockFromXmlText (nested (c.levels, "<leaf b='1'/>"));
        target.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_NEAR (rawDistance (target), c.accepted ? 50.0f : 30.0f, 1e-4f) << c.levels << " levels";
    }
    // However flat: thousands of siblings are no block of ours either.
    juce::String siblings;
    // 5000 copies of two elements each give 10,000 elements; with the root, 14 n levels and PARAM
    // of nested (15, ...) that is 10,016, while the depth stays under twenty.
    for (int i = 0; i < 5000; ++i)
        siblings << "<s><t/></s>";
    VardleProcessor target;
    setDistance (target, 30.0f);
    const auto wide = blockFromXmlText (nested (15, siblings));
    target.setStateInformation (wide.getData(), (int)wide.getSize());
    EXPECT_NEAR (rawDistance (target), 30.0f, 1e-4f);
}

// Deep nesting behind markup that a reader of its own would take for a quoted value, a comment or
// a declaration, where the framework's reader sees elements. Shared with the host tests, which hand
// the same texts to the built plug-in files.
std::vector<std::pair<const char*, juce::String>> disguisedNesting (int levels)
{
    // levels opening tags that are never closed, so the depth grows by one per repetition.
    const auto deep = juce::String::repeatedString ("<a>", levels);
    const auto param = juce::String ("<PARAM id=\"distance\" value=\"50\"/>");
    // Every text puts a loadable PARAM after the nesting, so a text that got through would show up
    // as a distance of 50 m instead of 30 m.
    return {
        {"quoted value in a closing tag", "<STATE><b></b q=\">" + deep + "\">" + param + "</STATE>"},
        {"apostrophes in a closing tag", "<STATE><b></b q='>" + deep + "'>" + param + "</STATE>"},
        {"quoted value in the declaration", "<?xml version=\"1.0\" q=\"?><STATE>" + deep + "\"?>" + param},
        {"a declaration of another name", "<?x q=\"?><STATE>" + deep + "\"?>" + param},
        {"stray quote in text", "<STATE>it's \"" + deep + param + "</STATE>"},
        {"quote in an unquoted attribute", "<STATE q=a\">" + deep + "\">" + param + "</STATE>"},
        {"comment", "<STATE><!-- \" -->" + deep + param + "</STATE>"},
        {"comment around the nesting", "<STATE><!--" + deep + "-->" + param + "</STATE>"},
        {"CDATA", "<STATE><![CDATA[\"]]>" + deep + param + "</STATE>"},
        {"document type", "<!DOCTYPE STATE [ <!ENTITY q \"'\"> ]><STATE>&q;" + deep + param + "</STATE>"},
        {"processing instruction", "<STATE><?q \"?>" + deep + "\"?>" + param + "</STATE>"},
        {"attribute with markup", "<STATE q=\"" + deep + "\">" + param + "</STATE>"},
        {"gap after the opening bracket", "<STATE>" + juce::String::repeatedString ("< a>", levels) + param},
        {"self-closing look-alike", "<STATE>" + juce::String::repeatedString ("<a q=/>", levels) + param},
        {"numeric references to brackets", "<STATE>&#60;a&#62;" + deep + param + "</STATE>"},
    };
}

// 50,000 levels is the depth the earlier test gives as overflowing an 8 MB stack, so these texts
// have to be turned away before the framework's recursive reader descends into them.
TEST (State, NestingInAnyDisguiseIsRefused)
{
    for (const auto& [name, text] : disguisedNesting (50000))
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        const auto block = blockFromXmlText (text);
        target.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_NEAR (rawDistance (target), 30.0f, 1e-4f) << name;
    }
}

TEST (State, ABlockCutShortIsRefusedAndAWholeOneIsNot)
{
    VardleProcessor source;
    setDistance (source, 50.0f);
    const auto good = saved (source);
    const auto text = xmlTextOf (good);
    // The cut cases below are made by slicing the saved text at its last closing tag, which only
    // works if the text really ends with it.
    ASSERT_TRUE (text.trimEnd().endsWith ("</STATE>")) << text;

    struct Case
    {
        juce::String text;
        float metres;
    };
    // upToFirstOccurrenceOf ("<STATE", true, false) keeps the declaration and the bare "<STATE";
    // upToLastOccurrenceOf ("</STATE>", false, false) keeps everything before the final closing
    // tag.
    const std::vector<Case> cases{
        // Cut at every place inside the root's start tag and its closing tag.
        {text.upToFirstOccurrenceOf ("<STATE", true, false), 30.0f},
        {text.upToFirstOccurrenceOf ("<STATE", true, false) + " ", 30.0f},
        {text.upToFirstOccurrenceOf ("<STATE", true, false) + "/", 30.0f},
        {"<STATE id=", 30.0f},
        {"<STATE id= ", 30.0f},
        {text.upToLastOccurrenceOf ("</STATE>", false, false), 30.0f},
        {text.upToLastOccurrenceOf ("</STATE>", false, false) + "</", 30.0f},
        {text.upToLastOccurrenceOf ("</STATE>", false, false) + "</STATE", 30.0f},
        {text.upToLastOccurrenceOf ("</STATE>", false, false) + "</STATE ", 30.0f},
        {"<STATE><PARAM id=\"distance\" value=\"50\"/>", 30.0f},
        {"<STATE><PARAM id=\"distance\" value=\"50\"", 30.0f},
        // Whole: as saved, with white space after it, in lower case. A root that closes itself is
        // whole too, but gives no distance, so the distance stays.
        {text, 50.0f},
        {text + "\r\n  \n", 50.0f},
        {text.replace ("STATE", "state"), 50.0f},
        {"<STATE><PARAM id=\"distance\" value=\"50\"/></STATE >", 50.0f},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STATE/>", 30.0f},
    };
    for (const auto& c : cases)
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        const auto block = blockFromXmlText (c.text);
        target.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_NEAR (rawDistance (target), c.metres, 1e-4f) << c.text;
    }
}

// 1 << 16 = 65,536 repeats of a 14-character run ("&amp;" 5, "&#65;" 5, "&lt;" 4) make 917,504
// bytes, which is why the block is asserted above 900,000.
TEST (State, LargeBlocksOfEntitiesAreCheckedInOnePass)
{
    // Once quadratic in the text's length (1 MB took about 90 s); now one pass, timed in
    // bench_processor. Here it only has to finish, with the right answer for good and bad entities.
    const auto entities = juce::String::repeatedString ("&amp;&#65;&lt;", 1 << 16); // about 1 MB
    for (const auto& tail : {juce::String(), juce::String ("&bad;")})
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        const auto block = blockFromXmlText ("<STATE note=\"" + entities + tail +
                                             "\"><PARAM id=\"distance\" value=\"50\"/></STATE>");
        ASSERT_GT (block.getSize(), 900000u);
        target.setStateInformation (block.getData(), (int)block.getSize());
        // One unknown entity at the very end must still refuse the whole block, so the check has
        // to reach the end of the roughly 1 MB text.
        EXPECT_NEAR (rawDistance (target), tail.isEmpty() ? 50.0f : 30.0f, 1e-4f);
    }
}

// Expected results: NaN gives the 16 m default, an infinity or an out-of-range number gives the
// nearer end of 8 to 80 m, and "3", "abc" and the empty value come out at 8 m.
TEST (State, ValuesThatAreNotADistanceAreHeldInRange)
{
    struct Case
    {
        const char* value;
        float metres;
    };
    for (auto c : {Case{"nan", 16.0f}, Case{"NaN", 16.0f}, Case{"inf", 80.0f}, Case{"-inf", 8.0f},
                   Case{"1e30", 80.0f}, Case{"-5", 8.0f}, Case{"3", 8.0f}, Case{"200", 80.0f},
                   Case{"abc", 8.0f}, Case{"", 8.0f}, Case{"40", 40.0f}})
    {
        VardleProcessor target;
        setDistance (target, 30.0f);
        const auto block = blockFromXmlText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                           "<STATE><PARAM id=\"distance\" value=\"") +
                                             c.value + "\"/></STATE>");
        target.setStateInformation (block.getData(), (int)block.getSize());
        const auto metres = rawDistance (target);
        EXPECT_TRUE (metres >= 8.0f && metres <= 80.0f) << c.value << " gave " << metres;
        EXPECT_NEAR (metres, c.metres, 1e-3f) << c.value;
    }
}

// The same good block is mutated 4000 times into one target, so damage that one load leaves behind
// would show up in a later round.
TEST (State, SurvivesRandomAndMutatedBlocks)
{
    // Seeded, so a failure reproduces: random blocks, then mutations of a valid block (flipped bytes,
    // cuts, splices, length fields pointing past the end).
    VardleProcessor source;
    setDistance (source, 22.0f);
    const auto good = saved (source);

    VardleProcessor target;
    target.prepareToPlay (48000.0, 64);
    juce::Random random (20261212);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int round = 0; round < 4000; ++round)
    {
        juce::MemoryBlock block;
        // Every fourth round is random bytes, 0 to 199 of them, half given the magic prefix so
        // they pass the first header check; the other rounds apply one to six mutations to the
        // good block.
        if (round % 4 == 0)
        {
            block.setSize ((size_t)random.nextInt (200));
            for (size_t i = 0; i < block.getSize(); ++i)
                static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8)random.nextInt (256);
            if (block.getSize() >= 4 && random.nextBool())
                std::memcpy (block.getData(), "VC2!", 4);
        }
        else
        {
            block = good;
            auto* bytes = static_cast<juce::uint8*> (block.getData());
            const int mutations = 1 + random.nextInt (6);
            for (int m = 0; m < mutations; ++m)
            {
                const auto size = (int)block.getSize();
                if (size == 0)
                    break;
                // Four kinds of mutation: overwrite a byte, truncate, write a random length field,
                // or plant one of nine characters that matter to XML, the ninth being the
                // literal's explicit zero byte.
                switch (random.nextInt (4))
                {
                case 0:
                    bytes[random.nextInt (size)] = (juce::uint8)random.nextInt (256);
                    break;
                case 1:
                    block.setSize ((size_t)random.nextInt (size));
                    // setSize may move the data, so the pointer is fetched again before a later
                    // mutation writes through it.
                    bytes = static_cast<juce::uint8*> (block.getData());
                    break;
                case 2:
                    if (size >= 8)
                    {
                        // swapIfBigEndian stores the random length in the block's little-endian
                        // order on any host.
                        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)random.nextInt());
                        std::memcpy (bytes + 4, &length, 4);
                    }
                    break;
                default:
                    bytes[random.nextInt (size)] = (juce::uint8) "<>\"=/ &;\0"[random.nextInt (9)];
                    break;
                }
            }
        }
        target.setStateInformation (block.getData(), (int)block.getSize());

        const auto metres = rawDistance (target);
        ASSERT_TRUE (metres >= 8.0f && metres <= 80.0f) << "round " << round << " left " << metres;
        // After each load a unit impulse is rendered; a finite last sample shows the state left
        // the processor able to render.
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        target.processBlock (buffer, midi);
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, 63))) << "round " << round;
    }
    // Still a working plug-in that saves and restores.
    target.setStateInformation (good.getData(), (int)good.getSize());
    EXPECT_EQ (saved (target), good);
}

// Switches both the C locale and the C++ global locale to a German one whose decimal separator is
// a comma, trying three common names; TearDown restores both only when a switch happened.
class CommaDecimalLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Passing nullptr queries without changing anything; the result is copied because a later
        // setlocale call may overwrite the string it points to.
        previous = std::setlocale (LC_ALL, nullptr);
        const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
        for (auto* name : names)
            if (std::setlocale (LC_ALL, name) != nullptr)
            {
                try
                {
                    // std::locale::global returns the previous global locale, which TearDown puts
                    // back.
                    previousGlobal = std::locale::global (std::locale (name));
                }
                catch (const std::exception&)
                {
                    continue;
                }
                active = true;
                return;
            }
        // Skipping from SetUp leaves active false, so TearDown restores nothing.
        GTEST_SKIP() << "no de_DE locale on this machine (scripts/test generates it with localedef)";
    }

    void TearDown() override
    {
        if (active)
        {
            std::locale::global (previousGlobal);
            std::setlocale (LC_ALL, previous.c_str());
        }
    }

    std::string previous;
    std::locale previousGlobal;
    bool active = false;
};

TEST_F (CommaDecimalLocale, StateRoundTripGivesTheSameBytes)
{
    // Confirms the switch really gave a comma separator before testing that saving ignores it.
    ASSERT_STREQ (std::localeconv()->decimal_point, ",");
    for (float metres : {8.0f, 12.5f, 25.2982f, 63.1f})
    {
        VardleProcessor first;
        setDistance (first, metres);
        const auto block = saved (first);
        // The saved text must contain no comma at all: numbers are written with a point whatever
        // the locale.
        EXPECT_EQ (xmlTextOf (block).contains (","), false);

        VardleProcessor second;
        second.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_EQ (rawDistance (second), rawDistance (first)) << metres;
        EXPECT_EQ (saved (second), block) << metres;
    }
}

TEST_F (CommaDecimalLocale, StateBytesEqualThoseOfTheClassicLocale)
{
    juce::Random random (7);
    for (int i = 0; i < 200; ++i)
    {
        // The first value is the 16 m default, then 199 values spread over [8, 80) as 8 + 72 ×
        // nextFloat.
        const auto metres = i == 0 ? 16.0f : 8.0f + 72.0f * random.nextFloat();
        VardleProcessor processor;
        setDistance (processor, metres);
        const auto here = saved (processor);
        // Only the C++ global locale becomes classic for the second save; the previous one is put
        // back before the assertion, so a failing ASSERT cannot leave the classic locale set.
        const auto previous = std::locale::global (std::locale::classic());
        const auto classic = saved (processor);
        std::locale::global (previous);
        ASSERT_EQ (here, classic) << metres << ": " << here.toString() << " / " << classic.toString();
    }
}

TEST_F (CommaDecimalLocale, TextsKeepTheirPoint)
{
    VardleProcessor processor;
    auto* parameter = processor.apvts.getParameter ("distance");
    // Under the comma locale the parameter text still uses a point: 8.5 m is shown as "8.5 m", and
    // "12.5 m" parses back to 12.5.
    EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (8.5f), 1024), "8.5 m");
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText ("12.5 m")), 12.5f, 1e-4f);
}
} // namespace
