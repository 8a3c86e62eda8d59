// streams_test.cpp - buffered streams on a caller's 16,384-byte buffer, and PRN.
#include <stdlib.h>

#include <cstring>
#include <random>

#include "tests/platform/platform_fixture.h"

namespace {

class StreamTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c");
        load("C=" + top + "/c", top + "/c");
        // Fills the source bytes with a pattern that does not repeat on a short period: byte i is
        // (i * 7919) >> 5 cut to 8 bits, so byte 1 is 247 and byte 2 is 494 & 255 = 238.
        for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>((i * 7919) >> 5);
    }
    // The printer tests set MORVANTA_PRINTER; clearing it here keeps a printer file or command
    // from reaching the next test.
    void TearDown() override {
        unsetenv("MORVANTA_PRINTER");
        PlatformTest::TearDown();
    }
    // One 16,384-byte buffer serves every stream in a test; streams share it only one after
    // another, each closed before the next is opened.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(16384);
    // Large enough for the round trip's pieces, which add up to 94,157 bytes, and for the
    // 50,000-byte files of the seek tests.
    uint8_t data[100000];
};

TEST_F(StreamTest, RoundTripInPiecesOfEverySize) {
    // Pieces that straddle, fill and exceed the buffer.
    const size_t pieces[] = {1, 3, 16383, 16384, 16385, 5000, 1, 40000};
    dos::Stream out;
    ASSERT_EQ(dos::streamOpen(&out, "DATA.BIN", "wb"), 0);
    dos::streamSetBuffer(&out, buffer.data(), buffer.size());
    size_t at = 0;
    // The pieces run 1, 3, 16383, 16384 and 16385 bytes, so writes end just inside, exactly on and
    // just past a buffer boundary, and the 40,000-byte piece is larger than two whole buffers.
    for (size_t piece : pieces) {
        ASSERT_EQ(dos::streamWrite(&out, data + at, piece), piece);
        at += piece;
        // The position counts bytes still held in the buffer, so it equals the running total even
        // before any flush.
        EXPECT_EQ(dos::streamTell(&out), static_cast<int32_t>(at));
    }
    ASSERT_EQ(dos::streamClose(&out), 0);
    ASSERT_EQ(read("c/DATA.BIN"), std::string(reinterpret_cast<char*>(data), at));

    dos::Stream in;
    ASSERT_EQ(dos::streamOpen(&in, "DATA.BIN", "rb"), 0);
    dos::streamSetBuffer(&in, buffer.data(), buffer.size());
    // Ten spare bytes give the read past the end room to land.
    std::vector<uint8_t> back(at + 10);
    size_t got = 0;
    for (size_t piece : pieces) {
        ASSERT_EQ(dos::streamRead(&in, back.data() + got, piece), piece);
        got += piece;
        EXPECT_EQ(dos::streamTell(&in), static_cast<int32_t>(got));
    }
    // End of file is not set by reading exactly up to the last byte; only the next read, which
    // returns 0, sets it, as with fread.
    EXPECT_FALSE(dos::streamEof(&in));
    EXPECT_EQ(dos::streamRead(&in, back.data(), 10), 0u);
    EXPECT_TRUE(dos::streamEof(&in));
    EXPECT_EQ(dos::streamGetc(&in), -1);
    EXPECT_FALSE(dos::streamError(&in));
    EXPECT_EQ(std::memcmp(back.data(), data, at), 0);
    EXPECT_EQ(dos::streamClose(&in), 0);
}

