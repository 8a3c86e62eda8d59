// Tests of the LZW codec: the stream is a stored format, so the codec is held bit for
// bit against a reference codec that follows docs/lzw-stream.md rule by rule, against
// hand-built code streams at every width change, and against damaged streams.
#include "media/lzw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Reference codec ---------------------------------------------------------------
// docs/lzw-stream.md, section by section, written to be read beside it rather than for
// speed: the dictionary is a map from (code, byte) to code, the bits are packed and
// unpacked one code at a time, and a string is rebuilt by following its prefix codes.
// Every choice it makes is one the page states: no byte to compress gives the end code
// and its padding alone (result 0), the reader's entries start as prefix 0 and byte 0,
// and a stream that ends before its end code fails.
namespace reference {

constexpr uint32_t ClearCode = 256;
constexpr uint32_t EndCode = 257;
constexpr uint32_t FirstFreeCode = 258;
constexpr int MinWidth = 9;
constexpr int MaxWidth = 13;

// The highest code a width can carry: 2^width - 1.
uint32_t highestCode(int width) { return (1u << width) - 1; }

// "Bits": codes packed most significant bit first; only whole bytes are written.
struct BitWriter {
    Bytes* out;
    uint64_t pending = 0;  // the low `count` bits are not written yet
    int count = 0;
    uint32_t bytesWritten = 0;

    void write(uint32_t code, int width) {
        pending = pending << width | code;
        count += width;
        while (count >= 8) {
            count -= 8;
            out->push_back(static_cast<uint8_t>(pending >> count));
            ++bytesWritten;
        }
    }
};

struct BitReader {
    const Bytes& in;
    size_t next = 0;
    uint64_t pending = 0;  // the low `count` bits are not read yet
    int count = 0;

