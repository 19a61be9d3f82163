#pragma once
// Vardle's window: a street seen from the pavement opposite. The musician stands further along the
// street the larger "distance" is, shrinking in perspective, and sways with the output's loudness;
// a paper tab pulled out of a slit in the pavement sets the distance. Without the scene art the
// window falls back to a plain knob.

#include "DevReadout.h"
#include "DragSlider.h"
#include "EditorBase.h"
#include "Knob.h"
#include "VBlankFallback.h"
#include "VardleProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VardleEditor : public orv::EditorBase
{
public:
    /** The pull tab's look: a slider that draws nothing, so all of the tab comes from the scene. */
    class Blank : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                               juce::Slider::SliderStyle, juce::Slider&) override
        {
        }
    };

    /** The invisible vertical slider over the paper tab. Its y axis is mirrored, so pulling the tab
        down towards the viewer raises the distance like pulling a slider up would. */
    class PullTab : public orv::DragSlider
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;

        /** The event with its position turned upside down within the tab's height. */
        juce::MouseEvent mirroredEvent (const juce::MouseEvent& e) const;
    };

    /** The animation clock: a timer that calls one function. */
    class Timed : public juce::Timer
    {
    public:
        void timerCallback() override
        {
            if (onTick)
                onTick();
        }

        std::function<void()> onTick;
    };

    explicit VardleEditor (VardleProcessor& processor);
    /** The same editor on other art; the plug-in always uses its own embedded resources. */
    VardleEditor (VardleProcessor& processor, const orv::ArtSource& art);
    ~VardleEditor() override;

    /** True when the musician, the tab and the street panel all have images. */
    bool hasSceneArt() const;

    void layoutContent (juce::Rectangle<int> content) override;
    void paint (juce::Graphics& g) override;

    //==========================================================================
    // Scene geometry, in design pixels of the 720 x 540 design.

    /** Design pixels to this component's pixels, for its current size. */
    juce::AffineTransform designTransform() const;
    /** "layout." + key as [x, y, width, height], or the empty rectangle when absent. */
    juce::Rectangle<float> layoutRect (const juce::String& key) const;
    juce::Point<float> layoutPoint (const juce::String& key) const;
    /** A design rectangle in component pixels, rounded outward to whole pixels. */
    juce::Rectangle<int> toComponentRect (juce::Rectangle<float> designRect) const;

    /** Draws the art of that name into its layout rectangle, moved by `placement`. */
    void drawPlacedArt (juce::Graphics& g, const juce::String& artName,
                        juce::AffineTransform placement) const;

    /** Where the musician stands at normalised distance t, leaning by `bobDegrees` (clockwise
        positive) about his feet. */
    juce::AffineTransform musicianTransform (float t, float bobDegrees) const;
    juce::Rectangle<float> musicianBounds (float t, float bobDegrees) const;

    /** True for art whose tab scales towards a vanishing point; false for a tab that slides. */
    bool usesTabScale() const;
    juce::AffineTransform tabTransform (float t) const;
    juce::Rectangle<float> tabBounds (float t) const;
    /** The half-plane beyond the slit (or below the slot) where the tab may show. */
    juce::Path tabClipPath() const;

    /** The shade laid over a sliding tab inside its slot. */
    static const juce::Colour slotShadeColour;

    //==========================================================================
    // Animation.

    /** One-pole smoothing by a step of dt seconds with time constant tau; lands on the target
        once within 0.001 of it. */
    static float smoothToward (float current, float target, float dt, float tau);

    /** One clock tick at a given millisecond-counter time: measures the step since the last tick
        and advances the scene by it. */
    void tickAt (double nowMs);
    /** Advances the scene by dt seconds and repaints what changed. */
    void advanceAnimation (float dt);
    /** Stops the clock, then advances by dt: for driving the scene by hand. */
    void stepAnimation (float dt);
    /** The window area the musician (at both extremes of his sway) and the tab can cover now. */
    juce::Rectangle<int> sceneRegion() const;

    //==========================================================================
    // What tests and tools look at.

    PullTab& getPullTab() noexcept { return pullTab; }
    orv::Knob& getFallbackKnob() noexcept { return fallbackKnob; }
    const orv::DevReadout& getReadout() const noexcept { return readout; }
    Timed& getAnimationClock() noexcept { return anim; }
    const orv::VBlankFallback& getRepaintFallback() const noexcept { return repaintFallback; }
    bool hasTabAttachment() const noexcept { return tabAttachment != nullptr; }

    float getShownValue() const noexcept { return shownValue; }
    float getShownBob() const noexcept { return shownBob; }
    float getSmoothedValue() const noexcept { return smoothedValue; }
    float getActivity() const noexcept { return activity; }
    float getActivitySlow() const noexcept { return activitySlow; }
    float getBobSign() const noexcept { return bobSign; }
    float getBobAngle() const noexcept { return bobAngle; }
    double getElapsed() const noexcept { return elapsed; }
    int getStaleTicks() const noexcept { return staleTicks; }

private:
    juce::RangedAudioParameter* distanceParameter() const;
    void setUpPullTab();

    VardleProcessor& processorRef;
    orv::Knob fallbackKnob;
    orv::DevReadout readout;
    Blank blankLook;
    PullTab pullTab;
    std::unique_ptr<juce::SliderParameterAttachment> tabAttachment;
    float smoothedValue = 0.0f;
    float activity = 0.0f;
    float activitySlow = 0.0f;
    float bobSign = 1.0f;
    float bobAngle = 0.0f;
    float shownValue = 0.0f;
    float shownBob = 0.0f;
    double elapsed = 0.0;
    double lastFlipTime = -100.0;
    int lastCounter = 0;
    int staleTicks = 1000;
    double lastTickMs = 0.0;
    Timed anim;
    // Paints what the clock asked for where the window's vertical blanks never come (Wine).
    orv::VBlankFallback repaintFallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardleEditor)
};
