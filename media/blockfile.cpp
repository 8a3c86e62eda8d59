// blockfile.cpp - writing, restoring, checking and naming block files.
#include "media/blockfile.h"

#include <algorithm>
#include <cstring>

namespace media {
namespace {

// Writes the block stored through unbuffered handles: -2 written, -1 failure, -3
// failure before the block file was touched (the source or the block file could not be
// opened).
int16_t writeStored(const BlockToWrite& what, uint8_t* sourceBuffer, size_t bufferSize) {
    dos::Handle source;
    if (dos::openHandle(what.sourcePath, dos::OpenRead, &source) != 0) return WriteUntouched;
    int32_t length = what.length;
    if (what.offset == 0) length = std::min(length, dos::handleLength(source));
    dos::Handle block;
    if (dos::createHandle(what.blockPath, dos::AttrNormal, &block) != 0) {
        dos::closeHandle(source);
        return WriteUntouched;
    }
    EncodedHeader header =
        encodeBlockHeader(what.sourcePath, what.fileTime, what.fileDate, what.offset, length, 0);
    bool ok = dos::writeHandle(block, header.bytes, static_cast<uint32_t>(header.size)) ==
              static_cast<int32_t>(header.size);
    if (ok && length > 0)
        ok = copyRange(source, block, what.offset, length, sourceBuffer, bufferSize) == 0;
    dos::closeHandle(source);
    if (dos::closeHandle(block) != 0) ok = false;
    return ok ? -2 : -1;
}

// Copies the rest of a stream into another (or only counts it when `to` is null),
// adding the bytes to *bytes: 0, or -1 when a read fails, a write falls short or the
// rest is longer than `limit` (nothing beyond the limit is written).
int16_t copyRest(dos::Stream* from, dos::Stream* to, int64_t limit, int64_t* bytes) {
    uint8_t chunk[4096];
    while (size_t count = dos::streamRead(from, chunk, sizeof chunk)) {
        if (*bytes + static_cast<int64_t>(count) > limit) return -1;
        if (to != nullptr && dos::streamWrite(to, chunk, count) != count) return -1;
        *bytes += static_cast<int64_t>(count);
    }
    return dos::streamError(from) ? -1 : 0;
}

// Reads the data of a block whose header was read from `block` onto `to` (or only
// counts it), stopping at the block's data limit. 0, or -1 for damaged data: data that
// cannot be read or decoded, or is too long or too short for the block.
int16_t readBlockData(BlockFileIo& io, const BlockHeader& header, dos::Stream* block, dos::Stream* to,
                      int64_t* bytes) {
    *bytes = 0;
    if (header.blockLength == 0) return 0;
    const int64_t limit = blockDataLimit(header);
    const int16_t read = header.compressed == 0 ? copyRest(block, to, limit, bytes)
                                                : (media::expand(io.codec, block, to, limit, bytes) == 0 ? 0 : -1);
    // The first block's length is the file's (clamped when written): its data is exact.
    const bool whole = header.blockOffset == 0 ? *bytes == header.blockLength
                                               : blockDataWhole(*bytes, header.blockLength, header.blockLength);
    return read == 0 && whole ? 0 : -1;
}

// Reads the header's bytes from the stream and decodes them, refusing only what cannot
// be a block file's header at all (see readBlockName). 0 or -1.
int16_t readHeaderFields(dos::Stream* block, BlockHeader* header) {
    uint8_t bytes[MaxBlockHeaderBytes];
    if (dos::streamRead(block, bytes, 2) != 2) return -1;
    const uint16_t pathLength = decodePathLength(bytes);
    if (pathLength > MaxSourcePath) return -1;
    const size_t rest = pathLength + BytesAfterPath;
    if (dos::streamRead(block, bytes + 2, rest) != rest) return -1;
    return decodeBlockHeader(bytes, 2 + rest, header);
}

}  // namespace

int16_t readBlockHeader(dos::Stream* block, BlockHeader* header) {
    if (readHeaderFields(block, header) != 0) return -1;
    return blockInRange(*header) ? 0 : -1;
}

int16_t writeBlock(BlockFileIo& io, const BlockToWrite& what, uint8_t* sourceBuffer,
                   uint8_t* blockBuffer, size_t bufferSize) {
    if (io.compressionCutoff >= 100 || !what.compress) return writeStored(what, sourceBuffer, bufferSize);

    dos::Stream source;
    if (dos::streamOpen(&source, what.sourcePath, "rb") != 0) return WriteUntouched;
    dos::streamSetBuffer(&source, sourceBuffer, bufferSize);
    BlockToWrite clamped = what;  // the first block's length clamped to the file's
    if (what.offset == 0 && dos::streamSeek(&source, 0, dos::SeekEnd) == 0)
        clamped.length = std::min(what.length, dos::streamTell(&source));
    dos::Stream block;
    if (dos::streamOpen(&block, what.blockPath, "wb") != 0) {
        dos::streamClose(&source);
        return WriteUntouched;
    }
    dos::streamSetBuffer(&block, blockBuffer, bufferSize);
    EncodedHeader header =
        encodeBlockHeader(what.sourcePath, what.fileTime, what.fileDate, what.offset, clamped.length, 1);
    int16_t result = 0;
    if (dos::streamWrite(&block, header.bytes, header.size) != header.size) result = -1;
    if (result == 0 && clamped.length > 0) {
        result = media::compress(io.codec, &source, &block, static_cast<uint32_t>(what.offset),
                                 static_cast<uint32_t>(clamped.length));
        if (result == -2) {
            // Compression did not pay: the stored block replaces the partial stream.
            // The partial stream was written, so a failure now is no longer "untouched".
            dos::streamClose(&block);
            dos::streamClose(&source);
            int16_t stored = writeStored(clamped, sourceBuffer, bufferSize);
            return stored == WriteUntouched ? -1 : stored;
        }
    }
    if (dos::streamClose(&block) != 0) result = -1;
    dos::streamClose(&source);
    return result;
}

int16_t restoreBlock(BlockFileIo& io, const char* targetPath, const char* blockPath,
                     uint8_t* blockBuffer, uint8_t* targetBuffer, size_t bufferSize,
                     RestoreReport* report, const dos::DosStamp* onlyVersion) {
    RestoreReport ignored;
    if (report == nullptr) report = &ignored;
    *report = RestoreReport();
    dos::Stream block;
    if (dos::streamOpen(&block, blockPath, "rb") != 0) return -1;
    dos::streamSetBuffer(&block, blockBuffer, bufferSize);
    BlockHeader header;
    if (readBlockHeader(&block, &header) != 0) {
        dos::streamClose(&block);
        return -1;
    }
    report->headerRead = true;
    report->fileTime = header.fileTime;
    report->fileDate = header.fileDate;
    report->blockOffset = header.blockOffset;
    report->blockLength = header.blockLength;
    if (onlyVersion != nullptr && (onlyVersion->time != header.fileTime || onlyVersion->date != header.fileDate)) {
        dos::streamClose(&block);
        return -1;
    }
    // The first block restored of a file version starts a fresh file; the version's
    // further blocks (same stamp) are written into it in place, in any order.
    dos::Stream target;
    bool sameVersion = false;
    if (dos::streamOpen(&target, targetPath, "r+b") == 0) {
        dos::DosStamp stamp;
        sameVersion = dos::getHandleStamp(target.handle, &stamp) == 0 && stamp.time == header.fileTime &&
                      stamp.date == header.fileDate;
        if (!sameVersion && (dos::streamSeek(&target, 0, dos::SeekSet) != 0 || dos::truncateHandle(target.handle) != 0)) {
            dos::streamClose(&target);
            dos::streamClose(&block);
            return -1;
        }
    } else if (dos::streamOpen(&target, targetPath, "w+b") != 0) {
        dos::streamClose(&block);
        return -1;
    }
    report->targetOpened = true;
    report->startedFresh = !sameVersion;
    dos::streamSetBuffer(&target, targetBuffer, bufferSize);
    if (dos::streamSeek(&target, header.blockOffset, dos::SeekSet) != 0) {
        dos::streamClose(&target);
        dos::streamClose(&block);
        return -1;
    }
    int16_t result = readBlockData(io, header, &block, &target, &report->bytes);
    // Stamped on the open file once everything is written: closing writes nothing more.
    if (dos::streamFlush(&target) != 0) result = -1;
    dos::setHandleStamp(target.handle, dos::DosStamp{header.fileTime, header.fileDate});
    if (dos::streamClose(&target) != 0) result = -1;
    dos::streamClose(&block);
    return result == 0 ? 0 : -1;
}

int16_t verifyBlock(BlockFileIo& io, const char* blockPath, uint8_t* buffer, size_t bufferSize,
                    BlockHeader* header, int64_t* bytes) {
    dos::Stream block;
    if (dos::streamOpen(&block, blockPath, "rb") != 0) return -1;
    dos::streamSetBuffer(&block, buffer, bufferSize);
    *bytes = 0;
    int16_t result = readBlockHeader(&block, header);
    if (result == 0) result = readBlockData(io, *header, &block, nullptr, bytes);
    dos::streamClose(&block);
    return result;
}

void makePathDirectories(const std::string& path) {
    const std::string cut = path.substr(0, dos::MaxPath);
    for (size_t i = 3; i < cut.size(); ++i)
        if (cut[i] == '\\') dos::makeDirectory(cut.substr(0, i).c_str());
    dos::makeDirectory(cut.c_str());
}

void clearArchiveBit(const char* path) {
    uint8_t attributes = 0;
    if (dos::getAttributes(path, &attributes) == 0 && (attributes & dos::AttrArchive))
        dos::setAttributes(path, static_cast<uint8_t>(attributes & ~dos::AttrArchive));
}

int16_t checkBlockHeader(BlockFileIo&, const char* blockPath, uint16_t fileTime,
                         uint16_t fileDate, int32_t expectedOffset, int32_t expectedSize) {
    dos::Stream block;
    if (dos::streamOpen(&block, blockPath, "rb") != 0) return -1;
    BlockHeader header;
    int16_t read = readBlockHeader(&block, &header);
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
    std::memcpy(name, header.sourcePath, sizeof name);
    return name;
}

int16_t copyRange(dos::Handle source, dos::Handle target, int32_t offset, int32_t length,
                  uint8_t* buffer, size_t bufferSize) {
    if (dos::seekHandle(source, offset, dos::SeekSet) != offset) return -1;
    uint32_t remaining = length > 0 ? static_cast<uint32_t>(length) : 0;
    while (remaining > 0) {
        uint32_t want = static_cast<uint32_t>(std::min<size_t>(remaining, bufferSize));
        int32_t got = dos::readHandle(source, buffer, want);
        if (got < 0) return -1;  // a read error is no quiet end of the source
        if (got == 0) return 0;  // the source is exhausted
        if (dos::writeHandle(target, buffer, static_cast<uint32_t>(got)) != got) return -3;
        remaining -= static_cast<uint32_t>(got);
        if (static_cast<uint32_t>(got) < want) return 0;
    }
    return 0;
}

}  // namespace media
