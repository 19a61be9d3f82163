/*
 * Draws a street scene over the base editor: a musician placed along a perspective rail by the
 * distance parameter and swaying with the output's loudness, plus a paper pull tab that acts as
 * the distance control. A 30 Hz timer calls tickAt, which turns wall-clock time into a clamped
 * step for advanceAnimation. That step drains the processor's output peak, watches blockCounter to
 * notice when audio stops, smooths a loudness envelope and the shown distance, and repaints only
 * the old and new bounds of the musician and tab. paint then draws from shownValue and shownBob.
 * Scene positions come from named rectangles in the art's design, mapped to component pixels by
 * designTransform; without the vardle, tab and panel images a plain knob takes the tab's place.
 */
#include "VardleEditor.h"

#include "BinaryData.h"

#include <cmath>
#include <limits>

namespace
{
const orv::ProductInfo vardleProduct{VARDLE_PRODUCT_NAME, VARDLE_VERSION_STRING, VARDLE_MAKER_NAME,
                                     VARDLE_MAKER_URL};

orv::ArtSource embeddedArt()
{
    return {BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource};
}

const juce::String distanceID ("distance");

// Animation constants: the clock, the loudness envelope that drives the sway, and the glide.
constexpr int tickHz = 30;
// Step used for the first tick, before there is a previous tick time to measure from.
constexpr float firstStep = 1.0f / 30.0f;
// Measured steps are clamped to 1 ms..100 ms, so a stalled message thread moves the glide by at
// most 0.1 s on resumption.
constexpr double shortestStep = 0.001;
constexpr double longestStep = 0.1;
// After more than 6 ticks with no new audio block the sway target drops to 0; the count stops at
// staleCap so it cannot overflow.
constexpr int staleLimit = 6;
constexpr int staleCap = 1000;
constexpr float silenceDb = -100.0f;
// Time constants in seconds for smoothToward; the envelope rises faster (0.04) than it falls
// (0.18).
constexpr float activityRise = 0.04f;
constexpr float activityFall = 0.18f;
constexpr float slowAverage = 0.35f;
constexpr float onsetMargin = 0.12f;
constexpr double flipInterval = 0.18;
constexpr float swaySmoothing = 0.1f;
constexpr float distanceSmoothing = 0.15f;
// Repaint thresholds: the distance in normalised 0..1 units, the sway in degrees.
constexpr float distanceRepaint = 0.0001f;
constexpr float swayRepaint = 0.01f;

// A rectangle's width and height floored at 0.
juce::Rectangle<float> withSizeFloored (float x, float y, float w, float h)
{
    // Flooring keeps margins added to a collapsed rectangle from producing a negative size.
    return {x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h)};
}

bool isEmptyArea (juce::Rectangle<float> r)
{
    return r.getWidth() <= 0.0f || r.getHeight() <= 0.0f;
}

// The old and new regions of one piece of the scene, as one rectangle to repaint.
juce::Rectangle<float> unionOf (juce::Rectangle<float> before, juce::Rectangle<float> after)
{
    // An empty side is returned past rather than united, so its position cannot widen the repaint
    // area.
    if (isEmptyArea (after))
        return before;
    if (isEmptyArea (before))
        return after;
    return before.getUnion (after);
}

// Whole pixels for an edge, saturating where a float leaves int's range (or is not a number).
int saturatedFloor (double v)
{
    // NaN maps to 0, and values beyond int's range clamp to its ends, e.g. 3e9 gives INT_MAX.
    if (std::isnan (v))
        return 0;
    return (int)juce::jlimit ((double)std::numeric_limits<int>::min(),
                              (double)std::numeric_limits<int>::max(), std::floor (v));
}

int saturatedCeil (double v)
{
    if (std::isnan (v))
        return 0;
    return (int)juce::jlimit ((double)std::numeric_limits<int>::min(),
                              (double)std::numeric_limits<int>::max(), std::ceil (v));
}
} // namespace

const juce::Colour VardleEditor::slotShadeColour (0xff0f1012);

//==============================================================================
VardleEditor::VardleEditor (VardleProcessor& p) : VardleEditor (p, embeddedArt()) {}