TEST_F(StreamTest, SeekAndUpdateWithoutTruncating) {
    file("c/FILE.BIN", std::string(reinterpret_cast<char*>(data), 50000));
    dos::Stream s;
    ASSERT_EQ(dos::streamOpen(&s, "FILE.BIN", "r+b"), 0);
    dos::streamSetBuffer(&s, buffer.data(), buffer.size());
    uint8_t byte[4];
    ASSERT_EQ(dos::streamRead(&s, byte, 4), 4u);  // reads ahead a whole buffer
    EXPECT_EQ(std::memcmp(byte, data, 4), 0);
    ASSERT_EQ(dos::streamWrite(&s, "WXYZ", 4), 4u);  // lands at offset 4
    ASSERT_EQ(dos::streamSeek(&s, 30000, dos::SeekSet), 0);
    ASSERT_EQ(dos::streamWrite(&s, "middle", 6), 6u);
    EXPECT_EQ(dos::streamTell(&s), 30006);
    // From 30006, minus 6 is 30000, so the read gets back the bytes just written through the
    // buffer.
    ASSERT_EQ(dos::streamSeek(&s, -6, dos::SeekCur), 0);
    char word[7] = {};
    ASSERT_EQ(dos::streamRead(&s, word, 6), 6u);
    EXPECT_STREQ(word, "middle");
    // Two before the end of 50,000 bytes is 49998; getc reads that byte and putc then overwrites
    // 49999, so the file keeps its length.
    ASSERT_EQ(dos::streamSeek(&s, -2, dos::SeekEnd), 0);
    EXPECT_EQ(dos::streamGetc(&s), data[49998]);
    ASSERT_EQ(dos::streamPutc(&s, 'E'), 'E');
    ASSERT_EQ(dos::streamClose(&s), 0);

    std::string expected(reinterpret_cast<char*>(data), 50000);
    expected.replace(4, 4, "WXYZ");
    expected.replace(30000, 6, "middle");
    expected[49999] = 'E';
    EXPECT_EQ(read("c/FILE.BIN"), expected);
}

TEST_F(StreamTest, APositionBeyondTheLargestDosFileCannotBeTold) {
    // A block header may ask for the last byte a DOS file can have; writing there and
    // one past it must not overflow the position.
    dos::Stream s;
    ASSERT_EQ(dos::streamOpen(&s, "FAR.BIN", "wb"), 0);
    dos::streamSetBuffer(&s, buffer.data(), buffer.size());
    ASSERT_EQ(dos::streamSeek(&s, INT32_MAX - 1, dos::SeekSet), 0);
    ASSERT_EQ(dos::streamWrite(&s, "x", 1), 1u);
    // Writing the byte at INT32_MAX - 1 leaves the position at INT32_MAX, the largest value an
    // int32_t can hold.
    EXPECT_EQ(dos::streamTell(&s), INT32_MAX);
    ASSERT_EQ(dos::streamWrite(&s, "y", 1), 1u);
    // The write is still accepted, but the position INT32_MAX + 1 cannot be returned as an
    // int32_t, so the tell reports -1.
    EXPECT_EQ(dos::streamTell(&s), -1);
    dos::streamClose(&s);
}

TEST_F(StreamTest, AppendWritesAtTheEndAndCreates) {
    file("c/LOG.TXT", "one\n");
    for (int i = 0; i < 2; ++i) {
        dos::Stream s;
        ASSERT_EQ(dos::streamOpen(&s, "LOG.TXT", "ab"), 0);
        dos::streamSetBuffer(&s, buffer.data(), buffer.size());
        EXPECT_EQ(dos::streamPrintf(&s, "line %d of %s\n", i, "log"), 14);
        ASSERT_EQ(dos::streamClose(&s), 0);
    }
    EXPECT_EQ(read("c/LOG.TXT"), "one\nline 0 of log\nline 1 of log\n");
    dos::Stream s;
    // Mode "a" creates a file that does not exist yet.
    ASSERT_EQ(dos::streamOpen(&s, "NEW.TXT", "a"), 0);
    dos::streamPrintf(&s, "%s", "fresh");
    ASSERT_EQ(dos::streamClose(&s), 0);
    EXPECT_EQ(read("c/NEW.TXT"), "fresh");

    // Lines come back as fgets gives them.
    ASSERT_EQ(dos::streamOpen(&s, "LOG.TXT", "r"), 0);
    char line[8];
    std::vector<std::string> lines;
    while (dos::streamGets(&s, line, sizeof line) != nullptr) lines.push_back(line);
    dos::streamClose(&s);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "line 0 ", "of log\n", "line 1 ",
                                              "of log\n"}));
}

