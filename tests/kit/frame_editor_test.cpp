// The editor frame on a demonstration editor: letterboxing and scaling, the header or the panel
// art, the logo badge, the About panel's life, the backdrop with its vignette, and the shared art
// cache held by open frames.
#include "EditorBase.h"
#include "Palette.h"
#include "frame_demo.h"

#include <cmath>

namespace
{
using orv::Palette;
using orv::frametest::DemoEditor;
using orv::frametest::DemoProcessor;
using orv::frametest::near;
using orv::test::Resources;
using orv::test::solidImage;

// The colour of the in-memory panel art, so panel pixels can be told apart from ink and backdrop.
const juce::Colour panelGreen{0xff208040u};

// Paints the frame alone (not its children) into an image of the window's size.
juce::Image paintFrame (DemoEditor& editor)
{
    // Calling paint directly draws only the frame; the knob and the other children are left out.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

// A window size, with the expected design area, scale, header height and side margin in window
// pixels, the rectangle handed to layoutContent, and the badge bounds.
struct WindowCase
{
    int width, height;
    juce::Rectangle<int> area;
    float scale;
    int header, margin;
    juce::Rectangle<int> content, badge;
};

void PrintTo (const WindowCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height;
}

class FrameWindowSizes : public ::testing::TestWithParam<WindowCase>
{
};

// The 720 x 540 design is scaled by the smaller of width / 720 and height / 540 and then centred.
// For 1000 x 600 that is min (1.389, 1.111) = 1.1111, giving an 800 x 600 area 100 in from the
// left, a 30 x 1.1111 = 33 header and a 12 x 1.1111 = 13 margin. Content starts one margin in and
// one margin below the header: (113, 46, 774, 541). The badge is 24 x 1.1111 = 27 square, 3 down,
// at 900 - 13 - 27 = 860.
TEST_P (FrameWindowSizes, DesignAreaScaleHeaderContentAndBadge)
{
    const auto c = GetParam();
    Resources resources; // logo art only: the badge shows, the header is drawn
    resources.addPng ("logo1x_png", solidImage (8, 8, juce::Colours::red));
    DemoProcessor processor;
    DemoEditor editor (processor, resources.source());
    editor.setSize (c.width, c.height);

    EXPECT_EQ (editor.designArea(), c.area);
    EXPECT_FLOAT_EQ (editor.designScale(), c.scale);
    EXPECT_FLOAT_EQ (editor.artSet.zoom, c.scale);
    EXPECT_EQ (editor.contents.back(), c.content);
    EXPECT_TRUE (editor.getLogoBadge().isVisible());
    EXPECT_EQ (editor.getLogoBadge().getBounds(), c.badge);

    // The rule under the header: one pixel row at the header's foot, from the margin to 6 s
    // before the badge. Only three rows are painted, so even the largest window stays cheap.
    const int ruleY = c.area.getY() + c.header;
    const int left = c.area.getX() + c.margin;
    // The rule stops 6 scaled pixels short of the badge; at 720 x 540 it covers columns 12 to 677,
    // since the badge starts at 684.
    const int right = c.badge.getX() - juce::roundToInt (6.0f * c.scale);
    juce::Image strip (juce::Image::ARGB, c.width, 3, true);
    {
        juce::Graphics g (strip);
        // Shifting the origin up by ruleY - 1 puts the rule on the strip's middle row, with one
        // row above and one below for the edge checks.
        g.setOrigin (0, -(ruleY - 1));
        editor.paint (g);
    }
    EXPECT_TRUE (near (strip.getPixelAt (left, 1), Palette::edge, 0));
    EXPECT_TRUE (near (strip.getPixelAt (right - 1, 1), Palette::edge, 0));
    EXPECT_TRUE (near (strip.getPixelAt (left - 1, 1), Palette::ink, 0));
    EXPECT_TRUE (near (strip.getPixelAt (right, 1), Palette::ink, 0));
    EXPECT_TRUE (near (strip.getPixelAt (left + 1, 2), Palette::ink, 0)) << "one pixel high";
}

// 1441 x 1081 fits by width at 1441 / 720 = 2.0013888, and 540 times that is 1080.75, which rounds
// to an area 1081 high. 6000 x 6000 also fits by width, at 8.3333, leaving 750 rows above and
// below.
INSTANTIATE_TEST_SUITE_P (
    Frame, FrameWindowSizes,
    ::testing::Values (
        WindowCase{720, 540, {0, 0, 720, 540}, 1.0f, 30, 12, {12, 42, 696, 486}, {684, 3, 24, 24}},
        // The spare column goes to the right.
        WindowCase{721, 540, {0, 0, 720, 540}, 1.0f, 30, 12, {12, 42, 696, 486}, {684, 3, 24, 24}},
        WindowCase{1000, 600, {100, 0, 800, 600}, 1.1111112f, 33, 13, {113, 46, 774, 541}, {860, 3, 27, 27}},
        WindowCase{800, 800, {0, 100, 800, 600}, 1.1111112f, 33, 13, {13, 146, 774, 541}, {760, 103, 27, 27}},
        WindowCase{
            1441, 1081, {0, 0, 1441, 1081}, 2.0013888f, 60, 24, {24, 84, 1393, 973}, {1369, 6, 48, 48}},
        WindowCase{6000,
                   6000,
                   {0, 750, 6000, 4500},
                   8.333333f,
                   250,
                   100,
                   {100, 1100, 5800, 4050},
                   {5700, 775, 200, 200}}),
    [] (const auto& info)
    { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

TEST (Frame, BuiltResizableFromTheDesignSizeWithTheKitLook)
{
    Resources resources;
    DemoProcessor processor;
    DemoEditor editor (processor, resources.source());

    // The constructor's applyDesignSize sets the window to the design size; resizing is limited to
    // between 720 x 540 and 6000 x 6000.
    EXPECT_EQ (editor.getWidth(), 720);
    EXPECT_EQ (editor.getHeight(), 540);
    EXPECT_FALSE (editor.contents.empty()) << "applyDesignSize ran the first layout";
    EXPECT_TRUE (editor.isResizable());
    ASSERT_NE (editor.getConstrainer(), nullptr);
    EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 720);
    EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), 540);
    EXPECT_EQ (editor.getConstrainer()->getMaximumWidth(), 6000);
    EXPECT_EQ (editor.getConstrainer()->getMaximumHeight(), 6000);
    EXPECT_TRUE (editor.isOpaque());

    // Children take the kit look-and-feel, whose art points at the editor's own art set, and the
    // badge is named and titled after the product's maker.
    auto* look = dynamic_cast<orv::LookAndFeel*> (&editor.knob.getLookAndFeel());
    ASSERT_NE (look, nullptr) << "children draw with the kit look-and-feel";
    EXPECT_EQ (look->art, &editor.getArtSet());

    auto& badge = editor.getLogoBadge();
    EXPECT_EQ (badge.getName(), "Maker");
    EXPECT_EQ (badge.getTitle(), "Maker");
    EXPECT_EQ (badge.artSet, &editor.getArtSet());
}

TEST (Frame, WithoutArtTheHeaderRuleRunsToTheMarginAndTheBadgeHides)
{
    DemoProcessor processor;
    DemoEditor editor (processor, {});
    EXPECT_FALSE (editor.getLogoBadge().isVisible());
    EXPECT_EQ (editor.contents.back(), juce::Rectangle<int> (12, 42, 696, 486));

    const auto image = paintFrame (editor);
    // Without a badge, the header rule runs on row 30 from the margin at 12 to 707, the last
    // column before the right margin.
    EXPECT_TRUE (near (image.getPixelAt (12, 30), Palette::edge, 0));
    EXPECT_TRUE (near (image.getPixelAt (707, 30), Palette::edge, 0));
    EXPECT_TRUE (near (image.getPixelAt (708, 30), Palette::ink, 0));
    EXPECT_TRUE (near (image.getPixelAt (360, 300), Palette::ink, 0));
}

TEST (Frame, ArtlessConstructorGivesTheSameFrame)
{
    DemoProcessor processor;
    struct Plain : orv::EditorBase
    {
        // The constructor that takes no ArtSource: it gives empty art and the same 720 x 540
        // design area.
        explicit Plain (DemoProcessor& p) : orv::EditorBase (p, 720, 540, orv::frametest::demoProduct)
        {
            applyDesignSize();
        }
    } editor (processor);

    EXPECT_EQ (editor.getArtSet().panel, nullptr);
    EXPECT_EQ (editor.getArtSet().find ("logo"), nullptr);
    EXPECT_FALSE (editor.getLogoBadge().isVisible());
    EXPECT_EQ (editor.designArea(), juce::Rectangle<int> (0, 0, 720, 540));
}

TEST (Frame, SmallerThanTheDesignEverythingShrinksAndNothingGoesNegative)
{
    DemoProcessor processor;
    DemoEditor editor (processor, {});
    // 36 x 27 is 720 x 540 at a scale of 0.05. The scaled margins must not drive the content
    // rectangle's size below zero, even at 0 x 0.
    editor.setSize (36, 27);
    EXPECT_EQ (editor.designArea(), juce::Rectangle<int> (0, 0, 36, 27));
    EXPECT_FLOAT_EQ (editor.designScale(), 0.05f);
    const auto content = editor.contents.back();
    EXPECT_GE (content.getWidth(), 0);
    EXPECT_GE (content.getHeight(), 0);

    editor.setSize (0, 0);
    EXPECT_EQ (editor.contents.back().getWidth(), 0);
    EXPECT_EQ (editor.contents.back().getHeight(), 0);
}

//==============================================================================
class FrameWithPanel : public ::testing::Test
{
protected:
    // Adds an art.json with the given entries inside its layout object, and a 72 x 54 panel, a
    // tenth of the design size, which the frame stretches over the design area.
    void addPanel (const std::string& layout)
    {
        resources.addText ("art_json", R"({ "layout": { )" + layout + " } }")
            .addPng ("panel1x_png", solidImage (72, 54, panelGreen));
    }

