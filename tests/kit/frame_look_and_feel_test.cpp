// The kit look-and-feel: the drawn knob's geometry, art knobs, buttons and toggles from strips,
// the drawn button colours, and menus kept inside the plug-in window. Everything is painted into
// images and read back as pixels.
#include "LookAndFeel.h"
#include "Palette.h"
#include "TestNames.h"
#include "frame_demo.h"

#include <cmath>

namespace
{
using orv::Palette;
using orv::frametest::LoadedArt;
using orv::frametest::near;
using orv::test::cellColour;
using orv::test::cellStrip;

// Angles in this file are radians, measured clockwise from 12 o'clock as polar() takes them, so pi
// is 6 o'clock.
constexpr float pi = juce::MathConstants<float>::pi;

// Draws the slider's knob at its bounds into a transparent image, magnified so that probes can sit
// well inside or outside every stroke.
constexpr int magnify = 4;

// The image reaches 10 px past the bounds' bottom-right corner and is scaled by magnify, so a knob
// of 100 x 100 at the origin paints into 440 x 440 pixels. The scale transform lets
// drawRotarySlider work in slider coordinates, and the cleared ARGB image keeps every unpainted
// pixel transparent black.
juce::Image paintKnob (orv::LookAndFeel& lf, juce::Slider& slider, juce::Rectangle<int> bounds, float pos,
                       float start, float end)
{
    juce::Image image (juce::Image::ARGB, (bounds.getRight() + 10) * magnify,
                       (bounds.getBottom() + 10) * magnify, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float)magnify));
    lf.drawRotarySlider (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), pos, start,
                         end, slider);
    return image;
}

// The pixel under a point given in slider coordinates.
juce::Colour probe (const juce::Image& image, float x, float y)
{
    // Flooring picks the image pixel that contains the scaled point: x = 9.08 becomes 36.32 and
    // reads pixel 36.
    return image.getPixelAt ((int)std::floor (x * magnify), (int)std::floor (y * magnify));
}

// A point at radius r and angle a (clockwise from 12 o'clock) around (cx, cy).
juce::Point<float> polar (float cx, float cy, float r, float a)
{
    // Screen y grows downward, hence the minus: a = 0 gives (cx, cy - r) straight up, and a = pi /
    // 2 gives (cx + r, cy) at 3 o'clock.
    return {cx + r * std::sin (a), cy - r * std::cos (a)};
}

// The expected centre, stroke thickness and radii of a drawn knob in slider coordinates, against
// which the painted pixels are probed.
struct KnobGeometry
{
    juce::Rectangle<int> bounds;
    float cx, cy, thickness, arcRadius, bodyRadius, pointerWidth, pointerHeight;
};

// Lets the test framework name a failing case by its bounds alone instead of dumping the struct's
// bytes.
void PrintTo (const KnobGeometry& k, std::ostream* os)
{
    *os << k.bounds.getWidth() << " x " << k.bounds.getHeight() << " at " << k.bounds.getX() << ", "
        << k.bounds.getY();
}

class DrawnKnobGeometry : public ::testing::TestWithParam<KnobGeometry>
{
};

