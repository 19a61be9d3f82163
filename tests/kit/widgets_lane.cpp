// The level lane: its value and markers, what it repaints, and how it draws its box, fill and markers
// with and without art.
#include "widgets_fixtures.h"

#include "Lane.h"
#include "Palette.h"

#include <limits>

using namespace widgets_test;

namespace
{

// The colour the drawn box shows wherever neither fill nor marker lies; it is compared with near,
// so edge blending does not fail the checks.
const juce::Colour kBox = orv::Palette::ink.darker (0.4f);
// Fill and markers take distinct frame colours, so any sampled pixel can be told apart from the
// box and from each other.
const juce::Colour kFill = kFrameColours[1];
const juce::Colour kMarkerA = kFrameColours[0];
const juce::Colour kMarkerB = kFrameColours[2];

// A 100 x 20 lane: the bar is inset by 4.4 on every side, so it spans x 4.4..95.6 (91.2 wide) and
// y 4.4..15.6.
std::unique_ptr<orv::Lane> makeLane (int width = 100, int height = 20)
{
    // Every lane built here fills in kFill rather than the default accent, so fill pixels can be
    // compared exactly.
    auto lane = std::make_unique<orv::Lane> ("Level");
    lane->setSize (width, height);
    lane->fillColour = kFill;
    return lane;
}

// Counts createAccessibilityHandler calls; after invalidateAccessibilityHandler a count above zero
// would mean setValue asked for a fresh handler to send an event.
class CountingLane : public orv::Lane
{
public:
    using orv::Lane::Lane;
    int handlersMade = 0;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        ++handlersMade;
        return orv::Lane::createAccessibilityHandler();
    }
};

// A new lane holds value 0, no description and four hidden, zeroed markers, and takes clicks
// itself while refusing them for children.
TEST (Lane, StartsEmptyAsStaticTextThatKeepsClicksToItself)
{
    orv::Lane lane ("Level");
    EXPECT_EQ (lane.getTitle(), "Level");
    EXPECT_EQ (lane.getDescription(), "");
    EXPECT_EQ (lane.getName(), "");
    EXPECT_EQ (lane.getValue(), 0.0f);
    EXPECT_FALSE (lane.bipolar);
    EXPECT_EQ (lane.fillColour, orv::Palette::accent);
    EXPECT_EQ (lane.art, nullptr);
    for (const auto& m : lane.getMarkers())
    {
        EXPECT_EQ (m.position, 0.0f);
        EXPECT_EQ (m.colour.getARGB(), 0u);
        EXPECT_TRUE (m.label.isEmpty());
        EXPECT_FALSE (m.visible);
    }

    // Both flags start opposite to what is expected, so the assertions prove
    // getInterceptsMouseClicks wrote each of them.
    bool self = false, children = true;
    lane.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);

    Host host (lane);
    auto* handler = lane.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    // A static-text role with no value interface and no press action: a screen reader reads the
    // description but cannot set or press the lane.
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::press));
}

// start is set first with no spoken text; next and spoken are then passed in one setValue, and the
// rest is what that second call must leave behind.
struct SetValueCase
{
    float start, next;
    const char* spoken;
    float expected;
    bool repaints;
    const char* description;
};