    Resources resources;
    DemoProcessor processor;
};

TEST_F (FrameWithPanel, PanelFillsTheDesignAreaAndTheDesignPlacesContentAndBadge)
{
    // At 1000 x 600, design pixels map to window pixels as x 100 + 1.1111 x and y 1.1111 y. The
    // full-size content becomes (100, 0, 800, 600), and the logo [670, 490, 44, 44] becomes (844,
    // 544, 49, 49) from 844.4, 544.4 and 48.9 rounded.
    addPanel (R"("content": [0, 0, 720, 540], "logo": [670, 490, 44, 44])");
    resources.addPng ("logo1x_png", solidImage (8, 8, juce::Colours::red));
    DemoEditor editor (processor, resources.source());
    editor.setSize (1000, 600);

    EXPECT_EQ (editor.contents.back(), juce::Rectangle<int> (100, 0, 800, 600));
    EXPECT_EQ (editor.getLogoBadge().getBounds(), juce::Rectangle<int> (844, 544, 49, 49));

    const auto image = paintFrame (editor);
    // Outside the area the letterbox stays ink; inside, the panel covers the whole area and no
    // header rule is drawn over it.
    EXPECT_TRUE (near (image.getPixelAt (50, 300), Palette::ink, 0)) << "letterbox";
    EXPECT_TRUE (near (image.getPixelAt (500, 300), panelGreen, 0));
    EXPECT_TRUE (near (image.getPixelAt (101, 1), panelGreen, 0));
    EXPECT_TRUE (near (image.getPixelAt (113, 33), panelGreen, 0)) << "no header over panel art";
    orv::frametest::keepForInspection (image, "panel");
}

TEST_F (FrameWithPanel, WithoutDesignRectanglesTheFallbacksApply)
{
    addPanel ("");
    resources.addPng ("logo1x_png", solidImage (8, 8, juce::Colours::red));
    DemoEditor editor (processor, resources.source());
    editor.setSize (1000, 600);

    // (12, 30, 696, 498) in design pixels, scaled.
    EXPECT_EQ (editor.contents.back(), juce::Rectangle<int> (113, 33, 773, 553));
    // With panel art but no logo rectangle, the badge takes the same place as in the header
    // layout.
    EXPECT_EQ (editor.getLogoBadge().getBounds(), juce::Rectangle<int> (860, 3, 27, 27));
}

TEST_F (FrameWithPanel, AContentRectangleWithoutPanelArtIsUsedToo)
{
    // There is no panel image, yet the layout's content rectangle is still honoured, here at scale
    // 1.
    resources.addText ("art_json", R"({ "layout": { "content": [10, 20, 100, 50] } })");
    DemoEditor editor (processor, resources.source());
    EXPECT_EQ (editor.contents.back(), juce::Rectangle<int> (10, 20, 100, 50));
}

TEST_F (FrameWithPanel, BackdropTilesTheWindowAndAVignetteDarkensWideMargins)
{
    addPanel ("");
    // An 8 x 8 tile with a different top-left quarter, so a sampled pixel shows which tile
    // position it came from.
    juce::Image tile (juce::Image::ARGB, 8, 8, true);
    tile.clear ({0, 0, 8, 8}, juce::Colour (0xffc0a080u));
    tile.clear ({0, 0, 4, 4}, juce::Colour (0xff6080c0u));
    resources.addPng ("backdrop1x_png", tile);
    DemoEditor editor (processor, resources.source());

    // 721 x 540: half-diagonals 450.4 against 450, too close for a vignette.
    editor.setSize (721, 540);
    auto image = paintFrame (editor);
    // Column 720 is the spare margin column and 720 % 8 = 0, so it shows tile column 0; row 539 %
    // 8 = 3 gives tile row 3.
    EXPECT_TRUE (near (image.getPixelAt (720, 0), tile.getPixelAt (0, 0), 0))
        << "tiled from the top-left corner";
    EXPECT_TRUE (near (image.getPixelAt (720, 539), tile.getPixelAt (0, 3), 0));
    EXPECT_TRUE (near (image.getPixelAt (360, 270), panelGreen, 0));

    // 1000 x 600: the vignette is clear out to 0.8575 of 583.1 and black at alpha 77 at the rim.
    editor.setSize (1000, 600);
    image = paintFrame (editor);
    // (50, 300) is 450 from the centre (500, 300), inside 0.8575 x 583.1 = 500, so it shows the
    // bare tile pixel at (50 % 8, 300 % 8) = (2, 4).
    EXPECT_TRUE (near (image.getPixelAt (50, 300), tile.getPixelAt (2, 4), 1)) << "inside the clear stop";
    const auto rim = tile.getPixelAt (0, 0);
    // The corner lies on the rim, so its expected colour is the tile pixel under black at alpha
    // 77.
    const auto darkened = rim.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8)77));
    EXPECT_TRUE (near (image.getPixelAt (0, 0), darkened, 4)) << "the corner";
    EXPECT_TRUE (near (image.getPixelAt (500, 300), panelGreen, 0)) << "the panel is drawn over it";
    orv::frametest::keepForInspection (image, "backdrop");
}

