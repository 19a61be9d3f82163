/*
 * Builds the frame every product editor derives from. The constructor joins the shared art cache,
 * takes an art set from the store for its source, and points the kit look-and-feel and the logo
 * badge at that set. Every placement starts from designArea(), the letterboxed design rectangle,
 * and designScale(), which designRect() uses to turn design pixels into editor pixels. resized()
 * updates the art set's zoom, refits the About panel, shows and places the badge when there is
 * logo art, then hands contentBounds() to layoutContent(). The badge's click creates the About
 * panel once and afterwards only shows it again.
 */
#include "EditorBase.h"

#include "Fonts.h"
#include "Palette.h"

#include <cmath>

namespace orv
{

namespace
{
// Integer halving that truncates toward zero, as the letterboxing and the panel's column use it.
int half (int n)
{
    return n / 2;
}

// The maker's web address without its scheme: the text of the About panel's web button.
juce::String webDomainOf (const juce::String& url)
{
    // When the URL yields no domain, the whole text is shown rather than an empty button.
    const auto domain = juce::URL (url).getDomain();
    return domain.isNotEmpty() ? domain : url;
}
} // namespace

//==============================================================================
EditorBase::EditorBase (juce::AudioProcessor& processor, const ArtSource& source, int designWidthToUse,
                        int designHeightToUse, const ProductInfo& productToUse)
    : juce::AudioProcessorEditor (processor), product (productToUse), artCache (ArtStoreCache::getShared()),
      artSet (artCache->storeFor (source)->makeArtSet()), logoBadge (productToUse.maker)
{
    // Until these are set, designArea() gives the whole window; applyDesignSize() reads them for
    // its size limits.
    designWidth = designWidthToUse;
    designHeight = designHeightToUse;
    // The look-and-feel and the badge keep plain pointers into the artSet member, which lives
    // exactly as long as the editor.
    kitLook.art = &artSet;
    setLookAndFeel (&kitLook);

    logoBadge.artSet = &artSet;
    logoBadge.setTitle (product.maker);
    logoBadge.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoBadge.onClick = [this] { showAbout(); };
    // Hidden until the first resized() knows whether there is logo art.
    addChildComponent (logoBadge, -1);

    setOpaque (true);
}

EditorBase::EditorBase (juce::AudioProcessor& processor, int designWidthToUse, int designHeightToUse,
                        const ProductInfo& productToUse)
    : EditorBase (processor, ArtSource{}, designWidthToUse, designHeightToUse, productToUse)
{
}

EditorBase::~EditorBase()
{
    // Cleared while kitLook still exists, so the window never refers to a look-and-feel being
    // destroyed.
    setLookAndFeel (nullptr);
}

void EditorBase::applyDesignSize()
{
    setResizable (true, true);
    // The design size is the minimum, so the window never scales the design below one.
    setResizeLimits (designWidth, designHeight, 6000, 6000);
    setSize (designWidth, designHeight);
}

//==============================================================================
juce::Rectangle<int> EditorBase::designArea() const
{
    const int w = getWidth();
    const int h = getHeight();
    if (designWidth <= 0 || designHeight <= 0)
        return {0, 0, w, h};

    // A 1000 x 600 window with an 800 x 400 design gives f = min (1.25, 1.5) = 1.25, an area of
    // 1000 x 500 at (0, 50).
    const float f = juce::jmin ((float)w / (float)designWidth, (float)h / (float)designHeight);
    const int width = juce::roundToInt (f * (float)designWidth);
    const int height = juce::roundToInt (f * (float)designHeight);
    // The halves are truncated separately, so an odd spare pixel goes to the right or bottom.
    return {half (w) - half (width), half (h) - half (height), width, height};
}

float EditorBase::designScale() const
{
    // Guards the division; otherwise the letterboxed width over the design width, e.g. 1000 / 800
    // = 1.25.
    if (designWidth <= 0)
        return 1.0f;
    return (float)designArea().getWidth() / (float)designWidth;
}

juce::Rectangle<int> EditorBase::designRect (const juce::String& name, juce::Rectangle<float> fallback) const
{
    // The rectangle comes from "layout." + name when the design has one, else the fallback; at
    // scale 1.25 a design x of 12 becomes 15 past the area's left edge.
    const auto r = artSet.design.rect (name, fallback);
    const auto a = designArea();
    const float s = designScale();
    // Width and height are rounded by themselves, not derived from rounded edges.
    return {a.getX() + juce::roundToInt (r.getX() * s), a.getY() + juce::roundToInt (r.getY() * s),
            juce::roundToInt (r.getWidth() * s), juce::roundToInt (r.getHeight() * s)};
}

juce::Rectangle<int> EditorBase::contentBounds() const
{
    // Panel art or a "content" layout lets the design decide; the fallback for an 800 x 400 design
    // is {12, 30, 776, 358}.
    if (artSet.panel != nullptr || artSet.design.hasRect ("content"))
        return designRect ("content", {12.0f, 30.0f, (float)(designWidth - 24), (float)(designHeight - 42)});

    // Without panel art: under the header, with a margin all round.
    const auto a = designArea();
    const float s = designScale();
    const int headerHeight = juce::roundToInt (30.0f * s);
    const int margin = juce::roundToInt (12.0f * s);
    // Clamped to zero so a window too small for the margins yields an empty rectangle, not a
    // negative size.
    return {a.getX() + margin, a.getY() + headerHeight + margin, juce::jmax (0, a.getWidth() - 2 * margin),
            juce::jmax (0, juce::jmax (0, a.getHeight() - headerHeight) - 2 * margin)};
}

juce::Rectangle<int> EditorBase::logoBounds() const
{
    // A "logo" layout is used only alongside panel art; the empty fallback is never reached
    // because hasRect found the entry.
    if (artSet.panel != nullptr && artSet.design.hasRect ("logo"))
        return designRect ("logo", {});

    // A 24-pixel square in the header's right end, 12 inside the edge and 3 below the top.
    const auto a = designArea();
    const float s = designScale();
    const int side = juce::roundToInt (24.0f * s);
    // The design x is scaled before the area's offset is added: an 800-wide design puts it at 764,
    // which at scale 1.25 is 955.
    return {a.getX() + juce::roundToInt (s * (float)(designWidth - 12 - 24)),
            a.getY() + juce::roundToInt (3.0f * s), side, side};
}

//==============================================================================
void EditorBase::resized()
{
    // The art set's zoom follows the scale before anything is placed again.
    artSet.zoom = designScale();

    // The panel exists only after the first showAbout(), and then always covers the whole window.
    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds());