// The knob's help text and description are set first because setUpPullTab copies them onto the
// tab.
VardleEditor::VardleEditor (VardleProcessor& p, const orv::ArtSource& art)
    : orv::EditorBase (p, art, 720, 540, vardleProduct), processorRef (p),
      fallbackKnob (p.apvts, distanceID, "Distance")
{
    auto& knobSlider = fallbackKnob.slider;
    knobSlider.setHelpText (
        "How far along the street the vardle is, from 8 metres (straight across) to 80. Further away the "
        "pavement's notch climbs, the echoes off the walls close in on him, the image narrows and the "
        "flutter "
        "between the buildings takes over. The loudness stays where it was. Double-click to reset.");
    knobSlider.setDescription (
        "Distance to the vardle across the street, 8 to 80 metres, with the loudness matched.");

    if (hasSceneArt())
        setUpPullTab();
    else
        addAndMakeVisible (fallbackKnob);

    addChildComponent (readout);
    readout.setVisible (false);

    // The first paint shows the distance as it is now: no glide in from 8 m.
    const float value = distanceParameter()->getValue();
    // Both start at the parameter, so the first tick finds nothing to glide and repaints nothing.
    shownValue = value;
    smoothedValue = value;

    // Seeded so that stale counting measures only blocks arriving after the editor opens.
    lastCounter = processorRef.blockCounter.load();

    // Each tick advances the scene first, then lets repaintFallback act.
    anim.onTick = [this]
    {
        tickAt (juce::Time::getMillisecondCounterHiRes());
        repaintFallback.tick (*this);
    };
    anim.startTimerHz (tickHz);

    applyDesignSize();
}

// Teardown order: stop ticks, end any drag, then detach the look-and-feel.
VardleEditor::~VardleEditor()
{
    // No tick may run against a half-destroyed editor.
    anim.stopTimer();
    // A drag still held ends while the attachment can still tell the host.
    pullTab.endDrag();
    // The slider stops referring to blankLook before members are torn down.
    pullTab.setLookAndFeel (nullptr);
}

juce::RangedAudioParameter* VardleEditor::distanceParameter() const
{
    return processorRef.apvts.getParameter (distanceID);
}

bool VardleEditor::hasSceneArt() const
{
    // A set counts only if it has an image at density 1 or higher.
    const auto hasImage = [] (const orv::ImageSet* set)
    { return set != nullptr && set->getHighestScale() >= 1; };
    return hasImage (artSet.find ("vardle")) && hasImage (artSet.find ("tab")) && hasImage (artSet.panel);
}

void VardleEditor::layoutContent (juce::Rectangle<int> content)
{
    if (hasSceneArt())
    {
        // The hit area stays put while the drawn tab grows and shrinks under it.
        pullTab.setBounds (toComponentRect (layoutRect ("tabHit")));
        // The full range spans 180 design pixels of drag scaled to the window, never under 40;
        // e.g. a scale of 0.2 gives 36, raised to 40.
        pullTab.setMouseDragSensitivity (juce::jmax (40, juce::roundToInt (180.0f * designScale())));
        return;
    }

    // Fallback layout: a square of at most 240 centred in 16-pixel margins; for 720 x 540 content
    // the width is 688, the side 240, and x is 16 + 224 = 240.
    const int width = juce::jmax (0, content.getWidth() - 32);
    const int height = juce::jmax (0, content.getHeight() - 32);
    const int side = juce::jmin (width, height, 240);
    fallbackKnob.setBounds (content.getX() + 16 + (width - side) / 2,
                            content.getY() + 16 + (height - side) / 2, side, side);
}

//==============================================================================
void VardleEditor::setUpPullTab()
{
    pullTab.setLookAndFeel (&blankLook);
    pullTab.setSliderStyle (juce::Slider::LinearVertical);
    // A press leaves the distance alone; only the drag's travel moves it.
    pullTab.setSliderSnapsToMousePosition (false);
    pullTab.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    const auto& knobSlider = fallbackKnob.slider;
    pullTab.setTitle (knobSlider.getTitle());
    pullTab.setDescription (knobSlider.getDescription());
    pullTab.setHelpText (
        knobSlider.getHelpText() +
        " On the face it is the paper pull tab coming out of a slit in the pavement: pull it out "
        "towards you to send him back along the street, push it in to bring him nearer. With the "
        "tab focused, the arrow keys move him too.");
    pullTab.setWantsKeyboardFocus (true);
    pullTab.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    auto* parameter = distanceParameter();
    // The attachment reports drags to the host as parameter changes; no undo manager is given.
    tabAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, pullTab, nullptr);
    // Alt-double-click restores the default, converted from normalised to the parameter's own
    // range.
    pullTab.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                       juce::ModifierKeys::altModifier);

    addAndMakeVisible (pullTab);
}

