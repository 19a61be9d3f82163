// The "distance" parameter as hosts and the editor see it: the logarithmic mapping, the texts and
// the reading of typed text.
#include "DistanceParameter.h"
#include "TestNames.h"
#include "VardleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::RangedAudioParameter& distanceOf (VardleProcessor& processor)
{
    return *processor.apvts.getParameter ("distance");
}

struct MappingCase
{
    float normalised;
    float metres;
    const char* text;
};

void PrintTo (const MappingCase& c, std::ostream* os)
{
    *os << c.metres << " m at " << c.normalised;
}

class DistanceMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P (DistanceMapping, NormalisedMetresAndTextAgree)
{
    VardleProcessor processor;
    auto& parameter = distanceOf (processor);
    const auto& c = GetParam();
    EXPECT_NEAR (parameter.convertFrom0to1 (c.normalised), c.metres, c.metres * 2e-6f);
    EXPECT_NEAR (parameter.convertTo0to1 (c.metres), c.normalised, 2e-6f);
    EXPECT_EQ (parameter.getText (c.normalised, 1024), juce::String (c.text));
}

INSTANTIATE_TEST_SUITE_P (
    WorkedValues, DistanceMapping,
    ::testing::Values (MappingCase{0.0f, 8.0f, "8.0 m"}, MappingCase{0.0413927f, 8.8f, "8.8 m"},
                       MappingCase{0.09691f, 10.0f, "10 m"}, MappingCase{0.30103f, 16.0f, "16 m"},
                       MappingCase{0.5f, 25.2982f, "25 m"}, MappingCase{0.69897f, 40.0f, "40 m"},
                       MappingCase{1.0f, 80.0f, "80 m"}),
    [] (const auto& info) { return testnames::number (info.param.metres) + "m"; });

TEST (DistanceParameter, EndsAndDefaultAreExact)
{
    VardleProcessor processor;
    auto& parameter = distanceOf (processor);
    EXPECT_EQ (parameter.convertFrom0to1 (0.0f), 8.0f);
    EXPECT_EQ (parameter.convertFrom0to1 (1.0f), 80.0f);
    EXPECT_EQ (parameter.convertTo0to1 (8.0f), 0.0f);
    EXPECT_EQ (parameter.convertTo0to1 (80.0f), 1.0f);
    EXPECT_EQ (parameter.getDefaultValue(), std::log (2.0f) / std::log (10.0f));
    EXPECT_EQ (parameter.getDefaultValue(), 0.30102998f);
    EXPECT_EQ (parameter.getCurrentValueAsText(), "16 m");
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("distance")->load(), 16.0f);

    EXPECT_EQ (parameter.getName (1024), "Distance");
    EXPECT_EQ (parameter.getLabel(), "m");
    EXPECT_EQ (parameter.paramID, "distance");
    EXPECT_EQ (parameter.getVersionHint(), 1);
    EXPECT_TRUE (parameter.isAutomatable());
    EXPECT_FALSE (parameter.isMetaParameter());
    EXPECT_EQ (parameter.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_EQ (processor.getParameters().size(), 1);
}

TEST (DistanceParameter, DoublingTakesTheSameShare)
{
    VardleProcessor processor;
    auto& parameter = distanceOf (processor);
    for (float metres : {8.0f, 10.0f, 20.0f, 40.0f})
        EXPECT_NEAR (parameter.convertTo0to1 (metres * 2.0f) - parameter.convertTo0to1 (metres), 0.30103f,
                     2e-6f);
}

struct TextCase
{
    float metres;
    const char* text;
};

void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.metres << " m";
}

class DistanceText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (DistanceText, ReadsAtTheSeams)
{
    // Texts below are read directly from metres: a round trip through the normalised scale would
    // move a value such as 9.9499 across the seam.
    EXPECT_EQ (distance::toText (GetParam().metres, 1024), juce::String (GetParam().text));
    // Whatever length the host asks for, the unit stays.
    EXPECT_TRUE (distance::toText (GetParam().metres, 2).endsWith (" m"));
}