TEST_F(StreamTest, ModesAreEnforced) {
    dos::Stream s;
    EXPECT_EQ(dos::streamOpen(&s, "MISSING.TXT", "rb"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
    // An unknown mode letter refuses the open.
    EXPECT_EQ(dos::streamOpen(&s, "X.TXT", "q"), -1);
    file("c/RO.TXT", "keep");
    ASSERT_EQ(dos::streamOpen(&s, "RO.TXT", "rb"), 0);
    // A stream opened only for reading writes nothing and sets its error flag.
    EXPECT_EQ(dos::streamWrite(&s, "no", 2), 0u);
    EXPECT_TRUE(dos::streamError(&s));
    dos::streamClose(&s);
    // w+b empties the file, so only "abc" remains afterwards.
    ASSERT_EQ(dos::streamOpen(&s, "RO.TXT", "w+b"), 0);  // truncates
    dos::streamWrite(&s, "abc", 3);
    ASSERT_EQ(dos::streamSeek(&s, 0, dos::SeekSet), 0);
    char back[4] = {};
    EXPECT_EQ(dos::streamRead(&s, back, 3), 3u);
    EXPECT_STREQ(back, "abc");
    dos::streamClose(&s);
    EXPECT_EQ(read("c/RO.TXT"), "abc");
}

TEST_F(StreamTest, VerifyFlushesEveryWrittenFile) {
    dos::setVerify(true);
    dos::Stream s;
    ASSERT_EQ(dos::streamOpen(&s, "V.BIN", "wb"), 0);
    // No buffer is set here, so the stream uses its own buffering.
    dos::streamWrite(&s, data, 1000);
    EXPECT_EQ(dos::streamCommit(&s), 0);
    EXPECT_EQ(dos::streamClose(&s), 0);
    // Verify is turned off again so it does not affect later tests.
    dos::setVerify(false);
    EXPECT_EQ(read("c/V.BIN").size(), 1000u);
}

TEST_F(StreamTest, PrinterAppendsToAFile) {
    setenv("MORVANTA_PRINTER", (top + "/printed.txt").c_str(), 1);
    file("printed.txt", "before\n");
    dos::Stream s;
    // Upper case, lower case and a drive path with PRN all reach the printer file, each appended
    // after the previous text.
    for (const char* name : {"PRN", "prn", "C:\\PRN"}) {
        ASSERT_EQ(dos::streamOpen(&s, name, "a"), 0) << name;
        dos::streamPrintf(&s, "%s\n", name);
        ASSERT_EQ(dos::streamClose(&s), 0);
    }
    EXPECT_EQ(read("printed.txt"), "before\nPRN\nprn\nC:\\PRN\n");
    // The printer cannot be opened for reading.
    EXPECT_EQ(dos::streamOpen(&s, "PRN", "rb"), -1);
    setenv("MORVANTA_PRINTER", (top + "/no/such/folder/p.txt").c_str(), 1);
    EXPECT_EQ(dos::streamOpen(&s, "PRN", "a"), -1);  // an open that fails fails
}

TEST_F(StreamTest, PrinterCommandTakesTheText) {
    setenv("MORVANTA_PRINTER", ("|cat > " + top + "/piped.txt").c_str(), 1);
    dos::Stream s;
    ASSERT_EQ(dos::streamOpen(&s, "PRN", "w"), 0);
    dos::streamSetBuffer(&s, buffer.data(), buffer.size());
    std::string text;
    // The 3,000 lines come to far more than one buffer, so the command receives several flushes
    // through the same pipe.
    for (int i = 0; i < 3000; ++i) text += "report line " + std::to_string(i) + "\n";
    ASSERT_EQ(dos::streamWrite(&s, text.data(), text.size()), text.size());
    ASSERT_EQ(dos::streamClose(&s), 0);
    EXPECT_EQ(read("piped.txt"), text);

    // No such command: the open fails, no critical error.
    setenv("MORVANTA_PRINTER", "|no-such-printer-command -x", 1);
    // Counts calls to the critical error handler; a printer command that cannot start must fail
    // the open without calling it.
    int asked = 0;
    dos::setCriticalErrorHandler([&](int, int) {
        ++asked;
        return dos::CriticalAnswer::Fail;
    });
    EXPECT_EQ(dos::streamOpen(&s, "PRN", "w"), -1);
    EXPECT_EQ(asked, 0);

    // A printer that stops: code 9 for the device; Retry prints the whole job again.
    std::string marker = top + "/first-try-done";
    // On its first run the script reads 10 bytes, creates the marker and exits 1. With the marker
    // present, it copies all of its input to retried.txt. After one handler call, the retry
    // therefore has to send the whole text again.
    setenv("MORVANTA_PRINTER",
           ("|sh -c 'if [ -e " + marker + " ]; then cat > " + top +
            "/retried.txt; else head -c 10 >/dev/null; touch " + marker + "; exit 1; fi'")
               .c_str(),
           1);
    std::vector<std::pair<int, int>> calls;
    dos::setCriticalErrorHandler([&](int code, int drive) {
        calls.emplace_back(code, drive);
        return dos::CriticalAnswer::Retry;
    });
    ASSERT_EQ(dos::streamOpen(&s, "PRN", "w"), 0);
    dos::streamWrite(&s, text.data(), text.size());
    ASSERT_EQ(dos::streamClose(&s), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(dos::CritPrinterOutOfPaper, -1));
    EXPECT_EQ(read("retried.txt"), text);

    // Answered Fail, the close fails.
    setenv("MORVANTA_PRINTER", "|false", 1);
    // false exits 1 at once; answering Fail makes the close report -1.
    dos::setCriticalErrorHandler([](int, int) { return dos::CriticalAnswer::Fail; });
    ASSERT_EQ(dos::streamOpen(&s, "PRN", "w"), 0);
    dos::streamPrintf(&s, "x");
    EXPECT_EQ(dos::streamClose(&s), -1);
}

TEST_F(StreamTest, DefaultPrinterIsLpOrPrnTxtInTheStartFolder) {
    unsetenv("MORVANTA_PRINTER");
    const char* path = getenv("PATH");
    std::string saved = path != nullptr ? path : "";
    // A PATH with no lp on it sends PRN output to PRN.TXT in the c folder.
    setenv("PATH", (top + "/nobin").c_str(), 1);  // no lp anywhere
    dos::Stream s;
    ASSERT_EQ(dos::streamOpen(&s, "PRN", "a"), 0);
    dos::streamPrintf(&s, "page\f");
    ASSERT_EQ(dos::streamClose(&s), 0);
    // PATH is restored before the file is read.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(read("c/PRN.TXT"), "page\f");
}

TEST_F(StreamTest, ASeekThatFailsKeepsThePositionAndTheBytesReadAhead) {
    file("c/FILE.BIN", std::string(reinterpret_cast<char*>(data), 50000));
    for (const char* mode : {"rb", "r+b"}) {
        dos::Stream s;
        ASSERT_EQ(dos::streamOpen(&s, "FILE.BIN", mode), 0);
        dos::streamSetBuffer(&s, buffer.data(), buffer.size());
        uint8_t bytes[10];
        ASSERT_EQ(dos::streamRead(&s, bytes, 10), 10u);  // reads a whole buffer ahead
        // From position 10, -11 would give -1. From the end of 50,000 bytes, -50001 would also
        // give -1. All three seeks aim before the start of the file.
        EXPECT_EQ(dos::streamSeek(&s, -11, dos::SeekCur), -1) << mode;
        EXPECT_EQ(dos::streamSeek(&s, -50001, dos::SeekEnd), -1) << mode;
        EXPECT_EQ(dos::streamSeek(&s, -1, dos::SeekSet), -1) << mode;
        EXPECT_EQ(dos::streamTell(&s), 10) << mode;
        // Because the position stayed at 10, getc returns byte 10 of the file.
        EXPECT_EQ(dos::streamGetc(&s), data[10]) << mode;
        EXPECT_EQ(dos::streamClose(&s), 0);
    }
}

// Random mixes of reads, writes, seeks (also failing ones), tells, getc and putc in
// every mode and on buffers of 1-40 bytes, checked step by step against a string.
TEST_F(StreamTest, RandomMixesOfCallsMatchAPlainModel) {
    const char* const modes[] = {"r+b", "w+b", "a+b", "ab", "rb", "wb"};
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed);
        // seed % 6 gives each mode 50 of the 300 seeds.
        const char* mode = modes[seed % 6];
        // Read and write rights follow fopen: "ab" can only write, "rb" can only read, and any
        // mode with '+' can do both.
        bool canRead = mode[0] == 'r' || mode[1] == '+';
        bool canWrite = mode[0] != 'r' || mode[1] == '+';
        bool appending = mode[0] == 'a';
        // The starting file is 0 to 99 random lower-case letters.
        std::string model(random() % 100, 'a');
        for (char& c : model) c = static_cast<char>('a' + random() % 26);
        file("c/M.BIN", model);
        if (mode[0] == 'w') model.clear();
        dos::Stream s;
        ASSERT_EQ(dos::streamOpen(&s, "M.BIN", mode), 0);
        std::vector<uint8_t> small(1 + random() % 40);
        // Half of the seeds use a buffer of 1 to 40 bytes; the others keep the stream's own
        // buffering.
        if (random() % 2) dos::streamSetBuffer(&s, small.data(), small.size());
        size_t at = 0;
        std::string steps;  // for the failure message
        // Applies a write to the model the way a stream must. In append modes every write moves to
        // the end first, and a write after a seek past the end fills the gap with zero bytes. For
        // example, with "abc", position 5 and "XY", the model becomes "abc\0\0XY" and the position
        // becomes 7.
        auto put = [&](const std::string& bytes) {
            if (bytes.empty()) return;
            if (appending) at = model.size();
            if (at > model.size()) model.resize(at, 0);
            model.replace(at, std::min(bytes.size(), model.size() - at), bytes);
            at += bytes.size();
        };
        for (int step = 0; step < 60; ++step) {
            int kind = static_cast<int>(random() % 6);
            if (kind == 0 && canRead) {
                size_t n = random() % 50;
                steps += " read" + std::to_string(n);
                std::string got(n, 0);
                size_t r = dos::streamRead(&s, got.data(), n);
                // A read at or past the end returns 0; otherwise it returns at most what is left
                // after the position.
                size_t expected = at >= model.size() ? 0 : std::min(n, model.size() - at);
                ASSERT_EQ(r, expected) << seed << steps;
                got.resize(r);
                ASSERT_EQ(got, model.substr(std::min(at, model.size()), r)) << seed << steps;
                at += r;
            } else if (kind == 1 && canWrite) {
                std::string bytes(random() % 50, 0);
                for (char& c : bytes) c = static_cast<char>('A' + random() % 26);
                steps += " write" + std::to_string(bytes.size());
                ASSERT_EQ(dos::streamWrite(&s, bytes.data(), bytes.size()), bytes.size());
                put(bytes);
            } else if (kind == 2) {
                int from = static_cast<int>(random() % 3);
                // Offsets run from -50 to 99. The target is worked out in 64 bits, so only a
                // negative target must fail; seeking past the end succeeds.
                int32_t offset = static_cast<int32_t>(random() % 150) - 50;
                int64_t target = offset + (from == 0   ? 0
                                           : from == 1 ? static_cast<int64_t>(at)
                                                       : static_cast<int64_t>(model.size()));
                steps += " seek" + std::to_string(from) + ":" + std::to_string(offset);
                int r = dos::streamSeek(&s, offset, static_cast<dos::SeekFrom>(from));
                ASSERT_EQ(r, target < 0 ? -1 : 0) << seed << steps;
                if (r == 0) at = static_cast<size_t>(target);
            } else if (kind == 3) {
                steps += " tell";
                ASSERT_EQ(dos::streamTell(&s), static_cast<int32_t>(at)) << seed << steps;
            } else if (kind == 4 && canRead) {
                steps += " getc";
                // getc returns the byte as 0 to 255, or -1 at the end without moving.
                int expected = at < model.size() ? static_cast<uint8_t>(model[at]) : -1;
                ASSERT_EQ(dos::streamGetc(&s), expected) << seed << steps;
                if (expected >= 0) ++at;
            } else if (kind == 5 && canWrite) {
                steps += " putc";
                ASSERT_EQ(dos::streamPutc(&s, 'z'), 'z');
                put("z");
            }
        }
        ASSERT_EQ(dos::streamClose(&s), 0);
        // After close, the host file must match the model byte for byte, including any zero-filled
        // gaps.
        ASSERT_EQ(read("c/M.BIN"), model) << seed << " " << mode << steps;
    }
}

}  // namespace