// Flips y within the tab, so a downward pull raises a vertical slider's value; with height 100, y
// = 10 becomes 90.
juce::MouseEvent VardleEditor::PullTab::mirroredEvent (const juce::MouseEvent& e) const
{
    return e.withNewPosition (juce::Point<float> (e.position.x, (float)getHeight() - e.position.y));
}

// Press and drag are both mirrored, so the drag's start and its travel share one frame.
void VardleEditor::PullTab::mouseDown (const juce::MouseEvent& e)
{
    orv::DragSlider::mouseDown (mirroredEvent (e));
}

void VardleEditor::PullTab::mouseDrag (const juce::MouseEvent& e)
{
    orv::DragSlider::mouseDrag (mirroredEvent (e));
}

//==============================================================================
juce::AffineTransform VardleEditor::designTransform() const
{
    // Design coordinates are scaled, then shifted to the design area's origin in the component.
    const auto area = designArea();
    return juce::AffineTransform::scale (designScale()).translated ((float)area.getX(), (float)area.getY());
}

juce::Rectangle<float> VardleEditor::layoutRect (const juce::String& key) const
{
    // An empty rectangle is the second argument; callers test results with isEmptyArea or a
    // positive y.
    return artSet.design.rect (key, {});
}

juce::Point<float> VardleEditor::layoutPoint (const juce::String& key) const
{
    return layoutRect (key).getPosition();
}

juce::Rectangle<int> VardleEditor::toComponentRect (juce::Rectangle<float> designRect) const
{
    const auto r = designRect.transformedBy (designTransform());
    // Left and top are floored and right and bottom ceiled, so partly covered pixels are included:
    // x 10.4 with width 5.2 gives left 10, right 16, width 6. Widths are taken in 64 bits and
    // clamped to 0..INT_MAX.
    const int left = saturatedFloor (r.getX());
    const int top = saturatedFloor (r.getY());
    const auto extent = [] (int from, int to)
    { return (int)juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), (juce::int64)to - from); };
    return {left, top, extent (left, saturatedCeil ((double)r.getX() + r.getWidth())),
            extent (top, saturatedCeil ((double)r.getY() + r.getHeight()))};
}

void VardleEditor::drawPlacedArt (juce::Graphics& g, const juce::String& artName,
                                  juce::AffineTransform placement) const
{
    const auto* set = artSet.find (artName);
    const auto area = layoutRect (artName);
    // Missing art, art without a usable density, or an empty layout rectangle draws nothing.
    if (set == nullptr || set->getHighestScale() < 1 || isEmptyArea (area))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    // The placement's own scale picks the density: a far, small musician needs fewer pixels.
    const float linearScale = std::sqrt (std::abs (placement.getDeterminant()));
    const float resolution = linearScale * artSet.pixelScale (g);
    // The placement applies in design space, before the design is mapped onto the component.
    g.addTransform (placement.followedBy (designTransform()));
    set->draw (g, area, resolution, juce::RectanglePlacement::stretchToFit);
}

juce::AffineTransform VardleEditor::musicianTransform (float t, float bobDegrees) const
{
    const auto feet = layoutPoint ("feet");
    const auto railEnd = layoutPoint ("railEnd");
    const float horizonY = layoutPoint ("horizon").y;

    // Without a usable perspective he stands where the art puts him, unmoved and upright.
    if (feet.y - horizonY <= 1.0f || railEnd.y >= feet.y)
        return {};

    // The far scale is the ratio of the rail end's and the feet's heights below the horizon, kept
    // within 0.05..1.
    const float farScale = juce::jlimit (0.05f, 1.0f, (railEnd.y - horizonY) / (feet.y - horizonY));
    const float u = juce::jlimit (0.0f, 1.0f, t);
    // Depth (the reciprocal of the scale) grows linearly with the distance.
    const float s = 1.0f / ((1.0f / farScale - 1.0f) * u + 1.0f);
    const float y = horizonY + s * (feet.y - horizonY);
    // x follows the straight line from the feet to the rail end at the new height.
    const float x = feet.x + (feet.y - y) * (railEnd.x - feet.x) / (feet.y - railEnd.y);

    // Rotates and scales about the feet, then moves the feet to (x, y); the constant converts
    // degrees to radians.
    return juce::AffineTransform::rotation (bobDegrees * 0.017453292f, feet.x, feet.y)
        .followedBy (juce::AffineTransform::scale (s, s, feet.x, feet.y))
        .translated (x - feet.x, y - feet.y);
}

