#pragma once

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vardle
{
// A host's LV2 features as the framework's LV2 client can read them, and safely.
//
// Sizes: an atom:Int option is a 32-bit integer, and the client reads one only when its size is
// exactly 4 bytes; some hosts store a 64-bit integer under that type and size it 8 bytes (Debian's
// Audacity 3.2.4 passes its block lengths so), and the client then refuses to instantiate for want
// of the largest block length. Here each such option is replaced by a 4-byte int holding the same
// value, clamped to the int range.
//
// Block lengths: the client reads the largest (buf-size maxBlockLength, the only option it
// allocates for) as atom:Int, Long, Float, Double or Bool, and prepares for it without a check: a
// negative one crashes the host, a huge one throws std::bad_alloc out of instantiate, and 0 is
// taken as it is. A largest block length whose value is not 1 to largestBlockLength is left out, as
// if the host had not given it: the client then finds none and refuses to instantiate (null).
//
// Options of the right size or of other types, their order, and every other feature are handed on
// as they are, and a host with nothing to convert or leave out gets its own array back. Building
// the list allocates, so it may throw std::bad_alloc: the entry point catches it.
//
// The converted list lives as long as this object: the framework's client reads the options only
// while it instantiates, so an object on the stack of the instantiate call is enough.
class Lv2OptionSizes
{
public:
    // The largest block length the client is let to prepare for, 1,048,576 samples (about 22 s at
    // 48 kHz): far above any real-time host's block (some thousands of samples at most), and as
    // large as an offline host offers: Audacity's largest buffer setting for LV2 effects is exactly
    // this, so every setting keeps working. The client holds a buffer of the largest block length
    // on each channel: at this bound 4 MiB a channel, 8 MiB for the plug-in's two.
    static constexpr int64_t largestBlockLength = int64_t{1} << 20;

    explicit Lv2OptionSizes (const LV2_Feature* const* hostFeatures) : host (hostFeatures)
    {
        const LV2_URID_Map* map = nullptr;
        const LV2_Options_Option* options = nullptr;

        for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        {
            // The first of each, as the framework's client takes it.
            if (map == nullptr && std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
                map = static_cast<const LV2_URID_Map*> ((*feature)->data);
            else if (options == nullptr && std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0)
                options = static_cast<const LV2_Options_Option*> ((*feature)->data);
        }

        if (map == nullptr || options == nullptr)
            return;

        // The client maps these URIs itself as it reads the options.
        const Urids urids (*map);

        // The list ends at a zeroed option; the framework's client stops at the first without a value.
        size_t count = 0, toConvert = 0, toLeaveOut = 0;
        for (; options[count].key != 0 && options[count].value != nullptr; ++count)
        {
            if (urids.unusableBlockLength (options[count]))
                ++toLeaveOut;
            else if (urids.wronglySized (options[count]))
                ++toConvert;
        }

        if (toConvert == 0 && toLeaveOut == 0)
            return;

        values.reserve (toConvert); // the options point into it: it must never reallocate
        convertedOptions.reserve (count - toLeaveOut + 1);
        for (size_t i = 0; i < count; ++i)
        {
            auto option = options[i];
            if (urids.unusableBlockLength (option))
                continue;

            if (urids.wronglySized (option))
            {
                values.push_back (clampToInt (readAs<int64_t> (option)));
                option.size = sizeof (int32_t);
                option.value = &values.back();
            }
            convertedOptions.push_back (option);
        }
        convertedOptions.push_back (LV2_Options_Option{});

        optionsFeature.data = convertedOptions.data();
        for (auto* const* feature = hostFeatures; *feature != nullptr; ++feature)
            convertedFeatures.push_back (
                std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0 ? &optionsFeature : *feature);
        convertedFeatures.push_back (nullptr);
    }

    Lv2OptionSizes (const Lv2OptionSizes&) = delete;
    Lv2OptionSizes& operator= (const Lv2OptionSizes&) = delete;

    // The features to hand to the framework: the host's own array when nothing was changed.
    const LV2_Feature* const* features() const noexcept
    {
        return convertedFeatures.empty() ? host : convertedFeatures.data();
    }

    static int32_t clampToInt (int64_t value) noexcept
    {
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (value < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t> (value);
    }

private:
    template <typename Value> static Value readAs (const LV2_Options_Option& option) noexcept
    {
        Value value{};
        std::memcpy (&value, option.value, sizeof (value)); // the host's value may sit unaligned
        return value;
    }

    struct Urids
    {
        explicit Urids (const LV2_URID_Map& map)
            : intType (map.map (map.handle, LV2_ATOM__Int)), longType (map.map (map.handle, LV2_ATOM__Long)),
              floatType (map.map (map.handle, LV2_ATOM__Float)),
              doubleType (map.map (map.handle, LV2_ATOM__Double)),
              boolType (map.map (map.handle, LV2_ATOM__Bool)),
              maxBlockLength (map.map (map.handle, LV2_BUF_SIZE__maxBlockLength))
        {
        }

        bool wronglySized (const LV2_Options_Option& option) const noexcept
        {
            return option.type == intType && option.size == sizeof (int64_t);
        }

        // A largest block length whose value the client would read (once converted, for an 8-byte
        // int) and prepare for, and which is not 1 to largestBlockLength. The client truncates a
        // floating-point value toward zero; NaN is unusable too.
        bool unusableBlockLength (const LV2_Options_Option& option) const noexcept
        {
            if (option.key != maxBlockLength)
                return false;

            const auto outside = [] (int64_t value) { return value < 1 || value > largestBlockLength; };
            if ((option.type == intType || option.type == boolType) && option.size == sizeof (int32_t))
                return outside (readAs<int32_t> (option));
            if ((option.type == intType || option.type == longType) && option.size == sizeof (int64_t))
                return outside (readAs<int64_t> (option));
            if (option.type == floatType && option.size == sizeof (float))
                return !isUsable (static_cast<double> (readAs<float> (option)));
            if (option.type == doubleType && option.size == sizeof (double))
                return !isUsable (readAs<double> (option));
            return false; // the client reads no value from it, and refuses without one
        }

        static bool isUsable (double value) noexcept
        {
            return value >= 1.0 && value < static_cast<double> (largestBlockLength + 1);
        }

        LV2_URID intType, longType, floatType, doubleType, boolType, maxBlockLength;
    };

    const LV2_Feature* const* host;
    std::vector<int32_t> values;
    std::vector<LV2_Options_Option> convertedOptions;
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    std::vector<const LV2_Feature*> convertedFeatures;
};
} // namespace vardle
