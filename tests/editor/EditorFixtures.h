#pragma once

// Fixtures for the street editor's tests: the product's resource table with pieces left out or with
// another design file, a processor with an editor on it, a window-less peer that records repaints,
// pictures of the editor, and mouse events for the pull tab. The editor benchmark uses them too.

#include "BinaryData.h"
#include "BuildPaths.h"
#include "VardleEditor.h"
#include "VardleProcessor.h"
#include "headless_window.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vardle::test
{

/** The product's resource table, or a copy of it without the resources of some art names. Each
    variant has a table of its own, so the shared art cache keeps it apart from the real one. */
inline orv::ArtSource productArtWithout (const std::vector<std::string>& leftOut = {})
{
    static std::map<std::vector<std::string>, std::vector<const char*>> tables;
    auto& table = tables[leftOut];
    if (table.empty())
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const std::string name = BinaryData::namedResourceList[i];
            bool keep = true;
            for (const auto& base : leftOut)
                keep = keep && name.rfind (base, 0) != 0;
            if (keep)
                table.push_back (BinaryData::namedResourceList[i]);
        }
    }
    if (leftOut.empty())
        return {BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                BinaryData::getNamedResource};
    return {table.data(), (int)table.size(), BinaryData::getNamedResource};
}

/** The product's images with another art.json in place of its own. Slot N serves designs[N], so
    each design has its own lookup and table. */
template <int N> struct DesignVariant
{
    static inline std::string json;

    static const char* lookup (const char* name, int& size)
    {
        if (std::string (name) == "art_json")
        {
            size = (int)json.size();
            return json.c_str();
        }
        return BinaryData::getNamedResource (name, size);
    }

    static orv::ArtSource source (const std::string& designJson)
    {
        json = designJson;
        static std::vector<const char*> table (
            BinaryData::namedResourceList, BinaryData::namedResourceList + BinaryData::namedResourceListSize);
        return {table.data(), (int)table.size(), &lookup};
    }
};

/** A window-less peer that keeps every repaint rectangle it is asked for. */
class RecordingPeer : public orv::kittest::HeadlessPeer
{
public:
    using HeadlessPeer::HeadlessPeer;

    void repaint (const juce::Rectangle<int>& area) override
    {
        HeadlessPeer::repaint (area);
        areas.push_back (area);
    }

    std::vector<juce::Rectangle<int>> areas;
};

/** A top-level window without a display, holding the editor at its top-left corner. */
class RecordingWindow : public juce::Component
{
public:
    explicit RecordingWindow (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~RecordingWindow() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    RecordingPeer& peer() const { return *static_cast<RecordingPeer*> (getPeer()); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new RecordingPeer (*this, styleFlags);
    }
};

/** A processor, its "distance" parameter, and an editor on it made on demand. */
struct EditorRig
{
    VardleProcessor processor;
    std::unique_ptr<VardleEditor> editor;

    juce::RangedAudioParameter& distance() { return *processor.apvts.getParameter ("distance"); }

    void setMetres (float metres) { distance().setValueNotifyingHost (distance().convertTo0to1 (metres)); }
    float metres() { return distance().convertFrom0to1 (distance().getValue()); }

    VardleEditor& open (const orv::ArtSource& art = productArtWithout())
    {
        editor = std::make_unique<VardleEditor> (processor, art);
        // The tests drive the animation by hand.
        editor->getAnimationClock().stopTimer();
        return *editor;
    }
};

/** The editor painted into an image of its size times `scale`. */
inline juce::Image picture (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (c.getWidth() * scale),
                       juce::roundToInt (c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

/** Saves a picture where a failed check can be looked at; returns its path. */
inline juce::String savePicture (const juce::Image& image, const juce::String& name)
{
    const auto dir = buildpaths::file (EDITOR_TEST_OUTPUT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file.getFullPathName();
}

/** Pixels that differ between two images of one size, inside an area. */
inline int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

/** Mouse events for a component, in its own coordinates, as the framework would deliver them. */
struct Mouse
{
    juce::Component& target;
    juce::Time time = juce::Time::getCurrentTime();

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> downAt,
                            int clicks = 1, bool dragged = false)
    {
        time += juce::RelativeTime::milliseconds (20);
        return {juce::Desktop::getInstance().getMainMouseSource(),
                at,
                mods,
                juce::MouseInputSource::defaultPressure,
                juce::MouseInputSource::defaultOrientation,
                juce::MouseInputSource::defaultRotation,
                juce::MouseInputSource::defaultTiltX,
                juce::MouseInputSource::defaultTiltY,
                &target,
                &target,
                time,
                downAt,
                time,
                clicks,
                dragged};
    }

    /** Press at a point, drag by dy pixels in `steps` moves, release. */
    void drag (juce::Point<float> from, float dy, int steps = 6)
    {
        const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        target.mouseDown (event (from, button, from));
        for (int i = 1; i <= steps; ++i)
            target.mouseDrag (
                event (from.translated (0.0f, dy * (float)i / (float)steps), button, from, 1, true));
        target.mouseUp (event (from.translated (0.0f, dy), {}, from, 1, true));
    }
};

} // namespace vardle::test