TEST (Lane, SetValueClampsAndIgnoresInvisibleChangesUnlessThereIsNewsToSpeak)
{
    // Worked cases: 0.3 to 0.3015 moves by 0.0015, under the 0.002 threshold, so the value stays
    // 0.3 and nothing repaints; 0.3025 moves by 0.0025 and is stored. Any spoken text forces the
    // update, even with an equal value. NaN becomes 0, so from 0 it is no change; infinity clamps
    // to 1.
    const std::vector<SetValueCase> cases = {
        {0.3f, 0.3015f, "", 0.3f, false, ""},                  // under 0.002: nothing
        {0.3f, 0.2985f, "", 0.3f, false, ""},                  // also downwards
        {0.3f, 0.3025f, "", 0.3025f, true, ""},                // a visible change, description untouched
        {0.3f, 0.3015f, "30 %", 0.3015f, true, "Level: 30 %"}, // spoken text forces the update
        {0.3f, 0.3f, "same", 0.3f, true, "Level: same"},
        {0.3f, -1.0f, "", 0.0f, true, ""},
        {0.3f, 7.0f, "", 1.0f, true, ""},
        {1.0f, 7.0f, "", 1.0f, false, ""}, // clamped onto the value it already has
        {0.0f, -0.5f, "", 0.0f, false, ""},
        // A reading that is not a number shows as 0, never as a value outside 0..1.
        {0.3f, std::numeric_limits<float>::quiet_NaN(), "", 0.0f, true, ""},
        {0.0f, std::numeric_limits<float>::quiet_NaN(), "", 0.0f, false, ""},
        {0.3f, std::numeric_limits<float>::infinity(), "", 1.0f, true, ""},
    };

    for (const auto& c : cases)
    {
        CountingLane lane ("Level");
        lane.setSize (100, 20);
        Host host (lane);
        // The start value is set and the counters are reset before the measured call, so only the
        // second setValue is counted.
        lane.setValue (c.start, {});
        // Dropping the handler makes any request during setValue build a new one and raise
        // handlersMade.
        lane.invalidateAccessibilityHandler();
        lane.handlersMade = 0;
        const int before = host.repaints();

        lane.setValue (c.next, c.spoken);

        const auto label = juce::String (c.start) + " -> " + juce::String (c.next) + " '" + c.spoken + "'";
        EXPECT_FLOAT_EQ (lane.getValue(), c.expected) << label;
        EXPECT_EQ (host.repaints() - before, c.repaints ? 1 : 0) << label;
        EXPECT_EQ (lane.getDescription(), c.description) << label;
        EXPECT_EQ (lane.handlersMade, 0) << label << ": a lane sends no accessibility event";
    }
}

// An empty spoken text still moves the value to 0.9 but leaves the description at the last words
// given, "Level: half".
TEST (Lane, AnEmptySpokenTextKeepsTheLastReading)
{
    orv::Lane lane ("Level");
    lane.setValue (0.5f, "half");
    lane.setValue (0.9f, {});
    EXPECT_FLOAT_EQ (lane.getValue(), 0.9f);
    EXPECT_EQ (lane.getDescription(), "Level: half");
}

// filled and empty are probed at y 10, the bar's centre line (4.4..15.6).
struct FillCase
{
    bool bipolar;
    float value;
    std::vector<float> filled, empty; // x positions on the bar's centre line
};

