// Loading a store: which resources become design layers and image variants, in which order.
#include "foundation_fixtures.h"

namespace
{
using orv::ArtStore;
using orv::test::Resources;
using orv::test::solidImage;

TEST (ArtStoreLoading, CommonLayersComeBeforeArtLayersWhateverTheTableOrder)
{
    Resources r;
    // art_json is added first, showing that table order does not decide layer order.
    r.addText ("art_json", R"({ "frames": { "lamp": 5 }, "who": "art" })")
        .addText ("common_json", R"({ "frames": { "lamp": 3, "toggle": 2 }, "who": "common" })")
        .addText ("common2x_json", R"({ "who": "second common" })");
    const ArtStore store (r.source());
    const auto& layers = store.getDesign().getLayers();

    ASSERT_EQ (layers.size(), 3);
    EXPECT_EQ (layers[0]["who"].toString(), "common");
    // A density suffix on a design file is parsed and then plays no part.
    EXPECT_EQ (layers[1]["who"].toString(), "second common");
    EXPECT_EQ (layers[2]["who"].toString(), "art");
    // frames.lamp comes from the newest layer, art, giving 5. toggle exists only in common, so its
    // lookup falls through to 2.
    EXPECT_EQ (store.getDesign().frames ("lamp", 0), 5);
    EXPECT_EQ (store.getDesign().frames ("toggle", 0), 2);
}

TEST (ArtStoreLoading, OnlyCommonAndArtDesignFilesAreLookedUp)
{
    Resources r;
    // Only base names common and art with a _json extension are design files. Images need a _png
    // ending, so broken_png_txt is not one, and charset, notes and Common are never opened.
    r.addText ("charset_json", R"({ "frames": { "lamp": 9 } })")
        .addText ("notes_txt", "plain text")
        .addText ("Common_json", R"({ "frames": { "lamp": 9 } })")
        .addText ("broken_png_txt", "x")
        .addText ("common_json", R"({ "frames": { "lamp": 3 } })");
    const ArtStore store (r.source());

    EXPECT_EQ (r.lookupsOf ("charset_json"), 0);
    EXPECT_EQ (r.lookupsOf ("notes_txt"), 0);
    EXPECT_EQ (r.lookupsOf ("Common_json"), 0) << "base names are case-sensitive";
    EXPECT_EQ (r.lookupsOf ("broken_png_txt"), 0);
    EXPECT_EQ (r.lookupsOf ("common_json"), 1) << "design files are read once, in the design pass only";
    EXPECT_EQ (store.getDesign().getLayers().size(), 1);
    EXPECT_EQ (store.getDesign().frames ("lamp", 0), 3);
    EXPECT_EQ (store.find ("notes"), nullptr);
    EXPECT_EQ (store.find ("charset"), nullptr);
}

TEST (ArtStoreLoading, MalformedDesignFilesAddNoLayerAndTheOthersStillLoad)
{
    Resources r;
    // '{' does not parse, an array is not an object, and an empty key is refused by addJson.
    // common_json_ has a trailing underscore, so it is not a design file. Only art1x_json yields a
    // layer.
    r.addText ("common_json", "{")
        .addText ("common_json_", "ignored")
        .addText ("art_json", "[1, 2]")
        .addText ("art1x_json", R"({ "layout": { "logo": [1, 2, 3, 4] } })")
        .addText ("art2x_json", R"({ "": 1 })");
    const ArtStore store (r.source());

    ASSERT_EQ (store.getDesign().getLayers().size(), 1);
    EXPECT_TRUE (store.getDesign().hasRect ("logo"));
}

TEST (ArtStoreLoading, MissingAndEmptyResourcesAreIgnored)
{
    Resources r;
    // addUnknown names resources the lookup cannot find, and addEmpty gives zero-byte ones. The
    // images are still looked up once each but leave no entry.
    r.addUnknown ("common_json").addEmpty ("art_json").addUnknown ("ghost1x_png").addEmpty ("void2x_png");
    const ArtStore store (r.source());

    EXPECT_EQ (r.lookupsOf ("ghost1x_png"), 1);
    EXPECT_EQ (r.lookupsOf ("void2x_png"), 1);
    EXPECT_TRUE (store.getDesign().getLayers().isEmpty());
    EXPECT_EQ (store.find ("ghost"), nullptr);
    EXPECT_EQ (store.find ("void"), nullptr);
}

TEST (ArtStoreLoading, ImagesAreRecordedByArtNameAndDensity)
{
    Resources r;
    // panel has only 1x and 3x variants. imageFor(2.0) gives the 3x image, 18 pixels wide, and
    // getHighestScale reports 3.
    r.addPng ("panel1x_png", solidImage (6, 4, juce::Colours::red))
        .addPng ("panel3x_png", solidImage (18, 12, juce::Colours::blue))
        .addPng ("badge_png", solidImage (5, 5, juce::Colours::green))
        .addPng ("logo1x_PNG", solidImage (3, 3, juce::Colours::white))
        .addText ("common_json", R"({})");
    const ArtStore store (r.source());

    auto* panel = store.find ("panel");
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getHighestScale(), 3);
    EXPECT_EQ (panel->imageFor (1.0f).getWidth(), 6);
    EXPECT_EQ (panel->imageFor (2.0f).getWidth(), 18);