TEST_P (DrawnKnobGeometry, TrackValueArcBodyAndPointerSitWhereTheRadiiSay)
{
    const auto k = GetParam();
    orv::LookAndFeel lf;
    juce::Slider slider;
    // Sweep from 7:30 to 4:30; halfway points straight up, so the value arc covers the left half.
    const auto image = paintKnob (lf, slider, k.bounds, 0.5f, 1.25f * pi, 2.75f * pi);
    // Reads the pixel at radius r and angle a about the expected centre, so each check below is
    // stated in the knob's own polar terms.
    const auto at = [&] (float r, float a)
    {
        auto p = polar (k.cx, k.cy, r, a);
        return probe (image, p.x, p.y);
    };
    // 3, 9 and 6 o'clock in the polar() convention.
    const float right = 0.5f * pi, left = -0.5f * pi, down = pi;
    const juce::Colour nothing = juce::Colours::transparentBlack;

    // At position 0.5 the value arc ends at 12 o'clock, so 3 o'clock shows only the dim track and
    // 9 o'clock the accent value arc.
    EXPECT_TRUE (near (at (k.arcRadius, right), Palette::accentDim)) << "track";
    EXPECT_TRUE (near (at (k.arcRadius, left), Palette::accent)) << "value arc";
    // The sweep runs from 1.25 pi to 2.75 pi, which leaves out the quarter turn around 6 o'clock.
    EXPECT_TRUE (near (at (k.arcRadius, down), nothing)) << "the sweep's gap at the bottom";
    // Half a pixel beyond half the thickness on either side must be empty, which pins the stroke's
    // width as well as its radius.
    EXPECT_TRUE (near (at (k.arcRadius + 0.5f * k.thickness + 0.5f, right), nothing)) << "outside the track";
    EXPECT_TRUE (near (at (k.arcRadius - 0.5f * k.thickness - 0.5f, right), nothing)) << "inside the track";
    EXPECT_TRUE (near (at (k.bodyRadius, right), Palette::edge)) << "body outline";
    // 1.25 px past the body radius lands in the gap between body and track in all three cases: for
    // 100 x 100, 33.5 against a track inner edge of 37.84.
    EXPECT_TRUE (near (at (k.bodyRadius + 1.25f, right), nothing)) << "outside the body";
    // Half the body radius at 3 o'clock is clear of the outline and of the pointer, which stands
    // at 12 o'clock.
    EXPECT_TRUE (near (at (0.5f * k.bodyRadius, right), Palette::surface)) << "body";

    // The pointer stands upright from 4 px below the body's top edge.
    const float top = k.cy - k.bodyRadius + 4.0f;
    // The pointer's vertical middle, where its width is probed.
    const float mid = top + 0.5f * k.pointerHeight;
    EXPECT_TRUE (near (probe (image, k.cx, mid), Palette::paper)) << "pointer";
    // Probes 0.4 px inside and outside the pointer's right edge, holding its width to within 0.8
    // px; the left edge is not probed.
    EXPECT_TRUE (near (probe (image, k.cx + 0.5f * k.pointerWidth - 0.4f, mid), Palette::paper))
        << "pointer width";
    EXPECT_TRUE (near (probe (image, k.cx + 0.5f * k.pointerWidth + 0.4f, mid), Palette::surface))
        << "pointer width";
    // The same 0.4 px pair across the pointer's top edge.
    EXPECT_TRUE (near (probe (image, k.cx, top + 0.4f), Palette::paper)) << "pointer top";
    EXPECT_TRUE (near (probe (image, k.cx, top - 0.4f), Palette::surface)) << "pointer top";
    // Just past the pointer's far end the body fill shows again, which fixes the pointer's length.
    EXPECT_TRUE (near (probe (image, k.cx, top + k.pointerHeight + 0.4f), Palette::surface))
        << "pointer length";

    orv::frametest::keepForInspection (image, "knob_geometry");
}

// A large square knob, a small one where the minimum sizes apply, and an offset non-square one
// whose centre (70, 60) is the middle of its 120 x 80 rectangle at (10, 20) and whose radii follow
// its shorter side.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeel, DrawnKnobGeometry,
    ::testing::Values (
        KnobGeometry{{0, 0, 100, 100}, 50.0f, 50.0f, 6.16f, 40.92f, 32.296f, 3.8755f, 14.5332f},
        // The 3-pixel minimum thickness and pointer width win on a small knob.
        KnobGeometry{{0, 0, 40, 40}, 20.0f, 20.0f, 3.0f, 12.5f, 8.3f, 3.0f, 3.735f},
        KnobGeometry{{10, 20, 120, 80}, 70.0f, 60.0f, 4.76f, 31.62f, 24.956f, 3.0f, 11.2302f}),
    [] (const auto& info)
    {
        // Test names may only hold letters, digits and underscores, so the bounds become, for
        // example, "120x80_at10_20".
        const auto& b = info.param.bounds;
        return std::to_string (b.getWidth()) + "x" + std::to_string (b.getHeight()) + "_at" +
               std::to_string (b.getX()) + "_" + std::to_string (b.getY());
    });

