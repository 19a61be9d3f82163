/*
 * Builds one product's art from its embedded resource table and shares the result among the
 * editors of one plug-in file. Resource names are split into art name, pixel density and
 * extension. The design files named "common" and then "art" are parsed into layered design data,
 * and each PNG is registered under its art name and density. A static holder keeps only a weak
 * pointer to the cache, so the cache lives as long as some editor holds it. The cache builds each
 * table's store once, keyed by the table's address.
 */
#include "ArtStore.h"

namespace orv
{

bool parseResourceName (const juce::String& name, juce::String& base, int& scale, juce::String& extension)
{
    const int underscore = name.lastIndexOfChar ('_');

    if (underscore <= 0)
        return false;

    extension = name.substring (underscore + 1).toLowerCase();

    auto stem = name.substring (0, underscore);
    const int length = stem.length();
    scale = 1;

    const auto isDensityDigit = [] (juce::juce_wchar c) { return c >= '1' && c <= '3'; };

    // "panel_2x_png" matches here: stem "panel_2x" ends in '_', '2', 'x', giving scale 2 and base
    // "panel". "panel2x" takes the next branch instead, and a two-character stem such as "2x"
    // keeps scale 1.
    if (length >= 3 && stem[length - 3] == '_' && isDensityDigit (stem[length - 2]) &&
        stem[length - 1] == 'x')
    {
        scale = (int)(stem[length - 2] - '0');
        stem = stem.dropLastCharacters (3);
    }
    else if (length > 2 && isDensityDigit (stem[length - 2]) && stem[length - 1] == 'x')
    {
        scale = (int)(stem[length - 2] - '0');
        stem = stem.dropLastCharacters (2);
    }

    base = stem;
    // A name like "_2x_png" strips to an empty base and is refused, with scale and extension
    // already written.
    return base.isNotEmpty();
}

//==============================================================================
ArtStore::ArtStore (const ArtSource& source)
{
    if (source.names == nullptr || source.numNames <= 0 || source.lookup == nullptr)
        return;

    juce::String base, extension;
    int scale = 0;

    const auto parse = [&] (const char* name)
    { return name != nullptr && parseResourceName (juce::String::fromUTF8 (name), base, scale, extension); };

    // The shared layer first, the product's after it, so the product's keys win.
    for (const char* layerBase : {"common", "art"})
    {
        for (int i = 0; i < source.numNames; ++i)
        {
            const char* name = source.names[i];

            if (!parse (name) || extension != "json" || base != layerBase)
                continue;

            int size = 0;
            const char* data = source.lookup (name, size);

            if (data != nullptr && size > 0)
                design.addJson (data, size);
        }
    }

    // Images are only registered here; each variant is decoded when first drawn.
    for (int i = 0; i < source.numNames; ++i)
    {
        const char* name = source.names[i];

        if (!parse (name) || extension != "png")
            continue;

        int size = 0;
        const char* data = source.lookup (name, size);

        if (data == nullptr || size <= 0)
            continue;

        // All densities of one art name collect in one image set, which is created on the first
        // variant seen.
        auto& set = images[base.toStdString()];

        if (set == nullptr)
            set = std::make_unique<ImageSet>();

        set->add (scale, data, size);
    }
}

ImageSet* ArtStore::find (const juce::String& artName) const
{
    const auto it = images.find (artName.toStdString());

    // A registered set that holds no image answers the same as an absent name.
    if (it == images.end() || !it->second->hasImage())
        return nullptr;

    return it->second.get();
}

ArtSet ArtStore::makeArtSet()
{
    ArtSet art;
    art.knob = find ("knob");
    art.toggle = find ("toggle");
    art.button = find ("button");
    art.lamp = find ("lamp");
    art.bezel = find ("bezel");
    art.glyphs = find ("glyphs");
    art.panel = find ("panel");
    art.lettering = find ("lettering");
    art.selector = find ("selector");
    art.design = design;
    art.store = this;
    return art;
}

//==============================================================================
namespace
{
// One per loaded plug-in file: it only ever holds a weak reference, so unloading the file
// frees nothing but the reference's control block.
struct SharedCacheHolder
{
    juce::SpinLock lock;
    std::weak_ptr<ArtStoreCache> cache;
};

SharedCacheHolder& sharedCacheHolder()
{
    static SharedCacheHolder holder;
    return holder;
}
} // namespace

std::shared_ptr<ArtStoreCache> ArtStoreCache::getShared()
{
    auto& holder = sharedCacheHolder();
    const juce::SpinLock::ScopedLockType sl (holder.lock);

    // While an editor still holds the cache, this returns that cache. Once all editors let go, the
    // expired weak pointer leads to a fresh, empty cache.
    if (auto living = holder.cache.lock())
        return living;

    auto fresh = std::make_shared<ArtStoreCache>();
    holder.cache = fresh;
    return fresh;
}

ArtStore* ArtStoreCache::storeFor (const ArtSource& source)
{
    const juce::ScopedLock sl (lock);

    // Loading runs under the lock, so each table's store is loaded exactly once.
    auto& store = stores[source.names];

    // The first request for a table address finds the null slot that stores[] just inserted, and
    // loads the store into it.
    if (store == nullptr)
        store = std::make_unique<ArtStore> (source);

    return store.get();
}

} // namespace orv