    // The badge's visibility is decided here on every resize; paintHeader() reads it to shorten
    // the header.
    if (artSet.find ("logo") != nullptr)
    {
        logoBadge.setVisible (true);
        logoBadge.setBounds (logoBounds());
    }
    else
    {
        logoBadge.setVisible (false);
    }

    // Called last, after the badge has been placed.
    layoutContent (contentBounds());
}

// The default leaves nothing to lay out.
void EditorBase::layoutContent (juce::Rectangle<int>) {}

void EditorBase::paint (juce::Graphics& g)
{
    // Fills the whole window, letterbox margins included, before any art or text.
    g.fillAll (Palette::ink);

    // Without panel art there is no backdrop or lettering, only the text header.
    if (artSet.panel == nullptr)
    {
        paintHeader (g);
        return;
    }

    const auto a = designArea().toFloat();
    // The context's pixel scale picks which image each art entry supplies.
    const float scale = artSet.pixelScale (g);

    paintBackdrop (g);

    // A zero-sized area (a collapsed window) skips the art.
    if (a.getWidth() > 0.0f && a.getHeight() > 0.0f)
    {
        // Panel first and lettering over it; either may be missing.
        for (auto* set : {artSet.panel, artSet.lettering})
        {
            if (set == nullptr)
                continue;
            const auto& image = set->imageFor (scale);
            if (image.isValid())
                g.drawImage (image, a, juce::RectanglePlacement::stretchToFit, false);
        }
    }
}