// One position and enabled state of a 100 x 100 knob, with the colours expected on the arc at 9
// and 3 o'clock.
struct ArcCase
{
    float pos;
    bool enabled;
    juce::Colour left, right; // at the arc radius, 9 and 3 o'clock
};

void PrintTo (const ArcCase& c, std::ostream* os)
{
    *os << "position " << c.pos << (c.enabled ? ", enabled" : ", disabled");
}

class DrawnKnobArcs : public ::testing::TestWithParam<ArcCase>
{
};

TEST_P (DrawnKnobArcs, ValueArcOnlyAboveZeroAndDimmedWhenDisabled)
{
    const auto c = GetParam();
    orv::LookAndFeel lf;
    juce::Slider slider;
    slider.setEnabled (c.enabled);
    const auto image = paintKnob (lf, slider, {0, 0, 100, 100}, c.pos, 1.25f * pi, 2.75f * pi);

    // 50 minus and plus 40.92 is the arc radius of the 100 x 100 knob from the geometry table, at
    // 9 and 3 o'clock.
    EXPECT_TRUE (near (probe (image, 50.0f - 40.92f, 50.0f), c.left));
    EXPECT_TRUE (near (probe (image, 50.0f + 40.92f, 50.0f), c.right));
    // A drawn knob gets no wash when disabled: the body keeps its colour.
    EXPECT_TRUE (near (probe (image, 60.0f, 50.0f), Palette::surface, 0));
}

// Position 0 leaves only the track, 0.5 fills the left half and 1.0 fills both sides; when
// disabled, edge replaces the track colour and muted replaces the value colour.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, DrawnKnobArcs,
                          ::testing::Values (ArcCase{0.0f, true, Palette::accentDim, Palette::accentDim},
                                             ArcCase{0.5f, true, Palette::accent, Palette::accentDim},
                                             ArcCase{1.0f, true, Palette::accent, Palette::accent},
                                             ArcCase{0.0f, false, Palette::edge, Palette::edge},
                                             ArcCase{0.5f, false, Palette::muted, Palette::edge}),
                          [] (const auto& info) {
                              return "at" + testnames::number (info.param.pos) +
                                     (info.param.enabled ? "_enabled" : "_disabled");
                          });

//==============================================================================
// Art knobs: a strip of frames, or one image that turns.
class ArtKnob : public ::testing::Test
{
protected:
    // Declares frames for the "dial" art and adds a strip with that many cells, then loads it. The
    // look-and-feel only finds the strip because load() names "dial" on the slider.
    void loadStrip (int frames)
    {
        art.resources.addText ("common_json", R"({ "frames": { "dial": )" + std::to_string (frames) + " } }")
            .addPng ("dial1x_png", cellStrip (frames, 10, 10));
        load();
    }

    // 20 x 20: the top half red, the bottom half blue, so a turn shows where "up" went.
    void loadSingleImage()
    {
        // Only "toggle" gets a frame count here, so "dial" declares no frames, and the tests below
        // show its one picture drawn turning instead of cut into frames.
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        image.clear ({0, 0, 20, 10}, juce::Colours::red);
        image.clear ({0, 10, 20, 10}, juce::Colours::blue);
        art.resources.addText ("common_json", R"({ "frames": { "toggle": 2 } })")
            .addPng ("dial1x_png", image);
        load();
    }

    // The art must be loaded before the look-and-feel is pointed at its set. The slider property
    // picks which art a knob uses.
    void load()
    {
        art.load();
        lf.art = &art.set;
        slider.getProperties().set ("orvKnobArt", "dial");
    }

