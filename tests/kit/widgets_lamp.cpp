// The status lamp: its drawn disc, halo and rim, its colours and art frames per state, and what
// setState tells the screen and the screen reader.
#include "widgets_fixtures.h"

#include "Lamp.h"
#include "Palette.h"

using namespace widgets_test;

namespace
{

// Painted ten times larger, so every edge can be checked to a tenth of a pixel.
constexpr float kZoom = 10.0f;

struct LampGeometry
{
    int width, height, state;
    float discX, discY, discSide; // the disc's square
    float haloX, haloSide;        // the halo's square: left edge and side
    float rim;                    // rim thickness
    juce::Colour colour;
};

void PrintTo (const LampGeometry& c, std::ostream* os)
{
    *os << c.width << " x " << c.height << ", state " << c.state;
}

class LampGeometryTest : public ::testing::TestWithParam<LampGeometry>
{
};

TEST_P (LampGeometryTest, DiscHaloAndRimSitWhereTheyShould)
{
    const auto& c = GetParam();
    orv::Lamp lamp ("Signal");
    lamp.setSize (c.width, c.height);
    lamp.setState (c.state, "lit");
    const auto image = paintComponent (lamp, kZoom);

    const bool lit = c.state != 0;
    const auto transparent = juce::Colours::transparentBlack;
    const auto halo = lit ? c.colour.withAlpha (0.25f) : transparent;
    const auto rimInk = orv::Palette::ink.withAlpha (0.6f);
    const float cy = c.discY + c.discSide / 2.0f;
    const float rimOuter = c.discX - c.rim / 2.0f, rimInner = c.discX + c.rim / 2.0f;

    struct Probe
    {
        const char* what;
        float x;
        juce::Colour expected;
    };
    std::vector<Probe> probes = {
        {"halo only, just outside the rim", rimOuter - 0.15f, halo},
        {"rim over the halo", c.discX - c.rim / 4.0f, halo.overlaidWith (rimInk)},
        {"rim over the disc", c.discX + c.rim / 4.0f, c.colour.overlaidWith (rimInk)},
        {"disc only, just inside the rim", rimInner + 0.15f, c.colour},
        // The rim's full thickness: its outermost and innermost tenths are still rim.
        {"rim's outer band", rimOuter + 0.15f, halo.overlaidWith (rimInk)},
        {"rim's inner band", rimInner - 0.15f, c.colour.overlaidWith (rimInk)},
        {"disc centre", c.discX + c.discSide / 2.0f, c.colour},
    };
    if (c.haloX - 0.2f >= 0.0f)
        probes.push_back ({"outside the halo", c.haloX - 0.2f, transparent});
    if (c.haloX >= 0.0f && c.haloX + 0.2f < rimOuter - 0.2f)
        probes.push_back ({"inside the halo's edge", c.haloX + 0.2f, halo});
    if (const float right = c.haloX + c.haloSide; right + 0.2f < (float)c.width)
    {
        probes.push_back ({"inside the halo's right edge", right - 0.2f, halo});
        probes.push_back ({"outside the halo's right edge", right + 0.2f, transparent});
    }

    for (const auto& p : probes)
    {
        const auto got = pixelAt (image, p.x, cy, kZoom);
        EXPECT_TRUE (near (got, p.expected, 4)) << p.what << " at x=" << p.x << ": got " << describe (got)
                                                << ", expected " << describe (p.expected);
    }

    // The disc's top edge, on the vertical through its centre.
    const float cx = c.discX + c.discSide / 2.0f;
    EXPECT_TRUE (near (pixelAt (image, cx, c.discY + c.rim / 2.0f + 0.15f, kZoom), c.colour, 4));
    EXPECT_TRUE (near (pixelAt (image, cx, c.discY - c.rim / 2.0f - 0.15f, kZoom), halo, 4));
}

INSTANTIATE_TEST_SUITE_P (
    Lamp, LampGeometryTest,
    ::testing::Values (
        // 40 x 20: d = 20, disc at (12.4, 2.4) side 15.2, halo at (9.6, -0.4) side 20.8, rim 1.2.
        LampGeometry{40, 20, 5, 12.4f, 2.4f, 15.2f, 9.6f, 20.8f, 1.2f, orv::Palette::accent},
        LampGeometry{40, 20, 0, 12.4f, 2.4f, 15.2f, 9.6f, 20.8f, 1.2f, orv::Palette::edge},
        // Taller than wide: the square is centred vertically.
        LampGeometry{20, 40, 1, 2.4f, 12.4f, 15.2f, -0.4f, 20.8f, 1.2f, orv::Palette::amber},
        // A small lamp keeps a rim of one pixel (0.06 d would be 0.6).
        LampGeometry{10, 10, 2, 1.2f, 1.2f, 7.6f, -0.2f, 10.4f, 1.0f, orv::Palette::green}),
    [] (const auto& info)
    {
        const auto& c = info.param;
        return std::to_string (c.width) + "x" + std::to_string (c.height) + "_state" +
               std::to_string (c.state);
    });

TEST (Lamp, StartsOffAsStaticTextThatLetsClicksThrough)
{
    orv::Lamp lamp ("Clip");
    EXPECT_EQ (lamp.getTitle(), "Clip");
    EXPECT_EQ (lamp.getDescription(), "Clip: off");
    EXPECT_EQ (lamp.getState(), 0);
    EXPECT_EQ (lamp.getName(), "");
    EXPECT_EQ (lamp.art, nullptr);

    bool self = true, children = true;
    lamp.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    Host host (lamp);
    auto* handler = lamp.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getTextInterface(), nullptr);
    EXPECT_EQ (handler->getTableInterface(), nullptr);
    for (auto action : {juce::AccessibilityActionType::press, juce::AccessibilityActionType::toggle,
                        juce::AccessibilityActionType::focus, juce::AccessibilityActionType::showMenu})
        EXPECT_FALSE (handler->getActions().contains (action));
}