void EditorBase::paintHeader (juce::Graphics& g)
{
    const auto a = designArea();
    const float s = designScale();
    const int headerHeight = juce::roundToInt (30.0f * s);
    const int margin = juce::roundToInt (12.0f * s);
    // The header spans the design area less both margins, and is never taller than the area
    // itself.
    juce::Rectangle<int> header (a.getX() + margin, a.getY(), juce::jmax (0, a.getWidth() - 2 * margin),
                                 juce::jmax (0, juce::jmin (headerHeight, a.getHeight())));

    g.setColour (Palette::paper);
    g.setFont (boldFont (16.0f * s));
    g.drawText (product.name, header, juce::Justification::centredLeft, true);

    // The rest of the header stops short of the badge.
    if (logoBadge.isVisible())
    {
        // With the badge at x = 955 and scale 1.25, right = 947; a right edge left of the header's
        // start gives a zero-width header there.
        const int right = logoBadge.getX() - juce::roundToInt (6.0f * s);
        header = {juce::jmin (header.getX(), right), header.getY(), juce::jmax (0, right - header.getX()),
                  header.getHeight()};
    }

    g.setColour (Palette::muted);
    g.setFont (plainFont (12.0f * s));
    g.drawText ("v" + product.version, header, juce::Justification::centredRight, true);

    // The rule under the header is drawn only when some width is left after the badge.
    if (header.getWidth() > 0)
    {
        g.setColour (Palette::edge);
        g.drawHorizontalLine (header.getBottom(), (float)header.getX(), (float)header.getRight());
    }
}

void EditorBase::paintBackdrop (juce::Graphics& g)
{
    // Without backdrop art the ink fill from paint() stays as it is.
    auto* backdrop = artSet.find ("backdrop");
    if (backdrop == nullptr)
        return;

    const auto& image = backdrop->imageFor (artSet.pixelScale (g));
    if (!image.isValid())
        return;

    // Tiled from the window's origin at one image pixel per editor pixel, covering the margins
    // too.
    g.setTiledImageFill (image, 0, 0, 1.0f);
    g.fillAll();

    // A vignette darkens the letterbox margins, only when there is a margin worth darkening.
    const auto b = getLocalBounds().toFloat();
    const auto a = designArea().toFloat();
    // Half-diagonals: a 1000 x 600 window with a 1000 x 500 area gives inner 559.0 and outer
    // 583.1; 570.2 < 583.1, so the vignette is drawn.
    const float inner = 0.5f * std::hypot (a.getWidth(), a.getHeight());
    const float outer = 0.5f * std::hypot (b.getWidth(), b.getHeight());
    if (1.02f * inner >= outer)
        return;

    const auto c = b.getCentre();
    // Radial from the window centre: clear at the centre, darkening to 0x4d black at the window's
    // half-diagonal.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, c.x, c.y, juce::Colour (0x4d000000u), c.x,
                                   c.y + outer, true);
    // The added clear stop keeps the design area undarkened out to inner / outer (0.959 above),
    // held strictly between the ends.
    vignette.addColour (juce::jlimit (0.001, 0.999, (double)(inner / outer)),
                        juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();
}

void EditorBase::showAbout()
{
    // Created on first use only; later calls show the same panel again.
    if (aboutPanel == nullptr)
    {
        aboutPanel = std::make_unique<AboutPanel> (product);
        addChildComponent (*aboutPanel, -1);
    }

    // Refitted on every opening, in case the window was resized while it was hidden.
    aboutPanel->setBounds (getLocalBounds());
    aboutPanel->setVisible (true);
    aboutPanel->toFront (true);
}

void EditorBase::timerCallback()
{
    // The first tick stops the timer; nothing else is done here.
    stopTimer();
}

//==============================================================================
EditorBase::LogoBadge::LogoBadge (const juce::String& name) : juce::Button (name) {}

EditorBase::LogoBadge::~LogoBadge() = default;

