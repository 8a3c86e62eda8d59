// Block files: stored and compressed writes, the stored fallback, restores in any order,
// header checks, names, range copies, and damaged block files failing cleanly.
#include <gtest/gtest.h>

#include <cstring>

#include "media/blockfile.h"
#include "media_fixture.h"

namespace media_test {
namespace {

// Packed the DOS way, hour in the top five bits, minute in the next six and seconds halved in the
// low five, so 10 stands for 20 seconds; the whole word is 0x6DAA.
constexpr uint16_t Time = (13 << 11) | (45 << 5) | 10;  // 13:45:20
// Year is counted from 1980 (44 gives 2024), then month and day; the word is 0x58C1, the bytes the
// known-header test expects after the time.
constexpr uint16_t Date = (44 << 9) | (6 << 5) | 1;     // 2024-06-01

// Drive C of the DOS layer maps to the host directory root/c, so a block written as "C:\\1" is
// read back raw from root/c/1.
class BlockFileTest : public MediaFixture {
protected:
    // Packs the shared stamp and the asked range into a BlockToWrite; in these tests stored writes
    // return -2, compressed writes a value of 0 or more, and a write that cannot start returns
    // WriteUntouched.
    int16_t write(const char* source, const char* block, int16_t compress, int32_t offset, int32_t length) {
        const media::BlockToWrite what{.sourcePath = source, .blockPath = block, .fileTime = Time, .fileDate = Date,
                                       .compress = compress != 0, .offset = offset, .length = length};
        return media::writeBlock(io, what);
    }
    int16_t restore(const char* target, const char* block) {
        return media::restoreBlock(io, target, block);
    }
    // Reads only the header through the DOS stream layer; a failed open or parse fails the test
    // but still returns the uninitialised header.
    media::BlockHeader header(const char* block) {
        dos::Stream stream;
        media::BlockHeader read;
        EXPECT_EQ(dos::streamOpen(&stream, block, "rb"), 0);
        EXPECT_EQ(media::readBlockHeader(&stream, &read), 0);
        dos::streamClose(&stream);
        return read;
    }
    std::vector<uint8_t> blockBytes(const char* relative) { return readHostFile(root / "c" / relative); }

    // Default codec with a cutoff of 0 for compressing.
    media::BlockFileIo io{.codec = {}, .compressionCutoff = 0};
    uint8_t bufferA[media::TransferBufferSize];
    uint8_t bufferB[media::TransferBufferSize];
};

TEST_F(BlockFileTest, AStoredBlockHoldsTheHeaderAndTheWholeShortFile) {
    std::vector<uint8_t> data = textBytes(5000);
    writeHostFile("DOC.TXT", data);
    // The asked length of 300K is far past the 5000-byte file, so the stored length must come from
    // the file itself.
    ASSERT_EQ(write("C:\\DOC.TXT", "C:\\1", 0, 0, 300 * 1024), -2);
    std::vector<uint8_t> bytes = blockBytes("1");
    const char path[] = "C:\\DOC.TXT";
    // Fifteen fixed header bytes plus the path plus the data: 15 + 10 + 5000 = 5025 bytes.
    ASSERT_EQ(bytes.size(), 15 + std::strlen(path) + data.size());
    // The path length is a little-endian word at offset 0, and the path starts at byte 2.
    EXPECT_EQ(bytes[0], std::strlen(path));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2, path, std::strlen(path)));
    media::BlockHeader read = header("C:\\1");
    EXPECT_EQ(read.fileTime, Time);
    EXPECT_EQ(read.fileDate, Date);
    EXPECT_EQ(read.blockOffset, 0);
    EXPECT_EQ(read.blockLength, 5000);  // clamped to the file at offset 0
    EXPECT_EQ(read.compressed, 0);
    // Stored data is the file's bytes unchanged, at the very end of the block file.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.end() - static_cast<long>(data.size())));
}