    // Paints unmagnified, 10 px past the bounds. The default sweep of 0 .. pi makes position 0
    // upright and position 0.5 a quarter turn.
    juce::Image paint (juce::Rectangle<int> bounds, float pos, float start = 0.0f, float end = pi)
    {
        juce::Image image (juce::Image::ARGB, bounds.getRight() + 10, bounds.getBottom() + 10, true);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), pos,
                             start, end, slider);
        return image;
    }

    LoadedArt art;
    orv::LookAndFeel lf;
    juce::Slider slider;
};

// With 5 frames the frame index is the position times 4, rounded with halves to even; 0.999 x 4 =
// 3.996 gives the last frame, 4.
TEST_F (ArtKnob, StripFrameIsTheRoundedPositionWithHalvesToEven)
{
    loadStrip (5);
    // 0.125 x 4 = 0.5 rounds to 0 and 0.375 x 4 = 1.5 rounds to 2.
    for (auto [pos, frame] : {std::pair{0.0f, 0}, {0.125f, 0}, {0.375f, 2}, {0.5f, 2}, {0.999f, 4}})
    {
        const auto image = paint ({0, 0, 100, 100}, pos);
        EXPECT_TRUE (near (image.getPixelAt (50, 50), cellColour (frame), 0)) << "position " << pos;
        // The frame is stretched over the whole reduced area, square or not.
        EXPECT_TRUE (near (image.getPixelAt (7, 7), cellColour (frame), 0));
        // Pixel (7, 7) lies inside the painted area and (4, 50) outside, so the area is inset from
        // the bounds by 5 to 7 px.
        EXPECT_TRUE (near (image.getPixelAt (4, 50), juce::Colours::transparentBlack, 0));
    }
}

// No knob-art property is set on this slider, yet the "knob" strip is used. At position 1.0 a
// 3-frame strip shows its last frame, index 2.
TEST_F (ArtKnob, KnobArtNameDefaultsToKnob)
{
    art.resources.addText ("common_json", R"({ "frames": { "knob": 3 } })")
        .addPng ("knob1x_png", cellStrip (3, 10, 10));
    art.load();
    lf.art = &art.set;
    const auto image = paint ({0, 0, 60, 60}, 1.0f);
    EXPECT_TRUE (near (image.getPixelAt (30, 30), cellColour (2), 0));
}

TEST_F (ArtKnob, SingleImageTurnsInTheCentredSquare)
{
    loadSingleImage();
    // A 120 x 80 slider at (10, 20): area (16, 26, 108, 68), square of 68 at (36, 26).
    const juce::Rectangle<int> bounds{10, 20, 120, 80};

    const auto upright = paint (bounds, 0.0f);
    // The square's centre is (70, 60), so (70, 35) lies in the picture's red top half and (70, 85)
    // in its blue bottom half.
    EXPECT_TRUE (near (upright.getPixelAt (70, 35), juce::Colours::red));
    EXPECT_TRUE (near (upright.getPixelAt (70, 85), juce::Colours::blue));
    // x = 30 is left of the square, which begins at x = 36, although it is inside the slider's
    // area.
    EXPECT_TRUE (near (upright.getPixelAt (30, 60), juce::Colours::transparentBlack, 0))
        << "outside the square";

    // Halfway through a sweep of 0 .. pi the value angle is a quarter turn clockwise: up points right.
    const auto turned = paint (bounds, 0.5f);
    // After a quarter turn clockwise the red half faces right: (95, 60) is red and (45, 60) blue.
    EXPECT_TRUE (near (turned.getPixelAt (95, 60), juce::Colours::red));
    EXPECT_TRUE (near (turned.getPixelAt (45, 60), juce::Colours::blue));
    orv::frametest::keepForInspection (turned, "single_image_knob");
}

