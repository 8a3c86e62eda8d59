// lzw.cpp - the LZW codec over memory and chunked sources and sinks.
//
// The stream format is fixed (see lzw.h and docs/lzw-stream.md); how the dictionary is
// kept is not, and nothing of it is seen outside this file (LzwState).
//
// The compressor names each string by the slot it stands in, in a table of 131072
// slots. Every byte is settled by one step (compressStep), the only place where the
// dictionary is looked up. Whether a byte ends the current string is as good as random,
// and a mispredicted branch there would cost more than the lookup itself, so the step
// does not branch on it: it reads two bytes ahead, loads the marks of the strings that
// can follow both ways (the current string extended, or the byte's own string
// extended), and keeps one of them with conditional moves once the byte at hand is
// settled. Codes are not handled in that loop: each string it ends leaves a record, and
// the records become codes and bits in a loop of their own (CodeWriter) at the end of
// each segment and before each clear.
//
// The expander keeps, beside the prefix chain that defines every code's string, the
// place where that string already stands in the output window, and copies it forward
// from there. Codes whose chain could differ from what was written earlier (possible
// only in damaged streams) and strings that have left the window are rebuilt through
// the chain exactly as the format defines it, with its 4094-step limit.
#include "media/lzw.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(MORVANTA_LZW_ASM) && !defined(__x86_64__)
#error "MORVANTA_LZW_ASM is x86-64 assembly: configure with -DMORVANTA_LZW_ASM=OFF"
#endif

namespace media {

namespace {

// ---- Compressor dictionary ---------------------------------------------------------
//
// A string of prefix slot p and last byte b has the home slot (p * 9) XOR spread(b),
// taken modulo the table size. The factor 9 is odd, so the home slot and b determine p:
// a string standing at its home slot is marked there by b + 1 alone, and one 16-bit
// load tells whether a string is in the dictionary (its mark), is not (a free slot), or
// must be searched for (any other mark: another string holds its home slot). Such a
// string stands in the next free slot after its home, marked Displaced, with its whole
// key beside it. About 2 in 100 lookups meet a taken home slot; the others settle in
// the mark array alone. The byte strings stand 512 slots apart: one block of 256 taken
// slots would make long searches for the strings whose home slots fall into it.
constexpr uint32_t TableBits = 17;
constexpr uint32_t TableSize = 1u << TableBits;
constexpr uint32_t TableMask = TableSize - 1;
constexpr uint16_t FreeMark = 0;
constexpr uint16_t ByteStringMark = 0xFFFE;  // the slots of the byte strings
constexpr uint32_t ByteStringShift = TableBits - 8;  // byte b's string stands in slot b << 9
constexpr uint16_t DisplacedMark = 0xFFFF;   // a string away from its home slot
constexpr size_t CodeCount = 8192;
// The table holds at most CodeCount strings, so a search from a taken home slot always
// finds a free slot; a mark is a byte + 1 (at most 256) or one of the markers.
static_assert(CodeCount < TableSize && 256 < ByteStringMark && ByteStringMark < DisplacedMark);

// The compressor codes its input in segments of at most this many bytes, up to the next
// no-gain check point; their records are turned into codes at each segment's end.
constexpr size_t SegmentBytes = LzwCheckInterval;
// Records: two slots per string ended, at most one string per byte. The step writes a
// record at every byte and keeps it only when the byte ended a string (it does not
// branch on that), so there is room for one record more than a segment can keep.
constexpr size_t RecordSpace = 2 * (SegmentBytes + 1);

// ---- Buffers -------------------------------------------------------------------------

constexpr size_t OutFlushAt = 64 * 1024;    // compressed bytes gathered before a sink write
constexpr size_t OutSlack = 16 * 1024;      // room for one segment's codes (and a clear)
static_assert(OutSlack >= (SegmentBytes + 1) * LzwMaxWidth / 8 + 8);
constexpr size_t WindowSize = 2 * 1024 * 1024;  // expander output window
constexpr size_t WindowLiterals = 256;      // window[0, 256) holds the bytes 0..255
constexpr size_t WindowKeep = 512 * 1024;   // history kept when the window slides
constexpr size_t WindowSlack = 4096 + 64;   // room for one string plus over-copy
constexpr uint32_t LongestString = LzwMaxChainSteps + 1;  // bytes one chain can give

// The spread of each byte: a scattered value below the table size, so that the home
// slots of one prefix's strings lie far apart and the hash is no plain XOR of the
// bytes (with which "xab" and "xba", or "xbb" and "x", would meet in one slot). The
// values are the first 256 outputs of Marsaglia's xorshift32 generator: the shift
// triple (13, 17, 5) is one of those that give it the full period of 2^32 - 1, so the
// outputs do not repeat, and any nonzero seed will do; this one is the high half of
// the xorshift64* multiplier. The spread is no part of the stream format: other values
// give the same streams, with other collisions in the table.
struct ByteSpread {
    uint32_t value[256];
    constexpr ByteSpread() : value() {
        uint32_t x = 0x2545F491u;  // any nonzero seed
        for (int i = 0; i < 256; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            value[i] = x & TableMask;
        }
    }
};
constexpr ByteSpread byteSpread;

// The slot of the string of `byte` alone.
uint32_t byteString(uint32_t byte) { return byte << ByteStringShift; }

// The home slot of the string of `prefix` (a slot) and `byte`.
uint32_t homeSlot(uint32_t prefix, uint32_t byte) {
    return ((prefix * 9) ^ byteSpread.value[byte]) & TableMask;
}

// ---- Byte order ----------------------------------------------------------------------

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "the bit streams are read and written as 64-bit words of either byte order");

// A 64-bit value between host order and big-endian (the stream's) order.
uint64_t bigEndian64(uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap64(value);
    } else {
        return value;
    }
}

