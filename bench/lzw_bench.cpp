// lzw_bench - speed and size of the LZW codec, beside `compress -b13` (ncompress).
//
//   lzw_bench [--runs N] FILE...   cut each file into 307,200-byte blocks as a backup
//                                  does, compress every block in memory (no-gain check
//                                  on, given-up blocks counted and stored), expand every
//                                  compressed block and verify it; time `compress -b13`
//                                  and `compress -d` on the whole file in the same run;
//                                  print median, min and max over the runs.
//   lzw_bench encode IN OUT        one stream of the whole file (no give-up)
//   lzw_bench decode IN OUT        expand one stream
//
// Only the standard library: the reference tool runs as a child through std::system,
// its input and output in temporary files, timed with std::chrono.
//
// The compressor's step is built with its x86-64 assembly unless the build is configured
// with -DMORVANTA_LZW_ASM=OFF (media/CMakeLists.txt). The assembly stays the default only
// while it is measurably faster: compare the two builds on the same files, e.g. on the
// shared benchmark corpus that make-corpus.sh writes:
//   lzw_bench --runs 9 text.bin binary.bin random.bin home.tar
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "media/lzw.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bench::Clock;
using bench::printRow;
using bench::secondsSince;
using bench::shellQuoted;
using bench::timeCommand;

constexpr size_t BlockSize = 307200;

bool readFile(const std::string& path, Bytes* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

int benchFile(const std::string& path, int runs) {
    Bytes data;
    if (!readFile(path, &data)) {
        std::fprintf(stderr, "lzw_bench: cannot read %s\n", path.c_str());
        return 1;
    }
    namespace fs = std::filesystem;
    std::string base = (fs::temp_directory_path() / ("lzw_bench_" + std::to_string(std::rand())))
                           .string();
    std::string packed = base + ".Z", unpacked = base + ".out";

    media::LzwCodec codec;
    size_t blocks = (data.size() + BlockSize - 1) / BlockSize;
    std::vector<Bytes> streams(blocks);
    std::vector<int16_t> results(blocks);
    Bytes back;
    std::vector<double> ourC, ourX, theirC, theirX, ratioC, ratioX;
    size_t givenUp = 0, storedBytes = 0, expandedBytes = 0;
    uintmax_t theirSize = 0;

    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        for (size_t b = 0; b < blocks; ++b) {
            size_t offset = b * BlockSize;
            size_t size = std::min(BlockSize, data.size() - offset);
            results[b] = media::compressBuffer(codec, data.data() + offset, size,
                                               static_cast<uint32_t>(BlockSize), &streams[b]);
        }
        double compressSeconds = secondsSince(start);

        givenUp = storedBytes = expandedBytes = 0;
        start = Clock::now();
        for (size_t b = 0; b < blocks; ++b) {
            if (results[b] < 0) continue;
            media::expandBuffer(codec, streams[b].data(), streams[b].size(), &back);
            expandedBytes += back.size();
        }
        double expandSeconds = secondsSince(start);

        for (size_t b = 0; b < blocks; ++b) {  // verify, untimed
            size_t offset = b * BlockSize;
            size_t size = std::min(BlockSize, data.size() - offset);
            if (results[b] == media::LzwNoGain) {
                ++givenUp;
                storedBytes += size;
                continue;
            }
            if (results[b] < 0 ||
                media::expandBuffer(codec, streams[b].data(), streams[b].size(), &back) != 0 ||
                back.size() != size || std::memcmp(back.data(), data.data() + offset, size) != 0) {
                std::fprintf(stderr, "lzw_bench: %s block %zu does not round-trip\n",
                             path.c_str(), b);
                return 1;
            }
            storedBytes += streams[b].size();
        }

        double tc = timeCommand("compress -b13 -c " + shellQuoted(path) + " > " + shellQuoted(packed));
        double td = timeCommand("compress -d -c " + shellQuoted(packed) + " > " + shellQuoted(unpacked));
        if (tc < 0 || td < 0) {
            std::fprintf(stderr, "lzw_bench: running compress failed\n");
            return 1;
        }
        theirSize = fs::file_size(packed);
        double mb = static_cast<double>(data.size()) / 1e6;
        ourC.push_back(mb / compressSeconds);
        theirC.push_back(mb / tc);
        theirX.push_back(mb / td);
        ratioC.push_back(ourC.back() / theirC.back());
        if (expandedBytes > 0) {
            ourX.push_back(static_cast<double>(expandedBytes) / 1e6 / expandSeconds);
            ratioX.push_back(ourX.back() / theirX.back());
        }
    }
    std::remove(packed.c_str());
    std::remove(unpacked.c_str());

    std::printf("%s: %zu bytes, %zu blocks of %zu, %zu given up (stored), %d runs\n",
                path.c_str(), data.size(), blocks, BlockSize, givenUp, runs);
    printRow("ours compress", ourC, "MB/s");
    printRow("ours expand", ourX, "MB/s");
    printRow("compress -b13", theirC, "MB/s");
    printRow("compress -d", theirX, "MB/s");
    printRow("compress ours/theirs", ratioC, "x");
    printRow("expand ours/theirs", ratioX, "x");
    std::printf("  %-26s ours %.4f (blocks, given-up stored)  compress -b13 %.4f\n",
                "size ratio", static_cast<double>(storedBytes) / static_cast<double>(data.size()),
                static_cast<double>(theirSize) / static_cast<double>(data.size()));
    return 0;
}

int encodeFile(const std::string& in, const std::string& out) {
    Bytes data, stream;
    if (!readFile(in, &data)) {
        std::fprintf(stderr, "lzw_bench: cannot read %s\n", in.c_str());
        return 1;
    }
    if (data.size() > UINT32_MAX) {
        std::fprintf(stderr, "lzw_bench: %s is too large\n", in.c_str());
        return 1;
    }
    media::LzwCodec codec;
    auto start = Clock::now();
    int16_t result = media::compressBuffer(codec, data.data(), data.size(), UINT32_MAX, &stream,
                                           false);
    double seconds = secondsSince(start);
    if (result < 0 || !writeFile(out, stream)) {
        std::fprintf(stderr, "lzw_bench: encoding failed (%d)\n", result);
        return 1;
    }
    std::printf("%zu -> %zu bytes, result %d, %.2f MB/s\n", data.size(), stream.size(), result,
                static_cast<double>(data.size()) / 1e6 / seconds);
    return 0;
}

int decodeFile(const std::string& in, const std::string& out) {
    Bytes stream, data;
    if (!readFile(in, &stream)) {
        std::fprintf(stderr, "lzw_bench: cannot read %s\n", in.c_str());
        return 1;
    }
    media::LzwCodec codec;
    auto start = Clock::now();
    int16_t result = media::expandBuffer(codec, stream.data(), stream.size(), &data);
    double seconds = secondsSince(start);
    if (!writeFile(out, data) || result != 0) {
        std::fprintf(stderr, "lzw_bench: decoding failed (%d)\n", result);
        return 1;
    }
    std::printf("%zu -> %zu bytes, %.2f MB/s\n", stream.size(), data.size(),
                static_cast<double>(data.size()) / 1e6 / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "encode") == 0) return encodeFile(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decodeFile(argv[2], argv[3]);
    int runs = 5;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: lzw_bench [--runs N] FILE...\n"
                     "       lzw_bench encode IN OUT\n"
                     "       lzw_bench decode IN OUT\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) status |= benchFile(argv[i], runs);
    return status;
}