TEST_F (ArtKnob, DisabledArtKnobGetsAnInkWashOverWhatWasDrawn)
{
    // The expected disabled colour is ink at 55 % alpha laid over what was drawn; the tolerance
    // covers rounding in the blend.
    const auto washed = [] (juce::Colour c) { return c.overlaidWith (Palette::ink.withAlpha (0.55f)); };

    loadStrip (5);
    slider.setEnabled (false);
    // Position 0.5 with 5 frames shows frame 2.
    auto image = paint ({0, 0, 120, 80}, 0.5f);
    EXPECT_TRUE (near (image.getPixelAt (60, 40), washed (cellColour (2)), 2));
    // (8, 8) is near the corner of a 120 x 80 slider, well away from any centred square, so the
    // wash covers all of the area the strip fills.
    EXPECT_TRUE (near (image.getPixelAt (8, 8), washed (cellColour (2)), 2)) << "the strip's whole area";
}

TEST_F (ArtKnob, DisabledSingleImageIsWashedOnlyInItsSquare)
{
    loadSingleImage();
    slider.setEnabled (false);
    const auto image = paint ({10, 20, 120, 80}, 0.0f);
    EXPECT_TRUE (near (image.getPixelAt (70, 35),
                       juce::Colours::red.overlaidWith (Palette::ink.withAlpha (0.55f)), 3));
    // Outside the turned image's square nothing is drawn, not even the wash.
    EXPECT_TRUE (near (image.getPixelAt (30, 60), juce::Colours::transparentBlack, 0));
}

// A name with no art behind it makes the drawn knob appear instead; its body fill at (60, 50) is
// the same pixel DrawnKnobArcs checks.
TEST_F (ArtKnob, MissingArtFallsBackToTheDrawnKnob)
{
    loadStrip (5);
    slider.getProperties().set ("orvKnobArt", "nothing");
    const auto image = paint ({0, 0, 100, 100}, 0.5f);
    EXPECT_TRUE (near (image.getPixelAt (60, 50), Palette::surface, 0));
}

//==============================================================================
// Buttons and toggles from strips.

// A button's state in words joined by the separator: "toggled", "highlighted", "down", or "normal".
std::string buttonState (bool toggled, bool highlighted, bool down, const char* separator)
{
    // Joins the words of the set flags in a fixed order: toggled and down with "_" give
    // "toggled_down", and no flags give "normal".
    std::string text;
    for (const auto& [on, word] :
         {std::pair{toggled, "toggled"}, {highlighted, "highlighted"}, {down, "down"}})
        if (on)
            text += (text.empty() ? "" : separator) + std::string (word);
    return text.empty() ? "normal" : text;
}

// The frame a button strip of a given length is expected to show for one combination of toggle,
// hover and press.
struct ButtonFrameCase
{
    int frames;
    bool toggled, highlighted, down;
    int expectedFrame;
};

void PrintTo (const ButtonFrameCase& c, std::ostream* os)
{
    *os << c.frames << (c.frames == 1 ? " frame, " : " frames, ")
        << buttonState (c.toggled, c.highlighted, c.down, ", ");
}

class ButtonStrip : public ::testing::TestWithParam<ButtonFrameCase>
{
};

TEST_P (ButtonStrip, FramePerState)
{
    const auto c = GetParam();
    LoadedArt art;
    // A strip named "button" with the case's frame count, each cell in a colour cellColour gives
    // for its index.
    art.resources.addText ("common_json", R"({ "frames": { "button": )" + std::to_string (c.frames) + " } }")
        .addPng ("button1x_png", cellStrip (c.frames, 10, 10));
    art.load();
    orv::LookAndFeel lf;
    lf.art = &art.set;

    juce::TextButton button ("b");
    button.setSize (40, 30);
    button.setToggleState (c.toggled, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    // The red passed here must not reach the pixels: with a button strip loaded, the frame is
    // drawn instead.
    lf.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);

    EXPECT_TRUE (near (image.getPixelAt (20, 15), cellColour (c.expectedFrame), 0));
    // Column 0 stays empty because the frame is drawn 1 px inside the button's bounds.
    EXPECT_TRUE (near (image.getPixelAt (0, 15), juce::Colours::transparentBlack, 0)) << "reduced by 1";
}

