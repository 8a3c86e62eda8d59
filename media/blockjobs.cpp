// blockjobs.cpp - a block's bytes read, coded and written in separate steps; the codec
// workers.
#include "media/blockjobs.h"

#include <algorithm>
#include <chrono>

#include "media/lzw.h"

namespace media {
namespace {

// The most data bytes a block file's reader takes after the header: a compressed stream
// that gives at most a block's limit needs no more (13-bit codes, one per byte at worst).
int64_t dataReadLimit(const BlockHeader& header) {
    // blockDataLimit rounds the header's length up to whole K, so a block of length 1000 has a
    // limit of 1024; this is how many data bytes readBlockFileBytes keeps after the header.
    const int64_t limit = blockDataLimit(header);
    // Stored data is read one byte past the limit so that decodeBlock can see data longer than the
    // block can hold and call it damage; for the 1024 limit that is 1025 stored, or 2112 for a
    // compressed stream.
    return header.compressed != 0 ? 2 * limit + 64 : limit + 1;
}

// The bytes of an open file from its current position: at most `most`. 0, or -1.
int readUpTo(dos::Handle handle, int64_t most, std::vector<uint8_t>* out) {
    // A negative `most` gives an empty buffer, and readHandle is not called for zero bytes; after
    // a short read at the end of the file the buffer shrinks to the bytes actually got.
    out->resize(static_cast<size_t>(std::max<int64_t>(most, 0)));
    const int32_t got = out->empty() ? 0 : dos::readHandle(handle, out->data(), static_cast<uint32_t>(out->size()));
    if (got < 0) return -1;
    out->resize(static_cast<size_t>(got));
    return 0;
}

}  // namespace

void readBlockSource(const BlockToWrite& what, BlockSource* out, bool keepOpen) {
    *out = BlockSource();
    // The paths and stamp fields are copied before the source is opened, so a failed open still
    // leaves a BlockSource that names its block.
    out->sourcePath = what.sourcePath;
    out->blockPath = what.blockPath;
    out->fileTime = what.fileTime;
    out->fileDate = what.fileDate;
    out->offset = what.offset;
    out->length = what.length;
    dos::Handle source;
    if (dos::openHandle(what.sourcePath, dos::OpenRead, &source) != 0) {
        // An unopened source leaves `opened` false and no bytes, so sourceStamp means nothing.
        out->readResult = WriteUntouched;
        return;
    }
    out->opened = true;
    const int32_t fileLength = dos::handleLengthAndStamp(source, &out->sourceStamp);
    // Only the first block is clamped: asking 307200 of a 700-byte file gives length 700, while
    // later blocks keep the length asked even past the end of the file.
    if (what.offset == 0) out->length = std::min(what.length, fileLength);
    // The bytes the file holds from the offset on, 0 when the offset lies at or past its end.
    const int64_t there = std::max<int64_t>(int64_t{fileLength} - what.offset, 0);
    const bool read = dos::seekHandle(source, what.offset, dos::SeekSet) == what.offset &&
                      readUpTo(source, std::min<int64_t>(int64_t{out->length} + 1, there), &out->bytes) == 0;
    // With keepOpen the handle goes to the caller even when the seek or read failed.
    if (keepOpen)
        out->source = source;
    else
        dos::closeHandle(source);
    // A failed seek or read marks the source unreadable, though `opened` and sourceStamp stay set.
    if (!read) out->readResult = WriteUntouched;
}

int16_t encodeBlock(LzwCodec& codec, bool compress, const BlockSource& source, std::vector<uint8_t>* out) {
    // Each call of this lambda replaces all of *out, so a compressed attempt that is given up
    // leaves no trace before the stored header.
    const auto header = [&](uint8_t compressed) {
        const EncodedHeader encoded = encodeBlockHeader(source.sourcePath.c_str(), source.fileTime, source.fileDate,
                                                        source.offset, source.length, compressed);
        out->assign(encoded.bytes, encoded.bytes + encoded.size);
    };
    if (compress) {
        header(1);
        // A block of length 0 or less gets a compressed header and no stream, with result 0.
        if (source.length <= 0) return 0;
        std::vector<uint8_t> stream;
        // The codec gets every byte read, including the extra byte past the block, and the block's
        // length as the count to code.
        const int16_t result = compressBuffer(codec, source.bytes.data(), source.bytes.size(),
                                              static_cast<uint32_t>(source.length), &stream);
        // LzwNoGain falls through to the stored form; any other result, including the codec's
        // percentage, keeps the stream.
        if (result != LzwNoGain) {
            out->insert(out->end(), stream.begin(), stream.end());
            return result;
        }
        // Compression did not pay: the block is stored.
    }
    header(0);
    // Stored data is at most the header's length, fewer when the file ended first, and the extra
    // byte read is dropped.
    const size_t stored = std::min(source.bytes.size(), static_cast<size_t>(std::max(source.length, 0)));
    out->insert(out->end(), source.bytes.begin(), source.bytes.begin() + static_cast<std::ptrdiff_t>(stored));
    // -2 also when compression was asked for but did not pay.
    return -2;
}

int16_t writeEncodedBlock(const char* blockPath, const std::vector<uint8_t>& bytes, int16_t encoded) {
    const int written = dos::writeNewFile(blockPath, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // writeNewFile's 0 passes encodeBlock's result on, its -1 (nothing created) becomes
    // WriteUntouched, and any other failure becomes -1.
    return written == 0 ? encoded : written == -1 ? WriteUntouched : -1;
}

void readBlockFileBytes(const char* blockPath, BlockFileBytes* out,
                        const std::function<bool(const BlockHeader&)>& wantData) {
    *out = BlockFileBytes();
    out->blockPath = blockPath;
    dos::Handle block;
    // An unopened block file leaves both `named` and `headerRead` false.
    if (dos::openHandle(blockPath, dos::OpenRead, &block) != 0) return;
    // One read takes the longest header and the data of a small block; a larger block's
    // data is read on from there.
    constexpr int64_t FirstRead = 2 + MaxSourcePath + BytesAfterPath + 32 * 1024;
    std::vector<uint8_t> first;
    bool ok = readUpTo(block, FirstRead, &first) == 0 && first.size() >= 2;
    const uint32_t pathLength = ok ? decodePathLength(first.data()) : 0;
    // For example, pathLength 20 gives a header of 2 + 20 + 13 = 35 bytes.
    const size_t headerSize = 2 + size_t{pathLength} + BytesAfterPath;
    // A pathLength above MaxSourcePath ends the read with headerRead false and no decoding.
    if (ok && pathLength <= MaxSourcePath) {
        out->named = first.size() >= headerSize && decodeBlockHeader(first.data(), headerSize, &out->header) == 0;
        // wantData is asked only about a header in range; its refusal leaves `named` true but
        // `headerRead` false.
        ok = out->named && blockInRange(out->header) && (!wantData || wantData(out->header));
        if (ok) {
            const size_t limit = static_cast<size_t>(dataReadLimit(out->header));
            const auto from = first.begin() + static_cast<std::ptrdiff_t>(headerSize);
            out->data.assign(from, from + static_cast<std::ptrdiff_t>(std::min(limit, first.size() - headerSize)));
            // The file is read further only when the first read came back full and the limit is
            // not yet reached.
            if (first.size() == static_cast<size_t>(FirstRead) && out->data.size() < limit) {
                // The rest of a larger block, read into place: as much as the file holds.
                const int32_t fileLength = dos::handleLength(block);
                const size_t have = out->data.size();
                const size_t there = fileLength > static_cast<int32_t>(headerSize)
                                         ? static_cast<size_t>(fileLength) - headerSize
                                         : 0;
                // The clamp never shrinks what is held and never passes the limit: a 100035-byte
                // file with a 35-byte header grows the data from 32847 to 100000 bytes.
                out->data.resize(std::clamp(there, have, limit));
                const int32_t got = out->data.size() == have
                                        ? 0
                                        : dos::readHandle(block, out->data.data() + have,
                                                          static_cast<uint32_t>(out->data.size() - have));
                // A failed read rejects the whole block; a short one keeps what arrived.
                ok = got >= 0;
                out->data.resize(have + static_cast<size_t>(std::max(got, 0)));
            }
        }
        out->headerRead = ok;
    }
    // Every path that opened the block file closes it here.
    dos::closeHandle(block);
}

void decodeBlock(LzwCodec& codec, const BlockFileBytes& block, DecodedBlock* out) {
    *out = DecodedBlock();
    if (!block.headerRead) return;
    const BlockHeader& header = block.header;
    // A block of length 0 is whole with no bytes, whatever data follows its header.
    if (header.blockLength == 0) {
        out->whole = true;
        return;
    }
    const size_t limit = static_cast<size_t>(blockDataLimit(header));
    bool read = true;
    if (header.compressed == 0) {
        out->bytes.assign(block.data.begin(), block.data.begin() + static_cast<std::ptrdiff_t>(std::min(limit, block.data.size())));
        // Stored data longer than the limit, possible through dataReadLimit's extra byte, is
        // damage.
        read = block.data.size() <= limit;
    } else {
        // A failed expansion keeps the bytes it gave but marks them unread.
        read = expandBuffer(codec, block.data.data(), block.data.size(), &out->bytes) == 0;
    }
    // Nothing beyond the limit is written: such data is damaged.
    if (out->bytes.size() > limit) {
        out->bytes.resize(limit);
        read = false;
    }
    const int64_t bytes = static_cast<int64_t>(out->bytes.size());
    // The first block's length is the file's (clamped when written): its data is exact.
    const bool whole = header.blockOffset == 0 ? bytes == header.blockLength
                                               : blockDataWhole(bytes, header.blockLength, header.blockLength);
    out->whole = read && whole;
}

int16_t writeDecodedBlock(const char* targetPath, const BlockFileBytes& block, const DecodedBlock& decoded,
                          RestoreReport* report, const dos::DosStamp* onlyVersion, const dos::HandleFinish* finish) {
    // A caller that passes no report gets a local one, so the code below can always fill it in.
    RestoreReport ignored;
    if (report == nullptr) report = &ignored;
    *report = RestoreReport();
    if (!block.headerRead) return -1;
    const BlockHeader& header = block.header;
    report->headerRead = true;
    report->fileTime = header.fileTime;
    report->fileDate = header.fileDate;
    report->blockOffset = header.blockOffset;
    report->blockLength = header.blockLength;
    // A block of another version is refused before the target is opened, so the target is left as
    // it was.
    if (onlyVersion != nullptr && (onlyVersion->time != header.fileTime || onlyVersion->date != header.fileDate))
        return -1;
    // The first block restored of a file version starts a fresh file; the version's
    // further blocks (same stamp) are written into it in place, in any order.
    dos::Handle target;
    bool sameVersion = false, created = false;
    if (dos::openOrCreateHandle(targetPath, &target, &created) != 0) return -1;
    if (!created) {
        dos::DosStamp stamp;
        // An existing target whose stamp is the header's holds earlier blocks of this version and
        // is written into in place.
        sameVersion = dos::getHandleStamp(target, &stamp) == 0 && stamp.time == header.fileTime &&
                      stamp.date == header.fileDate;
        // A target of another version is cut to nothing, so none of its old bytes stay past this
        // version's data.
        if (!sameVersion && (dos::seekHandle(target, 0, dos::SeekSet) != 0 || dos::truncateHandle(target) != 0)) {
            dos::closeHandle(target);
            return -1;
        }
    }
    report->targetOpened = true;
    report->startedFresh = !sameVersion;
    bool ok = dos::seekHandle(target, header.blockOffset, dos::SeekSet) == header.blockOffset;
    if (ok && !decoded.bytes.empty())
        ok = dos::writeHandle(target, decoded.bytes.data(), static_cast<uint32_t>(decoded.bytes.size())) ==
             static_cast<int32_t>(decoded.bytes.size());
    // `bytes` is reported only when the seek and the write both succeeded.
    if (ok) report->bytes = static_cast<int64_t>(decoded.bytes.size());
    // Stamped (or finished) on the open file once everything is written: closing writes
    // nothing more.
    report->finished = finish != nullptr && ok && decoded.whole && header.blockOffset == 0 &&
                       dos::finishHandle(target, *finish) == 0;
    // Any block not finished gets the header's stamp, even after a failed write, and only after
    // its bytes are written.
    if (!report->finished) dos::setHandleStamp(target, dos::DosStamp{header.fileTime, header.fileDate});
    if (dos::closeHandle(target) != 0) ok = false;
    // Bytes of a block not whole are still written, but the result is -1.
    return ok && decoded.whole ? 0 : -1;
}

CodecWorkers::CodecWorkers(int threads) {
    // Each thread runs work(), which holds its own codec for the thread's lifetime.
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

CodecWorkers::~CodecWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the lock so that a worker testing its wait condition cannot miss
        // it.
        stopping_ = true;
    }
    wake_.notify_all();
    // Workers return only once the queue is empty, so every job queued runs before the joins end.
    for (std::thread& thread : threads_) thread.join();
}

std::future<void> CodecWorkers::run(std::function<void(LzwCodec&)> job) {
    std::packaged_task<void(LzwCodec&)> task(std::move(job));
    std::future<void> done = task.get_future();
    // Without threads the job runs here on callerCodec_, and its future is ready when run returns.
    if (threads_.empty()) {
        task(callerCodec_);
        return done;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
    return done;
}

void CodecWorkers::waitFor(std::future<void>& done) {
    // Runs queued jobs on this thread, oldest first, possibly the awaited one; once the queue is
    // empty the job is with a worker and the loop ends in a blocking wait.
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::packaged_task<void(LzwCodec&)> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (jobs_.empty()) break;
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        task(callerCodec_);
    }
    done.wait();
}

int CodecWorkers::defaultThreads(bool callerMostlyWaits) {
    const unsigned cores = std::thread::hardware_concurrency();
    // With 4 cores this gives 2 (3 clamped), with 2 cores 1, or 2 when the caller mostly waits; a
    // count of 0 reported for unknown cores becomes 1.
    return static_cast<int>(std::clamp<unsigned>(callerMostlyWaits || cores <= 1 ? cores : cores - 1, 1, 2));
}

void CodecWorkers::work() {
    LzwCodec codec;
    for (;;) {
        std::packaged_task<void(LzwCodec&)> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Reached while stopping with an empty queue: queued jobs are drained before the
            // thread ends.
            if (jobs_.empty()) return;
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The job runs outside the lock, so others can queue or take jobs meanwhile.
        task(codec);
    }
}

}  // namespace media
