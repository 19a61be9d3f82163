// The About panel: its centred column, its texts from the owner, its buttons and its page.
#include "EditorBase.h"
#include "Palette.h"
#include "frame_demo.h"

namespace
{
using orv::Palette;
using orv::frametest::near;

// A panel size, with the column's expected x, width and top edge.
struct ColumnCase
{
    int width, height;
    int x, columnWidth, top;
};

void PrintTo (const ColumnCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height;
}

class AboutColumn : public ::testing::TestWithParam<ColumnCase>
{
};

TEST_P (AboutColumn, RowsOfTheCentredColumn)
{
    const auto c = GetParam();
    orv::EditorBase::AboutPanel panel (orv::frametest::demoProduct);
    panel.setSize (c.width, c.height);

    // Rows stack down the column: name 38 high, version and maker 28 each, then after a 12-pixel
    // gap the web button at 106, and after a 4-pixel gap Close at 138, 166 in all.
    const auto row = [&] (int offset, int height)
    { return juce::Rectangle<int> (c.x, c.top + offset, c.columnWidth, height); };
    EXPECT_EQ (panel.getNameLabel().getBounds(), row (0, 38));
    EXPECT_EQ (panel.getVersionLabel().getBounds(), row (38, 28));
    EXPECT_EQ (panel.getMakerLabel().getBounds(), row (66, 28));
    EXPECT_EQ (panel.getWebButton().getBounds(), row (106, 28));
    EXPECT_EQ (panel.getCloseButton().getBounds(), row (138, 28));
}

// The column is min (300, width - 24) wide and centred, and its top is (height - 166) / 2. So 720
// x 540 gives x 210 and top 187, 200 x 300 gives width 176 at x 12 and top 67, and a height of 100
// gives -33.
INSTANTIATE_TEST_SUITE_P (AboutPanel, AboutColumn,
                          ::testing::Values (ColumnCase{720, 540, 210, 300, 187},
                                             ColumnCase{200, 300, 12, 176, 67},
                                             // Too short for the column: it starts above the top edge.
                                             ColumnCase{720, 100, 210, 300, -33},
                                             // The half of -1 truncates to 0.
                                             ColumnCase{720, 165, 210, 300, 0},
                                             // Narrower than the margins: the framework clamps widths to 0.
                                             ColumnCase{20, 300, 12, 0, 67}),
                          [] (const auto& info) {
                              return std::to_string (info.param.width) + "x" +
                                     std::to_string (info.param.height);
                          });

TEST (AboutPanel, TextsComeFromTheOwner)
{
    // The owner's four texts, in the order name, version, maker and web address.
    orv::EditorBase::AboutPanel panel ({"Widget", "4.5.6", "Someone", "https://someone.example/"});

    EXPECT_EQ (panel.getNameLabel().getText(), "Widget");
    // Version and maker get fixed prefixes. The web button shows the host alone, without the
    // scheme or the trailing slash, and is titled "Open" plus that host.
    EXPECT_EQ (panel.getVersionLabel().getText(), "Version 4.5.6");
    EXPECT_EQ (panel.getMakerLabel().getText(), "by Someone");
    EXPECT_EQ (panel.getWebButton().getButtonText(), "someone.example");
    EXPECT_EQ (panel.getWebButton().getTitle(), "Open someone.example");
    EXPECT_EQ (panel.getCloseButton().getButtonText(), "Close");

    // The name is 26 high and bold, the version 13 and the maker 14 and not bold; the name is in
    // paper, the other two in muted, and all three are centred.
    EXPECT_FLOAT_EQ (panel.getNameLabel().getFont().getHeight(), 26.0f);
    EXPECT_TRUE (panel.getNameLabel().getFont().isBold());
    EXPECT_FLOAT_EQ (panel.getVersionLabel().getFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (panel.getMakerLabel().getFont().getHeight(), 14.0f);
    EXPECT_FALSE (panel.getMakerLabel().getFont().isBold());
    EXPECT_EQ (panel.getNameLabel().findColour (juce::Label::textColourId), Palette::paper);
    EXPECT_EQ (panel.getVersionLabel().findColour (juce::Label::textColourId), Palette::muted);
    EXPECT_EQ (panel.getMakerLabel().findColour (juce::Label::textColourId), Palette::muted);
    for (auto* label : {&panel.getNameLabel(), &panel.getVersionLabel(), &panel.getMakerLabel()})
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
}

TEST (AboutPanel, ChildrenInOrderAndDrawnByAnArtlessKitLook)
{
    orv::EditorBase::AboutPanel panel (orv::frametest::demoProduct);
    // Five children in a fixed order: the three labels, then the web button and Close.
    ASSERT_EQ (panel.getNumChildComponents(), 5);
    EXPECT_EQ (panel.getChildComponent (0), &panel.getNameLabel());
    EXPECT_EQ (panel.getChildComponent (1), &panel.getVersionLabel());
    EXPECT_EQ (panel.getChildComponent (2), &panel.getMakerLabel());
    EXPECT_EQ (panel.getChildComponent (3), &panel.getWebButton());
    EXPECT_EQ (panel.getChildComponent (4), &panel.getCloseButton());
    EXPECT_TRUE (panel.isOpaque());

    // The buttons draw with the kit look-and-feel, which is given no art set.
    auto* look = dynamic_cast<orv::LookAndFeel*> (&panel.getCloseButton().getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_EQ (look->art, nullptr);
}

TEST (AboutPanel, PageIsInkWithAnAccentBarOnTop)
{
    orv::EditorBase::AboutPanel panel (orv::frametest::demoProduct);
    panel.setSize (100, 40);
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    // paint is called directly on an off-screen image, so the children are left out.
    panel.paint (g);

    // Rows 0 to 2 are the accent bar across the full width, and row 3 onward is ink, matched with
    // no tolerance.
    EXPECT_TRUE (near (image.getPixelAt (50, 0), Palette::accentDim, 0));
    EXPECT_TRUE (near (image.getPixelAt (99, 2), Palette::accentDim, 0));
    EXPECT_TRUE (near (image.getPixelAt (50, 3), Palette::ink, 0));
    EXPECT_TRUE (near (image.getPixelAt (0, 39), Palette::ink, 0));
}

TEST (AboutPanel, CloseHidesThePanel)
{
    orv::EditorBase::AboutPanel panel (orv::frametest::demoProduct);
    panel.setVisible (true);
    // Calling onClick directly runs Close's action without a mouse event.
    panel.getCloseButton().onClick();
    EXPECT_FALSE (panel.isVisible());
}

} // namespace
