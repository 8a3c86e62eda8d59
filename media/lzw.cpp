// lzw.cpp - the LZW codec over memory and chunked sources and sinks.
//
// The stream format is fixed (see lzw.h); how the dictionary is kept is not. The
// compressor keeps its strings in a sparse open-addressed table and names each string
// by the slot it stands in, not by its code: a string found in the table becomes the
// current string without waiting for any load, so the lookups of a string's bytes run
// ahead of one another, and only the end of a string (its code written) costs a
// mispredicted branch. The used-slot bitmap is small enough to stay in the first-level
// cache, so that branch is settled quickly; the codes are only read when written. The
// run of found strings is followed by a small loop of its own (followHits), which keeps
// the path per byte short.
// The expander keeps, beside the prefix chain that defines every code's string, the
// place where that string already stands in the output window, and copies it forward
// from there. Codes whose chain could differ from what was written earlier (possible
// only in damaged streams) and strings that have left the window are rebuilt through
// the chain exactly as the format defines it, with its 4094-step limit.
#include "media/lzw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace media {

namespace {

// ---- Compressor dictionary ---------------------------------------------------------

// 131072 slots for the 256 byte strings and at most 7934 entries: a lookup meets a
// collision (a mispredicted branch) rarely. Each slot is one 64-bit word: its tag in
// the low half, its code in the high half, so that a hit needs one load and the code
// written at the end of a string stands in a line that lookup has just read.
//
// A string (prefix slot p, byte b) has the tag (p * 9) XOR spread(b), where spread(b)
// is a scattered 17-bit value with b in bits 21-28 (p * 9 < 1 << 21): its low 17 bits
// are its home slot, and tag and string determine each other. A byte string's tag has
// bit 29 set, which no lookup's tag has. Whether a slot is used is kept apart in the
// bitmap; a tag or code of an unused slot is never read.
constexpr uint32_t TableBits = 17;
constexpr uint32_t TableSize = 1u << TableBits;
constexpr uint32_t TableMask = TableSize - 1;
constexpr uint32_t RootShift = TableBits - 8;  // the string of byte b stands in slot b << 9
constexpr uint32_t ByteShift = 21;             // a tag's byte field (slot * 9 < 1 << 21)
constexpr uint32_t RootTag = 1u << 29;         // a byte string's tag: matches no lookup
constexpr uint32_t InverseOf9 = 0x38E38E39u;   // 9 * InverseOf9 == 1 (mod 1 << 32)

// ---- Buffers -------------------------------------------------------------------------

constexpr size_t OutFlushAt = 64 * 1024;    // compressed bytes gathered before a sink write
constexpr size_t OutSlack = 16 * 1024;      // room for one 4096-byte segment's codes
constexpr size_t WindowSize = 2 * 1024 * 1024;  // expander output window
constexpr size_t WindowLiterals = 256;      // window[0, 256) holds the bytes 0..255
constexpr size_t WindowKeep = 512 * 1024;   // history kept when the window slides
constexpr size_t WindowSlack = 4096 + 64;   // room for one string plus over-copy
constexpr size_t CodeCount = 8192;
constexpr uint32_t LongestString = LzwMaxChainSteps + 1;  // bytes one chain can give

// The home slot of (prefix slot, byte) is (prefix * 9) XOR a scattered value of the
// byte: a few cheap operations on the path from one lookup to the next. The odd factor
// maps prefix slots one to one onto home slots for each byte, and keeps the hash from
// being a plain XOR of the bytes' values (with which "xab" and "xba", or "xbb" and "x",
// would meet in one slot).
struct ByteSpread {
    uint32_t value[256];
    constexpr ByteSpread() : value() {
        uint32_t x = 0x2545F491u;
        for (int i = 0; i < 256; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            value[i] = x & (TableSize - 1);
        }
    }
};
constexpr ByteSpread byteSpread;

void storeBigEndian64(uint8_t* out, uint64_t value) {
    value = __builtin_bswap64(value);
    std::memcpy(out, &value, 8);
}

uint64_t loadBigEndian64(const uint8_t* in) {
    uint64_t value;
    std::memcpy(&value, in, 8);
    return __builtin_bswap64(value);
}

// Copies len (>= 1) bytes forward in 16-byte pieces; src + len <= dst, and up to 15
// bytes past either end may be touched (the window has slack for it).
void copyForward(uint8_t* dst, const uint8_t* src, size_t len) {
    uint8_t first[16];
    std::memcpy(first, src, 16);
    std::memcpy(dst, first, 16);
    for (size_t i = 16; i < len; i += 16) {
        uint8_t piece[16];
        std::memcpy(piece, src + i, 16);
        std::memcpy(dst + i, piece, 16);
    }
}

// The bit writer of the compressor: acc holds `bits` pending bits in its low end.
struct BitWriter {
    uint8_t* out;
    uint64_t acc = 0;
    unsigned bits = 0;