    // The next code of `width` bits; false when the data ends before it.
    bool read(int width, uint32_t* code) {
        while (count < width) {
            if (next == in.size()) return false;
            pending = pending << 8 | in[next++];
            count += 8;
        }
        count -= width;
        *code = static_cast<uint32_t>(pending >> count) & highestCode(width);
        return true;
    }
};

// "Writing (compression)" and "Giving up". checkpoints, when given, receives the bytes
// written at every check point.
int16_t compress(const Bytes& source, uint32_t limit, Bytes* out, bool checkGain = true,
                 std::vector<uint32_t>* checkpoints = nullptr) {
    out->clear();
    BitWriter bits{out};
    int width = MinWidth;
    uint32_t nextFree = FirstFreeCode;
    std::unordered_map<uint32_t, uint32_t> dictionary;  // (code << 8 | byte) -> code
    size_t taken = 0;
    uint32_t bytesRead = 0;  // bytes taken, the first counting 1
    auto take = [&](uint32_t* byte) {
        if (taken == source.size()) return false;
        *byte = source[taken++];
        ++bytesRead;
        return true;
    };
    auto endAndPadding = [&] {
        bits.write(EndCode, width);
        for (int i = 0; i < 3; ++i) bits.write(0, width);
    };

    uint32_t current;
    if (limit == 0 || !take(&current)) {
        endAndPadding();
        return 0;
    }
    uint32_t byte;
    while (take(&byte)) {
        if (bytesRead - 1 == limit) break;  // the byte after the limit: counted, not coded
        if (bytesRead % 4096 == 0) {
            if (checkpoints) checkpoints->push_back(bits.bytesWritten);
            if (checkGain && bits.bytesWritten > bytesRead) return -2;
        }
        auto found = dictionary.find(current << 8 | byte);
        if (found != dictionary.end()) {
            current = found->second;
            continue;
        }
        dictionary[current << 8 | byte] = nextFree++;
        bits.write(current, width);
        current = byte;
        if (nextFree > highestCode(width)) {
            if (width < MaxWidth) {
                ++width;
            } else {
                bits.write(ClearCode, width);
                width = MinWidth;
                nextFree = FirstFreeCode;
                dictionary.clear();
            }
        }
    }
    bits.write(current, width);
    if (nextFree == highestCode(width) && width < MaxWidth) ++width;
    endAndPadding();
    return static_cast<int16_t>(bits.bytesWritten * 100u / bytesRead);
}

// "Reading (expansion)" and "Damaged streams".
int16_t expand(const Bytes& source, Bytes* out) {
    out->clear();
    BitReader bits{source};
    std::vector<uint32_t> prefix(8192, 0);
    std::vector<uint8_t> lastByte(8192, 0);
    int width = MinWidth;
    uint32_t nextFree = FirstFreeCode;
    bool firstCode = true;
    uint32_t previous = 0;
    uint8_t lastFirst = 0;
    // Appends the string of a code, rebuilt by following prefix codes down to a byte; a
    // chain of more than 4094 steps cannot be rebuilt (nothing is appended then).
    auto rebuild = [&](uint32_t code) {
        const size_t start = out->size();
        for (int steps = 0; code > 255; code = prefix[code]) {
            if (++steps > 4094) {
                out->resize(start);
                return false;
            }
            out->push_back(lastByte[code]);
        }
        out->push_back(static_cast<uint8_t>(code));
        std::reverse(out->begin() + static_cast<ptrdiff_t>(start), out->end());
        return true;
    };
    for (;;) {
        uint32_t code;
        if (!bits.read(width, &code)) return -1;
        if (code == EndCode) return 0;
        if (firstCode) {
            firstCode = false;
            out->push_back(static_cast<uint8_t>(code));
            previous = code;
            lastFirst = static_cast<uint8_t>(code);
            continue;
        }
        if (code == ClearCode) {
            firstCode = true;
            width = MinWidth;
            nextFree = FirstFreeCode;
            continue;
        }
        const size_t start = out->size();
        if (code < nextFree) {
            if (!rebuild(code)) return -1;
        } else {  // the string being defined right now
            if (!rebuild(previous)) return -1;
            out->push_back(lastFirst);
        }
        lastFirst = (*out)[start];
        if (nextFree <= highestCode(width)) {
            prefix[nextFree] = previous;
            lastByte[nextFree] = lastFirst;
            ++nextFree;
            if (nextFree == highestCode(width) && width < MaxWidth) ++width;
        }
        previous = code;
    }
}

}  // namespace reference

// ---- Helpers -----------------------------------------------------------------------

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Packs (code, width) pairs most significant bit first; a final partial byte is dropped.
Bytes pack(const std::vector<std::pair<uint32_t, int>>& codes) {
    Bytes out;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc = (acc << width) | code;
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

// The width of the n-th code written since a start or a clear: the compressor widens
// after entering 511, 1023, 2047 and 4095, i.e. after its 254th, 766th, 1790th and
// 3838th code.
int widthOfCode(int n) {
    if (n < 254) return 9;
    if (n < 766) return 10;
    if (n < 1790) return 11;
    if (n < 3838) return 12;
    return 13;
}

// A de Bruijn sequence over bytes: every pair of neighbours occurs once, so the
// compressor never finds a pair in its dictionary and writes one code per byte.
const Bytes& deBruijn() {
    static const Bytes sequence = [] {
        Bytes s;
        for (int a = 0; a < 256; ++a) {
            s.push_back(static_cast<uint8_t>(a));
            for (int b = a + 1; b < 256; ++b) {
                s.push_back(static_cast<uint8_t>(a));
                s.push_back(static_cast<uint8_t>(b));
            }
        }
        s.push_back(0);
        return s;
    }();
    return sequence;
}

// The stream the compressor must write for the first `length` bytes of deBruijn().
Bytes expectedDeBruijnStream(size_t length) {
    const Bytes& s = deBruijn();
    std::vector<std::pair<uint32_t, int>> codes;
    int sinceClear = 0;
    for (size_t i = 0; i + 1 < length; ++i) {
        codes.emplace_back(s[i], widthOfCode(sinceClear));
        if (++sinceClear == 7934) {  // code 8191 entered: clear at 13 bits
            codes.emplace_back(256, 13);
            sinceClear = 0;
        }
    }
    codes.emplace_back(s[length - 1], widthOfCode(sinceClear));
    int endWidth = widthOfCode(sinceClear + 1);
    codes.emplace_back(257, endWidth);
    for (int i = 0; i < 3; ++i) codes.emplace_back(0, endWidth);
    return pack(codes);
}

Bytes randomBytes(size_t size, uint32_t seed, int range = 256) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng() % range);
    return out;
}

