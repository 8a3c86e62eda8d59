// blockformat.h - the block-file format: the byte layout of a block file, its header
// as a record, the header's bytes written and read, and the rules a reader holds a
// block to. The operations on block files are in blockfile.h.
//
// Byte layout of a block file (integers little-endian, N = pathLength):
//
//   offset  size  field
//   0       2     pathLength   N, bytes in sourcePath (unsigned; at most 99)
//   2       N     sourcePath   full DOS path of the backed-up file, no terminating zero
//   2+N     2     fileTime     DOS packed modification time of the backed-up file
//   4+N     2     fileDate     DOS packed modification date
//   6+N     4     blockOffset  byte offset of this block within the backed-up file
//   10+N    4     blockLength  the block's length as asked by the writer (signed)
//   14+N    1     compressed   0: the data is stored; otherwise an LZW stream (lzw.h)
//   15+N    ...   data         stored: the block's bytes up to the end of the file;
//                              compressed: the LZW stream up to its end code and padding
//
// For the block at offset 0 the writer clamps blockLength to the source file's length;
// later blocks carry the length asked for even when the file holds fewer bytes, so the
// data may end up to 1K short of blockLength (the file's last K is partial). Readers
// take a block as whole when its data ends there (the first block's exactly at
// blockLength): shorter data, data beyond
// blockLength rounded up to whole K, a negative offset or length, or a block reaching
// beyond 32,767K is damage. See docs/block-file.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// The most bytes of sourcePath any program writes or reads.
constexpr uint16_t MaxSourcePath = 99;

// The fixed part of the header: every field but sourcePath.
constexpr uint32_t BlockHeaderFixedBytes = 15;

// Where the fields after sourcePath lie, counted from the end of sourcePath (2+N).
constexpr uint32_t FileTimeAfterPath = 0;
constexpr uint32_t FileDateAfterPath = 2;
constexpr uint32_t BlockOffsetAfterPath = 4;
constexpr uint32_t BlockLengthAfterPath = 8;
constexpr uint32_t CompressedAfterPath = 12;

// The bytes of the fields after sourcePath.
constexpr uint32_t BytesAfterPath = BlockHeaderFixedBytes - 2;

// The largest header: 2 + 99 + 13 bytes.
constexpr uint32_t MaxBlockHeaderBytes = MaxSourcePath + BlockHeaderFixedBytes;

// The largest block a backup writes: 300K.
constexpr uint32_t MaxBlockBytes = 300 * 1024;

// The end of the largest file the system backs up (32,767K): no block reaches beyond.
constexpr int64_t MaxBlockEnd = int64_t{32767} * 1024;

// The header of a block file as read from or written to the disk.
struct BlockHeader {
    uint16_t pathLength = 0;
    char sourcePath[MaxSourcePath + 1] = {};  // zero-terminated
    uint16_t fileTime = 0;
    uint16_t fileDate = 0;
    int32_t blockOffset = 0;
    int32_t blockLength = 0;
    uint8_t compressed = 0;
};

// A header's bytes as they are written: bytes[0..size).
struct EncodedHeader {
    uint8_t bytes[MaxBlockHeaderBytes];
    size_t size = 0;
};

// Lays out a header; a path longer than the readers accept is cut to MaxSourcePath.
EncodedHeader encodeBlockHeader(const char* sourcePath, uint16_t fileTime, uint16_t fileDate,
                                int32_t offset, int32_t length, uint8_t compressed);

// The pathLength field from a header's first 2 bytes.
uint16_t decodePathLength(const uint8_t* bytes);

// Reads the fields of the header in bytes[0..size), refusing only what cannot be a
// block file's header at all: 0, or -1 when size is not 2 + pathLength + 13, pathLength
// is above MaxSourcePath or the path holds a control character (no DOS path does).
// The offset and length are not judged here (blockInRange).
int16_t decodeBlockHeader(const uint8_t* bytes, size_t size, BlockHeader* header);

// Whether a header's block lies where a backed-up file's block can: offset and length
// not negative, the block ending at or before MaxBlockEnd.
bool blockInRange(const BlockHeader& header);

// The most bytes a block's data may give back: its header's length up to the end of
// its last K.
int64_t blockDataLimit(const BlockHeader& header);

// Whether a block's data gave back what the block holds: at most 1K short of the
// smaller of its size in the catalog and the length its header records (a block's last
// K is partial; the catalog's size can be larger than the block when its file changed
// after the backup). Given the header's length twice, the rule restoreBlock and
// verifyBlock hold every block but the first to (the first must be exact).
bool blockDataWhole(int64_t bytes, int32_t headerLength, int32_t catalogBytes);

// Whether a header read is the one expected: the time, date and offset, and
// expectedSize - blockLength at most 1024.
bool headerMatches(const BlockHeader& header, uint16_t fileTime, uint16_t fileDate, int32_t expectedOffset,
                   int32_t expectedSize);

}  // namespace media
