// The embedded images: each decodes, is exactly its design size times its density, carries alpha where
// the art is cut out, and the panel covers the whole design without a single transparent pixel.
#include "ResourceTestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

using vardle_test::lookup;
using vardle_test::ResourceRow;
using vardle_test::resourceTable;

namespace
{
std::vector<ResourceRow> imageRows()
{
    std::vector<ResourceRow> rows;
    for (const auto& row : resourceTable())
        if (row.isImage())
            rows.push_back (row);
    return rows;
}

// Reads a big-endian 32-bit number from the PNG header.
int readBigEndian (const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*> (p);
    return (int)(((unsigned)b[0] << 24) | ((unsigned)b[1] << 16) | ((unsigned)b[2] << 8) | (unsigned)b[3]);
}

class ResourceImage : public ::testing::TestWithParam<ResourceRow>
{
};
} // namespace

TEST_P (ResourceImage, HeaderSaysItsSizeAndEightBitColour)
{
    const auto& row = GetParam();
    const auto e = lookup (row.name);
    ASSERT_GT (e.size, 33);
    // IHDR is the first chunk: width, height, bit depth, colour type (6 = RGBA, 2 = RGB).
    ASSERT_EQ (juce::String (e.data + 12, 4), "IHDR");
    EXPECT_EQ (readBigEndian (e.data + 16), row.designWidth * row.scale);
    EXPECT_EQ (readBigEndian (e.data + 20), row.designHeight * row.scale);
    EXPECT_EQ ((int)(unsigned char)e.data[24], 8);
    EXPECT_EQ ((int)(unsigned char)e.data[25], row.hasAlpha ? 6 : 2);
}

TEST_P (ResourceImage, DecodesToItsDesignSizeTimesItsDensity)
{
    const auto& row = GetParam();
    const auto e = lookup (row.name);
    const auto image = juce::ImageFileFormat::loadFrom (e.data, (size_t)e.size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), row.designWidth * row.scale);
    EXPECT_EQ (image.getHeight(), row.designHeight * row.scale);
    EXPECT_EQ (image.hasAlphaChannel(), row.hasAlpha);
}

TEST_P (ResourceImage, CutOutArtHasTransparentAndOpaquePixelsAndThePanelNoTransparentOne)
{
    const auto& row = GetParam();
    const auto e = lookup (row.name);
    const auto image = juce::ImageFileFormat::loadFrom (e.data, (size_t)e.size);
    ASSERT_TRUE (image.isValid());

    int transparent = 0, opaque = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = pixels.getPixelColour (x, y).getAlpha();
            transparent += alpha == 0 ? 1 : 0;
            opaque += alpha == 255 ? 1 : 0;
        }
    EXPECT_GT (opaque, 0);
    if (row.hasAlpha)
        EXPECT_GT (transparent, 0); // a figure, a tab or a badge, not a filled rectangle
    else
        EXPECT_EQ (opaque, image.getWidth() * image.getHeight());
}

INSTANTIATE_TEST_SUITE_P (EmbeddedImages, ResourceImage, ::testing::ValuesIn (imageRows()),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
juce::Image decode (const char* name)
{
    const auto e = lookup (name);
    return juce::ImageFileFormat::loadFrom (e.data, (size_t)e.size);
}

juce::Point<double> layoutPoint (const juce::var& layout, const char* key)
{
    const auto& v = layout[key];
    return {(double)v[0], (double)v[1]};
}
} // namespace

// The editor sways and scales the musician about his feet: the soles must end on that point.
TEST (ResourceImages, MusiciansSolesEndOnHisFeetPoint)
{
    const auto layout = juce::JSON::parse (vardle_test::embeddedText ("art_json"))["layout"];
    const auto feet = layoutPoint (layout, "feet") - layoutPoint (layout, "vardle");
    const auto image = decode ("vardle3x_png");
    ASSERT_TRUE (image.isValid());

    const int x = juce::roundToInt (feet.x * 3);
    EXPECT_EQ (image.getPixelAt (x, juce::roundToInt ((feet.y - 1.0) * 3)).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (x, juce::roundToInt ((feet.y + 1.5) * 3)).getAlpha(), 255);
}

// The editor scales the tab toward the vanishing point and shows it only below the slit line. Lines
// through that point are left in place by the scaling, so paper that stays between the rays through the
// slit's two ends always leaves the pavement inside the slit. Only the grip, which is below the slit line
// at every distance, may go beyond them.
TEST (ResourceImages, TabLeavesThePavementInsideTheSlitAtEveryDistance)
{
    const auto layout = juce::JSON::parse (vardle_test::embeddedText ("art_json"))["layout"];
    const auto vp = layoutPoint (layout, "vp");
    const auto a = layoutPoint (layout, "slitA");
    const auto b = layoutPoint (layout, "slitB");
    const auto origin = layoutPoint (layout, "tab");
    const double nearest = (double)layout["tabScale8"][1];
    const auto image = decode ("tab3x_png");
    ASSERT_TRUE (image.isValid());

    // Which side of the ray from vp through p the point q lies on.
    const auto side = [&vp] (juce::Point<double> p, juce::Point<double> q)
    { return (p.x - vp.x) * (q.y - vp.y) - (p.y - vp.y) * (q.x - vp.x); };
    // Whether q lies below the slit line, where the tab shows.
    const auto belowSlit = [&] (juce::Point<double> q)
    { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) > 0; };

    int outside = 0, checked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).getAlpha() < 128)
                continue;
            const juce::Point<double> q{origin.x + (x + 0.5) / 3.0, origin.y + (y + 0.5) / 3.0};
            const auto atNearest = vp + (q - vp) * nearest;
            if (!belowSlit (q) || belowSlit (atNearest))
                continue; // hidden at every distance, or shown at every distance
            ++checked;
            // Inside the wedge, q is right of the ray through slitA and left of the one through slitB; one
            // design pixel of leeway for the anti-aliased edge.
            if (side (a, q) > a.getDistanceFrom (vp) || side (b, q) < -b.getDistanceFrom (vp))
                ++outside;
        }
    EXPECT_GT (checked, 1000);
    EXPECT_EQ (outside, 0);
}