// Words from a small vocabulary with spaces and line ends: compresses like prose.
Bytes textLike(size_t size, uint32_t seed) {
    static const char* words[] = {"the ", "backup ", "disk ", "file ", "block ", "of ",
                                  "catalog ", "and ", "restore ", "a ", "set ", "\n",
                                  "compress ", "DIRECTORY ", "C:\\UTIL\\", "EDIT.COM "};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        const char* w = words[rng() % 16];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(size);
    return out;
}

// Runs of random lengths of a few byte values.
Bytes runs(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), 1 + rng() % 300, static_cast<uint8_t>(rng() % 4 * 60));
    }
    out.resize(size);
    return out;
}

struct Input {
    std::string name;
    Bytes data;
};

std::vector<Input> inputTable() {
    std::vector<Input> table;
    for (size_t size : {1u, 2u, 3u, 100u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u,
                        12288u, 70000u}) {
        table.push_back({"random" + std::to_string(size), randomBytes(size, 1000 + size)});
        table.push_back({"text" + std::to_string(size), textLike(size, 2000 + size)});
    }
    table.push_back({"random-few-values", randomBytes(50000, 7, 5)});
    table.push_back({"runs", runs(120000, 3)});
    table.push_back({"all-equal-4096", Bytes(4096, 0xAA)});
    table.push_back({"all-equal-300000", Bytes(300000, 0)});
    table.push_back({"text-307200", textLike(307200, 9)});
    table.push_back({"de-bruijn", Bytes(deBruijn().begin(), deBruijn().begin() + 20000)});
    return table;
}

// ---- Fixture -----------------------------------------------------------------------

class LzwTest : public ::testing::Test {
protected:
    media::LzwCodec codec;

    // Expands and requires success and the given bytes back.
    void expectRoundTrip(const Bytes& stream, const Bytes& original, const std::string& name) {
        Bytes back;
        ASSERT_EQ(media::expandBuffer(codec, stream.data(), stream.size(), &back), 0) << name;
        ASSERT_EQ(back, original) << name;
    }
};

// ---- Worked example and edges ------------------------------------------------------

TEST_F(LzwTest, AbcGivesTheSevenBytes) {
    Bytes abc = bytesOf("abc");
    Bytes out;
    EXPECT_EQ(media::compressBuffer(codec, abc.data(), abc.size(), 300000, &out), 233);
    EXPECT_EQ(out, (Bytes{0x30, 0x98, 0x8C, 0x70, 0x10, 0x00, 0x00}));
    expectRoundTrip(out, abc, "abc");
}

TEST_F(LzwTest, NothingToCompressGivesEndCodeAndPadding) {
    // 257 and three zeros at 9 bits; the last 4 bits are dropped.
    const Bytes endOnly{0x80, 0x80, 0x00, 0x00};
    Bytes data = bytesOf("xyz");
    Bytes out;
    EXPECT_EQ(media::compressBuffer(codec, data.data(), 0, 1000, &out), 0);
    EXPECT_EQ(out, endOnly);
    EXPECT_EQ(media::compressBuffer(codec, data.data(), data.size(), 0, &out), 0);
    EXPECT_EQ(out, endOnly);
    expectRoundTrip(endOnly, Bytes{}, "end code first");
}

