// blockjobs.h - writing and restoring a block in three steps, so that the codec's work
// can run on another core while the program reads and writes files: the block's bytes
// are read (file work, the caller's thread), encoded or decoded (the codec's work only,
// no file touched: any thread, each with its own LzwCodec), then written (file work,
// the caller's thread, in the order the blocks were read). writeBlock and restoreBlock
// are these steps one after the other, so a block comes out byte for byte the same
// whichever thread encoded it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/blockfile.h"

namespace media {

// ---- Writing a block ------------------------------------------------------------------

// A block read from its source, to be encoded.
struct BlockSource {
    std::string sourcePath, blockPath;
    uint16_t fileTime = 0, fileDate = 0;
    int32_t offset = 0;
    int32_t length = 0;          // the header's length: the first block's clamped to the file's
    std::vector<uint8_t> bytes;  // the source from the block's offset: its length and one byte
                                 // more where the file has it (the codec reads it, as it did
                                 // from a stream)
    int16_t readResult = 0;      // 0, or WriteUntouched when the source could not be read
    bool opened = false;         // the source was opened: its stamp then is sourceStamp
    dos::DosStamp sourceStamp;
    dos::Handle source = -1;     // the source, open for reading, when it was kept open
};

// Reads the block's source into *out (the paths copied). The block file is not touched.
// With keepOpen, an opened source stays open (out->source) for the caller to close.
void readBlockSource(const BlockToWrite& what, BlockSource* out, bool keepOpen = false);

// The block file's bytes of a block read: its header and its data, LZW-compressed when
// compress is set and compression pays, else stored. No file is touched. Result as
// writeBlock's: >= 0 compressed (the codec's percentage), -2 stored.
int16_t encodeBlock(LzwCodec& codec, bool compress, const BlockSource& source, std::vector<uint8_t>* out);

// Writes the encoded bytes as the block file (replacing an old one): `encoded` (encodeBlock's
// result) when written whole; -1 when it failed after the block file was created or cut;
// WriteUntouched when it could not be created.
int16_t writeEncodedBlock(const char* blockPath, const std::vector<uint8_t>& bytes, int16_t encoded);

// ---- Restoring a block ----------------------------------------------------------------

// A block file read whole, to be decoded.
struct BlockFileBytes {
    std::string blockPath;
    bool named = false;           // the header could be read: header.sourcePath names its file
    bool headerRead = false;      // ... and it is in range (a block a backup writes); then:
    BlockHeader header;
    std::vector<uint8_t> data;    // the bytes after the header (at most what a block can hold)
};

// Reads the block file into *out. *out->headerRead false when it cannot be opened or its
// header is no block file's. With wantData given, the data is read only when it says so
// of the header (out->headerRead is then false for a block not wanted).
void readBlockFileBytes(const char* blockPath, BlockFileBytes* out,
                        const std::function<bool(const BlockHeader&)>& wantData = nullptr);

// A block decoded: the bytes it gives (up to its data limit) and whether they are whole.
struct DecodedBlock {
    std::vector<uint8_t> bytes;
    bool whole = false;  // the data decoded to its end and gives the block whole
};

// Decodes a block file read (the codec's work only). No file is touched.
void decodeBlock(LzwCodec& codec, const BlockFileBytes& block, DecodedBlock* out);

// Writes a decoded block into the target as restoreBlock does (same version in place,
// any other created or cut first; the header's stamp at the end). With `finish`, a block
// decoded whole from the file's start ends with that finish instead of the header's
// stamp (report->finished). Results and *report as restoreBlock's.
int16_t writeDecodedBlock(const char* targetPath, const BlockFileBytes& block, const DecodedBlock& decoded,
                          RestoreReport* report, const dos::DosStamp* onlyVersion = nullptr,
                          const dos::HandleFinish* finish = nullptr);

// ---- Workers ------------------------------------------------------------------------

// Threads that run codec jobs, each with its own codec. With no threads a job runs at
// once on the caller's thread, with the workers' own codec. Jobs may run in any order;
// the caller keeps its own order by waiting on the futures in the order it gave them.
class CodecWorkers {
public:
    // Starts `threads` worker threads (0: none).
    explicit CodecWorkers(int threads);
    // Waits for the jobs given and stops the threads.
    ~CodecWorkers();
    CodecWorkers(const CodecWorkers&) = delete;
    CodecWorkers& operator=(const CodecWorkers&) = delete;

    // Hands a job over; the future is ready when it has run.
    std::future<void> run(std::function<void(LzwCodec&)> job);

    // Waits until the job whose future this is has run. Meanwhile the jobs no worker has
    // taken yet are run on the caller's thread, the oldest first, so the caller does not
    // sleep while there is coding to do. Called from one thread only (the caller's).
    void waitFor(std::future<void>& done);

    // The worker threads a run uses by default: one less than the machine's cores, at
    // least one, at most two; one per core (at most two) for a caller that mostly waits
    // for them.
    static int defaultThreads(bool callerMostlyWaits = false);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void(LzwCodec&)>> jobs_;
    bool stopping_ = false;
    LzwCodec callerCodec_;  // for the jobs run on the caller's thread
    std::vector<std::thread> threads_;
};

// The blocks a run keeps in flight between reading and writing: bounded memory.
constexpr int BlocksInFlight = 4;

}  // namespace media