// One frame always shows frame 0. Two frames show frame 1 when down or toggled. Three frames use 1
// for down or toggled and 2 for hover, and a toggled button still shows 1 while hovered.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeel, ButtonStrip,
    ::testing::Values (ButtonFrameCase{1, true, false, true, 0}, ButtonFrameCase{2, false, false, false, 0},
                       ButtonFrameCase{2, false, true, false, 0}, ButtonFrameCase{2, false, false, true, 1},
                       ButtonFrameCase{2, true, false, false, 1}, ButtonFrameCase{3, false, true, false, 2},
                       ButtonFrameCase{3, false, false, true, 1}, ButtonFrameCase{3, true, true, false, 1},
                       ButtonFrameCase{3, false, false, false, 0}),
    [] (const auto& info)
    {
        // For example "3frames_toggled_highlighted" or "2frames_normal".
        const auto& c = info.param;
        return std::to_string (c.frames) + (c.frames == 1 ? "frame_" : "frames_") +
               buttonState (c.toggled, c.highlighted, c.down, "_");
    });

class ToggleStrip : public ::testing::Test
{
protected:
    // Sets the state fresh on each call and paints into a new transparent image, so calls in one
    // test do not affect each other.
    juce::Image paint (bool on, bool highlighted, bool down)
    {
        button.setSize (40, 30);
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        lf.drawToggleButton (g, button, highlighted, down);
        return image;
    }

    // The strip always has at least two cells, so a design that declares one frame can show
    // whether both cells are drawn as a single frame. The optional panel is a plain 4 x 4 green
    // image.
    void load (int frames, bool withPanel)
    {
        art.resources
            .addText ("common_json", R"({ "frames": { "toggle": )" + std::to_string (frames) + " } }")
            .addPng ("toggle1x_png", cellStrip (juce::jmax (frames, 2), 10, 10));
        if (withPanel)
            art.resources.addPng ("panel1x_png", orv::test::solidImage (4, 4, juce::Colours::green));
        art.load();
        lf.art = &art.set;
    }

    LoadedArt art;
    orv::LookAndFeel lf;
    juce::ToggleButton button; // no text: lettering stays out of the pixels
};

TEST_F (ToggleStrip, FrameFollowsTheToggleStateAndHoverAddsAWash)
{
    load (2, true);
    EXPECT_TRUE (near (paint (false, false, false).getPixelAt (20, 15), cellColour (0), 0));
    EXPECT_TRUE (near (paint (true, false, false).getPixelAt (20, 15), cellColour (1), 0));
    // Unlike buttons, the toggle's frame ignores the pressed state.
    EXPECT_TRUE (near (paint (false, false, true).getPixelAt (20, 15), cellColour (0), 0));

    // Hover lays paper at 8 % alpha over the frame; the tolerance covers rounding.
    const auto hovered = cellColour (0).overlaidWith (Palette::paper.withAlpha (0.08f));
    EXPECT_TRUE (near (paint (false, true, false).getPixelAt (20, 15), hovered, 2));
    EXPECT_TRUE (near (paint (false, true, true).getPixelAt (20, 15), cellColour (0), 0))
        << "no wash while down";
}

TEST_F (ToggleStrip, OneFrameInTheDesignAlwaysShowsFrameZero)
{
    load (1, false);
    // The whole two-cell image is the one frame: on shows both cells, not the second alone.
    const auto on = paint (true, false, false);
    // The two cells are stretched across the 40 px button as one frame, so its left side shows
    // cell 0 and its right side cell 1.
    EXPECT_TRUE (near (on.getPixelAt (5, 15), cellColour (0), 0));
    EXPECT_TRUE (near (on.getPixelAt (35, 15), cellColour (1), 0));
}