TEST_F(LzwTest, RoundTripTable) {
    struct Case {
        std::string name;
        Bytes data;
        uint32_t limit;
        size_t coded;  // bytes the stream must hold
    };
    Bytes text = textLike(20000, 5);
    std::vector<Case> cases = {
        {"empty", {}, 307200, 0},
        {"one byte", {0x41}, 307200, 1},
        {"limit 1", text, 1, 1},
        {"limit below the data", text, 12345, 12345},
        {"limit at a check point", text, 8192, 8192},
        {"source ends before the limit", text, 307200, text.size()},
        {"limit equals the data", text, 20000, 20000},
        {"all equal bytes", Bytes(100000, 'z'), 307200, 100000},
    };
    for (const Case& c : cases) {
        Bytes out, refOut;
        int16_t result = media::compressBuffer(codec, c.data.data(), c.data.size(), c.limit, &out);
        EXPECT_GE(result, 0) << c.name;
        EXPECT_EQ(reference::compress(c.data, c.limit, &refOut), result) << c.name;
        EXPECT_EQ(out, refOut) << c.name;
        expectRoundTrip(out, Bytes(c.data.begin(), c.data.begin() + c.coded), c.name);
    }
}

// ---- Widths, clears and the end-of-stream widening ---------------------------------

TEST_F(LzwTest, EveryWidthChangeAndClearAtItsExactCode) {
    // With one code per byte, the input length fixes the code count m written in the
    // loop; these lengths end on each side of every width change (the end code at 10
    // bits after a final 9-bit code for m = 253, ...), right after the next free code
    // reached 8191 (m = 7933, end code at 13 bits), at the clear and after two clears.
    for (int m : {0, 1, 252, 253, 254, 255, 764, 765, 766, 767, 1788, 1789, 1790, 1791,
                  3836, 3837, 3838, 3839, 7932, 7933, 7934, 7935, 7936, 15867, 15868,
                  15869, 20000}) {
        size_t length = static_cast<size_t>(m) + 1;
        const Bytes data(deBruijn().begin(), deBruijn().begin() + length);
        Bytes out;
        int16_t result = media::compressBuffer(codec, data.data(), data.size(), 307200, &out,
                                               false);
        EXPECT_GE(result, 0) << m;
        ASSERT_EQ(out, expectedDeBruijnStream(length)) << "codes in the loop: " << m;
        expectRoundTrip(out, data, "de Bruijn " + std::to_string(m));
    }
}

// ---- The fast codec against the reference ----------------------------------------

TEST_F(LzwTest, SameStreamsAsTheReference) {
    for (const Input& input : inputTable()) {
        for (bool checkGain : {true, false}) {
            for (uint32_t limit : {307200u, 5000u}) {
                Bytes out, refOut;
                int16_t result = media::compressBuffer(codec, input.data.data(),
                                                       input.data.size(), limit, &out, checkGain);
                int16_t expected = reference::compress(input.data, limit, &refOut, checkGain);
                std::string what = input.name + (checkGain ? " check" : " nocheck") +
                                   " limit " + std::to_string(limit);
                ASSERT_EQ(result, expected) << what;
                ASSERT_EQ(out, refOut) << what;
                if (result >= 0) {
                    size_t coded = std::min<size_t>(input.data.size(), limit);
                    expectRoundTrip(out, Bytes(input.data.begin(), input.data.begin() + coded),
                                    what);
                }
            }
        }
    }
}

TEST_F(LzwTest, RandomDataGivesUpAtTheFirstCheckPoint) {
    Bytes data = randomBytes(307200, 11);
    Bytes out;
    EXPECT_EQ(media::compressBuffer(codec, data.data(), data.size(), 307200, &out), media::LzwNoGain);
    EXPECT_GT(out.size(), 4096u);  // the partial stream written up to the check point
    EXPECT_LT(out.size(), 8192u);
}

