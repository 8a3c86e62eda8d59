// blockformat_test.cpp - a block file's header bytes written and read without a disk.
#include <gtest/gtest.h>

#include <cstring>

#include "media/blockformat.h"

namespace {

using namespace media;

// A header decodes to the fields it was encoded from.
TEST(BlockFormat, AHeaderDecodesToTheFieldsItWasEncodedFrom) {
    const EncodedHeader encoded = encodeBlockHeader("C:\\UTIL\\EDIT.COM", 0x6DAA, 0x58C1, 307200, 102400, 1);
    ASSERT_EQ(encoded.size, 16u + BlockHeaderFixedBytes);
    EXPECT_EQ(decodePathLength(encoded.bytes), 16);
    BlockHeader header;
    ASSERT_EQ(decodeBlockHeader(encoded.bytes, encoded.size, &header), 0);
    EXPECT_EQ(header.pathLength, 16);
    EXPECT_STREQ(header.sourcePath, "C:\\UTIL\\EDIT.COM");
    EXPECT_EQ(header.fileTime, 0x6DAA);
    EXPECT_EQ(header.fileDate, 0x58C1);
    EXPECT_EQ(header.blockOffset, 307200);
    EXPECT_EQ(header.blockLength, 102400);
    EXPECT_EQ(header.compressed, 1);
    EXPECT_TRUE(blockInRange(header));
}

// A path longer than the readers take is cut; bytes that cannot be a header are refused.
TEST(BlockFormat, WhatCannotBeAHeaderIsRefused) {
    char longPath[200];
    std::memset(longPath, 'A', sizeof longPath - 1);
    longPath[sizeof longPath - 1] = '\0';
    EncodedHeader encoded = encodeBlockHeader(longPath, 0, 0, 0, 5, 0);
    EXPECT_EQ(decodePathLength(encoded.bytes), MaxSourcePath);
    BlockHeader header;
    EXPECT_EQ(decodeBlockHeader(encoded.bytes, encoded.size, &header), 0);
    EXPECT_EQ(decodeBlockHeader(encoded.bytes, encoded.size - 1, &header), -1);  // cut short
    encoded = encodeBlockHeader("C:\\A\tB", 0, 0, 0, 5, 0);
    EXPECT_EQ(decodeBlockHeader(encoded.bytes, encoded.size, &header), -1);  // a control character
    encoded = encodeBlockHeader("C:\\A", 0, 0, -1024, 5, 0);
    ASSERT_EQ(decodeBlockHeader(encoded.bytes, encoded.size, &header), 0);
    EXPECT_FALSE(blockInRange(header));  // a negative offset is damage, judged apart
}

}  // namespace
