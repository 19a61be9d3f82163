#pragma once
// The "distance" parameter: how far across (and along) the street the musician stands, 8 to 80 m.
// Every doubling of the distance takes the same share of the host's 0..1 scale.
#include <juce_audio_processors/juce_audio_processors.h>

namespace distance
{
inline constexpr const char* id = "distance";
inline constexpr int versionHint = 1;
inline constexpr float minimum = 8.0f;
inline constexpr float maximum = 80.0f;
inline constexpr float defaultMetres = 16.0f;

// Normalised x to metres: start * (end / start)^x, or the shortest decimal that maps back to x.
float fromNormalised (float start, float end, float x);
// Metres to normalised: log(v / start) / log(end / start).
float toNormalised (float start, float end, float metres);
// Holds a value inside start..end; not a number becomes the default.
float snapToLegal (float start, float end, float metres);

// One decimal below 9.95 m, whole metres (halves to even) from there on, always followed by " m".
juce::String toText (float metres, int maximumLength);
// Keeps only digits and the decimal point, then reads the leading number (0 when there is none).
float fromText (const juce::String& text);

juce::NormalisableRange<float> range();
std::unique_ptr<juce::AudioParameterFloat> createParameter();
} // namespace distance