TEST_F(LzwTest, EqualCountsAtACheckPointGoOn) {
    // Distinct pairs (expensive) followed by zeros (cheap): find the split where exactly
    // 4096 bytes have been written when the 4096th byte is read, and one where more
    // have been written.
    int equalAt = -1, overAt = -1;
    for (int split = 1500; split < 4000 && (equalAt < 0 || overAt < 0); ++split) {
        Bytes data(deBruijn().begin(), deBruijn().begin() + split);
        data.resize(12000, 0);
        Bytes refOut;
        std::vector<uint32_t> checkpoints;
        reference::compress(data, 307200, &refOut, false, &checkpoints);
        ASSERT_FALSE(checkpoints.empty());
        if (checkpoints[0] == 4096 && equalAt < 0) equalAt = split;
        if (checkpoints[0] == 4097 && overAt < 0) overAt = split;
    }
    ASSERT_GT(equalAt, 0) << "no split gives equal counts";
    ASSERT_GT(overAt, 0);
    for (auto [split, givesUp] : {std::pair{equalAt, false}, std::pair{overAt, true}}) {
        Bytes data(deBruijn().begin(), deBruijn().begin() + split);
        data.resize(12000, 0);
        Bytes out, refOut;
        int16_t result = media::compressBuffer(codec, data.data(), data.size(), 307200, &out);
        EXPECT_EQ(result, reference::compress(data, 307200, &refOut)) << split;
        EXPECT_EQ(out, refOut) << split;
        if (givesUp) {
            EXPECT_EQ(result, media::LzwNoGain) << split;
        } else {
            EXPECT_GE(result, 0) << split;
            expectRoundTrip(out, data, "equal counts");
        }
    }
}

// ---- Damaged and hand-made streams -------------------------------------------------

TEST_F(LzwTest, TruncatedStreamsFailCleanly) {
    for (const Bytes& data : {bytesOf("abc"), textLike(6000, 1), Bytes(deBruijn().begin(),
                                                                      deBruijn().begin() + 9000)}) {
        Bytes stream;
        ASSERT_GE(media::compressBuffer(codec, data.data(), data.size(), 307200, &stream, false), 0);
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            Bytes part(stream.begin(), stream.begin() + cut);
            Bytes back, refBack;
            int16_t result = media::expandBuffer(codec, part.data(), part.size(), &back);
            // Only a cut into the padding (three codes, at most 39 bits) may still
            // expand, and then completely.
            if (result == 0) {
                ASSERT_GE(cut + 5, stream.size()) << "cut at " << cut;
                ASSERT_EQ(back, data) << "cut at " << cut;
            } else {
                ASSERT_EQ(result, media::LzwBadStream) << "cut at " << cut;
            }
            ASSERT_EQ(result, reference::expand(part, &refBack)) << "cut at " << cut;
            ASSERT_EQ(back, refBack) << "cut at " << cut;
        }
    }
}

TEST_F(LzwTest, FlippedBytesExpandAsTheReference) {
    Bytes data = textLike(5000, 2);
    data.insert(data.end(), deBruijn().begin(), deBruijn().begin() + 3000);
    Bytes stream;
    ASSERT_GE(media::compressBuffer(codec, data.data(), data.size(), 307200, &stream, false), 0);
    for (size_t i = 0; i < stream.size(); ++i) {
        for (uint8_t flip : {0xFF, 0x01, 0x80}) {
            Bytes damaged = stream;
            damaged[i] ^= flip;
            Bytes back, refBack;
            int16_t result = media::expandBuffer(codec, damaged.data(), damaged.size(), &back);
            ASSERT_EQ(result, reference::expand(damaged, &refBack)) << "byte " << i;
            ASSERT_EQ(back, refBack) << "byte " << i;
        }
    }
}

