// The LV2 entry point's option conversion (plugin/Lv2OptionSizes.h): a host's 8-byte atom:Int options
// become 4-byte ints holding the same value, clamped to the int range; everything else is handed on
// as it is, and a host with nothing to convert gets its own features back.
#include "Lv2OptionSizes.h"

#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <limits>
#include <map>
#include <string>

namespace
{
struct Urids
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature{this, map};

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<Urids*> (handle)->ids;
        return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
    }
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

// A host's features: URID map, its options, and one feature without data after them.
struct Host
{
    Urids urids;
    std::vector<LV2_Options_Option> options;
    LV2_Feature map{LV2_URID__map, &urids.feature};
    LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    std::vector<const LV2_Feature*> features;

    void add (const char* key, const char* type, uint32_t size, const void* value)
    {
        options.push_back ({LV2_OPTIONS_INSTANCE, 0, urids (key), size, urids (type), value});
    }

    const LV2_Feature* const* finish()
    {
        options.push_back (LV2_Options_Option{});
        optionsFeature.data = options.data();
        features = {&map, &optionsFeature, &bounded, nullptr};
        return features.data();
    }
};

const LV2_Options_Option* optionsOf (const LV2_Feature* const* features)
{
    for (; *features != nullptr; ++features)
        if (std::string ((*features)->URI) == LV2_OPTIONS__options)
            return static_cast<const LV2_Options_Option*> ((*features)->data);
    return nullptr;
}

struct WideCase
{
    const char* name;
    int64_t hostValue;
    int32_t readValue;
};

class WideIntOption : public ::testing::TestWithParam<WideCase>
{
};

TEST_P (WideIntOption, BecomesAFourByteIntOfTheSameValueClampedToTheIntRange)
{
    Host host;
    const int64_t wide = GetParam().hostValue;
    const int32_t rightlySized = 64;
    const float rate = 48000.0f;
    host.add (LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, sizeof (rate), &rate);
    host.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (wide), &wide);
    host.add (LV2_BUF_SIZE__minBlockLength, LV2_ATOM__Int, sizeof (rightlySized), &rightlySized);
    const auto* hostFeatures = host.finish();

    const vardle::Lv2OptionSizes readable (hostFeatures);
    const auto* features = readable.features();
    ASSERT_NE (features, hostFeatures);

    // The other features are the host's own, in its order.
    EXPECT_EQ (features[0], hostFeatures[0]);
    EXPECT_EQ (features[2], hostFeatures[2]);
    EXPECT_EQ (features[3], nullptr);
    EXPECT_STREQ (features[1]->URI, LV2_OPTIONS__options);

    const auto* options = optionsOf (features);
    ASSERT_NE (options, nullptr);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (options[i].context, host.options[i].context);
        EXPECT_EQ (options[i].key, host.options[i].key);
        EXPECT_EQ (options[i].type, host.options[i].type);
    }
    EXPECT_EQ (options[0].size, sizeof (float));
    EXPECT_EQ (options[0].value, &rate);
    EXPECT_EQ (options[1].size, sizeof (int32_t));
    EXPECT_EQ (*static_cast<const int32_t*> (options[1].value), GetParam().readValue);
    EXPECT_EQ (options[2].size, sizeof (int32_t));
    EXPECT_EQ (options[2].value, &rightlySized);
    EXPECT_EQ (options[3].key, 0u);
    EXPECT_EQ (options[3].value, nullptr);

    // The host's own list is left as it was.
    EXPECT_EQ (host.options[1].size, sizeof (int64_t));
    EXPECT_EQ (host.options[1].value, &wide);
}

constexpr auto int32Max = std::numeric_limits<int32_t>::max();
constexpr auto int32Min = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P (
    Lv2OptionSizes, WideIntOption,
    ::testing::Values (WideCase{"block_512", 512, 512}, WideCase{"zero", 0, 0}, WideCase{"negative", -5, -5},
                       WideCase{"int_max", int32Max, int32Max},
                       WideCase{"past_int_max", int64_t{1} << 40, int32Max},
                       WideCase{"below_int_min", std::numeric_limits<int64_t>::min(), int32Min}),
    [] (const auto& info) { return std::string (info.param.name); });

// Nothing to convert: the host's own array, untouched.
TEST (Lv2OptionSizes, HostWithNothingToConvertGetsItsOwnFeatures)
{
    const int32_t block = 512;
    const int64_t longValue = 512;
    const double rate = 48000.0;

    Host rightlySized;
    rightlySized.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (block), &block);
    // 8 bytes under other types are what those types define.
    rightlySized.add (LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Long, sizeof (longValue), &longValue);
    rightlySized.add (LV2_PARAMETERS__sampleRate, LV2_ATOM__Double, sizeof (rate), &rate);
    const auto* features = rightlySized.finish();
    EXPECT_EQ (vardle::Lv2OptionSizes (features).features(), features);

    Host noOptions;
    noOptions.finish();
    const LV2_Feature* withoutOptions[] = {&noOptions.map, &noOptions.bounded, nullptr};
    EXPECT_EQ (vardle::Lv2OptionSizes (withoutOptions).features(), withoutOptions);

    // Without a URID map nothing can be recognised (the framework refuses such a host anyway).
    const int64_t wide = 512;
    Host noMap;
    noMap.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (wide), &wide);
    noMap.finish();
    const LV2_Feature* withoutMap[] = {&noMap.optionsFeature, nullptr};
    EXPECT_EQ (vardle::Lv2OptionSizes (withoutMap).features(), withoutMap);

    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ (vardle::Lv2OptionSizes (none).features(), none);
}

// The list ends where the framework's client stops reading it: at the first option without a value.
TEST (Lv2OptionSizes, ConvertedListEndsWhereTheHostsListEnds)
{
    const int64_t wide = 256;
    Host host;
    host.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (wide), &wide);
    host.add (LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, sizeof (wide), &wide);
    host.finish();
    // Past the host's end: an entry the host never meant, which must not be read.
    host.options.push_back ({LV2_OPTIONS_INSTANCE, 0, host.urids (LV2_BUF_SIZE__minBlockLength), 8,
                             host.urids (LV2_ATOM__Int), &wide});
    host.optionsFeature.data = host.options.data();

    const vardle::Lv2OptionSizes readable (host.features.data());
    const auto* options = optionsOf (readable.features());
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (*static_cast<const int32_t*> (options[0].value), 256);
    EXPECT_EQ (*static_cast<const int32_t*> (options[1].value), 256);
    EXPECT_NE (options[0].value, options[1].value);
    EXPECT_EQ (options[2].key, 0u);
    EXPECT_EQ (options[2].value, nullptr);
}
} // namespace