    // Appends one code and writes out the whole bytes (8 bytes stored, fewer kept).
    void put(uint32_t code, unsigned width) {
        acc = (acc << width) | code;
        bits += width;
        storeBigEndian64(out, acc << (64 - bits));
        out += bits >> 3;
        bits &= 7;
    }
};

// The memory source: one span of at most `max` bytes per call.
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t used = 0;
};

ptrdiff_t memoryNext(void* context, size_t max, const uint8_t** data) {
    auto* source = static_cast<MemorySource*>(context);
    size_t n = std::min(max, source->size - source->used);
    *data = source->data + source->used;
    source->used += n;
    return static_cast<ptrdiff_t>(n);
}

int vectorWrite(void* context, const uint8_t* data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), data, data + size);
    return 0;
}

// Allocates the compressor's table. The slots of the byte strings keep their tag and
// code for good: their used bits are set again at every clear, so no entry lands there.
void prepareCompressor(LzwCodec& codec) {
    if (codec.slotEntry.size() != TableSize) {
        codec.slotUsed.assign(TableSize / 64, 0);
        codec.slotEntry.assign(TableSize, 0);
        for (uint32_t b = 0; b < 256; ++b) {
            codec.slotEntry[b << RootShift] = uint64_t{b} << 32 | RootTag;
        }
    }
    if (codec.outBuffer.size() != OutFlushAt + OutSlack) {
        codec.outBuffer.assign(OutFlushAt + OutSlack, 0);
    }
}

bool slotIsUsed(const uint64_t* used, uint32_t slot) {
    return ((used[slot >> 6] >> (slot & 63)) & 1) != 0;
}

// Empties the compressor's dictionary: every slot unused but those of the byte strings.
// Tags and codes of unused slots are never read, so only the bitmap is cleared.
void clearSlots(uint64_t* used) {
    std::memset(used, 0, TableSize / 8);
    for (uint32_t b = 0; b < 256; ++b) {
        used[(b << RootShift) >> 6] |= uint64_t{1} << ((b << RootShift) & 63);
    }
}

// The lookup spread of each byte: its scattered value and the byte itself, to be
// combined with (prefix slot * 9) into a string's tag.
struct TagSpread {
    uint32_t value[256];
    constexpr TagSpread() : value() {
        for (uint32_t b = 0; b < 256; ++b) {
            value[b] = byteSpread.value[b] | b << ByteShift;
        }
    }
};
constexpr TagSpread tagSpread;

void prepareExpander(LzwCodec& codec) {
    if (codec.prefix.size() != CodeCount) {
        codec.prefix.resize(CodeCount);
        codec.suffix.resize(CodeCount);
        codec.offset.resize(CodeCount);
        codec.length.resize(CodeCount);
    }
    // The chain tables start zeroed so that a damaged stream that names codes never
    // entered rebuilds the same bytes on every run.
    std::fill(codec.prefix.begin(), codec.prefix.end(), 0);
    std::fill(codec.suffix.begin(), codec.suffix.end(), 0);
    std::fill(codec.length.begin(), codec.length.end(), 0);
    if (codec.window.size() != WindowSize) {
        codec.window.assign(WindowSize, 0);
    }
    // A byte code is a one-byte string standing in the window's literal area, so that
    // every code the expander copies takes the same path.
    for (uint32_t c = 0; c < 256; ++c) {
        codec.window[c] = static_cast<uint8_t>(c);
        codec.offset[c] = c;
        codec.length[c] = 1;
    }
}