// Random code sequences at the widths the expander reads them: codes below, at and
// above the next free code, clears, clears in a row, first codes above 255.
TEST_F(LzwTest, RandomCodeStreamsExpandAsTheReference) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        std::vector<std::pair<uint32_t, int>> codes;
        int width = 9;
        uint32_t nextFree = 258, highest = 511;
        bool first = true;
        int count = 50 + static_cast<int>(rng() % 3000);
        for (int i = 0; i < count; ++i) {
            uint32_t pick = rng() % 100;
            uint32_t code;
            if (pick < 2) code = 256;
            else if (pick < 40) code = rng() % 256;
            else if (pick < 80) code = 258 + rng() % (nextFree - 258 + 1);
            else if (pick < 90) code = nextFree;
            else code = rng() % (highest + 1);
            if (code == 257) code = 0;
            codes.emplace_back(code, width);
            if (first) {
                first = false;
            } else if (code == 256) {
                first = true;
                width = 9;
                nextFree = 258;
                highest = 511;
            } else if (nextFree <= highest) {
                ++nextFree;
                if (nextFree == highest && width < 13) {
                    ++width;
                    highest = (1u << width) - 1;
                }
            }
        }
        codes.emplace_back(257, width);
        for (int i = 0; i < 3; ++i) codes.emplace_back(0, width);
        Bytes stream = pack(codes);
        Bytes back, refBack;
        int16_t result = media::expandBuffer(codec, stream.data(), stream.size(), &back);
        ASSERT_EQ(result, reference::expand(stream, &refBack)) << "seed " << seed;
        ASSERT_EQ(back, refBack) << "seed " << seed;
    }
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Bytes junk = randomBytes(seed * 7, seed);
        Bytes back, refBack;
        int16_t result = media::expandBuffer(codec, junk.data(), junk.size(), &back);
        ASSERT_EQ(result, reference::expand(junk, &refBack)) << "junk " << seed;
        ASSERT_EQ(back, refBack) << "junk " << seed;
    }
}

// A chain longer than 4094 steps cannot be rebuilt: the codes 97, 258, 259, ... each
// name the string being defined, one byte longer each time.
TEST_F(LzwTest, ChainLimitFailsWhereTheFormatFails) {
    auto stream = [](std::vector<uint32_t> list) {
        std::vector<std::pair<uint32_t, int>> codes;
        for (size_t i = 0; i < list.size(); ++i) {
            codes.emplace_back(list[i], widthOfCode(static_cast<int>(i)));
        }
        int w = widthOfCode(static_cast<int>(list.size()));
        codes.emplace_back(257, w);
        for (int i = 0; i < 3; ++i) codes.emplace_back(0, w);
        return pack(codes);
    };
    auto growing = [](uint32_t last) {
        std::vector<uint32_t> list{97};
        for (uint32_t c = 258; c <= last; ++c) list.push_back(c);
        return list;
    };
    struct Case {
        std::string name;
        std::vector<uint32_t> codes;
        int16_t result;
    };
    std::vector<Case> cases;
    cases.push_back({"4096 bytes from the string being defined", growing(4352), 0});
    cases.push_back({"4097 bytes from the string being defined", growing(4353), -1});
    auto reuse = growing(4351);  // entry 4351 is 4095 bytes long
    reuse.push_back(4351);      // 4094 steps: fine, and enters 4352 (4096 bytes)
    cases.push_back({"4095 bytes by an entered code", reuse, 0});
    reuse.push_back(4352);  // 4095 steps
    cases.push_back({"4096 bytes by an entered code", reuse, -1});
    for (const Case& c : cases) {
        Bytes s = stream(c.codes);
        Bytes back, refBack;
        EXPECT_EQ(media::expandBuffer(codec, s.data(), s.size(), &back), c.result) << c.name;
        EXPECT_EQ(reference::expand(s, &refBack), c.result) << c.name;
        EXPECT_EQ(back, refBack) << c.name;
    }
}

// Output beyond the expander's window: strings entered before a long run are used
// again after it, far back in the output.
TEST_F(LzwTest, LongOutputAndFarBackStrings) {
    Bytes text = textLike(3000, 4);
    Bytes data = text;
    data.insert(data.end(), 3000000, 'q');
    data.insert(data.end(), text.begin(), text.end());
    Bytes more = textLike(2000000, 8);
    data.insert(data.end(), more.begin(), more.end());
    Bytes out, refOut;
    int16_t result = media::compressBuffer(codec, data.data(), data.size(), UINT32_MAX, &out, false);
    EXPECT_EQ(result, reference::compress(data, UINT32_MAX, &refOut, false));
    ASSERT_EQ(out, refOut);
    expectRoundTrip(out, data, "long");
}