INSTANTIATE_TEST_SUITE_P (Seams, DistanceText,
                          ::testing::Values (TextCase{8.0f, "8.0 m"}, TextCase{9.9f, "9.9 m"},
                                             TextCase{9.94f, "9.9 m"}, TextCase{9.9499f, "9.9 m"},
                                             TextCase{9.95f, "10 m"}, TextCase{10.5f, "10 m"},
                                             TextCase{11.5f, "12 m"}, TextCase{12.5f, "12 m"},
                                             TextCase{79.5f, "80 m"}, TextCase{80.0f, "80 m"}),
                          [] (const auto& info) { return testnames::number (info.param.metres) + "m"; });

struct TypedCase
{
    const char* typed;
    float metres;
    float normalised;
};

void PrintTo (const TypedCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class TypedDistance : public ::testing::TestWithParam<TypedCase>
{
};

TEST_P (TypedDistance, KeepsDigitsAndPointThenHoldsInRange)
{
    VardleProcessor processor;
    auto& parameter = distanceOf (processor);
    const auto& c = GetParam();
    const auto normalised = parameter.getValueForText (c.typed);
    EXPECT_NEAR (normalised, c.normalised, 2e-5f) << c.typed;
    EXPECT_NEAR (parameter.convertFrom0to1 (normalised), c.metres, c.metres * 1e-5f) << c.typed;
}

INSTANTIATE_TEST_SUITE_P (
    Typed, TypedDistance,
    ::testing::Values (TypedCase{"12.5", 12.5f, 0.19382f}, TypedCase{"12.5 m", 12.5f, 0.19382f},
                       TypedCase{"-20", 20.0f, 0.39794f}, TypedCase{"1e3", 13.0f, 0.21085f},
                       TypedCase{"8,5", 80.0f, 1.0f}, TypedCase{"100", 80.0f, 1.0f},
                       TypedCase{"5", 8.0f, 0.0f}, TypedCase{"", 8.0f, 0.0f}, TypedCase{"far", 8.0f, 0.0f}),
    [] (const auto& info) { return "typed_" + testnames::identifier (info.param.typed); });

TEST (DistanceParameter, MetresComeBackExactlyThroughTheNormalisedScale)
{
    // The framework keeps metres and passes them on through the normalised scale (to an LV2 host,
    // to the audio path): the default and any typed or restored distance must come back unchanged,
    // not as the float next to it (16 used to come back as 15.99999905).
    VardleProcessor processor;
    auto& parameter = distanceOf (processor);
    for (float metres :
         {8.0f, 8.8f, 9.9f, 9.95f, 10.0f, 12.5f, 16.0f, 20.0f, 25.0f, 33.3f, 40.0f, 63.1f, 79.5f, 80.0f})
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.convertTo0to1 (metres)), metres) << metres;
    EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), 16.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("distance")->load(), 16.0f);
}

TEST (DistanceParameter, EveryNormalisedValueStaysOnTheLogarithmicMapping)
{
    // Wherever no short decimal maps back, the plain mapping 8 x 10^x stands; where one does, it lies
    // within a few float steps of it, and the mapping never turns back.
    float previous = 0.0f;
    for (int i = 0; i <= 200000; ++i)
    {
        const auto x = (float)i / 200000.0f;
        const auto metres = distance::fromNormalised (8.0f, 80.0f, x);
        const auto plain = std::pow (10.0f, x) * 8.0f;
        ASSERT_LE (std::abs (metres - plain), 4.0f * (std::nextafter (plain, 100.0f) - plain)) << x;
        ASSERT_GE (metres, previous) << x;
        previous = metres;
    }
}

TEST (DistanceParameter, NotANumberBecomesTheDefault)
{
    // However a NaN arrives (a normalised value from a host, a restored state), the parameter keeps
    // a distance inside 8..80 m.
    VardleProcessor processor;
    auto& parameter = distanceOf (processor);
    parameter.setValueNotifyingHost (0.9f);
    parameter.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("distance")->load(), 16.0f);
    EXPECT_EQ (parameter.convertFrom0to1 (std::numeric_limits<float>::quiet_NaN()), 16.0f);
    EXPECT_NEAR (parameter.convertTo0to1 (std::numeric_limits<float>::quiet_NaN()), 0.30103f, 1e-6f);
}
} // namespace
