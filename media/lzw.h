// lzw.h - the LZW codec for the data part of a compressed block file.
//
// The bit stream is a stored format: backup disks written by any version must stay
// readable, so it is written and read bit for bit as described here (and, at more
// length, in docs/lzw-stream.md).
//
// Codes:
//   0..255     the single byte of that value
//   256        clear: the dictionary is emptied, the width drops back to 9 bits
//   257        end of stream
//   258..8191  dictionary strings, assigned in order from 258 after a start or a clear
//
// Bit packing: each code is written most significant bit first; the first code starts
// at the most significant bit of the first byte (a big-endian bit stream). Codes are
// 9 bits wide at the start and after each clear and grow one bit at a time up to 13:
//   - the compressor widens right after it has entered code 511 (1023, 2047, 4095);
//   - the expander, whose entries lag one behind, widens right after entering 510
//     (1022, 2046, 4094) - the same place in the code stream;
//   - at 13 bits, right after the compressor has entered 8191, it writes the clear
//     code (still 13 bits wide) and starts again at 9 bits from code 258;
//   - at the end of the input the compressor writes the pending string code, then
//     widens by one bit if its next free code equals the width's highest code (the
//     expander widens at that same point), then writes the end code 257 and three
//     codes 0 at the current width. Only whole bytes are written, so the last
//     partial byte of the padding is dropped.
//
// Example: "abc" is the codes 97 98 99 257 0 0 0 at 9 bits, the bytes
//   30 98 8C 70 10 00 00.
//
// The compressor gives up when it does not pay: each time the count of bytes read
// reaches a multiple of 4096 (the byte just read not yet coded), if more whole bytes
// have been written than read, it stops with NoGain. Equal counts go on.
//
// The expander rebuilds strings through prefix chains; a string that needs more than
// 4094 chain steps (longer than 4095 bytes, or 4096 for a code that names the string
// being defined) cannot be rebuilt and fails, as every reader of this format does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dos {
struct Stream;
}

namespace media {

// ---- Stream constants ------------------------------------------------------------

constexpr int LzwMinWidth = 9;
constexpr int LzwMaxWidth = 13;
constexpr uint16_t LzwClearCode = 256;
constexpr uint16_t LzwEndCode = 257;
constexpr uint16_t LzwFirstFreeCode = 258;
constexpr uint16_t LzwMaxCode = 8191;        // highest code at 13 bits
constexpr uint32_t LzwCheckInterval = 4096;  // input bytes between no-gain checks
constexpr int LzwMaxChainSteps = 4094;       // longest prefix chain the expander follows

// ---- Results -----------------------------------------------------------------------

// compress: 0 or more is success (bytes written * 100 / bytes read).
constexpr int16_t LzwWriteFailed = -1;  // compress: the destination refused a write
constexpr int16_t LzwNoGain = -2;       // compress: gave up, the output outgrew the input
constexpr int16_t LzwBadStream = -1;    // expand: a string could not be rebuilt, or the
                                        // stream ended before its end code

// ---- Sources and sinks ---------------------------------------------------------------

// Where the codec reads from: next() makes the following bytes available.
struct LzwSource {
    void* context = nullptr;
    // Sets *data to at most `max` (max >= 1) following bytes, which stay valid until the
    // next call, and returns how many: at least 1, 0 at the end of the data, or -1 when
    // the data cannot be read.
    ptrdiff_t (*next)(void* context, size_t max, const uint8_t** data) = nullptr;
};

// Where the codec writes to.
struct LzwSink {
    void* context = nullptr;
    // Takes `size` bytes: 0, or -1 when they could not all be written.
    int (*write)(void* context, const uint8_t* data, size_t size) = nullptr;
};

// The codec's working storage (lzw.cpp): the dictionaries, the bit buffers, the output
// window. Its layout is no part of this header, so changing it recompiles lzw.cpp alone.
struct LzwState;

// What every call of the codec works in. The storage is allocated at the first call
// that needs it (about 1.2 MiB for compressing, 2.1 MiB for expanding) and kept for the
// following calls; nothing of one call's state carries over to the next. One call at a
// time.
struct LzwCodec {
    LzwCodec();   // allocates nothing
    ~LzwCodec();  // frees the storage
    // Takes other's storage; other is left as a new codec.
    LzwCodec(LzwCodec&& other) noexcept;
    LzwCodec& operator=(LzwCodec&& other) noexcept;
    LzwCodec(const LzwCodec&) = delete;
    LzwCodec& operator=(const LzwCodec&) = delete;

    std::unique_ptr<LzwState> state;  // null until the first call
};

// ---- Memory and chunked core -------------------------------------------------------

// Compresses at most `limit` bytes of `source` into `sink`. With checkGain the no-gain
// check runs every 4096 bytes read; without it the codec never gives up. A source that
// yields no byte, or a limit of 0, gives a stream of the end code and padding alone
// (4 bytes) and the result 0. The source is asked for at most limit + 1 bytes (the
// byte after the limit is read, as the format's counters count it, but not coded).
// Result: the percentage bytes written * 100 / bytes read (unsigned 32-bit,
// truncated); LzwWriteFailed when the sink refused a write or the source could not be
// read; LzwNoGain when it gave up (the sink then holds a partial stream to discard).
int16_t compressSource(LzwCodec& codec, LzwSource source, uint32_t limit,
                       bool checkGain, LzwSink sink);

// Expands one stream from `source` into `sink`, reading up to its end code (and
// possibly a few bytes beyond it: the source may be read ahead). Result: 0 after the
// end code; LzwBadStream when a string cannot be rebuilt, the stream ends before its
// end code, the source cannot be read or the sink refuses a write. The bytes expanded
// before a failure stay written.
int16_t expandSource(LzwCodec& codec, LzwSource source, LzwSink sink);

// compressSource over memory: replaces *out with the stream of the first
// min(size, limit) bytes of data. Results as compressSource (never LzwWriteFailed).
int16_t compressBuffer(LzwCodec& codec, const uint8_t* data, size_t size,
                       uint32_t limit, std::vector<uint8_t>* out,
                       bool checkGain = true);

// expandSource over memory: replaces *out with the expansion of the stream in
// data[0, size). Results as expandSource; a stream that runs off the end of the data
// before its end code gives LzwBadStream. Never reads outside data.
int16_t expandBuffer(LzwCodec& codec, const uint8_t* data, size_t size,
                     std::vector<uint8_t>* out);

// ---- Stream entry points (lzw_stream.cpp) ------------------------------------------

// Seeks `source` to `offset` from its start and compresses at most `limit` bytes of it
// onto `dest` at its current position (the no-gain check active). The caller owns,
// opens, buffers and closes both streams. Results as compressSource; a failed seek or
// a read error on the source is LzwWriteFailed too (the block must not be used).
int16_t compress(LzwCodec& codec, dos::Stream* source, dos::Stream* dest,
                 uint32_t offset, uint32_t limit);

// Expands the stream that starts at the current position of `source` onto `dest`, or
// only decodes it when dest is null; *bytes receives the bytes it decoded to. The source
// is read ahead in chunks, so its position afterwards is unspecified. Results as
// expandSource (a failed write onto dest is LzwBadStream too); a stream that decodes to
// more than `limit` bytes is LzwBadStream, and nothing beyond the limit is written.
int16_t expand(LzwCodec& codec, dos::Stream* source, dos::Stream* dest, int64_t limit, int64_t* bytes);

}  // namespace media