// Follows the strings found at their home slots, from the one whose slot * 9 is *cur9,
// through the bytes [q, end): returns the pointer past the first byte whose string is
// not at its home slot (its tag in *tag, *cur9 the slot * 9 of its prefix), or nullptr
// when every one was (*cur9 that of the last string).
const uint8_t* followHits(const uint8_t* q, const uint8_t* end, const uint64_t* used,
                          const uint64_t* entry, uint32_t* cur9, uint32_t* tag) {
    uint32_t h = *cur9;
    while (q != end) {
        uint32_t t = h ^ tagSpread.value[*q++];
        uint32_t slot = t & TableMask;
        if (!slotIsUsed(used, slot) || static_cast<uint32_t>(entry[slot]) != t) {
            *cur9 = h;
            *tag = t;
            return q;
        }
        h = slot * 9;
    }
    *cur9 = h;
    return nullptr;
}

// The compressor's source reader: hands out spans, never more than `allowed` bytes.
struct SpanReader {
    LzwSource source;
    uint64_t allowed;
    uint64_t taken = 0;
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;

    // Fetches the next span: 1 got bytes, 0 at the end, -1 on a read error.
    int fetch() {
        if (taken >= allowed) {
            return 0;
        }
        const uint8_t* data = nullptr;
        ptrdiff_t n = source.next(source.context, allowed - taken, &data);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        p = data;
        end = data + n;
        taken += static_cast<uint64_t>(n);
        return 1;
    }
};

}  // namespace

int16_t compressSource(LzwCodec& codec, LzwSource source, uint32_t limit,
                       bool checkGain, LzwSink sink) {
    prepareCompressor(codec);
    uint64_t* const used = codec.slotUsed.data();
    uint64_t* const entry = codec.slotEntry.data();
    clearSlots(used);
    uint8_t* const outBase = codec.outBuffer.data();
    BitWriter writer{outBase};
    uint64_t flushed = 0;  // bytes handed to the sink

    auto flush = [&]() -> bool {
        size_t n = static_cast<size_t>(writer.out - outBase);
        if (n > 0 && sink.write(sink.context, outBase, n) != 0) {
            return false;
        }
        flushed += n;
        writer.out = outBase;
        return true;
    };
    auto written = [&]() -> uint64_t {
        return flushed + static_cast<uint64_t>(writer.out - outBase);
    };

    unsigned width = LzwMinWidth;
    uint32_t highest = (1u << width) - 1;
    uint32_t nextFree = LzwFirstFreeCode;
    uint32_t cur9 = 0;       // the slot of the current string, times 9
    uint64_t index = 0;      // bytes coded so far = index of the next byte
    uint64_t bytesRead = 0;  // as the format counts: coded bytes, plus the one past the limit
    SpanReader reader{source, uint64_t{limit} + 1};

    int got = limit == 0 ? 0 : reader.fetch();
    if (got < 0) {
        return LzwWriteFailed;
    }
    if (got > 0) {
        cur9 = (uint32_t{*reader.p++} << RootShift) * 9;
        index = 1;
        uint64_t nextCheck = LzwCheckInterval - 1;  // index whose reading makes a multiple
        for (;;) {
            if (reader.p == reader.end) {
                got = reader.fetch();
                if (got < 0) {
                    return LzwWriteFailed;
                }
                if (got == 0) {
                    break;
                }
            }
            if (index == limit) {  // the byte past the limit was read, not coded
                ++index;
                break;
            }
            if (index == nextCheck) {
                nextCheck += LzwCheckInterval;
                if (checkGain && written() > index + 1) {
                    return flush() ? LzwNoGain : LzwWriteFailed;
                }
            }
            if (static_cast<size_t>(writer.out - outBase) >= OutFlushAt && !flush()) {
                return LzwWriteFailed;
            }
            // One segment: up to the span's end, the limit or the next check point.
            uint64_t room = std::min<uint64_t>({static_cast<uint64_t>(reader.end - reader.p),
                                                uint64_t{limit} - index, nextCheck - index});
            const uint8_t* q = reader.p;
            const uint8_t* const segmentEnd = q + room;
            BitWriter bits = writer;  // a local copy stays in registers
            for (;;) {
                uint32_t tag;
                q = followHits(q, segmentEnd, used, entry, &cur9, &tag);
                if (q == nullptr) {
                    q = segmentEnd;
                    break;
                }
                uint32_t slot = tag & TableMask;
                if (slotIsUsed(used, slot)) {
                    // Collision: linear probing up to the string or a free slot.
                    bool found = false;
                    for (;;) {
                        slot = (slot + 1) & TableMask;
                        if (!slotIsUsed(used, slot)) {
                            break;
                        }
                        if (static_cast<uint32_t>(entry[slot]) == tag) {
                            found = true;
                            break;
                        }
                    }
                    if (found) {
                        cur9 = slot * 9;
                        continue;
                    }
                }
                // The end of the current string: its code written, the new string
                // entered in the free slot.
                used[slot >> 6] |= uint64_t{1} << (slot & 63);
                entry[slot] = uint64_t{nextFree} << 32 | tag;
                ++nextFree;
                bits.put(static_cast<uint32_t>(entry[cur9 * InverseOf9] >> 32), width);
                cur9 = ((tag >> ByteShift) << RootShift) * 9;
                if (nextFree > highest) {
                    if (width < LzwMaxWidth) {
                        ++width;
                        highest = (1u << width) - 1;
                    } else {
                        bits.put(LzwClearCode, width);
                        width = LzwMinWidth;
                        highest = (1u << width) - 1;
                        nextFree = LzwFirstFreeCode;
                        clearSlots(used);
                    }
                }
            }
            writer = bits;
            index += room;
            reader.p = segmentEnd;
        }
        bytesRead = index;
        writer.put(static_cast<uint32_t>(entry[cur9 * InverseOf9] >> 32), width);
        if (nextFree == highest && width < LzwMaxWidth) {
            ++width;  // the expander widens at this same point, one entry behind
        }
    }
    writer.put(LzwEndCode, width);
    for (int i = 0; i < 3; ++i) {
        writer.put(0, width);
    }
    // Whole bytes only: the last partial byte of the padding is dropped (put() has
    // already written every whole byte).
    if (!flush()) {
        return LzwWriteFailed;
    }
    uint32_t read32 = static_cast<uint32_t>(bytesRead);
    if (read32 == 0) {
        return 0;
    }
    uint32_t percent = static_cast<uint32_t>(flushed) * 100u / read32;
    return static_cast<int16_t>(std::min<uint32_t>(percent, 32767));
}