// Sources that fail after some bytes and sinks that refuse writes: the calls fail with
// -1, never report success over a short or lost stream.
struct FailingSource {
    const Bytes* data;
    size_t used = 0;
    size_t failAt;  // bytes handed out before the read error
};

ptrdiff_t failingNext(void* context, size_t max, const uint8_t** out) {
    auto* source = static_cast<FailingSource*>(context);
    if (source->used >= source->failAt) return -1;
    size_t n = std::min({max, size_t{1000}, source->failAt - source->used,
                         source->data->size() - source->used});
    *out = source->data->data() + source->used;
    source->used += n;
    return static_cast<ptrdiff_t>(n);
}

struct LimitedSink {
    Bytes bytes;
    size_t room;
};

int limitedWrite(void* context, const uint8_t* data, size_t size) {
    auto* sink = static_cast<LimitedSink*>(context);
    if (sink->bytes.size() + size > sink->room) return -1;
    sink->bytes.insert(sink->bytes.end(), data, data + size);
    return 0;
}

TEST_F(LzwTest, ReadAndWriteFailuresAreFailures) {
    Bytes text = textLike(200000, 6);
    Bytes stream;
    ASSERT_GE(media::compressBuffer(codec, text.data(), text.size(), UINT32_MAX, &stream), 0);
    for (size_t failAt : {size_t{0}, size_t{1}, size_t{5000}, size_t{150000}}) {
        FailingSource source{&text, 0, failAt};
        LimitedSink sink{{}, SIZE_MAX};
        EXPECT_EQ(media::compressSource(codec, {&source, failingNext}, UINT32_MAX, true,
                                        {&sink, limitedWrite}),
                  media::LzwWriteFailed)
            << failAt;
        FailingSource compressed{&stream, 0, std::min(failAt, stream.size() / 2)};
        LimitedSink out{{}, SIZE_MAX};
        EXPECT_EQ(media::expandSource(codec, {&compressed, failingNext}, {&out, limitedWrite}),
                  media::LzwBadStream)
            << failAt;
    }
    for (size_t room : {size_t{0}, size_t{10}, stream.size() - 1}) {
        FailingSource source{&text, 0, SIZE_MAX};
        LimitedSink sink{{}, room};
        EXPECT_EQ(media::compressSource(codec, {&source, failingNext}, UINT32_MAX, true,
                                        {&sink, limitedWrite}),
                  media::LzwWriteFailed)
            << room;
        FailingSource compressed{&stream, 0, SIZE_MAX};
        LimitedSink out{{}, room};
        EXPECT_EQ(media::expandSource(codec, {&compressed, failingNext}, {&out, limitedWrite}),
                  media::LzwBadStream)
            << room;
    }
    // Small chunks from the source give the same stream and expansion as one span.
    FailingSource source{&text, 0, SIZE_MAX};
    LimitedSink sink{{}, SIZE_MAX};
    ASSERT_GE(media::compressSource(codec, {&source, failingNext}, UINT32_MAX, true,
                                    {&sink, limitedWrite}), 0);
    EXPECT_EQ(sink.bytes, stream);
    FailingSource compressed{&stream, 0, SIZE_MAX};
    LimitedSink out{{}, SIZE_MAX};
    ASSERT_EQ(media::expandSource(codec, {&compressed, failingNext}, {&out, limitedWrite}), 0);
    EXPECT_EQ(out.bytes, text);
}

// Hands out the data in spans of `chunk` bytes, each copied to a buffer of its own and
// followed there by bytes that differ from the data's next ones: a codec reading past a
// span sees wrong bytes.
struct SpanSource {
    const Bytes* data;
    size_t chunk;
    size_t used = 0;
    Bytes span;
};