TEST_F(BlockFileTest, CompressedBlocksRestoreWithTheirStamp) {
    std::vector<uint8_t> data = textBytes(100000);
    writeHostFile("DOC.TXT", data);
    int16_t result = write("C:\\DOC.TXT", "C:\\2", 1, 0, 300 * 1024);
    ASSERT_GE(result, 0);
    EXPECT_EQ(header("C:\\2").compressed, 1);
    // Repetitive text must shrink to under half, which shows the codec really ran and was kept.
    EXPECT_LT(blockBytes("2").size(), data.size() / 2);
    ASSERT_EQ(restore("C:\\OUT.TXT", "C:\\2"), 0);
    EXPECT_EQ(readHostFile(root / "c" / "OUT.TXT"), data);
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("C:\\OUT.TXT", 0, &found), 0);
    EXPECT_EQ(found.stamp.time, Time);
    EXPECT_EQ(found.stamp.date, Date);
}

TEST_F(BlockFileTest, IncompressibleDataFallsBackToStoredWithoutTrace) {
    std::vector<uint8_t> data = randomBytes(50000);
    writeHostFile("RND.BIN", data);
    // Random bytes do not shrink, so the asked compression gives way to a stored block and the
    // same -2 a stored write returns.
    ASSERT_EQ(write("C:\\RND.BIN", "C:\\3", 1, 0, 300 * 1024), -2);
    std::vector<uint8_t> bytes = blockBytes("3");
    // Nothing of the failed compression is left: the size is exactly that of a stored block.
    EXPECT_EQ(bytes.size(), 15 + std::strlen("C:\\RND.BIN") + data.size());
    EXPECT_EQ(header("C:\\3").compressed, 0);
    ASSERT_EQ(restore("C:\\BACK.BIN", "C:\\3"), 0);
    EXPECT_EQ(readHostFile(root / "c" / "BACK.BIN"), data);
}

TEST_F(BlockFileTest, AnEmptyFileIsAHeaderOnly) {
    writeHostFile("EMPTY", {});
    ASSERT_EQ(write("C:\\EMPTY", "C:\\4", 1, 0, 1024), 0);
    media::BlockHeader read = header("C:\\4");
    // An empty file keeps the compressed flag yet has no data after the header, and the write
    // returns 0.
    EXPECT_EQ(read.compressed, 1);
    EXPECT_EQ(read.blockLength, 0);
    EXPECT_EQ(blockBytes("4").size(), 15 + std::strlen("C:\\EMPTY"));
    // Restoring a header-only block still creates the target, with size 0.
    ASSERT_EQ(restore("C:\\NEW", "C:\\4"), 0);
    EXPECT_TRUE(fs::exists(root / "c" / "NEW"));
    EXPECT_EQ(fs::file_size(root / "c" / "NEW"), 0u);
}

// A write that cannot open its source or create its block file says so apart from other
// failures, and leaves an old block file of that name as it was: the backup run keeps
// an old copy when it was not touched.
TEST_F(BlockFileTest, AWriteThatCannotStartLeavesTheOldBlockUntouched) {
    std::vector<uint8_t> data = textBytes(3000);
    writeHostFile("DOC.TXT", data);
    // The first write of each pass builds the old block that the two failing writes must leave
    // byte for byte.
    for (int16_t compress : {0, 1}) {
        ASSERT_GE(write("C:\\DOC.TXT", "C:\\5", compress, 0, 4096), -2);
        const std::vector<uint8_t> old = blockBytes("5");
        // A missing source fails before anything is written to "C:\\5".
        EXPECT_EQ(write("C:\\GONE.TXT", "C:\\5", compress, 0, 4096), media::WriteUntouched);
        // A block path in a directory that does not exist cannot be created.
        EXPECT_EQ(write("C:\\DOC.TXT", "C:\\NODIR\\5", compress, 0, 4096), media::WriteUntouched);
        EXPECT_EQ(blockBytes("5"), old) << compress;
    }
}

