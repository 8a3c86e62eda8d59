// catalog_bench.cpp - figures for the catalog's data: the cost of a logging pass over
// an unchanged tree, cached against fresh counts, and encoding and decoding a full
// catalog. Prints figures; checks nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/catalogcodec.h"
#include "tests/support/recording_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

struct LoggedFile {
    std::string name;
    int16_t dir;
    uint32_t bytes;
};

}  // namespace

int main() {
    using namespace catalog;
    constexpr int kDirs = 300;
    constexpr int kFilesPerDir = 96;
    Catalog c;
    test_support::RecordingScreen screen;
    c.setup.maxFiles = 32000;
    c.setup.maxDirectories = kDirs;
    createDirectoryTable(c.dirs, kDirs);
    createFileTable(c.files, c.setup.maxFiles);

    // A tree of 28,800 files: most small, one in 24 of 301K to 900K (two or three rows).
    std::vector<LoggedFile> tree;
    for (int d = 0; d < kDirs; ++d) {
        const int16_t dir = addDirectory(c.dirs, "C:\\DIR" + std::to_string(d));
        for (int f = 0; f < kFilesPerDir; ++f) {
            const uint32_t bytes = f % 24 == 0 ? static_cast<uint32_t>(300 + f * 6) * 1024
                                               : static_cast<uint32_t>(f * 997);
            tree.push_back({"FILE" + std::to_string(f) + ".DAT", dir, bytes});
        }
    }
    for (const LoggedFile& f : tree) {
        recordLoggedFile(c.files, f.name.c_str(), f.dir, f.bytes, false, 0x1234, 0x5678);
    }
    std::printf("table: %d rows for %zu files in %d directories (capacity %d)\n", c.files.count,
                tree.size(), kDirs, c.files.capacity);

    // A logging pass over the unchanged tree, in the same order.
    const uint64_t visitsBefore = c.files.searchVisits;
    auto start = Clock::now();
    markAllUnseen(c.files);
    for (const LoggedFile& f : tree) {
        recordLoggedFile(c.files, f.name.c_str(), f.dir, f.bytes, false, 0x1234, 0x5678);
    }
    dropVanishedFiles(c.files);
    const double passNs = nsSince(start);
    const uint64_t visits = c.files.searchVisits - visitsBefore;
    std::printf("logging pass, unchanged tree: %.2f ms, %.0f ns/file, %.3f search row visits/file\n",
                passNs / 1e6, passNs / static_cast<double>(tree.size()),
                static_cast<double>(visits) / static_cast<double>(tree.size()));

    // The same pass with the directories met in reverse order (the hint must search).
    const uint64_t visitsReverse = c.files.searchVisits;
    start = Clock::now();
    markAllUnseen(c.files);
    for (int d = kDirs - 1; d >= 0; --d) {
        for (int f = 0; f < kFilesPerDir; ++f) {
            const LoggedFile& lf = tree[static_cast<size_t>(d * kFilesPerDir + f)];
            recordLoggedFile(c.files, lf.name.c_str(), lf.dir, lf.bytes, false, 0x1234, 0x5678);
        }
    }
    dropVanishedFiles(c.files);
    const double reverseNs = nsSince(start);
    std::printf("logging pass, directories in reverse order: %.2f ms, %.1f search row visits/file\n",
                reverseNs / 1e6,
                static_cast<double>(c.files.searchVisits - visitsReverse) /
                    static_cast<double>(tree.size()));

    // Cached against fresh counts (the status panel asks after every block written).
    constexpr int kCalls = 1000;
    int64_t sink = 0;
    countFiles(c.files, ToAdd);
    totalK(c.files);
    start = Clock::now();
    for (int i = 0; i < kCalls; ++i) sink += countFiles(c.files, ToAdd) + totalK(c.files);
    const double cachedNs = nsSince(start) / kCalls;
    start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        invalidateCounters(c.files);
        sink += countFiles(c.files, ToAdd) + totalK(c.files);
    }
    const double freshNs = nsSince(start) / kCalls;
    std::printf("countFiles(ToAdd) + totalK: cached %.1f ns, fresh %.1f us (x%.0f)\n", cachedNs,
                freshNs / 1e3, freshNs / (cachedNs > 0 ? cachedNs : 1));

    // Encoding and decoding the full catalog.
    std::vector<uint8_t> bytes;
    start = Clock::now();
    encodeCatalog(c, &bytes);
    const double encodeNs = nsSince(start);
    Catalog loaded;
    start = Clock::now();
    const int16_t result = decodeCatalog(bytes, 0, 0, &loaded);
    const double decodeNs = nsSince(start);
    std::printf("catalog file: %zu bytes; encode %.2f ms, decode %.2f ms (result %d, %d rows)\n",
                bytes.size(), encodeNs / 1e6, decodeNs / 1e6, result, loaded.files.count);
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