// load() is never called, so lf.art stays unset here.
TEST_F (ToggleStrip, WithoutArtItLooksLikeATextButton)
{
    EXPECT_TRUE (near (paint (true, false, false).getPixelAt (20, 15), Palette::accent, 0));
    EXPECT_TRUE (near (paint (false, false, false).getPixelAt (20, 15), Palette::surface, 0));
    // A default toggle draws a tick box at its left; here x = 5 shows the same surface fill as the
    // centre.
    EXPECT_TRUE (near (paint (false, false, false).getPixelAt (5, 15), Palette::surface, 0)) << "no tick box";
}

//==============================================================================
struct TextButtonCase
{
    // Button flags and the single colour expected at the button's centre.
    bool toggled, highlighted, down;
    juce::Colour expected;
};

void PrintTo (const TextButtonCase& c, std::ostream* os)
{
    *os << buttonState (c.toggled, c.highlighted, c.down, ", ");
}

class DrawnTextButton : public ::testing::TestWithParam<TextButtonCase>
{
};

TEST_P (DrawnTextButton, PaletteColourWhateverTheButtonsOwn)
{
    const auto c = GetParam();
    orv::LookAndFeel lf;
    juce::TextButton button ("b");
    // The button's own colours differ from the palette, so a pixel that matches the palette proves
    // they were ignored.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::blue);
    button.setSize (40, 30);
    button.setToggleState (c.toggled, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), c.highlighted,
                             c.down);

    EXPECT_TRUE (near (image.getPixelAt (20, 15), c.expected, 0));
}

// Hover brightens the surface by 0.08. Pressing darkens by 0.2, and the press rule wins over hover
// when both are set; a toggled button starts from the accent colour instead.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeel, DrawnTextButton,
    ::testing::Values (TextButtonCase{false, false, false, Palette::surface},
                       TextButtonCase{true, false, false, Palette::accent},
                       TextButtonCase{false, true, false, Palette::surface.brighter (0.08f)},
                       TextButtonCase{false, true, true, Palette::surface.darker (0.2f)},
                       TextButtonCase{true, false, true, Palette::accent.darker (0.2f)}),
    [] (const auto& info)
    { return buttonState (info.param.toggled, info.param.highlighted, info.param.down, "_"); });

TEST (LookAndFeel, SetsThePaletteOnTheFrameworkControls)
{
    orv::LookAndFeel lf;
    const juce::Colour clear = juce::Colours::transparentBlack;
    // Each framework colour id paired with the palette colour the look-and-feel must have set for
    // it.
    const std::pair<int, juce::Colour> colours[] = {
        {juce::ResizableWindow::backgroundColourId, Palette::ink},
        {juce::Slider::rotarySliderFillColourId, Palette::accent},
        {juce::Slider::rotarySliderOutlineColourId, Palette::accentDim},
        {juce::Slider::thumbColourId, Palette::paper},
        {juce::Slider::textBoxTextColourId, Palette::paper},
        {juce::Slider::textBoxBackgroundColourId, clear},
        {juce::Slider::textBoxOutlineColourId, clear},
        {juce::Label::textColourId, Palette::paper},
        {juce::TextButton::buttonColourId, Palette::surface},
        {juce::TextButton::buttonOnColourId, Palette::accent},
        {juce::TextButton::textColourOffId, Palette::paper},
        {juce::TextButton::textColourOnId, Palette::ink},
        {juce::ToggleButton::textColourId, Palette::paper},
        {juce::ToggleButton::tickColourId, Palette::accent},
        {juce::ComboBox::backgroundColourId, Palette::surface},
        {juce::ComboBox::textColourId, Palette::paper},
        {juce::ComboBox::outlineColourId, Palette::edge},
        {juce::PopupMenu::backgroundColourId, Palette::surface},
        {juce::PopupMenu::textColourId, Palette::paper},
        {juce::PopupMenu::highlightedBackgroundColourId, Palette::accent},
        {juce::PopupMenu::highlightedTextColourId, Palette::ink},
    };
    // The id is printed in hex in the failure message, the form these ids are usually written in.
    for (const auto& [id, colour] : colours)
        EXPECT_EQ (lf.findColour (id), colour) << "colour id 0x" << juce::String::toHexString (id);
}