TEST_F(BlockFileTest, ALaterBlockKeepsItsAskedLengthAndRestoresAtItsOffset) {
    std::vector<uint8_t> data = textBytes(409700);
    writeHostFile("BIG.DAT", data);
    for (int16_t compress : {0, 1}) {
        // The range 307200 to 410624 runs past the 409700-byte file, yet the header keeps 103424
        // because the offset is not 0.
        ASSERT_GE(write("C:\\BIG.DAT", "C:\\5", compress, 307200, 103424), compress ? 0 : -2);
        media::BlockHeader read = header("C:\\5");
        EXPECT_EQ(read.blockOffset, 307200);
        EXPECT_EQ(read.blockLength, 103424);
        // Removed so each pass restores into a fresh target and the size check sees only this
        // block's effect.
        fs::remove(root / "c" / "PART");
        ASSERT_EQ(restore("C:\\PART", "C:\\5"), 0);
        std::vector<uint8_t> part = readHostFile(root / "c" / "PART");
        // Restoring at an offset leaves the bytes before it as a hole in the target and stops at
        // the file's real end, not at offset plus asked length.
        ASSERT_EQ(part.size(), 409700u);
        EXPECT_TRUE(std::equal(data.begin() + 307200, data.end(), part.begin() + 307200));
    }
}

TEST_F(BlockFileTest, BlocksRestoreInAnyOrderAndANewVersionTruncates) {
    std::vector<uint8_t> data = textBytes(700 * 1024);
    writeHostFile("F.DAT", data);
    const char* blocks[] = {"C:\\B0", "C:\\B1", "C:\\B2"};
    // Three blocks of 300K, 300K and 100K cover the 700K file exactly.
    for (int i = 0; i < 3; ++i) ASSERT_GE(write("C:\\F.DAT", blocks[i], 1, i * 307200, i < 2 ? 307200 : 102400), 0);
    // Restored last block first, so a later block must not truncate data an earlier call laid
    // down.
    for (int i = 2; i >= 0; --i) ASSERT_EQ(restore("C:\\R.DAT", blocks[i]), 0);
    EXPECT_EQ(readHostFile(root / "c" / "R.DAT"), data);
    // An existing file of another version is truncated by the first block restored.
    writeHostFile("OLD.DAT", textBytes(900 * 1024));
    ASSERT_EQ(restore("C:\\OLD.DAT", blocks[0]), 0);
    // A 900K file whose stamp differs from the block's is cut to the first block's end, 307200
    // bytes.
    EXPECT_EQ(fs::file_size(root / "c" / "OLD.DAT"), 307200u);
    // The same version is updated in place.
    ASSERT_EQ(restore("C:\\OLD.DAT", blocks[2]), 0);
    // The OLD.DAT now has the block's stamp, so later blocks write into it without truncating.
    ASSERT_EQ(restore("C:\\OLD.DAT", blocks[1]), 0);
    EXPECT_EQ(readHostFile(root / "c" / "OLD.DAT"), data);
}

TEST_F(BlockFileTest, HeaderCheckAllowsUpToOneKShorter) {
    writeHostFile("S", textBytes(3000));
    // The check asks for offset 1024 and length 2048: a header 1024 shorter passes, 1025 shorter
    // fails, and a longer one passes.
    for (auto [length, expected] : {std::pair{1024, 0}, {2048, 0}, {1023, -1}, {4096, 0}}) {
        // From offset 1024 a stored write keeps each asked length even though the 3000-byte file
        // ends at 2000 bytes past it.
        ASSERT_EQ(write("C:\\S", "C:\\6", 0, 1024, length), -2);
        EXPECT_EQ(media::checkBlockHeader(io, "C:\\6", Time, Date, 1024, 2048), expected) << length;
    }
    // A stamp off by one unit, a different offset or a missing block file each fail the check.
    EXPECT_EQ(media::checkBlockHeader(io, "C:\\6", Time + 1, Date, 1024, 2048), -1);
    EXPECT_EQ(media::checkBlockHeader(io, "C:\\6", Time, Date, 0, 2048), -1);
    EXPECT_EQ(media::checkBlockHeader(io, "C:\\NOSUCH", Time, Date, 1024, 2048), -1);
}