ptrdiff_t spanNext(void* context, size_t max, const uint8_t** out) {
    auto* source = static_cast<SpanSource*>(context);
    size_t n = std::min({max, source->chunk, source->data->size() - source->used});
    auto from = source->data->begin() + static_cast<ptrdiff_t>(source->used);
    source->span.assign(from, from + static_cast<ptrdiff_t>(n));
    for (size_t i = 0; i < 8; ++i) {
        size_t next = source->used + n + i;
        uint8_t differs = next < source->data->size() ? static_cast<uint8_t>(~(*source->data)[next])
                                                      : uint8_t{0x5A};
        source->span.push_back(differs);
    }
    source->used += n;
    *out = source->span.data();
    return static_cast<ptrdiff_t>(n);
}

TEST_F(LzwTest, AnySpanSizeGivesTheSameStream) {
    // The compressor looks two bytes ahead within a span: spans too short for that, and
    // span ends next to check points, clears (de Bruijn data, one code per byte, clears
    // after 7934 codes; the no-gain check off) and the limit, change nothing.
    struct Case {
        Bytes data;
        bool checkGain;
    };
    for (const Case& c : {Case{textLike(40000, 12), true}, Case{runs(40000, 4), true},
                          Case{Bytes(deBruijn().begin(), deBruijn().begin() + 32000), false}}) {
        Bytes whole;
        ASSERT_GE(media::compressBuffer(codec, c.data.data(), c.data.size(), 30000, &whole,
                                        c.checkGain),
                  0);
        for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{4095},
                             size_t{4097}}) {
            SpanSource source{&c.data, chunk, 0, {}};
            LimitedSink sink{{}, SIZE_MAX};
            ASSERT_GE(media::compressSource(codec, {&source, spanNext}, 30000, c.checkGain,
                                            {&sink, limitedWrite}),
                      0)
                << chunk;
            EXPECT_EQ(sink.bytes, whole) << chunk;
        }
    }
}

TEST_F(LzwTest, CodecIsReusableAcrossCalls) {
    // Every way out of a call - success, giving up, a failed write - leaves the codec
    // ready to give the same stream as a fresh one.
    Bytes a = textLike(50000, 1), b = randomBytes(3000, 2), given = randomBytes(20000, 3);
    Bytes outA, outB, again, discarded;
    ASSERT_GE(media::compressBuffer(codec, a.data(), a.size(), 307200, &outA), 0);
    ASSERT_GE(media::compressBuffer(codec, b.data(), b.size(), 307200, &outB), 0);
    ASSERT_EQ(media::compressBuffer(codec, given.data(), given.size(), 307200, &discarded),
              media::LzwNoGain);
    FailingSource source{&a, 0, SIZE_MAX};
    LimitedSink full{{}, 100};
    ASSERT_EQ(media::compressSource(codec, {&source, failingNext}, UINT32_MAX, true,
                                    {&full, limitedWrite}),
              media::LzwWriteFailed);
    ASSERT_GE(media::compressBuffer(codec, a.data(), a.size(), 307200, &again), 0);
    EXPECT_EQ(outA, again);
    media::LzwCodec fresh;
    Bytes freshB;
    ASSERT_GE(media::compressBuffer(fresh, b.data(), b.size(), 307200, &freshB), 0);
    EXPECT_EQ(outB, freshB);
}

TEST_F(LzwTest, MovedCodecKeepsWorking) {
    // The working storage moves with the codec; the codec moved from allocates anew.
    Bytes data = textLike(30000, 13), before, after, again, back;
    ASSERT_GE(media::compressBuffer(codec, data.data(), data.size(), 307200, &before), 0);
    media::LzwCodec moved = std::move(codec);
    ASSERT_GE(media::compressBuffer(moved, data.data(), data.size(), 307200, &after), 0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(media::expandBuffer(moved, after.data(), after.size(), &back), 0);
    EXPECT_EQ(back, data);
    ASSERT_GE(media::compressBuffer(codec, data.data(), data.size(), 307200, &again), 0);
    EXPECT_EQ(again, before);
}

}  // namespace
