// The real set-up: the product's design files over the kit's shared one, as the store loads them.
#include "foundation_fixtures.h"

namespace
{
using orv::test::Resources;

juce::MemoryBlock productFile (const char* name)
{
    juce::MemoryBlock block;
    juce::File (KIT_TEST_RESOURCES_DIR).getChildFile (name).loadFileAsData (block);
    return block;
}

// The product's own table order: the design files around the images, charset.json between them.
class ProductDesign : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto art = productFile ("art.json");
        const auto common = productFile ("common.json");
        ASSERT_GT (art.getSize(), 0u);
        ASSERT_GT (common.getSize(), 0u);
        resources.add ("art_json", art)
            .addPng ("panel1x_png", orv::test::solidImage (72, 54, juce::Colours::grey))
            .add ("charset_json", productFile ("charset.json"))
            .add ("common_json", common)
            .addPng ("logo1x_png", orv::test::solidImage (4, 4, juce::Colours::grey));
        store = std::make_unique<orv::ArtStore> (resources.source());
    }

    const orv::Design& design() const { return store->getDesign(); }

    Resources resources;
    std::unique_ptr<orv::ArtStore> store;
};

TEST_F (ProductDesign, LoadsTheSharedLayerThenTheProducts)
{
    const auto& layers = design().getLayers();
    ASSERT_EQ (layers.size(), 2);
    EXPECT_TRUE (layers[0].hasProperty ("glyphs")) << "common.json comes first";
    EXPECT_TRUE (layers[1].hasProperty ("layout")) << "art.json comes last";
    EXPECT_EQ (resources.lookupsOf ("charset_json"), 0);
}

TEST_F (ProductDesign, AnswersTheKitsAndTheProductsKeys)
{
    EXPECT_EQ (design().frames ("lamp", 0), 3);
    EXPECT_EQ (design().frames ("toggle", 0), 2);
    EXPECT_EQ (design().frames ("knob", 0), 0);
    EXPECT_EQ (design().glyphOrder ("x"), "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");

    const auto angles = design().knobAngles ({0.0f, 0.0f});
    EXPECT_FLOAT_EQ (angles.first, -2.6179938f);
    EXPECT_FLOAT_EQ (angles.second, 2.6179938f);

    EXPECT_EQ (design().rect ("logo", {}), juce::Rectangle<float> (670, 490, 44, 44));
    EXPECT_EQ (design().rect ("content", {}), juce::Rectangle<float> (0, 0, 720, 540));
    EXPECT_TRUE (design().hasRect ("logo"));
    EXPECT_TRUE (design().hasRect ("content"));
    EXPECT_EQ (design().designSize ({0, 0}), std::make_pair (720, 540));
}

TEST_F (ProductDesign, TheArtSetFillsOnlyThePanelSlot)
{
    const auto art = store->makeArtSet();
    EXPECT_NE (art.panel, nullptr);
    for (auto* slot :
         {art.knob, art.toggle, art.button, art.lamp, art.bezel, art.glyphs, art.lettering, art.selector})
        EXPECT_EQ (slot, nullptr);
    EXPECT_NE (art.find ("logo"), nullptr);
    EXPECT_EQ (art.find ("Logo"), nullptr);
}
} // namespace
