// catalog_fuzz.cpp - feeds arbitrary bytes to the catalog decoder. A decoded catalog
// must keep every promise of decodeCatalog, and the operations that index other
// tables by its values must run without harm; a refused one must be left untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "catalog/catalogcodec.h"
#include "tests/support/recording_screen.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace catalog;
    // The first two bytes, when present, choose the capacity overrides.
    int16_t files = 0, dirs = 0;
    if (size >= 2) {
        files = static_cast<int16_t>(data[0] % 64);
        dirs = static_cast<int16_t>(data[1] % 16);
    }
    Catalog c;
    test_support::RecordingScreen screen;
    std::vector<uint8_t> before;
    encodeCatalog(c, &before);
    const int16_t result = decodeCatalog(std::span<const uint8_t>(data, size), files, dirs, &c);
    if (result != DecodeOk) {
        std::vector<uint8_t> after;
        encodeCatalog(c, &after);
        check(after == before);
        check(decodeMessage(result).title != nullptr);
        return 0;
    }
    check(c.disks.diskCount >= 0 && c.disks.diskCount <= 200);
    check(c.setup.sourceDriveCount >= 0 && c.setup.sourceDriveCount <= 20);
    check(c.dirs.count <= c.dirs.capacity && c.files.count <= c.files.capacity);
    for (int16_t i = 0; i < c.files.count; ++i) {
        const size_t length = strnlen(c.files.name[i].data(), NameBufferSize);
        check(length >= 1 && length <= 12);
        check(c.files.dirIndex[i] >= 0 && c.files.dirIndex[i] < c.dirs.count);
        check(c.files.diskIndex[i] == -1 ||
              (c.files.diskIndex[i] >= 0 && c.files.diskIndex[i] < c.disks.diskCount));
        check(c.files.diskSubdir[i] >= -1 && c.files.diskSubdir[i] <= 39);
        fileSelected(c.dirs, rowName(c.files, i), c.files.dirIndex[i]);
        if (c.files.diskIndex[i] >= 0) {
            releaseSubdirSlot(c.disks, c.files.diskIndex[i], c.files.diskSubdir[i]);
        }
    }
    for (uint16_t flag : {ToAdd, Query, ToRestore, BackedUp}) countFiles(c.files, flag);
    totalK(c.files);
    std::string report;
    printSpecs(c.dirs, &report);
    std::vector<uint8_t> again;
    encodeCatalog(c, &again);
    Catalog d;
    check(decodeCatalog(again, files, dirs, &d) == DecodeOk);
    return 0;
}