TEST_F (FrameWithPanel, WithoutBackdropTheMarginsStayInk)
{
    addPanel ("");
    DemoEditor editor (processor, resources.source());
    editor.setSize (1000, 600);
    // With no backdrop art, the margins are plain ink.
    EXPECT_TRUE (near (paintFrame (editor).getPixelAt (0, 0), Palette::ink, 0));
}

//==============================================================================
TEST (Frame, BadgeShowsOnlyWithLogoArt)
{
    Resources resources;
    resources.addPng ("panel1x_png", solidImage (8, 8, panelGreen));
    DemoProcessor processor;
    DemoEditor editor (processor, resources.source());
    // Panel art alone does not show the badge, either before or after a resize.
    EXPECT_FALSE (editor.getLogoBadge().isVisible());
    editor.setSize (800, 600);
    EXPECT_FALSE (editor.getLogoBadge().isVisible());
}

TEST (Frame, AboutPanelIsMadeOnceClosedResizedWhileHiddenAndShownAgainInFront)
{
    Resources resources;
    resources.addPng ("logo1x_png", solidImage (8, 8, juce::Colours::red));
    DemoProcessor processor;
    DemoEditor editor (processor, resources.source());
    // The panel is made on demand, by the badge's click.
    EXPECT_EQ (editor.getAboutPanel(), nullptr) << "nothing before the first click";

    // The frontmost child that is not the framework's always-on-top corner resizer.
    const auto frontmost = [&editor]
    {
        // Walks the children from front to back, skipping always-on-top ones.
        for (int i = editor.getNumChildComponents(); --i >= 0;)
            if (!editor.getChildComponent (i)->isAlwaysOnTop())
                return editor.getChildComponent (i);
        return static_cast<juce::Component*> (nullptr);
    };

    editor.getLogoBadge().onClick();
    auto* panel = editor.getAboutPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    // The panel covers the whole editor and becomes its frontmost ordinary child.
    EXPECT_EQ (panel->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (frontmost(), panel);
    EXPECT_EQ (panel->getParentComponent(), &editor);

    panel->getCloseButton().onClick();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (editor.getAboutPanel(), panel) << "Close hides, it does not delete";

    editor.setSize (900, 700);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 900, 700)) << "resized while hidden";

    // A child added after the panel lies in front of it, so the second click must put the panel
    // back in front, not only make it visible.
    juce::Component lateControl;
    editor.addAndMakeVisible (lateControl);
    editor.getLogoBadge().onClick();
    EXPECT_EQ (editor.getAboutPanel(), panel) << "the same panel comes back";
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (frontmost(), panel);
    // The local control is taken out of the editor again before either goes out of scope.
    editor.removeChildComponent (&lateControl);
}

