// The art set: one editor's slots into the shared store and its drawing scale.
#include "foundation_fixtures.h"

#include "ArtSet.h"
#include "TestNames.h"

namespace
{
using namespace orv::test;

TEST (ArtSetDefault, HasNoArtAtAll)
{
    // A default-constructed ArtSet has all nine slots null, no store, zoom 1 and an empty design.
    const orv::ArtSet art;
    for (auto* slot : {art.knob, art.toggle, art.button, art.lamp, art.bezel, art.glyphs, art.panel,
                       art.lettering, art.selector})
        EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (art.store, nullptr);
    EXPECT_EQ (art.zoom, 1.0f);
    EXPECT_TRUE (art.design.getLayers().isEmpty());
    EXPECT_EQ (art.find ("panel"), nullptr);
}

TEST (ArtSetOfEmptyStore, HasNineNullSlotsAndFindsNothing)
{
    // A store built from a default, empty ArtSource.
    orv::ArtStore store ({});
    const auto art = store.makeArtSet();
    for (auto* slot : {art.knob, art.toggle, art.button, art.lamp, art.bezel, art.glyphs, art.panel,
                       art.lettering, art.selector})
        EXPECT_EQ (slot, nullptr);
    // makeArtSet records its store even when that store holds nothing. find returns null for every
    // name, the empty string included.
    EXPECT_EQ (art.store, &store);
    EXPECT_TRUE (art.design.getLayers().isEmpty());
    for (auto* name : {"panel", "knob", "", "logo"})
        EXPECT_EQ (art.find (name), nullptr) << name;
}

TEST (ArtSetSlots, OnlyArtNamesWithImagesFillSlots)
{
    Resources r;
    // addUnknown names a resource the lookup cannot supply, so knob must stay null. figure has
    // only a 2x variant, yet find still returns it; matching is case-sensitive.
    r.addPng ("panel1x_png", solidImage (4, 4, juce::Colours::red))
        .addPng ("figure2x_png", solidImage (4, 4, juce::Colours::red))
        .addUnknown ("knob1x_png");
    orv::ArtStore store (r.source());
    const auto art = store.makeArtSet();

    ASSERT_NE (art.panel, nullptr);
    EXPECT_EQ (art.find ("panel"), art.panel);
    EXPECT_NE (art.find ("figure"), nullptr);
    EXPECT_EQ (art.find ("Figure"), nullptr);
    EXPECT_EQ (art.knob, nullptr);
    EXPECT_EQ (art.find ("knob"), nullptr);
}

struct ScaleCase
{
    float contextScale; // physical pixels per logical pixel of the context
    float zoom;
    float expected;
};

// Lets gtest print a failing row by its two inputs.
void PrintTo (const ScaleCase& c, std::ostream* os)
{
    *os << "context scale " << c.contextScale << ", zoom " << c.zoom;
}

class ArtSetPixelScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P (ArtSetPixelScale, IsTheContextsPhysicalScaleTimesTheZoom)
{
    const auto& c = GetParam();
    auto canvas = blankCanvas (8, 8);
    juce::Graphics g (canvas);
    // The added transform gives the context a physical scale of contextScale per logical pixel,
    // which pixelScale must read back.
    g.addTransform (juce::AffineTransform::scale (c.contextScale));

    orv::ArtSet art;
    art.zoom = c.zoom;
    EXPECT_FLOAT_EQ (art.pixelScale (g), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, ArtSetPixelScale,
                          ::testing::Values (ScaleCase{1.0f, 1.0f, 1.0f}, ScaleCase{2.0f, 1.0f, 2.0f},
                                             ScaleCase{2.0f, 1.5f, 3.0f}, ScaleCase{1.0f, 0.5f, 0.5f},
                                             ScaleCase{1.25f, 1.37f, 1.7125f}),
                          [] (const auto& info)
                          {
                              // Names each instance from its two inputs through testnames::number.
                              return "context" + testnames::number (info.param.contextScale) + "_zoom" +
                                     testnames::number (info.param.zoom);
                          });

TEST (ArtSetPixelScaleChoosesDensity, ADisplayOfScaleTwoWithZoomOneAndAHalfDrawsDensityThree)
{
    Resources r;
    r.addPng ("panel1x_png", solidImage (4, 4, juce::Colours::red))
        .addPng ("panel2x_png", solidImage (8, 8, juce::Colours::green))
        .addPng ("panel3x_png", solidImage (12, 12, juce::Colours::blue));
    orv::ArtStore store (r.source());
    auto art = store.makeArtSet();
    // The pixel scale is 2 × 1.5 = 3, so draw must choose the 3x variant, which is blue. A red or
    // green pixel would mean it chose the 1x or the 2x image.
    art.zoom = 1.5f;

    auto canvas = blankCanvas (40, 40);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    ASSERT_TRUE (
        art.panel->draw (g, {0, 0, 6, 6}, art.pixelScale (g), juce::RectanglePlacement::stretchToFit));
    // Logical point (6, 6) is outside the 6×6 rect, but physical pixel (6, 6) is inside the 12×12
    // physical pixels that the rect covers at scale 2.
    EXPECT_TRUE (pixelIs (canvas, 6, 6, juce::Colours::blue));
}
} // namespace
