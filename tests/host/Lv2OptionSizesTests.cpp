// The LV2 entry point's option conversion (plugin/Lv2OptionSizes.h): a host's 8-byte atom:Int options
// become 4-byte ints holding the same value, clamped to the int range; a largest block length the
// framework would read with a value outside 1 to the bound is left out; everything else is handed on
// as it is, and a host with nothing to convert or leave out gets its own features back.
#include "Lv2OptionSizes.h"

#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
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

// The option the framework's client takes for a key: the first with it, before the first option
// without a value.
const LV2_Options_Option* findOption (const LV2_Options_Option* options, LV2_URID key)
{
    for (; options->value != nullptr; ++options)
        if (options->key == key)
            return options;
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
    // Not the largest block length, which is also checked for its range (below).
    host.add (LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, sizeof (wide), &wide);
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

// A largest block length as a host may give it: any of the types the framework's client reads it
// as, or one it cannot read.
struct BlockCase
{
    const char* name;
    const char* type;
    uint32_t size;
    std::array<unsigned char, 8> bytes;
    bool handedOn; // else left out
};

void PrintTo (const BlockCase& block, std::ostream* out)
{
    *out << block.name;
}

template <typename Value> BlockCase blockCase (const char* name, const char* type, Value value, bool handedOn)
{
    BlockCase block{name, type, sizeof (Value), {}, handedOn};
    std::memcpy (block.bytes.data(), &value, sizeof (Value));
    return block;
}

class LargestBlockLength : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (LargestBlockLength, IsLeftOutUnlessTheFrameworkCanPrepareForIt)
{
    const auto& param = GetParam();
    Host host;
    const float rate = 48000.0f;
    const int32_t minBlock = 1;
    host.add (LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, sizeof (rate), &rate);
    host.add (LV2_BUF_SIZE__maxBlockLength, param.type, param.size, param.bytes.data());
    host.add (LV2_BUF_SIZE__minBlockLength, LV2_ATOM__Int, sizeof (minBlock), &minBlock);
    const auto* hostFeatures = host.finish();

    const vardle::Lv2OptionSizes readable (hostFeatures);
    const auto* options = optionsOf (readable.features());
    ASSERT_NE (options, nullptr);
    const auto* block = findOption (options, host.urids (LV2_BUF_SIZE__maxBlockLength));
    const bool wide = std::string (param.type) == LV2_ATOM__Int && param.size == sizeof (int64_t);

    if (param.handedOn && !wide)
    {
        EXPECT_EQ (readable.features(), hostFeatures); // the host's own, untouched
    }
    else if (param.handedOn)
    {
        ASSERT_NE (block, nullptr);
        int64_t value = 0;
        std::memcpy (&value, param.bytes.data(), sizeof (value));
        EXPECT_EQ (block->size, sizeof (int32_t));
        EXPECT_EQ (*static_cast<const int32_t*> (block->value), value);
    }
    else
    {
        // The client finds no largest block length, and refuses to instantiate.
        EXPECT_EQ (block, nullptr);
        EXPECT_NE (readable.features(), hostFeatures);
        EXPECT_EQ (options[0].value, &rate);
        EXPECT_EQ (options[1].value, &minBlock);
        EXPECT_EQ (options[2].key, 0u);
        EXPECT_EQ (options[2].value, nullptr);
        // The host's own list is left as it was.
        EXPECT_EQ (host.options[1].value, param.bytes.data());
    }
}

constexpr int64_t bound = vardle::Lv2OptionSizes::largestBlockLength;
constexpr auto int64Min = std::numeric_limits<int64_t>::min();

INSTANTIATE_TEST_SUITE_P (
    Lv2OptionSizes, LargestBlockLength,
    ::testing::Values (
        // 4-byte ints, as atom:Int is defined.
        blockCase ("int_minus_one", LV2_ATOM__Int, int32_t{-1}, false),
        blockCase ("int_zero", LV2_ATOM__Int, int32_t{0}, false),
        blockCase ("int_one", LV2_ATOM__Int, int32_t{1}, true),
        blockCase ("int_512", LV2_ATOM__Int, int32_t{512}, true),
        blockCase ("int_bound", LV2_ATOM__Int, static_cast<int32_t> (bound), true),
        blockCase ("int_past_bound", LV2_ATOM__Int, static_cast<int32_t> (bound + 1), false),
        blockCase ("int_max", LV2_ATOM__Int, int32Max, false),
        blockCase ("int_min", LV2_ATOM__Int, int32Min, false),
        // 8-byte ints under atom:Int, as Audacity passes them: left out on their own value, else
        // converted.
        blockCase ("wide_minus_one", LV2_ATOM__Int, int64_t{-1}, false),
        blockCase ("wide_zero", LV2_ATOM__Int, int64_t{0}, false),
        blockCase ("wide_512", LV2_ATOM__Int, int64_t{512}, true),
        blockCase ("wide_bound", LV2_ATOM__Int, bound, true),
        blockCase ("wide_past_bound", LV2_ATOM__Int, bound + 1, false),
        blockCase ("wide_past_int_max", LV2_ATOM__Int, int64_t{3000000000}, false),
        blockCase ("wide_int64_min", LV2_ATOM__Int, int64Min, false),
        // The other types the client reads a block length as.
        blockCase ("long_minus_one", LV2_ATOM__Long, int64_t{-1}, false),
        blockCase ("long_bound", LV2_ATOM__Long, bound, true),
        blockCase ("long_past_bound", LV2_ATOM__Long, bound + 1, false),
        blockCase ("long_int64_min", LV2_ATOM__Long, int64Min, false),
        // The client truncates toward zero.
        blockCase ("float_half", LV2_ATOM__Float, 0.5f, false),
        blockCase ("float_one", LV2_ATOM__Float, 1.0f, true),
        blockCase ("float_bound_and_a_half", LV2_ATOM__Float, static_cast<float> (bound) + 0.5f, true),
        blockCase ("float_past_bound", LV2_ATOM__Float, static_cast<float> (bound + 1), false),
        blockCase ("float_nan", LV2_ATOM__Float, std::numeric_limits<float>::quiet_NaN(), false),
        blockCase ("float_infinity", LV2_ATOM__Float, std::numeric_limits<float>::infinity(), false),
        blockCase ("double_4096", LV2_ATOM__Double, 4096.0, true),
        blockCase ("double_huge", LV2_ATOM__Double, 1.0e300, false),
        blockCase ("double_minus_one", LV2_ATOM__Double, -1.0, false),
        blockCase ("double_nan", LV2_ATOM__Double, std::numeric_limits<double>::quiet_NaN(), false),
        blockCase ("bool_false", LV2_ATOM__Bool, int32_t{0}, false),
        blockCase ("bool_true", LV2_ATOM__Bool, int32_t{1}, true),
        // Of a size no type has: the client reads no value from it and refuses by itself.
        blockCase ("int_two_bytes", LV2_ATOM__Int, int16_t{-1}, true)),
    [] (const auto& info) { return std::string (info.param.name); });

// Every unusable largest block length goes, wherever it is, and the others' conversion still
// happens: a usable one after an unusable one is then the one the client reads.
TEST (Lv2OptionSizes, EveryUnusableLargestBlockLengthIsLeftOut)
{
    const int32_t negative = -1;
    const int64_t wideBlock = 2048, wideZero = 0;
    const int32_t huge = int32Max;
    Host host;
    host.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (negative), &negative);
    host.add (LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, sizeof (wideZero), &wideZero);
    host.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (wideBlock), &wideBlock);
    host.add (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof (huge), &huge);
    host.finish();

    const vardle::Lv2OptionSizes readable (host.features.data());
    const auto* options = optionsOf (readable.features());
    ASSERT_NE (options, nullptr);
    // Only the block lengths the client does not prepare for keep what they are.
    EXPECT_EQ (options[0].key, host.urids (LV2_BUF_SIZE__nominalBlockLength));
    EXPECT_EQ (*static_cast<const int32_t*> (options[0].value), 0);
    EXPECT_EQ (options[1].key, host.urids (LV2_BUF_SIZE__maxBlockLength));
    EXPECT_EQ (options[1].size, sizeof (int32_t));
    EXPECT_EQ (*static_cast<const int32_t*> (options[1].value), 2048);
    EXPECT_EQ (options[2].key, 0u);
    EXPECT_EQ (options[2].value, nullptr);
}
} // namespace