TEST (Frame, OpenPanelTakesEveryPointerOverTheEditorUntilClosed)
{
    Resources resources;
    resources.addPng ("logo1x_png", solidImage (8, 8, juce::Colours::red));
    DemoProcessor processor;
    DemoEditor editor (processor, resources.source());
    // getComponentAt finds nothing in an invisible component, so the editor is shown first.
    editor.setVisible (true);

    // What the pointer would hit: the badge in the header's corner, (684, 3, 24, 24).
    EXPECT_EQ (editor.getComponentAt (696, 15), &editor.getLogoBadge());
    editor.getLogoBadge().onClick();
    auto* panel = editor.getAboutPanel();
    ASSERT_NE (panel, nullptr);

    const auto knobCentre = editor.knob.getBounds().getCentre();
    // While the panel is open, the knob's centre, the badge and the top-left corner all hit the
    // panel or one of its children.
    for (auto p : {knobCentre, juce::Point<int> (696, 15), juce::Point<int> (1, 1)})
    {
        auto* hit = editor.getComponentAt (p);
        EXPECT_TRUE (hit == panel || panel->isParentOf (hit)) << p.toString();
    }

    const auto close = panel->getCloseButton().getBounds().getCentre();
    EXPECT_EQ (editor.getComponentAt (close), &panel->getCloseButton());
    panel->getCloseButton().onClick();
    // Once the panel is closed, the same points reach the knob, or a child of it, and the badge
    // again.
    EXPECT_TRUE (editor.knob.isParentOf (editor.getComponentAt (knobCentre)));
    EXPECT_EQ (editor.getComponentAt (696, 15), &editor.getLogoBadge());
}

