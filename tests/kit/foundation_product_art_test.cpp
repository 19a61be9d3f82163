// The real set-up: the product's embedded resource table loaded as an editor loads it, or, in a
// build without the embedded data, the product's design files read from the source tree.
#include "BuildPaths.h"
#include "foundation_fixtures.h"

#if VARDLE_HAVE_RESOURCES
#include <BinaryData.h>
#endif

namespace
{
using orv::test::Resources;

#if VARDLE_HAVE_RESOURCES
// The generated resource table is used as it stands; the Resources argument is needed only by the
// other build.
orv::ArtSource productSource (Resources&)
{
    return {BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource};
}
#else
// Reads five design files from the kit's test resource directory and registers them under the
// names the resource table would give them: base, optional density, underscore, extension.
orv::ArtSource productSource (Resources& resources)
{
    const auto file = [] (const char* name)
    {
        juce::MemoryBlock block;
        buildpaths::file (KIT_TEST_RESOURCES_DIR).getChildFile (name).loadFileAsData (block);
        return block;
    };
    resources.add ("art_json", file ("art.json"))
        .add ("panel1x_png", file ("panel@1x.png"))
        .add ("charset_json", file ("charset.json"))
        .add ("common_json", file ("common.json"))
        .add ("logo1x_png", file ("logo@1x.png"));
    return resources.source();
}
#endif

class ProductArt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is looked up through the process-wide shared cache, and the cache is kept as a
        // member for the whole test.
        cache = orv::ArtStoreCache::getShared();
        store = cache->storeFor (productSource (resources));
    }

    const orv::Design& design() const { return store->getDesign(); }

    Resources resources;
    std::shared_ptr<orv::ArtStoreCache> cache;
    orv::ArtStore* store = nullptr;
};

TEST_F (ProductArt, LoadsTheSharedLayerThenTheProducts)
{
    const auto& layers = design().getLayers();
    // Exactly two layers, and charset_json is never even looked up while loading.
    ASSERT_EQ (layers.size(), 2);
    EXPECT_TRUE (layers[0].hasProperty ("glyphs")) << "common.json comes first";
    EXPECT_FALSE (layers[0].hasProperty ("layout"));
    EXPECT_TRUE (layers[1].hasProperty ("layout")) << "art.json comes last";
    EXPECT_EQ (resources.lookupsOf ("charset_json"), 0);
}

TEST_F (ProductArt, AnswersTheKitsAndTheProductsKeys)
{
    // Lamp and toggle have frame counts in the design while knob gives 0. The glyph order is the
    // same 41-character string the lettering checks use.
    EXPECT_EQ (design().frames ("lamp", 0), 3);
    EXPECT_EQ (design().frames ("toggle", 0), 2);
    EXPECT_EQ (design().frames ("knob", 0), 0);
    EXPECT_EQ (design().glyphOrder ("x"), "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");

    // The angles come back equal and opposite. The rectangles and the design size come from the
    // product's layout, not from the empty or zero arguments passed here.
    const auto angles = design().knobAngles ({0.0f, 0.0f});
    EXPECT_FLOAT_EQ (angles.first, -2.6179938f);
    EXPECT_FLOAT_EQ (angles.second, 2.6179938f);

    EXPECT_EQ (design().rect ("logo", {}), juce::Rectangle<float> (670, 490, 44, 44));
    EXPECT_EQ (design().rect ("content", {}), juce::Rectangle<float> (0, 0, 720, 540));
    EXPECT_EQ (design().rect ("feet", {}), juce::Rectangle<float> (433.04f, 347.07f, 0, 0));
    EXPECT_TRUE (design().hasRect ("logo"));
    EXPECT_TRUE (design().hasRect ("content"));
    EXPECT_EQ (design().designSize ({0, 0}), std::make_pair (720, 540));
}

TEST_F (ProductArt, TheArtSetFillsOnlyThePanelSlotAndFindsTheRest)
{
    // makeArtSet fills the panel slot and nothing else. Other art is reached through find, which
    // matches names exactly, so "Logo" misses, and the JSON resources give no art named "charset"
    // or "common".
    const auto art = store->makeArtSet();
    ASSERT_NE (art.panel, nullptr);
    for (auto* slot :
         {art.knob, art.toggle, art.button, art.lamp, art.bezel, art.glyphs, art.lettering, art.selector})
        EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (art.find ("panel"), art.panel);
    EXPECT_NE (art.find ("logo"), nullptr);
    EXPECT_EQ (art.find ("Logo"), nullptr);
    EXPECT_EQ (art.find ("charset"), nullptr);
    EXPECT_EQ (art.find ("common"), nullptr);

    // The panel fills the design at density 1.
    const auto& panel = art.panel->imageFor (1.0f);
    ASSERT_TRUE (panel.isValid());
    EXPECT_EQ (panel.getWidth(), 720);
    EXPECT_EQ (panel.getHeight(), 540);
}

#if VARDLE_HAVE_RESOURCES
TEST_F (ProductArt, EveryArtNameHasThreeDensitiesOfOneDesignSize)
{
    // Each name with its logical size; the image at density n must be exactly n times that size in
    // both directions.
    const std::pair<const char*, juce::Rectangle<int>> sets[] = {
        {"vardle", {104, 167}}, {"tab", {131, 151}}, {"logo", {44, 44}}};
    for (const auto& [name, size] : sets)
    {
        auto* set = store->find (name);
        ASSERT_NE (set, nullptr) << name;
        EXPECT_EQ (set->getHighestScale(), 3) << name;
        EXPECT_EQ (set->logicalSize(), size) << name;
        for (int scale = 1; scale <= 3; ++scale)
        {
            EXPECT_EQ (set->imageAt (scale).getWidth(), size.getWidth() * scale) << name << " at " << scale;
            EXPECT_EQ (set->imageAt (scale).getHeight(), size.getHeight() * scale) << name << " at " << scale;
        }
    }
    EXPECT_EQ (store->find ("panel")->getHighestScale(), 3);
}

TEST_F (ProductArt, EveryEditorOfTheFileSharesTheStore)
{
    // getShared hands back the same cache while one is held, the same source maps to the same
    // store, and an empty source gets a different store.
    auto second = orv::ArtStoreCache::getShared();
    EXPECT_EQ (second, cache);
    EXPECT_EQ (second->storeFor (productSource (resources)), store);
    EXPECT_NE (second->storeFor ({}), store) << "an editor without art gets a store of its own";
}
#endif
} // namespace