juce::Rectangle<float> VardleEditor::musicianBounds (float t, float bobDegrees) const
{
    const auto r = layoutRect ("vardle").transformedBy (musicianTransform (t, bobDegrees));
    // A 1.5-unit margin on each side covers antialiased edges.
    return withSizeFloored (r.getX() - 1.5f, r.getY() - 1.5f, r.getWidth() + 3.0f, r.getHeight() + 3.0f);
}

bool VardleEditor::usesTabScale() const
{
    return layoutRect ("tabScale8").getY() > 0.0f;
}

juce::AffineTransform VardleEditor::tabTransform (float t) const
{
    const float u = juce::jlimit (0.0f, 1.0f, t);
    if (usesTabScale())
    {
        // tabScale8's y is the tab's scale at t = 0; it grows linearly to 1 at t = 1, about the
        // vanishing point.
        const float nearScale = layoutRect ("tabScale8").getY();
        const float s = nearScale + (1.0f - nearScale) * u;
        const auto vp = layoutPoint ("vp");
        return juce::AffineTransform::scale (s, s, vp.x, vp.y);
    }
    // Otherwise the tab slides: raised by the full tabTravel at t = 0, at its drawn place at t =
    // 1.
    return juce::AffineTransform::translation (0.0f, -(1.0f - u) * layoutRect ("tabTravel").getY());
}

juce::Rectangle<float> VardleEditor::tabBounds (float t) const
{
    const auto b = layoutRect ("tab").transformedBy (tabTransform (t));
    float top = b.getY();
    float height = b.getHeight();
    if (!usesTabScale())
    {
        // A sliding tab is hidden above its slot, so its drawn part starts there at the highest.
        top = juce::jmax (layoutRect ("slot").getY(), b.getY());
        height = juce::jmax (0.0f, b.getBottom() - top);
    }
    return withSizeFloored (b.getX() - 1.0f, top - 1.0f, b.getWidth() + 2.0f, height + 2.0f);
}

juce::Path VardleEditor::tabClipPath() const
{
    juce::Path path;
    if (usesTabScale())
    {
        const auto a = layoutPoint ("slitA");
        const auto b = layoutPoint ("slitB");
        const float length = juce::jmax (1.0f, a.getDistanceFrom (b));
        // The slit's line reaches far past both ends; the band lies on the side of the tab's centre.
        const auto along = (b - a) / length * 4000.0f;
        auto normal = juce::Point<float> (-along.y, along.x);
        const auto centre = layoutRect ("tab").getCentre();
        if ((centre - a).getDotProduct (normal) < 0.0f)
            normal = -normal;

        path.startNewSubPath (a - along);
        path.lineTo (b + along);
        path.lineTo (b + along + normal);
        path.lineTo (a - along + normal);
        path.closeSubPath();
        return path;
    }

    const auto slot = layoutRect ("slot");
    const float slotBottom = slot.getBottom();
    // A sliding tab shows only below the slot's bottom, within the 720 x 540 design space.
    path.addRectangle (0.0f, slotBottom, 720.0f, 540.0f - slotBottom);
    return path;
}

void VardleEditor::paint (juce::Graphics& g)
{
    orv::EditorBase::paint (g);
    if (!hasSceneArt())
        return;

    // The musician is drawn before the tab, so the tab lies over him.
    drawPlacedArt (g, "vardle", musicianTransform (shownValue, shownBob));

    const auto tabPlacement = tabTransform (shownValue);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (tabClipPath(), designTransform());
        drawPlacedArt (g, "tab", tabPlacement);
    }

    const auto slot = layoutRect ("slot");
    if (usesTabScale() || isEmptyArea (slot))
        return;

    // Inside its slot a sliding tab shows, darkened most at the slot's mouth.
    juce::Graphics::ScopedSaveState saved (g);
    // Second pass inside the slot: the tab again, shaded from alpha 247 at the slot's top to 128
    // at its bottom.
    g.reduceClipRegion (toComponentRect (slot));
    drawPlacedArt (g, "tab", tabPlacement);
    g.addTransform (designTransform());
    g.setGradientFill (juce::ColourGradient (slotShadeColour.withAlpha ((juce::uint8)247), 0.0f, slot.getY(),
                                             slotShadeColour.withAlpha ((juce::uint8)128), 0.0f,
                                             slot.getBottom(), false));
    g.fillRect (slot);
}