TEST_F(BlockFileTest, CopyRangeCopiesWhatThereIs) {
    // Whole buffers, a length past the 1000-byte file, and a shorter length than the file: the
    // copy gives min(size, length) bytes.
    for (auto [size, length] : {std::pair{3 * 16384, 3 * 16384}, {1000, 5000}, {40000, 20000}}) {
        std::vector<uint8_t> data = randomBytes(static_cast<size_t>(size), static_cast<unsigned>(size));
        writeHostFile("SRC", data);
        dos::Handle source, target;
        ASSERT_EQ(dos::openHandle("C:\\SRC", dos::OpenRead, &source), 0);
        ASSERT_EQ(dos::createHandle("C:\\DST", 0, &target), 0);
        EXPECT_EQ(media::copyRange(source, target, 0, length, bufferA, sizeof bufferA), 0);
        dos::closeHandle(source);
        dos::closeHandle(target);
        std::vector<uint8_t> copy = readHostFile(root / "c" / "DST");
        EXPECT_EQ(copy.size(), static_cast<size_t>(std::min(size, length)));
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), data.begin()));
    }
}

// The header's bytes, field by field, as another program reading the disk finds them.
TEST_F(BlockFileTest, TheHeaderHasKnownBytesForKnownFields) {
    writeHostFile("A.TXT", {'h', 'e', 'l', 'l', 'o'});
    ASSERT_EQ(write("C:\\A.TXT", "C:\\1", 0, 0, 1024), -2);
    const std::vector<uint8_t> expected = {
        0x08, 0x00,                                   // pathLength 8
        'C', ':', '\\', 'A', '.', 'T', 'X', 'T',         // sourcePath
        0xAA, 0x6D,                                   // fileTime 13:45:20
        0xC1, 0x58,                                   // fileDate 2024-06-01
        0x00, 0x00, 0x00, 0x00,                       // blockOffset 0
        0x05, 0x00, 0x00, 0x00,                       // blockLength 5 (clamped to the file)
        0x00,                                         // stored
        'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(blockBytes("1"), expected);

    writeHostFile("B.TXT", textBytes(400 * 1024));
    ASSERT_GE(write("C:\\B.TXT", "C:\\2", 1, 307200, 102400), 0);
    const std::vector<uint8_t> bytes = blockBytes("2");
    // With the 8-character path the fixed fields start at byte 2 + 8 = 10 and take 13 bytes.
    const std::vector<uint8_t> fields(bytes.begin() + 10, bytes.begin() + 23);
    // Offset 307200 is 0x4B000 and length 102400 is 0x19000, both stored as little-endian 32-bit
    // values.
    EXPECT_EQ(fields, (std::vector<uint8_t>{0xAA, 0x6D, 0xC1, 0x58,  // stamp
                                            0x00, 0xB0, 0x04, 0x00,  // blockOffset 307200
                                            0x00, 0x90, 0x01, 0x00,  // blockLength 102400
                                            0x01}));                 // compressed
}

// A block file cut at every length restores only when nothing but padding is missing,
// and then with exactly its bytes; a stored block cut short restores nowhere.
TEST_F(BlockFileTest, ABlockFileCutAtEveryLengthFailsCleanly) {
    std::vector<uint8_t> data = textBytes(3000);
    writeHostFile("T.TXT", data);
    // Two path-length bytes, the path, time, date, offset, length and one compressed byte give 15
    // + 8 = 23.
    const size_t headerSize = 15 + std::strlen("C:\\T.TXT");
    for (int16_t compress : {1, 0}) {
        ASSERT_GE(write("C:\\T.TXT", "C:\\7", compress, 0, 20000), -2);
        std::vector<uint8_t> whole = blockBytes("7");
        int restoredWhole = 0;
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            writeHostFile("CUT", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
            fs::remove(root / "c" / "OUT");
            // A cut copy that restores at all must give exactly the original bytes.
            if (restore("C:\\OUT", "C:\\CUT") == 0) {
                EXPECT_EQ(readHostFile(root / "c" / "OUT"), data) << compress << " " << cut;
                ++restoredWhole;
            }
            int64_t bytes = 0;
            media::BlockHeader read;
            // Verifying a cut block must not count more or fewer data bytes than the file held.
            if (media::verifyBlock(io, "C:\\CUT", &read, &bytes) == 0) {
                EXPECT_EQ(bytes, static_cast<int64_t>(data.size())) << compress << " " << cut;
            }
            // A name is readable exactly when the whole header is present.
            EXPECT_EQ(media::readBlockName("C:\\CUT") == nullptr, cut < headerSize) << cut;
        }
        // Only the last few padding bytes of a compressed stream may be lost, so at most three
        // cuts restore; a stored block never does.
        EXPECT_LE(restoredWhole, compress != 0 ? 3 : 0);  // at most the padding bytes
        ASSERT_EQ(restore("C:\\OUT", "C:\\7"), 0);
        EXPECT_EQ(readHostFile(root / "c" / "OUT"), data);
    }
}

// A byte flipped anywhere: the restore fails, or it reports a whole block and the
// target holds exactly what it says it wrote; nothing grows beyond the header's block.
TEST_F(BlockFileTest, ABlockFileFlippedAtEveryByteNeverRestoresInPart) {
    std::vector<uint8_t> data = textBytes(3000);
    writeHostFile("T.TXT", data);
    for (int16_t compress : {1, 0}) {
        ASSERT_GE(write("C:\\T.TXT", "C:\\7", compress, 0, 3000), -2);
        const std::vector<uint8_t> whole = blockBytes("7");
        for (size_t at = 0; at < whole.size(); ++at) {
            std::vector<uint8_t> flipped = whole;
            // Inverting one byte at each position reaches every header field, the path and every
            // data byte.
            flipped[at] ^= 0xFF;
            writeHostFile("FLIP", flipped);
            fs::remove(root / "c" / "OUT");
            media::RestoreReport report;
            const int16_t result =
                media::restoreBlock(io, "C:\\OUT", "C:\\FLIP", &report);
            if (report.targetOpened) {
                EXPECT_LE(fs::file_size(root / "c" / "OUT"),
                          static_cast<uintmax_t>(report.blockOffset) + (report.blockLength + 1023) / 1024 * 1024)
                    << compress << " " << at;
            }
            if (result == 0) {
                // A successful restore at offset 0 wrote exactly the header's length; at a later
                // offset the byte count must pass blockDataWhole.
                EXPECT_TRUE(report.blockOffset == 0 ? report.bytes == report.blockLength
                                                    : media::blockDataWhole(report.bytes, report.blockLength,
                                                                            report.blockLength))
                    << at;
                // What the report says it wrote is exactly what lies past the offset in the
                // target.
                EXPECT_EQ(fs::file_size(root / "c" / "OUT"),
                          static_cast<uintmax_t>(report.blockOffset) + static_cast<uintmax_t>(report.bytes))
                    << compress << " " << at;
            }
        }
    }
}

TEST_F(BlockFileTest, NamesAreReadOnlyFromRealBlockFiles) {
    writeHostFile("A.TXT", textBytes(100));
    ASSERT_EQ(write("C:\\A.TXT", "C:\\8", 0, 0, 1024), -2);
    ASSERT_NE(media::readBlockName("C:\\8"), nullptr);
    EXPECT_STREQ(media::readBlockName("C:\\8"), "C:\\A.TXT");
    EXPECT_EQ(media::readBlockName("C:\\NOSUCH"), nullptr);
    std::vector<uint8_t> tooLong(300, 'A');
    // A path length of 100 is refused even though the file holds 300 bytes.
    tooLong[0] = 100;  // pathLength 100
    tooLong[1] = 0;
    writeHostFile("LONG", tooLong);
    EXPECT_EQ(media::readBlockName("C:\\LONG"), nullptr);
    // An escape byte inside the path makes the name unreadable although the header is whole.
    std::vector<uint8_t> control = {3, 0, 'C', 0x1B, 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    writeHostFile("CTRL", control);
    EXPECT_EQ(media::readBlockName("C:\\CTRL"), nullptr);
    // Random files of up to 139 bytes may sometimes parse, but any name read stays under 100
    // characters.
    for (unsigned seed = 0; seed < 200; ++seed) {
        writeHostFile("RND", randomBytes(seed % 140, seed));
        const char* name = media::readBlockName("C:\\RND");
        if (name != nullptr) {
            EXPECT_LE(std::strlen(name), 99u);
        }
    }
}

}  // namespace
}  // namespace media_test