// Stores value at out as 8 big-endian bytes.
void storeBigEndian64(uint8_t* out, uint64_t value) {
    value = bigEndian64(value);
    std::memcpy(out, &value, 8);
}

// The 8 bytes at in, read as a big-endian value.
uint64_t loadBigEndian64(const uint8_t* in) {
    uint64_t value;
    std::memcpy(&value, in, 8);
    return bigEndian64(value);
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

}  // namespace

// ---- Working storage -------------------------------------------------------------------

// The codec's tables and buffers. Each part is allocated at the first call that needs
// it: a program that only expands never allocates the compressor's.
struct LzwState {
    // Compressor dictionary, about 1.1 MiB: per slot its mark, the code of the string
    // standing there and the key of a string away from its home slot; per code the slot
    // of its string; the records of strings ended but not yet written as codes.
    std::vector<uint16_t> slotMark;
    std::vector<uint16_t> slotCode;
    std::vector<uint32_t> slotKey;
    std::vector<uint32_t> codeSlot;
    std::vector<uint32_t> records;
    std::vector<uint8_t> outBuffer;  // compressed bytes not yet handed to the sink
    // Expander dictionary: per code the prefix code and last byte (the chain the
    // format defines), and a cached (window offset, length) for strings that can be
    // copied from earlier output (length 0: rebuild through the chain).
    std::vector<uint16_t> prefix;
    std::vector<uint8_t> suffix;
    std::vector<uint32_t> offset;
    std::vector<uint16_t> length;
    std::vector<uint8_t> window;  // expanded output, and the strings copied from it
};

LzwCodec::LzwCodec() = default;
LzwCodec::~LzwCodec() = default;
LzwCodec::LzwCodec(LzwCodec&& other) noexcept = default;
LzwCodec& LzwCodec::operator=(LzwCodec&& other) noexcept = default;