void EditorBase::LogoBadge::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                         bool shouldDrawButtonAsDown)
{
    // Without an art set or logo art the badge paints nothing, not even its hover or focus marks.
    if (artSet == nullptr)
        return;

    auto* logo = artSet->find ("logo");
    if (logo == nullptr)
        return;

    auto r = getLocalBounds().toFloat();
    if (shouldDrawButtonAsDown)
    {
        // The pressed inset follows the width on both axes.
        const float d = 0.04f * r.getWidth();
        // A 24-pixel badge insets by 0.96 on each side, leaving 22.08 square.
        r = {r.getX() + d, r.getY() + d, juce::jmax (0.0f, r.getWidth() - 2.0f * d),
             juce::jmax (0.0f, r.getHeight() - 2.0f * d)};
    }

    const float scale = artSet->pixelScale (g);
    if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
    {
        const auto& image = logo->imageFor (scale);
        if (image.isValid())
            g.drawImage (image, r, juce::RectanglePlacement::stretchToFit, false);
    }

    // The hover wash is left out while the badge is held down.
    if (shouldDrawButtonAsHighlighted && !shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillEllipse (r);
    }

    // The focus ring sits one pixel inside the drawn area, 1.5 pixels thick.
    if (hasKeyboardFocus (false))
    {
        g.setColour (Palette::accent);
        g.drawEllipse (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (0.0f, r.getWidth() - 2.0f),
                       juce::jmax (0.0f, r.getHeight() - 2.0f), 1.5f);
    }
}

//==============================================================================
EditorBase::AboutPanel::AboutPanel (const ProductInfo& product)
    : nameLabel ({}, {}), versionLabel ({}, {}), makerLabel ({}, {}),
      webButton (webDomainOf (product.makerUrl)), closeButton ("Close"), makerUrl (product.makerUrl)
{
    setOpaque (true);
    // Its own look-and-feel has no art, so the panel ignores the editor's art set.
    setLookAndFeel (&kitLook);

    nameLabel.setText (product.name, juce::dontSendNotification);
    nameLabel.setFont (boldFont (26.0f));
    nameLabel.setColour (juce::Label::textColourId, Palette::paper);

    versionLabel.setText ("Version " + product.version, juce::dontSendNotification);
    versionLabel.setFont (plainFont (13.0f));
    versionLabel.setColour (juce::Label::textColourId, Palette::muted);

    makerLabel.setText ("by " + product.maker, juce::dontSendNotification);
    makerLabel.setFont (plainFont (14.0f));
    makerLabel.setColour (juce::Label::textColourId, Palette::muted);

    // All three labels are centred across the column.
    for (auto* label : {&nameLabel, &versionLabel, &makerLabel})
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // Captures the URL copied at construction, not the product passed in.
    webButton.onClick = [this] { juce::URL (makerUrl).launchInDefaultBrowser(); };
    // Hiding keeps the panel, its texts and its look-and-feel for the next time.
    closeButton.onClick = [this] { setVisible (false); };
    // The accessible title says what the button does, not just the domain it shows.
    webButton.setTitle ("Open " + webButton.getButtonText());

    addAndMakeVisible (webButton);
    addAndMakeVisible (closeButton);
}

EditorBase::AboutPanel::~AboutPanel()
{
    // Cleared before kitLook, a member, is destroyed.
    setLookAndFeel (nullptr);
}

void EditorBase::AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::ink);
    g.setColour (Palette::accentDim);
    // A 3-pixel accent strip along the top, shorter when the panel is shorter.
    g.fillRect (0, 0, getWidth(), juce::jmin (3, getHeight()));
}

void EditorBase::AboutPanel::resized()
{
    // A 166-pixel column centred in the panel: three touching labels, a 12-pixel gap, two buttons.
    const int w = getWidth();
    const int h = getHeight();
    // Up to 300 wide with 12 pixels kept on each side: a 400 x 300 panel gives a column 300 wide
    // at x = 50, y0 = 67.
    const int columnWidth = juce::jmin (w - 24, 300);
    const int x = half (w - columnWidth);
    const int y0 = half (h - 166);

    nameLabel.setBounds (x, y0, columnWidth, 38);
    versionLabel.setBounds (x, y0 + 38, columnWidth, 28);
    makerLabel.setBounds (x, y0 + 66, columnWidth, 28);
    // The labels end at 94; the web button follows a 12-pixel gap, the close button 4 pixels below
    // it, ending at 166.
    webButton.setBounds (x, y0 + 106, columnWidth, 28);
    closeButton.setBounds (x, y0 + 138, columnWidth, 28);
}

} // namespace orv
