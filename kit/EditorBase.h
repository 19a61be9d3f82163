#pragma once

#include "ArtSet.h"
#include "ArtStore.h"
#include "LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orv
{

/** Who a product is: what the frame's header and the About panel show. The kit knows no product;
    every editor hands its own identity to the frame. */
struct ProductInfo
{
    juce::String name;     // the product's name, e.g. in the header
    juce::String version;  // shown as "v" + version in the header, "Version " + version on the panel
    juce::String maker;    // the badge's name and title, and the panel's "by" line
    juce::String makerUrl; // the maker's web site, opened by the panel's web button
};

/** The frame every kit product editor derives from.

    It joins the shared art cache, keeps the editor's art set, sets the kit look-and-feel on the
    whole window, makes the window resizable from the design size up to 6000 x 6000, letterboxes a
    centred design area and scales design pixels into it, paints the panel art (or a plain header
    without it), places the logo badge and opens the About panel from it.

    A derived editor builds its own parts after the frame, calls applyDesignSize() last, and lays
    out its controls in layoutContent(), which every resized() ends with. */
class EditorBase : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** The maker's badge: the "logo" art, a hover wash and a focus ring; a click opens the panel. */
    class LogoBadge : public juce::Button
    {
    public:
        explicit LogoBadge (const juce::String& name);
        ~LogoBadge() override;

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

        /** The frame's art set; the badge draws nothing without it. Not owned. */
        ArtSet* artSet = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoBadge)
    };

    /** An opaque page over the whole editor: name, version, maker, a web button and Close.
        Drawn entirely by its own art-less kit look-and-feel. */
    class AboutPanel : public juce::Component
    {
    public:
        explicit AboutPanel (const ProductInfo& product);
        ~AboutPanel() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Label& getNameLabel() noexcept { return nameLabel; }
        juce::Label& getVersionLabel() noexcept { return versionLabel; }
        juce::Label& getMakerLabel() noexcept { return makerLabel; }
        juce::TextButton& getWebButton() noexcept { return webButton; }
        juce::TextButton& getCloseButton() noexcept { return closeButton; }

    private:
        LookAndFeel kitLook; // never given art: the panel is always drawn in the vector style
        juce::Label nameLabel;
        juce::Label versionLabel;
        juce::Label makerLabel;
        juce::TextButton webButton;
        juce::TextButton closeButton;
        juce::String makerUrl;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
    };

    EditorBase (juce::AudioProcessor& processor, const ArtSource& source, int designWidth, int designHeight,
                const ProductInfo& product);
    /** A frame without art: the header, the content under it and no badge. */
    EditorBase (juce::AudioProcessor& processor, int designWidth, int designHeight,
                const ProductInfo& product);
    ~EditorBase() override;

    /** Makes the window resizable within design size .. 6000 x 6000 and gives it the design size,
        which runs the first resized(). Call it last in the derived editor's constructor. */
    void applyDesignSize();

    /** The largest rectangle of the design's aspect ratio, centred in the window (editor pixels). */
    juce::Rectangle<int> designArea() const;

    /** Editor pixels per design pixel. */
    float designScale() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Lays out the derived editor's controls in the content rectangle; the default does nothing. */
    virtual void layoutContent (juce::Rectangle<int> content);

    void timerCallback() override;

    const ArtSet& getArtSet() const noexcept { return artSet; }
    LogoBadge& getLogoBadge() noexcept { return logoBadge; }
    /** Null until the badge was first clicked. */
    AboutPanel* getAboutPanel() const noexcept { return aboutPanel.get(); }
    const ProductInfo& getProductInfo() const noexcept { return product; }

    /** Opens the About panel (created on first use) over the whole editor, in front of every child. */
    void showAbout();

protected:
    /** A layout rectangle of the design ("layout." + name, or the fallback) in editor pixels. */
    juce::Rectangle<int> designRect (const juce::String& name, juce::Rectangle<float> fallback) const;
    juce::Rectangle<int> contentBounds() const;
    juce::Rectangle<int> logoBounds() const;
    void paintBackdrop (juce::Graphics& g);

private:
    const ProductInfo product;

    std::unique_ptr<AboutPanel> aboutPanel;
    // Declared before the art set: the stores it points into must outlive it.
    std::shared_ptr<ArtStoreCache> artCache;

protected:
    ArtSet artSet;

private:
    LogoBadge logoBadge;
    LookAndFeel kitLook;
    int designWidth = 0;
    int designHeight = 0;

    void paintHeader (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorBase)
};

} // namespace orv
