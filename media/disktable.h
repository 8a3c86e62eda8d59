// disktable.h - the disk table: per backup disk of the set, its free space in K and
// how many more block files each of its numbered sub-directories may take.
//
// Disks 0..diskCount-1 are valid; values beyond are leftovers and are never read as
// data. A blank disk is set up by its free space when first measured:
//   less than 322K      refused (not added to the set)
//   322K to 400K        12 sub-directories: 0..10 take 30 block files, 11 takes 9999
//   401K to 800K        20 sub-directories: 0..18 take 30, 19 takes 9999
//   more than 800K      40 sub-directories: 0..38 take 14, 39 takes 9999
// A diskFreeK of -1 marks a disk whose counts are set up afresh at its next
// measurement (a disk being refreshed).
#pragma once

#include <array>
#include <cstdint>

namespace media {

constexpr int16_t MaxDisks = 200;    // disks in a set
constexpr int16_t MaxSubdirs = 40;   // sub-directories of a disk
constexpr int16_t NoSubdir = 40;     // takeSubdirSlot's "no room" (not a sub-directory)
constexpr int16_t MinDiskK = 322;    // the least free space of a usable blank disk
constexpr int16_t LastSubdirSlots = 9999;

// A disk's identity: the random number its marker file carries; NoIdentity when none is
// known (a disk prepared before disks carried one, or a catalog without its host record).
using DiskIdentity = uint64_t;
constexpr DiskIdentity NoIdentity = 0;

struct DiskTable {
    int16_t diskCount = 0;                      // 0..200
    std::array<int16_t, MaxDisks> diskFreeK{};  // K as last measured; -1 refresh
    std::array<std::array<int16_t, MaxSubdirs>, MaxDisks> subdirSlots{};  // room left
    std::array<DiskIdentity, MaxDisks> identity{};  // kept in the catalog's host record
};

// The lowest sub-directory (0..39) of the disk with room, after taking one place in
// it; NoSubdir (40) when none has room or the disk is not in the set.
int16_t takeSubdirSlot(DiskTable& table, int16_t disk);

// Gives sub-directory s (0..39) of the disk one place back (a block file was deleted
// from it). NoSubdir, or any other value outside 0..39, and a disk outside the set
// change nothing.
void releaseSubdirSlot(DiskTable& table, int16_t disk, int16_t subdir);

// The disk's free K, or -1 when the disk is not below diskCount.
int16_t getDiskFree(const DiskTable& table, int16_t disk);

// Sets the disk's free K when the disk is below diskCount; otherwise nothing.
void setDiskFree(DiskTable& table, int16_t disk, int16_t freeK);

// Marks the disk for fresh sub-directory counts at its next measurement (diskFreeK
// -1) when it is below diskCount.
void markDiskForRefresh(DiskTable& table, int16_t disk);

// Empties the set, forgetting the identities of its disks.
void clearDisks(DiskTable& table);

// Drops the last disk of the set, if any, forgetting its identity.
void dropLastDisk(DiskTable& table);

// The sub-directory count a blank disk of freeK K gets: 12, 20 or 40, or 0 when it is
// too small (less than 322K).
int16_t subdirCountFor(int32_t freeK);

// Records a measurement of freeK K free on the disk (0..diskCount; diskCount adds a
// disk to the set). A disk new to the set, or marked for refresh, gets its
// sub-directory counts set up by the table above; an existing disk keeps its counts.
// freeK is stored capped at 32767. Returns the sub-directory count (12, 20 or 40), or
// 0 when less than 322K is free (a new disk is then not added) or the disk index is
// outside 0..diskCount or the set already holds 200 disks (nothing is changed).
int16_t recordDiskMeasurement(DiskTable& table, int16_t disk, int32_t freeK);

// Measures the free space of drive (0 = A:) and records it for the disk as
// recordDiskMeasurement does. A drive that cannot be measured gives 0 and changes
// nothing.
int16_t measureDisk(DiskTable& table, int16_t disk, int16_t drive);

}  // namespace media
