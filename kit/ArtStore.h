#pragma once

#include "ArtSet.h"
#include "Design.h"
#include "ImageSet.h"

#include <map>
#include <memory>
#include <string>

namespace orv
{

/** What a product editor hands the kit: its embedded resources. Plain data, built on the stack.

    The address of `names` identifies the product's art in the shared cache. The bytes `lookup`
    returns are used in place and must outlive every store made from them (embedded resources
    live for the whole process). All fields empty means no art. */
struct ArtSource
{
    using Lookup = const char* (*)(const char* resourceName, int& size);

    const char* const* names = nullptr; // resource names (UTF-8), in table order
    int numNames = 0;
    Lookup lookup = nullptr; // bytes of a named resource and their count; null (size 0) if unknown
};

/** Splits a resource name such as "panel2x_png" into base "panel", scale 2 and extension "png".

    The extension follows the last underscore and is lower-cased; a stem ending in _1x.._3x or
    (when longer than two characters) 1x..3x gives the scale, else the scale is 1. Returns false
    when there is no usable underscore (outputs untouched) or the base comes out empty (scale and
    extension set all the same). */
bool parseResourceName (const juce::String& name, juce::String& base, int& scale, juce::String& extension);

/** The loaded art of one resource table: image sets by art name and the design layers
    ("common" files first, then "art" files). Nothing changes after loading except the lazy
    decoding inside the image sets. */
class ArtStore
{
public:
    /** Loads the design files and registers every PNG (not decoded). Called by ArtStoreCache. */
    explicit ArtStore (const ArtSource& source);
    ArtStore (const ArtStore&) = delete;
    ArtStore& operator= (const ArtStore&) = delete;

    /** The image set of that exact (case-sensitive) art name, or null when none holds an image. */
    ImageSet* find (const juce::String& artName) const;

    /** One editor's art set over this store. */
    ArtSet makeArtSet();

    const Design& getDesign() const noexcept { return design; }

private:
    // Declared before the design, so the design is destroyed first.
    std::map<std::string, std::unique_ptr<ImageSet>> images;
    Design design;
};

/** The art stores of one loaded plug-in file, shared by all its open editors.

    Editors hold it through getShared(); the last one to let go frees every store and decoded
    image, and the next getShared() starts a new cache. Safe to use from any thread. */
class ArtStoreCache
{
public:
    ArtStoreCache() = default;
    ArtStoreCache (const ArtStoreCache&) = delete;
    ArtStoreCache& operator= (const ArtStoreCache&) = delete;

    /** The living cache of this plug-in file, or a new empty one when none is alive. */
    static std::shared_ptr<ArtStoreCache> getShared();

    /** The store of the source's name table (keyed by its address), loaded on the first request.
        Never null; valid while the caller keeps its reference to this cache. */
    ArtStore* storeFor (const ArtSource& source);

private:
    juce::CriticalSection lock;
    std::map<const char* const*, std::unique_ptr<ArtStore>> stores;
};

} // namespace orv