//==============================================================================
TEST (Frame, OpenFramesShareOneArtCacheAndTheLastToCloseFreesIt)
{
    Resources resources;
    resources.addText ("common_json", R"({ "frames": { "lamp": 3 } })")
        .addPng ("logo1x_png", solidImage (8, 8, juce::Colours::red));
    const auto source = resources.source();
    DemoProcessor processor;

    auto first = std::make_unique<DemoEditor> (processor, source);
    // Held weakly so the cache's lifetime can be watched without keeping it alive; the temporary
    // shared_ptr from getShared dies at the end of this statement.
    std::weak_ptr<orv::ArtStoreCache> cache = orv::ArtStoreCache::getShared();
    auto second = std::make_unique<DemoEditor> (processor, source);

    EXPECT_EQ (first->getArtSet().store, second->getArtSet().store);
    // Two frames on the same source look the design up only once.
    EXPECT_EQ (resources.lookupsOf ("common_json"), 1) << "the second frame parsed the design again";
    // A use count of 2 with two frames open and no other holder in this test.
    EXPECT_EQ (cache.use_count(), 2);

    first.reset();
    EXPECT_FALSE (cache.expired()) << "freed while a frame was still open";
    second.reset();
    EXPECT_TRUE (cache.expired()) << "the last frame to close did not free the cache";

    // The next frame starts over and loads the design again.
    DemoEditor third (processor, source);
    // Once the last holder is gone, the next frame builds a new cache and looks the design up
    // again, the second lookup in all.
    EXPECT_EQ (resources.lookupsOf ("common_json"), 2);
}

//==============================================================================
class LogoBadgePaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 44 x 44 red logo is loaded through the shared cache into an art set the badge points
        // at; badge is declared after art, so it is destroyed first.
        resources.addPng ("logo1x_png", solidImage (44, 44, juce::Colours::red));
        source = resources.source();
        cache = orv::ArtStoreCache::getShared();
        art = cache->storeFor (source)->makeArtSet();
        badge.artSet = &art;
        badge.setSize (44, 44);
    }

    juce::Image paint (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, 44, 44, true);
        juce::Graphics g (image);
        // paintButton is called directly, so each highlight and press state can be painted on
        // demand.
        badge.paintButton (g, highlighted, down);
        return image;
    }

    Resources resources;
    orv::ArtSource source;
    std::shared_ptr<orv::ArtStoreCache> cache;
    orv::ArtSet art;
    orv::EditorBase::LogoBadge badge{"Maker"};
};