TEST (Lane, FillGrowsFromTheLeftOrFromTheCentre)
{
    // Unipolar fill runs from the bar's left edge 4.4 to 4.4 + value * 91.2; bipolar fill runs
    // between the centre 50 and that point, e.g. 0.75 gives 50..72.8 and 0.25 gives 27.2..50.
    // Probes sit about a pixel inside or outside each edge.
    const std::vector<FillCase> cases = {
        {false, 0.0f, {}, {5.0f, 50.0f}},
        {false, 0.5f, {5.0f, 49.0f}, {3.0f, 50.5f, 90.0f}}, // up to 4.4 + 45.6 = 50
        {false, 1.0f, {5.0f, 94.5f}, {3.0f, 96.0f}},
        {true, 0.5f, {}, {48.5f, 49.5f, 50.5f}},           // zero width at the centre
        {true, 0.0f, {5.0f, 49.0f}, {3.0f, 51.0f, 90.0f}}, // the left half
        {true, 1.0f, {51.0f, 94.5f}, {10.0f, 49.0f, 96.0f}},
        {true, 0.75f, {50.5f, 71.5f}, {49.0f, 74.0f}}, // 50 .. 72.8
        {true, 0.25f, {28.0f, 49.0f}, {26.0f, 51.0f}}, // 27.2 .. 50
    };

    for (const auto& c : cases)
    {
        auto lane = makeLane();
        lane->bipolar = c.bipolar;
        lane->setValue (c.value, "x");
        const auto image = paintComponent (*lane);
        const auto label = juce::String (c.bipolar ? "bipolar " : "") + juce::String (c.value);

        for (float x : c.filled)
            EXPECT_EQ (pixelAt (image, x, 10.0f), kFill) << label << " x=" << x;
        for (float x : c.empty)
            EXPECT_TRUE (near (pixelAt (image, x, 10.0f), kBox)) << label << " x=" << x;
    }

    // The fill covers the bar's height only.
    auto lane = makeLane();
    // A full bar, sampled at y 5 and 14.5 just inside the bar's 4.4..15.6 and at 3 and 16 just
    // outside it.
    lane->setValue (1.0f, {});
    const auto image = paintComponent (*lane);
    EXPECT_EQ (pixelAt (image, 50.0f, 5.0f), kFill);
    EXPECT_EQ (pixelAt (image, 50.0f, 14.5f), kFill);
    EXPECT_TRUE (near (pixelAt (image, 50.0f, 3.0f), kBox));
    EXPECT_TRUE (near (pixelAt (image, 50.0f, 16.0f), kBox));
}

// Only slots 0..3 exist; indices 4 and -1 change nothing, trigger no repaint, and no marker
// appears above the bar at y 1.5.
TEST (Lane, MarkersOutsideTheFourSlotsAreIgnored)
{
    auto lane = makeLane();
    Host host (*lane);
    const int before = host.repaints();

    lane->setMarker (4, 0.5f, kMarkerA, "four");
    lane->setMarker (-1, 0.5f, kMarkerA, "minus one");

    EXPECT_EQ (host.repaints(), before);
    for (const auto& m : lane->getMarkers())
        EXPECT_FALSE (m.visible);
    const auto image = paintComponent (*lane);
    EXPECT_TRUE (near (pixelAt (image, 50.0f, 1.5f), kBox));
}

TEST (Lane, AMarkerPositionThatIsNotANumberSitsAtTheStartOfTheBar)
{
    auto lane = makeLane();
    // A NaN position is stored as 0 and the marker still counts as visible.
    lane->setMarker (2, std::numeric_limits<float>::quiet_NaN(), kMarkerA, "nan");
    EXPECT_EQ (lane->getMarkers()[2].position, 0.0f);
    EXPECT_TRUE (lane->getMarkers()[2].visible);

    // Drawn like a marker at 0: x 3.4 .. 5.4 over the whole height.
    const auto image = paintComponent (*lane, 10.0f);
    // At zoom 10, x 4.4 is the marker's centre at the bar's start; y 1 and 19 lie outside the bar,
    // so the marker spans the full height.
    EXPECT_EQ (pixelAt (image, 4.4f, 1.0f, 10.0f), kMarkerA);
    EXPECT_EQ (pixelAt (image, 4.4f, 19.0f, 10.0f), kMarkerA);
}

