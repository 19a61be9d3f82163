#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vardle
{
// A host's LV2 features as the framework's LV2 client can read them. An atom:Int option is a 32-bit
// integer, and the client reads one only when its size is exactly 4 bytes; some hosts store a 64-bit
// integer under that type and size it 8 bytes (Debian's Audacity 3.2.4 passes its block lengths so),
// and the client then refuses to instantiate for want of the largest block length. Here each such
// option is replaced by a 4-byte int holding the same value, clamped to the int range. Options of
// the right size or of other types, their order, and every other feature are handed on as they
// are, and a host with nothing to convert gets its own array back.
//
// The converted list lives as long as this object: the framework's client reads the options only
// while it instantiates, so an object on the stack of the instantiate call is enough.
class Lv2OptionSizes
{
public:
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

        const auto intType = map->map (map->handle, LV2_ATOM__Int);
        const auto wronglySized = [intType] (const LV2_Options_Option& option)
        { return option.type == intType && option.size == sizeof (int64_t); };

        // The list ends at a zeroed option; the framework's client stops at the first without a value.
        size_t count = 0, toConvert = 0;
        for (; options[count].key != 0 && options[count].value != nullptr; ++count)
            toConvert += wronglySized (options[count]) ? 1 : 0;

        if (toConvert == 0)
            return;

        values.reserve (toConvert); // the options point into it: it must never reallocate
        convertedOptions.assign (options, options + count);
        convertedOptions.push_back (LV2_Options_Option{});

        for (size_t i = 0; i < count; ++i)
        {
            auto& option = convertedOptions[i];
            if (!wronglySized (option))
                continue;

            int64_t value = 0;
            std::memcpy (&value, option.value, sizeof (value)); // the host's value may sit unaligned
            values.push_back (clampToInt (value));
            option.size = sizeof (int32_t);
            option.value = &values.back();
        }

        optionsFeature.data = convertedOptions.data();
        for (auto* const* feature = hostFeatures; *feature != nullptr; ++feature)
            convertedFeatures.push_back (
                std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0 ? &optionsFeature : *feature);
        convertedFeatures.push_back (nullptr);
    }

    Lv2OptionSizes (const Lv2OptionSizes&) = delete;
    Lv2OptionSizes& operator= (const Lv2OptionSizes&) = delete;

    // The features to hand to the framework: the host's own array when nothing was converted.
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
    const LV2_Feature* const* host;
    std::vector<int32_t> values;
    std::vector<LV2_Options_Option> convertedOptions;
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    std::vector<const LV2_Feature*> convertedFeatures;
};
} // namespace vardle