    // No density suffix means density 1.
    auto* badge = store.find ("badge");
    ASSERT_NE (badge, nullptr);
    EXPECT_EQ (badge->getHighestScale(), 1);
    EXPECT_EQ (badge->imageAt (1).getWidth(), 5);

    // An upper-case extension is fine; art names are case-sensitive.
    EXPECT_NE (store.find ("logo"), nullptr);
    EXPECT_EQ (store.find ("Panel"), nullptr);
    // The density suffix is not part of the art name, so panel1x finds nothing.
    EXPECT_EQ (store.find ("panel1x"), nullptr);
    EXPECT_EQ (store.find (""), nullptr);
}

TEST (ArtStoreLoading, TheLaterOfTwoResourcesForOneDensityWins)
{
    Resources r;
    // Both names give panel at density 2. The one later in the table, 10 pixels wide, replaces the
    // earlier 8-pixel image.
    r.addPng ("panel_2x_png", solidImage (8, 8, juce::Colours::red))
        .addPng ("panel2x_png", solidImage (10, 10, juce::Colours::blue));
    const ArtStore store (r.source());

    auto* panel = store.find ("panel");
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->imageAt (2).getWidth(), 10);
}

TEST (ArtStoreLoading, PngBytesAreUsedInPlaceNotDecodedWhileLoading)
{
    Resources r;
    r.addPng ("knob1x_png", solidImage (4, 4, juce::Colours::red));
    const ArtStore store (r.source());
    auto* knob = store.find ("knob");
    ASSERT_NE (knob, nullptr);

    // Spoil the resource's bytes after loading: had the store copied or decoded them, the set
    // would still have its picture.
    auto* bytes = const_cast<char*> (r.bytesOf ("knob1x_png"));
    // Changing byte 1 breaks the PNG signature, so a decode done now must fail.
    bytes[1] = 'X';
    // An invalid image proves the store kept pointing at the resource's own bytes and decodes them
    // only on request.
    EXPECT_FALSE (knob->imageFor (1.0f).isValid());
}

TEST (ArtStoreLoading, ATableWithOnlyTheSharedDesignHasNoImages)
{
    Resources r;
    // The glyphs key in common_json is design data, not an image, so find("glyphs") stays null.
    r.addText ("common_json", R"({ "glyphs": { "order": "AB" } })");
    const ArtStore store (r.source());

    EXPECT_EQ (store.getDesign().getLayers().size(), 1);
    for (auto* name : {"common", "glyphs", "knob", "panel", ""})
        EXPECT_EQ (store.find (name), nullptr) << name;
}

TEST (ArtStoreLoading, IncompleteSourcesGiveAnEmptyStore)
{
    Resources r;
    r.addText ("common_json", R"({ "a": 1 })").addPng ("knob1x_png", solidImage (2, 2, juce::Colours::red));
    const auto full = r.source();

    // Each source lacks something: it is the default, has null names, has a count of 0 or -1, or
    // has no lookup. Every one must give an empty store without calling lookup.
    for (const orv::ArtSource& source :
         {orv::ArtSource{}, orv::ArtSource{nullptr, 2, full.lookup},
          orv::ArtSource{full.names, 0, full.lookup}, orv::ArtSource{full.names, -1, full.lookup},
          orv::ArtSource{full.names, 2, nullptr}})
    {
        const ArtStore store (source);
        EXPECT_TRUE (store.getDesign().getLayers().isEmpty());
        EXPECT_EQ (store.find ("knob"), nullptr);
    }
    EXPECT_EQ (r.totalLookups(), 0);
}

TEST (ArtStoreLoading, MakeArtSetFillsTheNineSlotsFromTheStore)
{
    Resources r;
    // Each slot image gets its own width, 2 to 10, so the nine variants differ from each other.
    const char* slotNames[] = {"knob",   "toggle", "button",    "lamp",    "bezel",
                               "glyphs", "panel",  "lettering", "selector"};
    int size = 2;
    for (auto* name : slotNames)
        r.addPng (std::string (name) + "1x_png", solidImage (size++, 2, juce::Colours::red));
    // scene fills none of the nine slots but is still reachable through find on the set.
    r.addPng ("scene1x_png", solidImage (2, 2, juce::Colours::red));
    r.addText ("common_json", R"({ "frames": { "lamp": 3 } })");
    ArtStore store (r.source());

    const auto art = store.makeArtSet();
    const orv::ImageSet* slots[] = {art.knob,   art.toggle, art.button,    art.lamp,    art.bezel,
                                    art.glyphs, art.panel,  art.lettering, art.selector};
    for (size_t i = 0; i < std::size (slotNames); ++i)
    {
        EXPECT_NE (slots[i], nullptr) << slotNames[i];
        EXPECT_EQ (slots[i], store.find (slotNames[i])) << slotNames[i];
    }
    EXPECT_EQ (art.store, &store);
    EXPECT_EQ (art.zoom, 1.0f);
    EXPECT_EQ (art.find ("scene"), store.find ("scene"));
    EXPECT_NE (art.find ("scene"), nullptr);
    EXPECT_EQ (art.find ("Scene"), nullptr);
    // The copy shares the parsed layers.
    ASSERT_EQ (art.design.getLayers().size(), 1);
    // Equal DynamicObject pointers show that the set's design refers to the store's parsed layer
    // rather than holding a reparsed one.
    EXPECT_EQ (art.design.getLayers()[0].getDynamicObject(),
               store.getDesign().getLayers()[0].getDynamicObject());
}
} // namespace