TEST_F (LogoBadgePaint, PressedLogoShrinksByFourPercentOfTheWidth)
{
    const auto released = paint (false, false);
    EXPECT_TRUE (near (released.getPixelAt (0, 22), juce::Colours::red, 0));
    EXPECT_TRUE (near (released.getPixelAt (43, 22), juce::Colours::red, 0));

    // Drawn in (1.76, 1.76, 40.48, 40.48).
    const auto pressed = paint (false, true);
    // Pressed, the logo is inset by 4% of 44 = 1.76 on each side, so columns 0 and 43 stay clear
    // while columns 2 and 41 are red.
    EXPECT_EQ (pressed.getPixelAt (0, 22).getAlpha(), 0);
    EXPECT_EQ (pressed.getPixelAt (43, 22).getAlpha(), 0);
    EXPECT_TRUE (near (pressed.getPixelAt (2, 22), juce::Colours::red, 0));
    EXPECT_TRUE (near (pressed.getPixelAt (41, 41), juce::Colours::red, 0));
}

TEST_F (LogoBadgePaint, HoverWashOnlyWhenNotPressed)
{
    // The hover wash is white at 8% over the middle; (1, 1) lies outside the round wash, and a
    // pressed badge gets no wash at all.
    const auto washed = juce::Colours::red.overlaidWith (juce::Colours::white.withAlpha (0.08f));
    EXPECT_TRUE (near (paint (true, false).getPixelAt (22, 22), washed, 1));
    EXPECT_TRUE (near (paint (true, false).getPixelAt (1, 1), juce::Colours::red, 0)) << "the wash is round";
    EXPECT_TRUE (near (paint (true, true).getPixelAt (22, 22), juce::Colours::red, 0));
}

TEST_F (LogoBadgePaint, FocusRingFollowsThePressedInset)
{
    // The accent ring shows in the green channel over the red logo.
    const auto ringAt = [] (const juce::Image& image, int x)
    { return image.getPixelAt (x, 22).getGreen() > 40; };
    EXPECT_FALSE (ringAt (paint (false, false), 1)) << "no ring without the focus";

    // Keyboard focus needs a peer, so the badge goes into a headless window whose peer reports
    // focus before the badge grabs it.
    badge.setTopLeftPosition (10, 10);
    orv::frametest::HeadlessWindow window (badge);
    window.peer().focused = true;
    badge.grabKeyboardFocus();
    ASSERT_TRUE (badge.hasKeyboardFocus (false));

    // Released: the ring is (1, 1, 42, 42), 1.5 thick.
    const auto released = paint (false, false);
    EXPECT_TRUE (ringAt (released, 1));
    EXPECT_TRUE (ringAt (released, 42));
    // Column 3, clear of the ring, shows the logo untouched.
    EXPECT_TRUE (near (released.getPixelAt (3, 22), juce::Colours::red, 0));

    // Pressed: (2.76, 2.76, 38.48, 38.48), inside the logo's pressed inset.
    const auto pressed = paint (false, true);
    // The pressed ring is the released one moved in by the same 1.76, so columns 2 and 41 show it
    // and columns 1 and 43 no longer do.
    EXPECT_FALSE (ringAt (pressed, 1));
    EXPECT_TRUE (ringAt (pressed, 2));
    EXPECT_TRUE (ringAt (pressed, 41));
    EXPECT_FALSE (ringAt (pressed, 43));
    EXPECT_TRUE (near (pressed.getPixelAt (5, 22), juce::Colours::red, 0));
    orv::frametest::keepForInspection (pressed, "badge_focus_ring");

    // Focus is handed back before the window and the badge go away.
    badge.giveAwayKeyboardFocus();
}

TEST_F (LogoBadgePaint, NothingWithoutArtOrWithoutLogo)
{
    // With no art set, and with an art set that has no logo, the badge paints nothing even when
    // highlighted.
    badge.artSet = nullptr;
    EXPECT_TRUE (orv::test::isBlank (paint (true, false)));

    orv::ArtSet empty;
    badge.artSet = &empty;
    EXPECT_TRUE (orv::test::isBlank (paint (true, false)));
}

} // namespace
