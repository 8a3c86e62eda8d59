// blockfile.cpp - writing, restoring, checking and naming block files.
#include "media/blockfile.h"

#include "media/blockjobs.h"

#include <algorithm>
#include <cstring>

namespace media {
namespace {

// Reads the header's bytes from the stream and decodes them, refusing only what cannot
// be a block file's header at all (see readBlockName). 0 or -1.
int16_t readHeaderFields(dos::Stream* block, BlockHeader* header) {
    uint8_t bytes[MaxBlockHeaderBytes];
    // The two length bytes are read first because the size of the rest of the header depends on
    // the path length. A length above MaxSourcePath is refused before the second read.
    if (dos::streamRead(block, bytes, 2) != 2) return -1;
    const uint16_t pathLength = decodePathLength(bytes);
    if (pathLength > MaxSourcePath) return -1;
    const size_t rest = pathLength + BytesAfterPath;
    if (dos::streamRead(block, bytes + 2, rest) != rest) return -1;
    // decodeBlockHeader checks the size again and refuses control characters in the path. The
    // offset and length are not judged here.
    return decodeBlockHeader(bytes, 2 + rest, header);
}

}  // namespace

int16_t readBlockHeader(dos::Stream* block, BlockHeader* header) {
    if (readHeaderFields(block, header) != 0) return -1;
    // Unlike readBlockName, this also refuses a header whose block lies outside the range that
    // blockInRange allows.
    return blockInRange(*header) ? 0 : -1;
}

int16_t writeBlock(BlockFileIo& io, const BlockToWrite& what) {
    BlockSource source;
    readBlockSource(what, &source);
    if (source.readResult != 0) return source.readResult;
    std::vector<uint8_t> bytes;
    const int16_t encoded = encodeBlock(io.codec, io.compressionCutoff < 100 && what.compress, source, &bytes);
    return writeEncodedBlock(what.blockPath, bytes, encoded);
}

int16_t restoreBlock(BlockFileIo& io, const char* targetPath, const char* blockPath, RestoreReport* report,
                     const dos::DosStamp* onlyVersion) {
    BlockFileBytes block;
    readBlockFileBytes(blockPath, &block);
    DecodedBlock decoded;
    // With no onlyVersion, any readable header is wanted; otherwise both the time and the date
    // must equal the given stamp. An unreadable header is never wanted. writeDecodedBlock still
    // receives the block and the empty decoding, so *report is filled either way.
    const bool wanted = block.headerRead && (onlyVersion == nullptr || (onlyVersion->time == block.header.fileTime &&
                                                                         onlyVersion->date == block.header.fileDate));
    if (wanted) decodeBlock(io.codec, block, &decoded);  // a block not wanted is not decoded
    return writeDecodedBlock(targetPath, block, decoded, report, onlyVersion);
}

int16_t verifyBlock(BlockFileIo& io, const char* blockPath, BlockHeader* header, int64_t* bytes) {
    BlockFileBytes block;
    readBlockFileBytes(blockPath, &block);
    *bytes = 0;
    if (!block.headerRead) return -1;
    *header = block.header;
    DecodedBlock decoded;
    // The block is decoded in full even though nothing is written, so a damaged stream is found
    // here just as restoreBlock would find it.
    decodeBlock(io.codec, block, &decoded);
    *bytes = static_cast<int64_t>(decoded.bytes.size());
    return decoded.whole ? 0 : -1;
}

void makePathDirectories(const std::string& path) {
    // The path is first cut to dos::MaxPath. The loop starts at index 3 to pass over the root
    // "C:\" and makes each parent at its backslash; the last call makes the full path itself.
    const std::string cut = path.substr(0, dos::MaxPath);
    for (size_t i = 3; i < cut.size(); ++i)
        if (cut[i] == '\\') dos::makeDirectory(cut.substr(0, i).c_str());
    dos::makeDirectory(cut.c_str());
}

int16_t checkBlockHeader(BlockFileIo&, const char* blockPath, uint16_t fileTime,
                         uint16_t fileDate, int32_t expectedOffset, int32_t expectedSize) {
    dos::Stream block;
    if (dos::streamOpen(&block, blockPath, "rb") != 0) return -1;
    BlockHeader header;
    int16_t read = readBlockHeader(&block, &header);
    // The stream is closed before the header is judged, so no stream is left open on any outcome.
    dos::streamClose(&block);
    return read == 0 && headerMatches(header, fileTime, fileDate, expectedOffset, expectedSize) ? 0 : -1;
}

const char* readBlockName(const char* blockPath) {
    static char name[MaxSourcePath + 1];
    dos::Stream block;
    if (dos::streamOpen(&block, blockPath, "rb") != 0) return nullptr;
    BlockHeader header;
    int16_t read = readHeaderFields(&block, &header);
    dos::streamClose(&block);
    if (read != 0) return nullptr;
    // The whole buffer is copied from the zero-filled sourcePath that decodeBlockHeader left, so
    // the name ends at its terminator. The static buffer is overwritten by the next call.
    std::memcpy(name, header.sourcePath, sizeof name);
    return name;
}

int16_t copyRange(dos::Handle source, dos::Handle target, int32_t offset, int32_t length,
                  uint8_t* buffer, size_t bufferSize) {
    if (dos::seekHandle(source, offset, dos::SeekSet) != offset) return -1;
    // A zero or negative length copies nothing and returns 0 once the seek has succeeded.
    uint32_t remaining = length > 0 ? static_cast<uint32_t>(length) : 0;
    while (remaining > 0) {
        uint32_t want = static_cast<uint32_t>(std::min<size_t>(remaining, bufferSize));
        int32_t got = dos::readHandle(source, buffer, want);
        if (got < 0) return -1;  // a read error is no quiet end of the source
        if (got == 0) return 0;  // the source is exhausted
        if (dos::writeHandle(target, buffer, static_cast<uint32_t>(got)) != got) return -3;
        remaining -= static_cast<uint32_t>(got);
        // A read shorter than asked is taken as the end of the source, so a short final stretch
        // ends the copy with 0.
        if (static_cast<uint32_t>(got) < want) return 0;
    }
    return 0;
}

}  // namespace media