namespace {

// The codec's state, allocated at its first use.
LzwState& stateOf(LzwCodec& codec) {
    if (!codec.state) {
        codec.state = std::make_unique<LzwState>();
    }
    return *codec.state;
}

// ---- Memory sources and sinks ----------------------------------------------------------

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

// ---- Compressor --------------------------------------------------------------------------

// Allocates the compressor's tables at their first use, every slot free but those of
// the byte strings. Each call leaves them so again (emptyDictionary).
void prepareCompressor(LzwState& state) {
    if (state.slotMark.size() != TableSize) {
        state.slotMark.assign(TableSize, FreeMark);
        state.slotCode.assign(TableSize, 0);
        state.slotKey.assign(TableSize, 0);
        state.codeSlot.assign(CodeCount, 0);
        state.records.assign(RecordSpace, 0);
        for (uint32_t b = 0; b < 256; ++b) {
            state.slotMark[byteString(b)] = ByteStringMark;
            state.slotCode[byteString(b)] = static_cast<uint16_t>(b);
        }
    }
    if (state.outBuffer.size() != OutFlushAt + OutSlack) {
        state.outBuffer.assign(OutFlushAt + OutSlack, 0);
    }
}

// The compressor's tables, as the loops use them.
struct Dictionary {
    uint16_t* mark;      // per slot: FreeMark, a home string's last byte + 1, or a marker
    uint16_t* code;      // per slot: the code of the string standing there
    uint32_t* key;       // per slot holding a displaced string: prefix slot << 8 | byte
    uint32_t* codeSlot;  // per code: the slot of its string
};

// Frees the slots of codes 258 up to `end`, the entries made since the last clear.
void emptyDictionary(const Dictionary& dict, uint32_t end) {
    for (uint32_t c = LzwFirstFreeCode; c < end; ++c) {
        dict.mark[dict.codeSlot[c]] = FreeMark;
    }
}

// The search beyond a taken home slot `home` for the string (current, byte). Returns
// the slot of that string when it is in the dictionary; otherwise enters it in the
// next free slot, adds its record and returns the slot of the byte's string. The table
// never holds more than 8192 strings, so a free slot is always found.
uint32_t searchAway(const Dictionary& dict, uint32_t current, uint32_t byte, uint32_t home,
                    uint32_t*& record) {
    uint32_t key = current << 8 | byte;
    for (uint32_t slot = (home + 1) & TableMask;; slot = (slot + 1) & TableMask) {
        uint16_t mark = dict.mark[slot];
        if (mark == FreeMark) {
            dict.mark[slot] = DisplacedMark;
            dict.key[slot] = key;
            record[0] = current;
            record[1] = slot;
            record += 2;
            return byteString(byte);
        }
        if (mark == DisplacedMark && dict.key[slot] == key) {
            return slot;
        }
    }
}

// What the compressor knows ahead of the byte at hand: the current string, the home
// slot of it and that byte and the mark found there, and the home slot (and mark) of
// the following string if that byte extends the current one.
struct Lookahead {
    uint32_t current;
    uint32_t home;
    uint32_t mark;
    uint32_t nextHome;
    uint32_t nextMark;
};

// The lookahead for the byte at q with the current string `current` (reads q[0], q[1]).
Lookahead lookAhead(const Dictionary& dict, uint32_t current, const uint8_t* q) {
    Lookahead a;
    a.current = current;
    a.home = homeSlot(current, q[0]);
    a.mark = dict.mark[a.home];
    a.nextHome = homeSlot(a.home, q[1]);
    a.nextMark = dict.mark[a.nextHome];
    return a;
}

// Replaces `hit` by `miss` and moves `record` past the record just written when `mark`
// is not `want` (the byte at hand ended the current string), without a branch on it.
void keepOnMiss(uint32_t mark, uint32_t want, Lookahead& hit, const Lookahead& miss,
                uint32_t*& record) {
#if defined(MORVANTA_LZW_ASM)
    // GCC compiles the portable form below into branches, which mispredict at about
    // every second string end; the conditional moves are written out instead, in two
    // groups so that the loop's values still fit in registers.
    asm("cmp %[mark], %[want]\n\t"
        "cmovne %[current], %[hitCurrent]\n\t"
        "cmovne %[home], %[hitHome]\n\t"
        "cmovne %[newMark], %[hitMark]"
        : [hitCurrent] "+&r"(hit.current), [hitHome] "+&r"(hit.home), [hitMark] "+&r"(hit.mark)
        : [mark] "r"(mark), [want] "r"(want), [current] "r"(miss.current),
          [home] "r"(miss.home), [newMark] "r"(miss.mark)
        : "cc");
    uint32_t* const next = record + 2;
    asm("cmp %[mark], %[want]\n\t"
        "cmovne %[nextHome], %[hitNextHome]\n\t"
        "cmovne %[nextMark], %[hitNextMark]\n\t"
        "cmovne %[next], %[record]"
        : [hitNextHome] "+&r"(hit.nextHome), [hitNextMark] "+&r"(hit.nextMark),
          [record] "+&r"(record)
        : [mark] "r"(mark), [want] "r"(want), [nextHome] "r"(miss.nextHome),
          [nextMark] "r"(miss.nextMark), [next] "r"(next)
        : "cc");
#else
    if (mark != want) {
        hit = miss;
        record += 2;
    }
#endif
}

// The one lookup of the compressor: settles the byte at q with the lookahead `a` made
// for it, and returns the lookahead for the byte at q + 1 (reading q[1] and q[2]).
// - The string (current, byte) stands at its home slot (the mark is byte + 1): it
//   becomes the current string.
// - The home slot is free: the string is entered there, its record is kept (the slots
//   of the current string and of the new one), and the byte's own string becomes the
//   current string.
// - Another string holds the home slot (rare): searchAway settles the byte.
// At most one record is kept per byte; one is written at `record` in any case.
inline Lookahead compressStep(const Dictionary& dict, const Lookahead& a, const uint8_t* q,
                              uint32_t*& record) {
    const uint32_t byte = q[0];
    const uint32_t want = byte + 1;
    // Neither the string nor a free slot: both factors are below 1 << 16, so the
    // product is 0 only when one of them is.
    if (__builtin_expect((a.mark ^ want) * a.mark != 0, 0)) {
        return lookAhead(dict, searchAway(dict, a.current, byte, a.home, record), q + 1);
    }
    // The entry for a free home slot. Made on a hit too, where it writes the mark that
    // stands there already and a record that is not kept: the same stores either way,
    // and no branch.
    record[0] = a.current;
    record[1] = a.home;
    dict.mark[a.home] = static_cast<uint16_t>(want);
    // The lookahead after a hit continues the one made a byte ago (nothing was entered
    // on a hit); after a miss the byte's own string starts. Both read the table as it
    // stands after the entry above, which the byte's own string may already extend.
    Lookahead hit{a.home, a.nextHome, a.nextMark, homeSlot(a.nextHome, q[2]), 0};
    hit.nextMark = dict.mark[hit.nextHome];
    const Lookahead miss = lookAhead(dict, byteString(byte), q + 1);
    keepOnMiss(a.mark, want, hit, miss, record);
    return hit;
}

// Codes the bytes [q, end) after the current string `current` and returns the current
// string after them; adds a record per string ended, at most one per byte. Each step
// reads two bytes past the byte it codes: q[0] up to end[1] must be readable. Kept
// out of line so that the compiler has every register for the loop.
[[gnu::noinline]] uint32_t compressRun(const Dictionary dict, uint32_t current,
                                       const uint8_t* q, const uint8_t* const end,
                                       uint32_t*& record) {
    if (q == end) {
        return current;
    }
    uint32_t* out = record;  // a local whose address is never taken stays in a register
    Lookahead a = lookAhead(dict, current, q);
    for (; q != end; ++q) {
        a = compressStep(dict, a, q, out);
    }
    record = out;
    return a.current;
}

// Codes the bytes [q, end) of a span that ends at spanEnd (end <= spanEnd), as
// compressRun. The bytes within two of the span's end are coded from a copy followed by
// zeros: the lookahead made from those zeros is never used, as the next run starts its
// own.
uint32_t compressSpan(const Dictionary& dict, uint32_t current, const uint8_t* q,
                      const uint8_t* end, const uint8_t* spanEnd, uint32_t*& record) {
    const uint8_t* direct = spanEnd - q > 2 ? std::min(end, spanEnd - 2) : q;
    current = compressRun(dict, current, q, direct, record);
    if (direct == end) {
        return current;
    }
    uint8_t tail[4] = {};  // at most two bytes and the two read past them
    const size_t left = static_cast<size_t>(end - direct);
    std::memcpy(tail, direct, left);
    return compressRun(dict, current, tail, tail + left, record);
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

// Turns records into codes: the written string's code at the current width, the next
// code given to the entered string, and the widening and the clear of the format.
struct CodeWriter {
    BitWriter bits;
    unsigned width = LzwMinWidth;
    uint32_t highest = (1u << LzwMinWidth) - 1;  // the highest code of the width
    uint32_t nextFree = LzwFirstFreeCode;

    // Sets the width and its highest code.
    void setWidth(unsigned w) {
        width = w;
        highest = (1u << w) - 1;
    }

    // One record: writes the code of the string at slot `written`, gives the next free
    // code to the string entered at slot `entered`; then widens, or at 13 bits writes
    // the clear code (still 13 bits wide) and starts again at 9 bits.
    void add(const Dictionary& dict, uint32_t written, uint32_t entered) {
        bits.put(dict.code[written], width);
        dict.code[entered] = static_cast<uint16_t>(nextFree);
        dict.codeSlot[nextFree] = entered;
        if (++nextFree > highest) {
            if (width < LzwMaxWidth) {
                setWidth(width + 1);
            } else {
                bits.put(LzwClearCode, width);
                setWidth(LzwMinWidth);
                nextFree = LzwFirstFreeCode;
            }
        }
    }

    // Writes the records [record, end).
    void write(const Dictionary dict, const uint32_t* record, const uint32_t* end) {
        // Copies whose address is never taken stay in registers: the bytes stored through
        // the output pointer could otherwise be the dictionary's pointers or this writer.
        CodeWriter local = *this;
        for (; record != end; record += 2) {
            local.add(dict, record[0], record[1]);
        }
        *this = local;
    }

    // The end of the stream after the last string: its code, the widening the expander
    // makes at this same point (one entry behind), the end code and three codes 0. The
    // last partial byte is left out (put() has written every whole byte).
    void finish(uint32_t lastCode) {
        bits.put(lastCode, width);
        if (nextFree == highest && width < LzwMaxWidth) {
            setWidth(width + 1);
        }
        finishEmpty();
    }

    // The end code and three codes 0, all there is of a stream with no byte coded.
    void finishEmpty() {
        bits.put(LzwEndCode, width);
        for (int i = 0; i < 3; ++i) {
            bits.put(0, width);
        }
    }
};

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

// ---- Expander ------------------------------------------------------------------------------

// Allocates the expander's tables at their first use and sets them as every stream
// starts: no entry made, the byte codes standing in the window's literal area.
void prepareExpander(LzwState& state) {
    if (state.prefix.size() != CodeCount) {
        state.prefix.resize(CodeCount);
        state.suffix.resize(CodeCount);
        state.offset.resize(CodeCount);
        state.length.resize(CodeCount);
    }
    // The chain tables start zeroed so that a damaged stream that names codes never
    // entered rebuilds the same bytes on every run.
    std::fill(state.prefix.begin(), state.prefix.end(), 0);
    std::fill(state.suffix.begin(), state.suffix.end(), 0);
    std::fill(state.length.begin(), state.length.end(), 0);
    if (state.window.size() != WindowSize) {
        state.window.assign(WindowSize, 0);
    }
    // A byte code is a one-byte string standing in the window's literal area, so that
    // every code the expander copies takes the same path.
    for (uint32_t c = 0; c < 256; ++c) {
        state.window[c] = static_cast<uint8_t>(c);
        state.offset[c] = c;
        state.length[c] = 1;
    }
}

}  // namespace

int16_t compressSource(LzwCodec& codec, LzwSource source, uint32_t limit,
                       bool checkGain, LzwSink sink) {
    LzwState& state = stateOf(codec);
    prepareCompressor(state);
    const Dictionary dict{state.slotMark.data(), state.slotCode.data(), state.slotKey.data(),
                          state.codeSlot.data()};
    uint32_t* const records = state.records.data();
    uint32_t* record = records;
    uint8_t* const outBase = state.outBuffer.data();
    CodeWriter writer{BitWriter{outBase}};
    uint64_t flushed = 0;  // bytes handed to the sink

    auto writeRecords = [&]() {
        writer.write(dict, records, record);
        record = records;
    };
    auto flush = [&]() -> bool {
        size_t n = static_cast<size_t>(writer.bits.out - outBase);
        if (n > 0 && sink.write(sink.context, outBase, n) != 0) {
            return false;
        }
        flushed += n;
        writer.bits.out = outBase;
        return true;
    };
    auto written = [&]() -> uint64_t {
        return flushed + static_cast<uint64_t>(writer.bits.out - outBase);
    };
    // The next free code, counting the records not yet written.
    auto entries = [&]() -> uint32_t {
        return writer.nextFree + static_cast<uint32_t>(record - records) / 2;
    };
    // Every way out leaves the table as prepareCompressor made it.
    auto finish = [&](int16_t result) -> int16_t {
        writeRecords();
        emptyDictionary(dict, writer.nextFree);
        return result;
    };

    uint64_t index = 0;      // bytes coded so far = index of the next byte
    uint64_t bytesRead = 0;  // as the format counts: coded bytes, plus the one past the limit
    SpanReader reader{source, uint64_t{limit} + 1};

    int got = limit == 0 ? 0 : reader.fetch();
    if (got < 0) {
        return finish(LzwWriteFailed);
    }
    if (got == 0) {
        writer.finishEmpty();
    } else {
        uint32_t current = byteString(*reader.p++);  // the slot of the current string
        index = 1;
        uint64_t nextCheck = LzwCheckInterval - 1;  // index whose reading makes a multiple
        for (;;) {
            if (reader.p == reader.end) {
                got = reader.fetch();
                if (got < 0) {
                    return finish(LzwWriteFailed);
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
                    return finish(flush() ? LzwNoGain : LzwWriteFailed);
                }
            }
            if (static_cast<size_t>(writer.bits.out - outBase) >= OutFlushAt && !flush()) {
                return finish(LzwWriteFailed);
            }
            // One segment: up to the span's end, the limit or the next check point.
            uint64_t room = std::min<uint64_t>({static_cast<uint64_t>(reader.end - reader.p),
                                                uint64_t{limit} - index, nextCheck - index});
            const uint8_t* q = reader.p;
            const uint8_t* const segmentEnd = q + room;
            while (q != segmentEnd) {
                // At most one entry per byte: a run ends by the entry that fills the
                // dictionary at the latest.
                size_t run = std::min<size_t>(static_cast<size_t>(segmentEnd - q),
                                              LzwMaxCode + 1 - entries());
                current = compressSpan(dict, current, q, q + run, reader.end, record);
                q += run;
                if (entries() > LzwMaxCode) {
                    writeRecords();  // ends with the clear code
                    emptyDictionary(dict, LzwMaxCode + 1);
                }
            }
            writeRecords();
            index += room;
            reader.p = segmentEnd;
        }
        bytesRead = index;
        writer.finish(dict.code[current]);
    }
    if (!flush()) {
        return finish(LzwWriteFailed);
    }
    uint32_t read32 = static_cast<uint32_t>(bytesRead);
    if (read32 == 0) {
        return finish(0);
    }
    uint32_t percent = static_cast<uint32_t>(flushed) * 100u / read32;
    return finish(static_cast<int16_t>(std::min<uint32_t>(percent, 32767)));
}

int16_t expandSource(LzwCodec& codec, LzwSource source, LzwSink sink) {
    LzwState& state = stateOf(codec);
    prepareExpander(state);
    uint16_t* const prefix = state.prefix.data();
    uint8_t* const suffix = state.suffix.data();
    uint32_t* const offset = state.offset.data();
    uint16_t* const length = state.length.data();
    uint8_t* const win = state.window.data();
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
