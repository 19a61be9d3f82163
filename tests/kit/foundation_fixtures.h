#pragma once

// Fixtures for the kit foundation tests: PNG bytes made from painted images, an embedded-resource
// table served through a plain lookup function, and pixel helpers for painting into images.

#include "ArtStore.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orv::test
{

inline juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

inline juce::Colour columnColour (int x)
{
    return juce::Colour ((juce::uint8)x, (juce::uint8)90, (juce::uint8)200);
}

/** An image whose every pixel column x has its own colour (red = x), so a drawn copy shows
    which source columns landed where. */
inline juce::Image columnImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixelAt (x, y, columnColour (x));
    return image;
}

inline juce::Colour cellColour (int i)
{
    return juce::Colour ((juce::uint8) (20 + 5 * i), (juce::uint8) (240 - 5 * i),
                         (juce::uint8) (7 * i % 256));
}

/** A strip of `count` cells of cellWidth x height, cell i painted cellColour (i). */
inline juce::Image cellStrip (int count, int cellWidth, int height, int extraColumns = 0)
{
    juce::Image image (juce::Image::ARGB, count * cellWidth + extraColumns, height, true);
    for (int i = 0; i < count; ++i)
        image.clear ({i * cellWidth, 0, cellWidth, height}, cellColour (i));
    return image;
}

inline juce::Image blankCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

inline bool isTransparent (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!isTransparent (image, x, y))
                return false;
    return true;
}

/** Pixel at (x, y) equals the colour exactly, with a readable failure message. */
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected)
{
    const auto actual = image.getPixelAt (x, y);
    if (actual.getARGB() == expected.getARGB())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true) << ", expected "
           << expected.toDisplayString (true);
}

/** A resource table like the one a product's binary data provides: names in table order and a
    plain lookup function. The lookup serves the fixture that last made a source and counts how
    often each name was asked for. */
class Resources
{
public:
    Resources() = default;
    Resources (const Resources&) = delete;
    ~Resources()
    {
        if (active == this)
            active = nullptr;
    }

    /** A resource with bytes (size counts them; a zero byte follows, as in embedded data). */
    Resources& add (const std::string& name, const juce::MemoryBlock& bytes)
    {
        auto& stored = data[name];
        stored = bytes;
        sizes[name] = (int)bytes.getSize();
        stored.append ("\0", 1);
        return listName (name);
    }

    Resources& addText (const std::string& name, const std::string& text)
    {
        return add (name, juce::MemoryBlock (text.data(), text.size()));
    }

    Resources& addPng (const std::string& name, const juce::Image& image)
    {
        return add (name, pngBytes (image));
    }

    /** A name in the table that the lookup does not know (null, size 0). */
    Resources& addUnknown (const std::string& name) { return listName (name); }

    /** A name the lookup answers with a valid pointer but a size of 0. */
    Resources& addEmpty (const std::string& name)
    {
        data[name].setSize (1, true);
        sizes[name] = 0;
        return listName (name);
    }

    ArtSource source()
    {
        table.clear();
        for (auto& n : names)
            table.push_back (n.c_str());
        active = this;
        return {table.data(), (int)table.size(), &Resources::lookup};
    }

    /** Another table with the same names at a different address. */
    ArtSource copyOfSource()
    {
        copyTable = table;
        active = this;
        return {copyTable.data(), (int)copyTable.size(), &Resources::lookup};
    }

    int lookupsOf (const std::string& name) const
    {
        const std::lock_guard<std::mutex> guard (countLock);
        const auto it = counts.find (name);
        return it == counts.end() ? 0 : it->second;
    }

    int totalLookups() const
    {
        const std::lock_guard<std::mutex> guard (countLock);
        int total = 0;
        for (const auto& [name, n] : counts)
            total += n;
        return total;
    }

    const char* bytesOf (const std::string& name) const
    {
        return static_cast<const char*> (data.at (name).getData());
    }

private:
    Resources& listName (const std::string& name)
    {
        names.push_back (name);
        return *this;
    }

    static const char* lookup (const char* name, int& size)
    {
        size = 0;
        auto* self = active.load();
        if (self == nullptr || name == nullptr)
            return nullptr;
        {
            const std::lock_guard<std::mutex> guard (self->countLock);
            ++self->counts[name];
        }
        const auto it = self->data.find (name);
        if (it == self->data.end())
            return nullptr;
        size = self->sizes.at (name);
        return static_cast<const char*> (it->second.getData());
    }

    static inline std::atomic<Resources*> active{nullptr};

    std::vector<std::string> names;
    std::vector<const char*> table, copyTable;
    std::map<std::string, juce::MemoryBlock> data;
    std::map<std::string, int> sizes;
    mutable std::mutex countLock;
    std::map<std::string, int> counts;
};

} // namespace orv::test
