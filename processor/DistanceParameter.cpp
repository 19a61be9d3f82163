#include "DistanceParameter.h"

#include <cmath>

namespace distance
{
float fromNormalised (float start, float end, float x)
{
    const auto metres = std::pow (end / start, x) * start;
    // The framework keeps the value in metres and hands it on (to an LV2 host, to the audio path) as
    // metres -> normalised -> metres. In single precision that round trip turns 16 into 15.99999905,
    // which a host then shows. So when the shortest decimal near the result maps back to exactly the
    // same normalised value, that decimal is the value: the default reads 16, a typed 40 reads 40.
    // Both map to x, so the decimal lies within a few float steps of the plain mapping.
    double scale = 1.0;
    for (int decimals = 0; decimals <= 5; ++decimals, scale *= 10.0)
    {
        const auto candidate = static_cast<float> (std::round (static_cast<double> (metres) * scale) / scale);
        if (candidate == metres)
            break;
        if (candidate >= start && candidate <= end && toNormalised (start, end, candidate) == x)
            return candidate;
    }
    return metres;
}

float toNormalised (float start, float end, float metres)
{
    return std::log (metres / start) / std::log (end / start);
}

float snapToLegal (float start, float end, float metres)
{
    // Every value the parameter takes passes through here: from the host's normalised scale, from
    // typed text and from a restored state. Not a number (a corrupted project, a host sending
    // garbage) becomes the default distance rather than poisoning the engine.
    if (std::isnan (metres))
        return defaultMetres;
    if (metres < start)
        return start;
    if (metres > end)
        return end;
    return metres;
}

juce::String toText (float metres, int /*maximumLength: the unit must always show*/)
{
    // Below 9.95 m the one-decimal text would still read 9.9 or less; from there on a decimal would
    // read "10.0", so whole metres take over exactly where the rounding would carry.
    // The framework's decimal text follows the process's global C++ locale; the typed-text reader
    // takes a comma for nothing, so the text always carries a point.
    const auto number = metres < 9.95f ? juce::String (metres, 1).replaceCharacter (',', '.')
                                       : juce::String (juce::roundToInt (metres));
    return number + " m";
}

float fromText (const juce::String& text)
{
    return text.retainCharacters ("0123456789.").getFloatValue();
}

juce::NormalisableRange<float> range()
{
    return juce::NormalisableRange<float> (minimum, maximum, fromNormalised, toNormalised, snapToLegal);
}

std::unique_ptr<juce::AudioParameterFloat> createParameter()
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, versionHint}, "Distance",
                                                        range(), defaultMetres,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withLabel ("m")
                                                            .withStringFromValueFunction (toText)
                                                            .withValueFromStringFunction (fromText));
}
} // namespace distance
