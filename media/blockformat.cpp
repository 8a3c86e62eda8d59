// blockformat.cpp - a block file's header bytes written and read, and the readers'
// rules for a block.
#include "media/blockformat.h"

#include <algorithm>
#include <cstring>

namespace media {
namespace {

// The byte order is little-endian: 0x1234 is stored as 0x34, then 0x12. put32 and both getters
// follow the same order.
void put16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }

uint32_t get32(const uint8_t* in) {
    // Each byte is widened to uint32_t before shifting, so the top byte shifted by 24 stays
    // unsigned.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// A path byte that no DOS path holds.
bool isControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

EncodedHeader encodeBlockHeader(const char* sourcePath, uint16_t fileTime, uint16_t fileDate,
                                int32_t offset, int32_t length, uint8_t compressed) {
    EncodedHeader header;
    // A path longer than MaxSourcePath is cut to that length, and the cut length is the one
    // stored, so the stored length and the copied bytes agree.
    size_t pathLength = std::min<size_t>(std::strlen(sourcePath), MaxSourcePath);
    uint8_t* out = header.bytes;
    put16(out, static_cast<uint16_t>(pathLength));
    std::memcpy(out + 2, sourcePath, pathLength);
    // The fixed fields are placed relative to the end of the path, so their distance from the
    // start moves with the path length.
    out += 2 + pathLength;
    put16(out + FileTimeAfterPath, fileTime);
    put16(out + FileDateAfterPath, fileDate);
    put32(out + BlockOffsetAfterPath, static_cast<uint32_t>(offset));
    put32(out + BlockLengthAfterPath, static_cast<uint32_t>(length));
    out[CompressedAfterPath] = compressed;
    header.size = pathLength + BlockHeaderFixedBytes;
    return header;
}

uint16_t decodePathLength(const uint8_t* bytes) { return get16(bytes); }

int16_t decodeBlockHeader(const uint8_t* bytes, size_t size, BlockHeader* header) {
    if (size < 2) return -1;
    const uint16_t pathLength = decodePathLength(bytes);
    // The size must equal the header's size exactly, so trailing or missing bytes are refused, as
    // is an overlong path.
    if (pathLength > MaxSourcePath || size != 2 + pathLength + BytesAfterPath) return -1;
    const uint8_t* path = bytes + 2;
    for (uint16_t i = 0; i < pathLength; ++i)
        if (isControl(path[i])) return -1;
    const uint8_t* fixed = path + pathLength;
    header->pathLength = pathLength;
    std::memset(header->sourcePath, 0, sizeof header->sourcePath);
    std::memcpy(header->sourcePath, path, pathLength);
    header->fileTime = get16(fixed + FileTimeAfterPath);
    header->fileDate = get16(fixed + FileDateAfterPath);
    header->blockOffset = static_cast<int32_t>(get32(fixed + BlockOffsetAfterPath));
    header->blockLength = static_cast<int32_t>(get32(fixed + BlockLengthAfterPath));
    header->compressed = fixed[CompressedAfterPath];
    return 0;
}

// The sum is taken in 64 bits, so a large offset plus a large length cannot overflow before the
// comparison with MaxBlockEnd.
bool blockInRange(const BlockHeader& header) {
    // No file backed up has a block outside [0, 32,767K): such a header is damaged.
    return header.blockOffset >= 0 && header.blockLength >= 0 &&
           int64_t{header.blockOffset} + header.blockLength <= MaxBlockEnd;
}

// The header's length is rounded up to a whole K: 1500 gives 2048, 1024 stays 1024, and 0 gives 0.
int64_t blockDataLimit(const BlockHeader& header) { return (int64_t{header.blockLength} + 1023) / 1024 * 1024; }

bool blockDataWhole(int64_t bytes, int32_t headerLength, int32_t catalogBytes) {
    // The data must cover the smaller of what the header and the catalog promise, less at most
    // 1024 bytes. A header length of 5000, a catalog size of 4000 and 3000 bytes decoded give
    // holds = 4000 and a shortfall of 1000, which counts as whole. A negative header length counts
    // as 0.
    const int64_t holds = std::min<int64_t>(catalogBytes, std::max<int32_t>(headerLength, 0));
    return holds - bytes <= 1024;
}

bool headerMatches(const BlockHeader& header, uint16_t fileTime, uint16_t fileDate, int32_t expectedOffset,
                   int32_t expectedSize) {
    // The stamp and the offset must match exactly. The length may fall short of expectedSize by up
    // to 1024 bytes and may exceed it by any amount: an expected size of 3000 matches a header
    // length of 2000 but not one of 1900.
    return header.fileTime == fileTime && header.fileDate == fileDate && header.blockOffset == expectedOffset &&
           static_cast<int64_t>(expectedSize) - header.blockLength <= 1024;
}

}  // namespace media
