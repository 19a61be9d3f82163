#pragma once

// Fixtures shared by the widget tests: art made in memory (PNG strips and design text turned into a
// real art store), painting into images, synthetic mouse events, and a stand-in window peer that
// lets a test see repaints and accessibility traffic without opening a real window.
#include <gtest/gtest.h>

#include "ArtStore.h"
#include "headless_window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace widgets_test
{

// Frame k of every strip the tests make is filled with kFrameColours[k], so one pixel tells which
// frame was drawn. None of them is close to a palette colour.
inline const juce::Colour kFrameColours[] = {juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                             juce::Colour (0xff0000ff), juce::Colour (0xffffff00),
                                             juce::Colour (0xffff00ff), juce::Colour (0xff00ffff),
                                             juce::Colour (0xff800000), juce::Colour (0xff008000),
                                             juce::Colour (0xff000080), juce::Colour (0xff808000)};
constexpr int kNumFrameColours = 10;

/** A strip of `frames` solid frames, each frameWidth x height pixels; frame k has colour
    kFrameColours[firstColour + k]. */
inline juce::Image makeStrip (int frames, int frameWidth = 10, int height = 10, int firstColour = 0)
{
    juce::Image strip (juce::Image::ARGB, frames * frameWidth, height, true);
    juce::Graphics g (strip);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (kFrameColours[(firstColour + k) % kNumFrameColours]);
        g.fillRect (k * frameWidth, 0, frameWidth, height);
    }
    return strip;
}

inline juce::Image solidImage (juce::Colour colour, int width = 10, int height = 10)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** Which test frame colour a pixel shows, or -1 for none. */
inline int frameOf (juce::Colour pixel)
{
    for (int k = 0; k < kNumFrameColours; ++k)
        if (pixel == kFrameColours[k])
            return k;
    return -1;
}

/** True when every channel of a and b is within `tolerance`. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance &&
           std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

/** Art made in memory: resources go into a table, and build() loads a real art store from it,
    exactly as an editor's embedded resources would be loaded. */
class TestArt
{
public:
    /** Adds an image as the density-1 variant of an art name ("lamp" gives "lamp1x_png"). */
    TestArt& image (const juce::String& artName, const juce::Image& picture)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat png;
        png.writeImageToStream (picture, out);
        return resource (artName + "1x_png", out.getMemoryBlock());
    }

    /** Adds a product design layer. */
    TestArt& design (const juce::String& json)
    {
        juce::MemoryBlock bytes (json.toRawUTF8(), json.getNumBytesAsUTF8());
        bytes.append ("", 1); // embedded design files end in a zero byte
        return resource ("art_json", bytes);
    }

    TestArt& resource (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        resources[name.toStdString()] = bytes;
        return *this;
    }

    /** Loads the store (once) and returns an art set over it. */
    orv::ArtSet& build()
    {
        if (store == nullptr)
        {
            for (auto& entry : resources)
                names.push_back (entry.first.c_str());

            current() = this;
            store =
                std::make_unique<orv::ArtStore> (orv::ArtSource{names.data(), (int)names.size(), &lookup});
            current() = nullptr;
            set = store->makeArtSet();
        }
        return set;
    }

private:
    static TestArt*& current()
    {
        static TestArt* art = nullptr;
        return art;
    }

    static const char* lookup (const char* name, int& size)
    {
        size = 0;
        auto* art = current();
        if (art == nullptr)
            return nullptr;
        auto it = art->resources.find (name);
        if (it == art->resources.end())
            return nullptr;
        size = (int)it->second.getSize();
        return static_cast<const char*> (it->second.getData());
    }

    std::map<std::string, juce::MemoryBlock> resources; // node-based: the bytes never move
    std::vector<const char*> names;
    std::unique_ptr<orv::ArtStore> store;
    orv::ArtSet set;
};

/** Paints a component (with its children) into a transparent image, `scale` image pixels per
    component pixel. */
inline juce::Image paintComponent (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)c.getWidth() * scale),
                       juce::roundToInt ((float)c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** The pixel under a point given in component coordinates of an image painted at `scale`. */
inline juce::Colour pixelAt (const juce::Image& image, float x, float y, float scale = 1.0f)
{
    return image.getPixelAt ((int)std::floor (x * scale), (int)std::floor (y * scale));
}

inline juce::MouseEvent mouseEventFor (juce::Component& c, juce::ModifierKeys mods)
{
    const juce::Point<float> pos (2.0f, 2.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             pos, now, 1, false);
}

/** Lets queued messages (async clicks, deferred popups) run. */
inline void runMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A top-level component on a window that opens nothing, to hold a widget under test. */
class Host : public orv::kittest::HeadlessWindow
{
public:
    explicit Host (juce::Component& child) : HeadlessWindow (child, 200, 200) {}

    int repaints() const { return peer().repaints; }
};

} // namespace widgets_test
