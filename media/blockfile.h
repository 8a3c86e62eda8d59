// blockfile.h - one block of a backed-up file, stored as a file of its own on a backup
// disk (a block file), and the operations on one block. The format itself (layout,
// header record, readers' rules) is in blockformat.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/blockformat.h"
#include "media/lzw.h"
#include "platform/dos.h"

namespace media {

// The size of each transfer buffer the programs lend to block operations.
constexpr size_t TransferBufferSize = 16384;

// The object every block operation goes through: the codec and the compression cutoff.
struct BlockFileIo {
    LzwCodec codec;
    // writeBlock tries compression only while this is below 100. The command-line tools
    // leave it at 100; tarnwick sets it to 0 at start-up.
    int16_t compressionCutoff = 100;
};

// writeBlock's result when it failed before the block file was opened for writing:
// the source or the block file could not be opened, and an old block file of that
// name is exactly as it was.
constexpr int16_t WriteUntouched = -3;

// One block to write: the bytes [offset, offset + length) of sourcePath, stamped with
// the source's DOS time and date, as the block file blockPath.
struct BlockToWrite {
    const char* sourcePath = "";
    const char* blockPath = "";
    uint16_t fileTime = 0;
    uint16_t fileDate = 0;
    bool compress = false;  // try compression (when the cutoff allows it)
    int32_t offset = 0;
    int32_t length = 0;
};

// Writes the block (replacing any old block file of that name): the header, then the
// source's bytes, compressed when block.compress is set and the cutoff allows it and
// compression pays, else stored (blockjobs.h: read, encode, write). Result: >= 0
// written compressed (the codec's percentage); -2 written stored; -1 failure after the
// block file was created or cut (it may exist in part; the caller deletes it);
// WriteUntouched (-3) failure before that (the source could not be read, or the block
// file not created).
int16_t writeBlock(BlockFileIo& io, const BlockToWrite& block);

// What restoreBlock found and did to the target, for callers that check a restore and
// must undo a half one.
struct RestoreReport {
    bool headerRead = false;    // the block's header could be read; then:
    uint16_t fileTime = 0;      //   its stamp
    uint16_t fileDate = 0;
    int32_t blockOffset = 0;    //   its offset
    int32_t blockLength = 0;    //   and its length
    bool targetOpened = false;  // the target was opened for writing
    bool startedFresh = false;  // ... and created or cut to nothing first
    int64_t bytes = 0;          // the bytes written at the block's offset
    bool finished = false;      // the file took the finish it was given (writeDecodedBlock)
};

// Restores the block file blockPath into targetPath at the block's offset: a target
// that exists with the header's time and date is updated in place, any other is
// created or truncated first; the target ends with the header's time and date.
// 0 on success; -1 when the block file cannot be opened or its header read whole (a
// damaged header: the target is not opened), the target cannot be opened, positioned
// or written whole, or the data is damaged: a compressed stream that does not decode to
// its end code, data giving more than blockDataLimit, or data that is not whole by
// blockDataWhole (the bytes written before the fault stay written, the excess is not).
// With onlyVersion given, a block whose header has another stamp is not restored (-1,
// the target untouched). *report, when given, tells what was found and done either way.
int16_t restoreBlock(BlockFileIo& io, const char* targetPath, const char* blockPath,
                     RestoreReport* report = nullptr, const dos::DosStamp* onlyVersion = nullptr);

// Reads a block file's data through without writing it: a compressed stream must decode
// to its end code, stored data is read to the end. 0 with *header read and *bytes the
// length the data gives; -1 when the block file cannot be read or its data is damaged
// as restoreBlock judges it.
int16_t verifyBlock(BlockFileIo& io, const char* blockPath, BlockHeader* header, int64_t* bytes);

// Creates every directory along a full DOS path ("C:\A\B" makes C:\A, then
// C:\A\B); a directory that exists already or cannot be made is passed over (a
// missing one shows up when the file in it cannot be made).
void makePathDirectories(const std::string& path);

// 0 when the header of blockPath matches (headerMatches); -1 otherwise or when it
// cannot be read.
int16_t checkBlockHeader(BlockFileIo& io, const char* blockPath, uint16_t fileTime,
                         uint16_t fileDate, int32_t expectedOffset, int32_t expectedSize);

// The sourcePath stored in blockPath, zero-terminated, in a buffer owned by this
// function and valid until its next call; nullptr when the file cannot be opened or
// is no block file (shorter than its header, a pathLength above 99, a path holding
// control characters). A block file whose offset or length is damaged still has its
// name: readBlockHeader refuses it.
const char* readBlockName(const char* blockPath);

// Reads the header of an open block file from its start. 0, or -1 when the file ends
// inside the header or the header cannot be a block file's (see readBlockName; also a
// block out of range, blockInRange).
int16_t readBlockHeader(dos::Stream* block, BlockHeader* header);

// Copies length bytes from the source handle at offset to the target handle at its
// current position, through the buffer. 0 on success (also when the source ends
// early); -1 when the source cannot be positioned or read; -3 when a write falls short.
int16_t copyRange(dos::Handle source, dos::Handle target, int32_t offset, int32_t length,
                  uint8_t* buffer, size_t bufferSize);

}  // namespace media
