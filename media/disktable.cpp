// disktable.cpp - the disk table's pure operations.
#include "media/disktable.h"

#include <algorithm>

namespace media {
namespace {

// Disks 0 to diskCount - 1 pass; the per-disk functions below, except recordDiskMeasurement, use
// this, so leftover entries at diskCount and above are neither read nor changed by them.
bool inSet(const DiskTable& t, int16_t disk) { return disk >= 0 && disk < t.diskCount; }

}  // namespace

int16_t takeSubdirSlot(DiskTable& table, int16_t disk) {
    if (!inSet(table, disk)) return NoSubdir;
    auto& slots = table.subdirSlots[disk];
    // The lowest sub-directory with room wins: counts {0, 3, ...} give 1, leaving 2 there; those
    // past the disk's count were filled with 0 at setup and are passed over.
    for (int16_t s = 0; s < MaxSubdirs; ++s) {
        if (slots[s] > 0) {
            --slots[s];
            return s;
        }
    }
    return NoSubdir;
}

void releaseSubdirSlot(DiskTable& table, int16_t disk, int16_t subdir) {
    if (!inSet(table, disk) || subdir < 0 || subdir >= MaxSubdirs) return;
    ++table.subdirSlots[disk][subdir];
}

int16_t getDiskFree(const DiskTable& table, int16_t disk) {
    return inSet(table, disk) ? table.diskFreeK[disk] : -1;
}

void setDiskFree(DiskTable& table, int16_t disk, int16_t freeK) {
    if (inSet(table, disk)) table.diskFreeK[disk] = freeK;
}

void markDiskForRefresh(DiskTable& table, int16_t disk) {
    if (inSet(table, disk)) table.diskFreeK[disk] = -1;
}

void clearDisks(DiskTable& table) {
    table.diskCount = 0;
    table.identity.fill(NoIdentity);
}

void dropLastDisk(DiskTable& table) {
    if (table.diskCount == 0) return;
    --table.diskCount;
    table.identity[table.diskCount] = NoIdentity;
}

int16_t subdirCountFor(int32_t freeK) {
    if (freeK < MinDiskK) return 0;
    if (freeK > 800) return 40;
    if (freeK > 400) return 20;
    return 12;
}

int16_t recordDiskMeasurement(DiskTable& table, int16_t disk, int32_t freeK) {
    if (disk < 0 || disk > table.diskCount || disk >= MaxDisks) return 0;
    // Negative values store 0 and large ones 32767; subdirCountFor below still sees the unclamped
    // value.
    const int16_t stored = static_cast<int16_t>(std::clamp<int32_t>(freeK, 0, 32767));
    const bool newDisk = disk == table.diskCount;
    // An existing disk takes the new figure even when the count below is 0; a disk marked -1 keeps
    // the mark, so the test below still sees it.
    if (table.diskFreeK[disk] != -1) table.diskFreeK[disk] = stored;
    const int16_t n = subdirCountFor(freeK);
    if (n == 0) return 0;
    if (table.diskFreeK[disk] == -1 || newDisk) {
        auto& slots = table.subdirSlots[disk];
        slots.fill(0);
        // For 500K, n is 20: sub-directories 0..18 get 30, 19 gets LastSubdirSlots and 20..39 stay
        // 0.
        std::fill(slots.begin(), slots.begin() + n - 1, n == 40 ? 14 : 30);
        slots[n - 1] = LastSubdirSlots;
    }
    if (newDisk) ++table.diskCount;
    table.diskFreeK[disk] = stored;
    return n;
}

}  // namespace media