TEST (Lamp, EachStateHasItsColourAndOnlyLitStatesGlow)
{
    const std::vector<std::pair<int, juce::Colour>> cases = {
        {0, orv::Palette::edge},    {1, orv::Palette::amber},  {2, orv::Palette::green},
        {3, orv::Palette::accent},  {5, orv::Palette::accent}, {-1, orv::Palette::accent},
        {-7, orv::Palette::accent},
    };

    for (const auto& [state, colour] : cases)
    {
        orv::Lamp lamp ("Signal");
        lamp.setSize (40, 20);
        lamp.setState (state, {});
        const auto image = paintComponent (lamp, kZoom);

        EXPECT_TRUE (near (pixelAt (image, 20.0f, 10.0f, kZoom), colour)) << "state " << state;
        // Between the halo's edge (9.6) and the rim (11.8).
        const auto haloPixel = pixelAt (image, 10.7f, 10.0f, kZoom);
        if (state == 0)
            EXPECT_EQ (haloPixel.getAlpha(), 0) << "state 0 has no halo";
        else
            EXPECT_TRUE (near (haloPixel, colour.withAlpha (0.25f), 4)) << "state " << state;
    }
}

struct LampFrameCase
{
    const char* design; // null: no frame count in the design
    int stripFrames;
    std::vector<std::pair<int, int>> stateToFrame;
};

TEST (Lamp, ArtShowsOneFramePerStateLimitedToTheStrip)
{
    const std::vector<LampFrameCase> cases = {
        {R"({"frames": {"lamp": 3}})", 3, {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}, {-1, 2}}},
        {R"({"frames": {"lamp": 4}})", 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {-1, 3}}},
        // Without a frame count the lamp assumes three frames.
        {nullptr, 3, {{0, 0}, {1, 1}, {2, 2}, {9, 2}}},
        // A design that gives fewer frames than looks shows the last one for the higher looks.
        {R"({"frames": {"lamp": 2}})", 2, {{0, 0}, {1, 1}, {2, 1}, {4, 1}}},
    };

    for (const auto& c : cases)
    {
        TestArt art;
        art.image ("lamp", makeStrip (c.stripFrames));
        if (c.design != nullptr)
            art.design (c.design);

        orv::Lamp lamp ("Signal");
        lamp.setSize (40, 20);
        lamp.art = &art.build();

        for (const auto& [state, frame] : c.stateToFrame)
        {
            lamp.setState (state, "x");
            const auto image = paintComponent (lamp);
            EXPECT_EQ (frameOf (image.getPixelAt (20, 10)), frame)
                << (c.design ? c.design : "no design") << ", state " << state;
            // The frame fills the whole lamp.
            EXPECT_EQ (frameOf (image.getPixelAt (1, 1)), frame);
            EXPECT_EQ (frameOf (image.getPixelAt (38, 18)), frame);
        }
    }
}

TEST (Lamp, FallsBackToTheDiscWhenTheArtCannotBeDrawn)
{
    // A strip narrower than its frame count has no frame to draw; other art is not lamp art.
    TestArt narrow;
    narrow.image ("lamp", solidImage (kFrameColours[0], 2, 10)).design (R"({"frames": {"lamp": 3}})");
    TestArt unrelated;
    unrelated.image ("knob", makeStrip (3));

    for (auto* art : {&narrow.build(), &unrelated.build()})
    {
        orv::Lamp lamp ("Signal");
        lamp.setSize (40, 20);
        lamp.art = art;
        lamp.setState (5, {});
        const auto image = paintComponent (lamp);
        EXPECT_TRUE (near (image.getPixelAt (20, 10), orv::Palette::accent));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

// Counts how often the lamp builds an accessibility handler. After invalidateAccessibilityHandler
// the next request builds a new one, so a count of 1 means setState asked for it to send its event.
class CountingLamp : public orv::Lamp
{
public:
    using orv::Lamp::Lamp;
    int handlersMade = 0;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        ++handlersMade;
        return orv::Lamp::createAccessibilityHandler();
    }
};

TEST (Lamp, SetStateRepaintsAndNotifiesOnlyOnChange)
{
    CountingLamp lamp ("Clip");
    lamp.setSize (40, 20);
    Host host (lamp);

    struct Step
    {
        int state;
        const char* spoken;
        bool changes;
        const char* description;
    };
    const std::vector<Step> steps = {
        {0, "", false, "Clip: off"},     // the state it starts in
        {0, "off", false, "Clip: off"},  // the same words spelt out
        {1, "on", true, "Clip: on"},     //
        {1, "on", false, "Clip: on"},    // repeated
        {1, "over", true, "Clip: over"}, // same state, new words
        {2, "", true, "Clip: off"},      // no words always reads "off"
        {2, "", false, "Clip: off"},     //
        {-3, "", true, "Clip: off"},     // a new state with the same words
    };

    for (const auto& s : steps)
    {
        lamp.invalidateAccessibilityHandler();
        lamp.handlersMade = 0;
        const int repaintsBefore = host.repaints();

        lamp.setState (s.state, s.spoken);

        EXPECT_EQ (lamp.getState(), s.state);
        EXPECT_EQ (lamp.getDescription(), s.description);
        EXPECT_EQ (host.repaints() - repaintsBefore, s.changes ? 1 : 0)
            << "state " << s.state << " " << s.spoken;
        EXPECT_EQ (lamp.handlersMade, s.changes ? 1 : 0) << "state " << s.state << " " << s.spoken;
    }
}

} // namespace
