#pragma once

#include "ArtSet.h"
#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace orv
{

/** A horizontal level bar showing a value between 0 and 1, with up to four coloured markers.

    Sits on the "bezel" art when there is one, directly on the painted panel when the editor has
    panel art, else in a drawn box. Shows only; screen readers hear it as static text whose
    description is its title, ": " and the last spoken reading. */
class Lane : public juce::Component
{
public:
    /** A thin mark across the whole lane at a position along the bar. */
    struct Marker
    {
        float position = 0.0f; // 0..1 along the bar
        juce::Colour colour;   // transparent black until set
        juce::String label;    // kept for the owner; not drawn or spoken
        bool visible = false;
    };

    static constexpr int numMarkers = 4;

    explicit Lane (const juce::String& name);

    /** Shows a value (clamped to 0..1). A change under 0.002 without spoken text is ignored;
        a non-empty `spokenText` becomes the reading in the description. */
    void setValue (float newValue, const juce::String& spokenText);

    /** Shows marker `index` (0..3; others are ignored) at a position clamped to 0..1. */
    void setMarker (int index, float position, juce::Colour colour, const juce::String& label);

    /** Hides every marker and returns it to its defaults. */
    void clearMarkers();

    float getValue() const noexcept { return value; }
    const std::array<Marker, numMarkers>& getMarkers() const noexcept { return markers; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The editor's art; null draws the vector look. Not owned: the owner keeps it alive. */
    ArtSet* art = nullptr;
    /** When true the fill grows from the centre of the bar (left below 0.5, right above). */
    bool bipolar = false;
    juce::Colour fillColour = Palette::accent;

private:
    float value = 0.0f;
    std::array<Marker, numMarkers> markers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lane)
};

} // namespace orv
