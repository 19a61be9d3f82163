#include "Design.h"

#include <cstring>
#include <limits>

namespace orv
{

namespace
{
float toFloat (const juce::var& v)
{
    return (float)(double)v;
}

// The framework turns a double into an int with a plain cast, which is undefined outside int's
// range, and a design file may hold any number (1e300): such numbers saturate instead. Everything
// else converts as the framework converts it, fractions truncated toward zero.
int toInt (const juce::var& v)
{
    if (!v.isDouble())
        return (int)v;

    const double d = v;

    if (d >= (double)std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (d <= (double)std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return d == d ? (int)d : 0;
}

// Walks one layer along the path's segments; null when the walk fails there.
const juce::var* walk (const juce::var& layer, const juce::StringArray& segments)
{
    const juce::var* current = &layer;

    for (const auto& segment : segments)
    {
        auto* object = current->getDynamicObject();

        // JSON never holds an empty property name, so an empty segment finds nothing.
        if (object == nullptr || segment.isEmpty())
            return nullptr;

        current = object->getProperties().getVarPointer (juce::Identifier (segment));

        if (current == nullptr)
            return nullptr;
    }

    return current->isVoid() ? nullptr : current;
}

bool isRectangle (const juce::var& v)
{
    return v.isArray() && v.size() >= 4;
}

// The framework's JSON parser recurses once per nesting level, so a deep enough text overflows the
// stack. One pass over the bytes finds the deepest nesting of objects and arrays, skipping brackets
// inside strings (the parser takes single as well as double quotes, with backslash escapes), and
// stops as soon as the limit is passed. Brackets that do not balance are the parser's to refuse.
bool nestsDeeperThan (const char* text, int length, int limit)
{
    int depth = 0;
    char quote = 0; // the quote that opened the current string, 0 outside strings

    for (int i = 0; i < length; ++i)
    {
        const char c = text[i];

        if (quote != 0)
        {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return false;
}
} // namespace

void Design::addJson (const char* text, int size)
{
    if (text == nullptr || size <= 0)
        return;

    // Each embedded design file ends in a zero byte; never read past it or past size.
    const auto* end = static_cast<const char*> (std::memchr (text, 0, (size_t)size));
    const int length = end != nullptr ? (int)(end - text) : size;

    if (length == 0)
        return;

    if (nestsDeeperThan (text, length, maxNesting))
        return;

    auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text, length));

    if (parsed.getDynamicObject() != nullptr)
        layers.add (std::move (parsed));
}

juce::var Design::get (const juce::String& path) const
{
    juce::StringArray segments;

    if (path.isNotEmpty())
        segments.addTokens (path, ".", {});

    for (int i = layers.size(); --i >= 0;)
        if (auto* value = walk (layers.getReference (i), segments))
            return *value;

    return {};
}

juce::Rectangle<float> Design::rect (const juce::String& name, juce::Rectangle<float> fallback) const
{
    const auto v = get ("layout." + name);

    if (!isRectangle (v))
        return fallback;

    return {toFloat (v[0]), toFloat (v[1]), toFloat (v[2]), toFloat (v[3])};
}

bool Design::hasRect (const juce::String& name) const
{
    return isRectangle (get ("layout." + name));
}

int Design::frames (const juce::String& artName, int fallback) const
{
    const auto v = get ("frames." + artName);

    if (v.isVoid())
        return fallback;

    const int n = toInt (v);
    return n < 2 ? 1 : n;
}

juce::String Design::glyphOrder (const juce::String& fallback) const
{
    const auto v = get ("glyphs.order");
    return v.isVoid() ? fallback : v.toString();
}

std::pair<float, float> Design::knobAngles (std::pair<float, float> fallback) const
{
    const auto startValue = get ("knob.startDegrees");
    const auto endValue = get ("knob.endDegrees");

    if (startValue.isVoid() || endValue.isVoid())
        return fallback;

    constexpr float radiansPerDegree = 0.017453292f;
    const float start = toFloat (startValue) * radiansPerDegree;
    float end = toFloat (endValue) * radiansPerDegree;

    if (end < start)
        end = start;

    return {start, end};
}

std::pair<int, int> Design::designSize (std::pair<int, int> fallback) const
{
    const auto width = get ("design.width");
    const auto height = get ("design.height");

    if (width.isVoid() || height.isVoid())
        return fallback;

    return {toInt (width), toInt (height)};
}

} // namespace orv