// A marker is 2 wide, centred on 4.4 + position * 91.2: position 1 gives 95.6, so 94.6..96.6, and
// 0.5 gives 49..51.
TEST (Lane, MarkersAreClampedDrawnOverTheWholeHeightAndLaterOnesWin)
{
    constexpr float zoom = 10.0f;
    auto lane = makeLane();
    Host host (*lane);
    int before = host.repaints();

    lane->setMarker (0, 1.5f, kMarkerA, "end");     // clamped to 1: x 94.6 .. 96.6
    lane->setMarker (3, -0.5f, kMarkerB, "start");  // clamped to 0: x 3.4 .. 5.4
    lane->setMarker (1, 0.5f, kMarkerA, "mid");     // x 49 .. 51
    lane->setMarker (2, 0.5f, kMarkerB, "mid too"); // painted over marker 1
    // Each setMarker in range repaints once, clamped or not.
    EXPECT_EQ (host.repaints() - before, 4);

    const auto& markers = lane->getMarkers();
    EXPECT_EQ (markers[0].position, 1.0f);
    EXPECT_EQ (markers[0].label, "end");
    EXPECT_EQ (markers[0].colour, kMarkerA);
    EXPECT_TRUE (markers[0].visible);
    EXPECT_EQ (markers[3].position, 0.0f);

    // A fill to 27.2 covers x 5.5, just past marker B's right edge at 5.4, so the fill shows
    // beside a marker.
    lane->setValue (0.25f, {});
    const auto image = paintComponent (*lane, zoom);
    for (float y : {0.05f, 2.0f, 10.0f, 19.95f}) // the whole height, not only the bar
    {
        EXPECT_EQ (pixelAt (image, 94.65f, y, zoom), kMarkerA) << "y=" << y;
        EXPECT_EQ (pixelAt (image, 96.5f, y, zoom), kMarkerA) << "y=" << y;
        EXPECT_EQ (pixelAt (image, 3.45f, y, zoom), kMarkerB) << "y=" << y;
        EXPECT_EQ (pixelAt (image, 5.3f, y, zoom), kMarkerB) << "y=" << y;
        // Slot 2 is drawn after slot 1 at the same place, so its colour wins.
        EXPECT_EQ (pixelAt (image, 50.0f, y, zoom), kMarkerB) << "y=" << y;
    }
    // Just outside marker A's 94.6..96.6 span the box shows, as the fill stops at 27.2.
    EXPECT_TRUE (near (pixelAt (image, 94.5f, 10.0f, zoom), kBox));
    EXPECT_TRUE (near (pixelAt (image, 96.7f, 10.0f, zoom), kBox));
    EXPECT_EQ (pixelAt (image, 5.5f, 10.0f, zoom), kFill);

    before = host.repaints();
    // clearMarkers repaints once and returns every slot to its starting, hidden, zeroed state.
    lane->clearMarkers();
    EXPECT_EQ (host.repaints() - before, 1);
    for (const auto& m : lane->getMarkers())
    {
        EXPECT_FALSE (m.visible);
        EXPECT_EQ (m.position, 0.0f);
        EXPECT_EQ (m.colour.getARGB(), 0u);
        EXPECT_TRUE (m.label.isEmpty());
    }
    const auto cleared = paintComponent (*lane, zoom);
    EXPECT_TRUE (near (pixelAt (cleared, 95.5f, 1.0f, zoom), kBox));
    EXPECT_TRUE (near (pixelAt (cleared, 50.0f, 1.0f, zoom), kBox));
}

// Nine bytes that are not a PNG, so an entry exists under the bezel's resource name but cannot be
// decoded.
juce::MemoryBlock notAPicture()
{
    return juce::MemoryBlock ("not a png", 9);
}

