// diskmeasure.cpp - measuring a backup disk through DOS (the rule itself is
// recordDiskMeasurement's, in disktable.cpp).
#include <cstdint>

#include "media/disktable.h"
#include "platform/dos.h"

namespace media {

int16_t measureDisk(DiskTable& table, int16_t disk, int16_t drive) {
    dos::DiskFree info;
    if (dos::getDiskFree(drive, &info) != 0) return 0;
    const uint64_t bytes = static_cast<uint64_t>(info.availableClusters) *
                           info.sectorsPerCluster * info.bytesPerSector;
    const uint64_t freeK = bytes / 1024;
    return recordDiskMeasurement(table, disk,
                                 freeK > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(freeK));
}

}  // namespace media