int16_t expandSource(LzwCodec& codec, LzwSource source, LzwSink sink) {
    prepareExpander(codec);
    uint16_t* const prefix = codec.prefix.data();
    uint8_t* const suffix = codec.suffix.data();
    uint32_t* const offset = codec.offset.data();
    uint16_t* const length = codec.length.data();
    uint8_t* const win = codec.window.data();
    size_t pos = WindowLiterals;        // next output byte in the window
    size_t flushedTo = WindowLiterals;  // window bytes before this went to the sink

    auto flush = [&]() -> bool {
        if (pos > flushedTo && sink.write(sink.context, win + flushedTo, pos - flushedTo) != 0) {
            return false;
        }
        flushedTo = pos;
        return true;
    };

    // Bit reader: acc holds `bits` valid bits at its top (next bit is bit 63).
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    uint64_t acc = 0;
    unsigned bits = 0;

    unsigned width = LzwMinWidth;
    uint32_t highest = (1u << width) - 1;
    uint32_t nextFree = LzwFirstFreeCode;
    bool firstCode = true;
    uint32_t prev = 0;
    uint8_t lastFirst = 0;
    size_t lastPos = 0;  // where the previous code's bytes start in the window
    uint8_t stack[LongestString + 1];

    // Rebuilds a string through its prefix chain onto the window at pos.
    auto rebuild = [&](uint32_t code) -> bool {
        size_t n = 0;
        int steps = 0;
        while (code > 255) {
            if (++steps > LzwMaxChainSteps) {
                return false;
            }
            stack[n++] = suffix[code];
            code = prefix[code];
        }
        stack[n++] = static_cast<uint8_t>(code);
        while (n > 0) {
            win[pos++] = stack[--n];
        }
        return true;
    };
    // Copies the string of a byte or a clean entry from the window, or rebuilds it.
    auto emit = [&](uint32_t code) -> bool {
        uint32_t len = code < nextFree ? length[code] : 0;
        if (len - 1 >= LongestString) {  // 0 (not clean) or too long for a chain
            return len == 0 ? rebuild(code) : false;
        }
        copyForward(win + pos, win + offset[code], len);
        pos += len;
        return true;
    };

    for (;;) {
        // Refill: eight bytes at once while they are there, else byte by byte.
        if (end - p >= 8) {
            acc |= loadBigEndian64(p) >> bits;
            p += (63 - bits) >> 3;
            bits |= 56;
        } else if (bits < width) {
            while (bits <= 56) {
                if (p == end) {
                    const uint8_t* data = nullptr;
                    ptrdiff_t n = source.next(source.context, SIZE_MAX, &data);
                    if (n <= 0) {
                        break;  // end of the data, or a read error
                    }
                    p = data;
                    end = data + n;
                }
                acc |= uint64_t{*p++} << (56 - bits);
                bits += 8;
            }
            if (bits < width) {
                flush();
                return LzwBadStream;  // the stream ended before its end code
            }
        }
        uint32_t code = static_cast<uint32_t>(acc >> (64 - width));
        acc <<= width;
        bits -= width;

        if (code == LzwEndCode) {
            return flush() ? 0 : LzwBadStream;
        }
        if (pos + WindowSlack > WindowSize) {
            // Slide: hand the window to the sink, keep the last WindowKeep bytes.
            if (!flush()) {
                return LzwBadStream;
            }
            size_t shift = pos - WindowLiterals - WindowKeep;
            std::memmove(win + WindowLiterals, win + pos - WindowKeep, WindowKeep);
            pos = WindowLiterals + WindowKeep;
            flushedTo = pos;
            lastPos -= shift;
            for (size_t c = LzwFirstFreeCode; c < CodeCount; ++c) {
                if (length[c] != 0) {
                    if (offset[c] < WindowLiterals + shift) {
                        length[c] = 0;  // gone from the window: rebuild from the chain
                    } else {
                        offset[c] -= static_cast<uint32_t>(shift);
                    }
                }
            }
        }
        if (firstCode) {
            firstCode = false;
            lastFirst = static_cast<uint8_t>(code);
            lastPos = pos;
            win[pos++] = lastFirst;
            prev = code;
            continue;
        }
        if (code == LzwClearCode) {
            firstCode = true;
            width = LzwMinWidth;
            highest = (1u << width) - 1;
            nextFree = LzwFirstFreeCode;
            continue;
        }
        size_t start = pos;
        bool ok;
        if (code < nextFree) {
            ok = emit(code);
        } else {  // the string being defined now: the previous one and its first byte
            ok = emit(prev);
            win[pos++] = lastFirst;
        }
        if (!ok) {
            pos = start;
            flush();
            return LzwBadStream;
        }
        lastFirst = win[start];
        if (nextFree <= highest) {
            prefix[nextFree] = static_cast<uint16_t>(prev);
            suffix[nextFree] = lastFirst;
            // The new string stands in the window as the previous code's bytes and the
            // first byte of this one; that copy is its true string only when the
            // previous code's own string was (a byte or a clean entry).
            bool clean = prev < nextFree && length[prev] != 0;
            length[nextFree] = clean ? static_cast<uint16_t>(start - lastPos + 1) : 0;
            offset[nextFree] = static_cast<uint32_t>(lastPos);
            ++nextFree;
            if (nextFree == highest && width < LzwMaxWidth) {
                ++width;
                highest = (1u << width) - 1;
            }
        }
        prev = code;
        lastPos = start;
    }
}

int16_t compressBuffer(LzwCodec& codec, const uint8_t* data, size_t size, uint32_t limit,
                       std::vector<uint8_t>* out, bool checkGain) {
    out->clear();
    MemorySource memory{data, size};
    return compressSource(codec, LzwSource{&memory, memoryNext}, limit, checkGain,
                          LzwSink{out, vectorWrite});
}

int16_t expandBuffer(LzwCodec& codec, const uint8_t* data, size_t size,
                     std::vector<uint8_t>* out) {
    out->clear();
    MemorySource memory{data, size};
    return expandSource(codec, LzwSource{&memory, memoryNext}, LzwSink{out, vectorWrite});
}

}  // namespace media
