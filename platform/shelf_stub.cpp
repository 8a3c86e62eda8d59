// shelf_stub.cpp - stand-in for the virtual floppy shelf until it lands: every
// floppy drive is empty (no disk in).
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {
namespace {
// Rows follow FloppyFormat's fields: size in K, bytes per cluster, total clusters, root entries;
// e.g. the 1440K row has 2847 clusters of 512 bytes and 224 root entries.
const FloppyFormat formats[] = {{360, 1024, 354, 112},
                                {720, 1024, 713, 112},
                                {1200, 512, 2370, 224},
                                {1440, 512, 2847, 224},
                                {2880, 1024, 2863, 240}};
}  // namespace

// Linear search of the static table, so the returned pointer stays valid for the whole program;
// any size not among the five, such as 1000, gives nullptr.
const FloppyFormat* floppyFormat(int sizeK) {
    for (const FloppyFormat& format : formats)
        if (format.sizeK == sizeK) return &format;
    return nullptr;
}
// Succeeds with an emptied list, while calls that need a disk report -1.
int shelfList(int, std::vector<ShelfDisk>* disks) { disks->clear(); return 0; }
int shelfInsert(int, const std::string&) { return -1; }
int shelfNew(int, int, std::string*) { return -1; }
// Ejecting an already empty drive counts as success.
int shelfEject(int) { return 0; }
int shelfProtect(int, const std::string&, bool) { return -1; }
int shelfLabel(int, const std::string&, const std::string&) { return -1; }
std::string floppyLabel(int) { return std::string(); }
int floppyWritable(int) { return -1; }
// No room at all, so no file on a floppy can grow.
uint64_t floppyRoomToGrow(int, uint64_t) { return 0; }
int floppyRoomForEntry(int, const std::string&, bool) { return -1; }
void floppyInvalidate(int) {}
std::string floppyDiskRoot(int) { return std::string(); }
int floppyDiskFree(int, DiskFree*) { return -1; }
}  // namespace dos