TEST (Lane, BackgroundComesFromTheBezelOrThePanelOrIsDrawn)
{
    const auto bezelColour = kFrameColours[3];
    TestArt none;
    TestArt unrelated;
    unrelated.image ("knob", makeStrip (2));
    TestArt panelOnly;
    panelOnly.image ("panel", solidImage (kFrameColours[5]));
    TestArt bezel;
    bezel.image ("bezel", solidImage (bezelColour));
    TestArt bezelAndPanel;
    bezelAndPanel.image ("bezel", solidImage (bezelColour)).image ("panel", solidImage (kFrameColours[5]));
    TestArt brokenBezelAndPanel;
    brokenBezelAndPanel.resource ("bezel1x_png", notAPicture())
        .image ("panel", solidImage (kFrameColours[5]));
    TestArt brokenBezel;
    brokenBezel.resource ("bezel1x_png", notAPicture());

    enum Background
    {
        drawnBox,
        nothing,
        bezelArt
    };
    // A decodable bezel is stretched over the whole lane; panel art without a usable bezel leaves
    // the background undrawn; any other set gets the drawn box. An undecodable bezel counts as no
    // bezel.
    const std::vector<std::tuple<const char*, orv::ArtSet*, Background>> cases = {
        {"no art set", nullptr, drawnBox},
        {"empty art", &none.build(), drawnBox},
        {"art without bezel or panel", &unrelated.build(), drawnBox},
        {"panel art without bezel", &panelOnly.build(), nothing},
        {"bezel art", &bezel.build(), bezelArt},
        {"bezel and panel art", &bezelAndPanel.build(), bezelArt},
        {"an undecodable bezel on a panel", &brokenBezelAndPanel.build(), nothing},
        {"an undecodable bezel alone", &brokenBezel.build(), drawnBox},
    };

    for (const auto& [what, art, expected] : cases)
    {
        auto lane = makeLane();
        lane->art = art;
        lane->setValue (0.5f, {});
        lane->setMarker (0, 0.8f, kMarkerA, {});
        const auto image = paintComponent (*lane);

        // x 70, y 2.5 is above the bar and clear of the marker at 0.8, which sits at x 77.36.
        const auto inside = pixelAt (image, 70.0f, 2.5f); // inside the box, outside the bar
        const auto corner = pixelAt (image, 0.0f, 0.0f);
        switch (expected)
        {
        case drawnBox:
            EXPECT_TRUE (near (inside, kBox)) << what << ": " << describe (inside);
            // y 0 is the top outline; the corner pixel is partly transparent because the box
            // corners are rounded.
            EXPECT_TRUE (near (pixelAt (image, 50.0f, 0.0f), orv::Palette::edge)) << what << ": outline";
            EXPECT_LT (corner.getAlpha(), 255) << what << ": rounded corner";
            break;
        case nothing:
            EXPECT_EQ (inside.getAlpha(), 0) << what << ": " << describe (inside);
            EXPECT_EQ (corner.getAlpha(), 0) << what;
            break;
        case bezelArt:
            EXPECT_EQ (inside, bezelColour) << what;
            EXPECT_EQ (corner, bezelColour) << what << ": stretched over the whole lane";
            break;
        }
        // Fill and markers are drawn on every background.
        EXPECT_EQ (pixelAt (image, 20.0f, 10.0f), kFill) << what;
        // The marker at 0.8 sits at 4.4 + 91.2 * 0.8 = 77.36; y 1 is above the bar, where only a
        // marker can paint.
        EXPECT_EQ (pixelAt (image, 4.4f + 91.2f * 0.8f, 1.0f), kMarkerA) << what;
    }
}

// With height 20 the inset takes 4.4 from each side, 8.8 in all, so widths 8, 4 and 1 leave the
// bar no width.
TEST (Lane, ALaneTooNarrowForItsBarDrawsOnlyItsBox)
{
    // No wider than 0.44 times its height: the inset bar has no width left.
    for (int width : {8, 4, 1})
    {
        auto lane = makeLane (width, 20);
        lane->setValue (1.0f, {});
        lane->setMarker (0, 0.5f, kMarkerA, {});
        lane->setMarker (1, 0.0f, kMarkerB, {});
        const auto image = paintComponent (*lane);

        int boxPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The wide tolerance of 40 also catches fill or marker pixels blended with the box
                // at edges.
                for (auto c : {kFill, kMarkerA, kMarkerB})
                    EXPECT_FALSE (near (p, c, 40)) << "width " << width << " at " << x << "," << y;
                boxPixels += near (p, kBox) ? 1 : 0;
            }
        // Width 1 is checked only for the absence of fill and markers, not for box pixels.
        if (width >= 4)
        {
            EXPECT_GT (boxPixels, 0) << "width " << width;
        }
    }
}

} // namespace
