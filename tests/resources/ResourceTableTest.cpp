// The generated resource table and its lookup: names, order, bytes and the names it must not know.
#include "ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using vardle_test::lookup;
using vardle_test::resourceFile;
using vardle_test::resourceTable;

TEST (ResourceTable, ListsTheFifteenNamesAndFilesInTableOrder)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, 15);
    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (BinaryData::namedResourceList[i], resourceTable()[(size_t)i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], resourceTable()[(size_t)i].file);
    }
}

TEST (ResourceTable, EveryNameGivesItsFilesBytesFollowedByAZeroByte)
{
    for (const auto& row : resourceTable())
    {
        SCOPED_TRACE (row.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (resourceFile (row.file).loadFileAsData (file));
        ASSERT_GT (file.getSize(), 0u);

        const auto e = lookup (row.name);
        ASSERT_NE (e.data, nullptr);
        ASSERT_EQ (e.size, (int)file.getSize());
        EXPECT_EQ (std::memcmp (e.data, file.getData(), file.getSize()), 0);
        // The kit reads design files as text up to their size or a zero byte, whichever comes first.
        EXPECT_EQ (e.data[e.size], 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (row.name), row.file);
    }
}

TEST (ResourceTable, DesignFilesAreJsonTextAndImagesArePngFiles)
{
    static const unsigned char pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const auto& row : resourceTable())
    {
        SCOPED_TRACE (row.name);
        const auto e = lookup (row.name);
        ASSERT_GT (e.size, 8);
        if (row.isImage())
            EXPECT_EQ (std::memcmp (e.data, pngSignature, sizeof (pngSignature)), 0);
        else
            EXPECT_EQ (e.data[0], '{');
    }
}

TEST (ResourceTable, NamesThatAreNotResourceNamesGiveNothing)
{
    for (const char* name : {"art.json", "vardle@1x.png", "ART_JSON", "VARDLE3X_PNG", "Panel1x_png", "",
                             "art_json ", "logo4x_png", "tabTravel"})
    {
        SCOPED_TRACE (name);
        int size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceTable, NullNameGivesNothing)
{
    int size = 1234;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceTable, LookupGoesByTheNamesHashAlone)
{
    // h = 31 h + c: one more at one place and 31 fewer at the next leaves the hash unchanged, so
    // "asU_json" is found as "art_json" is.
    const auto expected = lookup ("art_json");
    const auto e = lookup ("asU_json");
    EXPECT_EQ (e.data, expected.data);
    EXPECT_EQ (e.size, expected.size);
}