//==============================================================================
float VardleEditor::smoothToward (float current, float target, float dt, float tau)
{
    // Exponential smoothing; dt 1/30 with tau 0.1 covers 1 - exp(-0.333), about 28% of the gap.
    // Within 0.001 it snaps to the target, which the equality tests in advanceAnimation rely on.
    const float next = current + (1.0f - std::exp (-dt / tau)) * (target - current);
    return std::abs (target - next) < 0.001f ? target : next;
}

void VardleEditor::tickAt (double nowMs)
{
    float dt = firstStep;
    // lastTickMs of 0 marks no earlier tick; a 500 ms gap is clamped to 0.1 s.
    if (lastTickMs > 0.0)
        dt = (float)juce::jlimit (shortestStep, longestStep, (nowMs - lastTickMs) * 0.001);
    lastTickMs = nowMs;
    advanceAnimation (dt);
}

void VardleEditor::stepAnimation (float dt)
{
    // Stops the timer so only the caller drives the animation from then on.
    anim.stopTimer();
    advanceAnimation (dt);
}

void VardleEditor::advanceAnimation (float dt)
{
    elapsed += dt;
    // Taken in every face, so the processor's running maximum restarts after each step.
    const float level = processorRef.outputPeak.exchange (0.0f);

    if (!hasSceneArt())
        return;

    const int counter = processorRef.blockCounter.load();
    staleTicks = counter == lastCounter ? juce::jmin (staleTicks + 1, staleCap) : 0;
    lastCounter = counter;

    // A level that is not a positive number (silence, or NaN) counts as -100 dB.
    const float db = level > 0.0f ? juce::jmax (silenceDb, 20.0f * std::log10 (level)) : silenceDb;
    const float target = staleTicks > staleLimit ? 0.0f : juce::jlimit (0.0f, 1.0f, (db + 42.0f) / 30.0f);

    activity = smoothToward (activity, target, dt, target > activity ? activityRise : activityFall);
    // The slow average resets on silence, so the first sound after it counts as an onset.
    activitySlow = target > 0.0f ? smoothToward (activitySlow, target, dt, slowAverage) : 0.0f;

    // A loudness onset reverses the sway, at most once per flip interval.
    if (target > activitySlow + onsetMargin && elapsed - lastFlipTime > flipInterval)
    {
        bobSign = -bobSign;
        lastFlipTime = elapsed;
    }

    // The sway in degrees: the layout's bob amplitude scaled by the envelope, in the current
    // direction.
    const float swayTarget = activity > 0.0f ? bobSign * activity * layoutRect ("bob").getY() : 0.0f;
    bobAngle = smoothToward (bobAngle, swayTarget, dt, swaySmoothing);

    const float parameterValue = distanceParameter()->getValue();
    smoothedValue = smoothToward (smoothedValue, parameterValue, dt, distanceSmoothing);

    const float m = smoothedValue;
    const float o = shownValue;
    const float b = bobAngle;
    const float r = shownBob;
    // Besides the thresholds, the final snap of the sway to 0 and the distance's arrival at the
    // parameter are painted, so the last small moves are not dropped.
    const bool due = std::abs (m - o) > distanceRepaint || std::abs (b - r) > swayRepaint ||
                     (b != r && b == 0.0f) || (m != o && m == parameterValue);
    if (!due)
        return;

    // Old bounds are taken before the shown values change, so each repaint covers where the pieces
    // were and where they are.
    const auto oldMusician = musicianBounds (o, r);
    const auto oldTab = tabBounds (o);
    const bool moved = m != o;
    shownValue = m;
    shownBob = b;

    repaint (toComponentRect (unionOf (oldMusician, musicianBounds (shownValue, shownBob))));
    // The tab depends only on the distance, so a pure sway leaves it alone.
    if (moved)
        repaint (toComponentRect (unionOf (oldTab, tabBounds (shownValue))));
}

juce::Rectangle<int> VardleEditor::sceneRegion() const
{
    // The area the musician can cover at either end of the sway at the current distance, with the
    // tab, clipped to the design area.
    const float amplitude = layoutRect ("bob").getY();
    const auto musician =
        unionOf (musicianBounds (shownValue, amplitude), musicianBounds (shownValue, -amplitude));
    const auto region =
        toComponentRect (unionOf (musician, tabBounds (shownValue))).getIntersection (designArea());
    return region.isEmpty() ? juce::Rectangle<int>() : region;
}