TEST (LookAndFeel, SliderTextBoxIsCentredInThePlainFont)
{
    orv::LookAndFeel lf;
    juce::Slider slider;
    // The caller owns the label that createSliderTextBox returns, so the unique_ptr deletes it.
    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);
    // The label font the look-and-feel reports for this box has the same 14 px height as the font
    // set on the box.
    EXPECT_FLOAT_EQ (lf.getLabelFont (*box).getHeight(), 14.0f) << "labels keep their own font";
}

//==============================================================================
// Menus stay inside the plug-in window.
class BareEditor : public juce::AudioProcessorEditor
{
public:
    // The smallest editor there is, to act as the window the menus must stay inside.
    explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};

class MenuPlacement : public ::testing::Test
{
protected:
    // The box sits one level down, inside holder, so finding its editor means walking more than
    // one parent up. The label is sized but never added anywhere.
    void SetUp() override
    {
        editor.setSize (400, 300);
        editor.addAndMakeVisible (holder);
        holder.addAndMakeVisible (box);
        box.setSize (120, 24);
        label.setSize (120, 20);
    }

    // Item ids run from 1 to items, and id 5 is selected, so the tests can tell whether the menu
    // is set to show the selection.
    void fill (juce::ComboBox& b, int items)
    {
        for (int i = 1; i <= items; ++i)
            b.addItem ("item " + juce::String (i), i);
        b.setSelectedId (5, juce::dontSendNotification);
    }

    orv::frametest::DemoProcessor processor;
    BareEditor editor{processor};
    juce::Component holder;
    juce::ComboBox box;
    juce::Label label;
    orv::LookAndFeel lf;
};

TEST_F (MenuPlacement, ComboListThatFitsTheEditorOpensAtItsTop)
{
    fill (box, 10); // need 10 x 20 + 8 + 2 x 2 = 212, at most 300 - 32
    // 0 names no item that must be visible, so the list opens at its first item.
    EXPECT_EQ (lf.getOptionsForComboBoxPopupMenu (box, label).getItemThatMustBeVisible(), 0);
}

TEST_F (MenuPlacement, ComboListTooLongForTheEditorScrollsToTheSelection)
{
    // 14 x 20 + 8 + 2 x 2 = 292 px, more than the 268 px available.
    fill (box, 14); // need 292 exceeds 268
    const auto o = lf.getOptionsForComboBoxPopupMenu (box, label);
    // The value is the selected item's id, 5, not its index.
    EXPECT_EQ (o.getItemThatMustBeVisible(), 5);
    EXPECT_EQ (o.getTargetComponent(), &box);
    // The minimum width is the box's width of 120 and the item height is 20, the figure the
    // list-height sums above use.
    EXPECT_EQ (o.getMinimumWidth(), 120);
    EXPECT_EQ (o.getStandardItemHeight(), 20);
}

TEST_F (MenuPlacement, ComboOutsideAnyEditorKeepsTheInheritedOptions)
{
    juce::ComboBox loose;
    fill (loose, 6);
    // With no editor above it, the box still reports the selected id 5, which is what the
    // inherited options give.
    EXPECT_EQ (lf.getOptionsForComboBoxPopupMenu (loose, label).getItemThatMustBeVisible(), 5);
}

TEST_F (MenuPlacement, PopupOpensInTheEditorOfItsTarget)
{
    juce::Component elsewhere;
    using Options = juce::PopupMenu::Options;
    // The editor is found both from a component inside it and from the editor itself.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options().withTargetComponent (&box)), &editor);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options().withTargetComponent (&editor)), &editor);
    // A parent component already set in the options wins over the target's editor.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (
                   Options().withTargetComponent (&box).withParentComponent (&elsewhere)),
               &elsewhere);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options().withTargetComponent (&elsewhere)), nullptr)
        << "outside any editor the menu opens on the desktop";
    // With no target component there is no editor to find.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options()), nullptr);
}

} // namespace
