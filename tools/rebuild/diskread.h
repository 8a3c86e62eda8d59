// diskread.h - reading the disks of a backup set without the catalog: which disk of
// the set each is (its marker file <catalogName>.<N>), its free space and sub-directories,
// and every block file on it, each read through, with what is not a good block file
// left out and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/blockfile.h"
#include "media/hostnames.h"
#include "media/disktable.h"

namespace rebuild {

// The size in K the backup run gave a block of that offset and length: a first block
// shorter than 300K holds its whole file (n bytes count n / 1024 + 1 K), any other block
// was cut to whole K.
int16_t blockSizeK(int32_t offset, int32_t length);

// One good block file of a disk of the set.
struct FoundBlock {
    std::string sourcePath;  // the backed-up file's full DOS path, from the header
    uint16_t fileTime = 0;   // the version's packed DOS time and date
    uint16_t fileDate = 0;
    int32_t blockOffset = 0;  // bytes: a multiple of 300K
    int32_t blockLength = 0;  // bytes, as the backup run cut the block
    bool compressed = false;  // the data is an LZW stream
    int16_t disk = -1;        // disk index (disk number - 1)
    int16_t subdir = -1;      // 0..39
    int32_t serial = -1;      // the block file's name
};

// One disk of the set as read from the drive.
struct DiskRead {
    std::string where;                 // how the user tells the disk: its shelf name, or the drive
    int16_t disk = -1;                 // disk index, from the marker file
    media::DiskIdentity identity = media::NoIdentity;  // the identity the marker holds
    int16_t freeK = 0;                 // free space as measured, K (at most 32767)
    int16_t subdirCount = 0;           // the sub-directories it was prepared with: 12, 20 or 40
    int32_t highestSerial = -1;        // of every block file name on it, good or not
    std::vector<FoundBlock> blocks;    // the good block files, by sub-directory
    std::vector<std::string> leftOut;  // "A:\3\417: <why>" per file that is not one
    media::HostNames names;            // what its host-names file holds (none: empty)
    bool namesDamaged = false;         // its host-names file is there but damaged
};

// readDisk's results.
constexpr int16_t ReadOk = 0;
constexpr int16_t ReadNotOfSet = -1;    // no marker file of the set in the root
constexpr int16_t ReadFailed = -2;      // the drive could not be read (lastError set)
constexpr int16_t ReadTwoNumbers = -3;  // marker files of two disk numbers of the set

// Reads the disk in the drive (0 = A:) as a disk of the set catalogName: its marker file,
// its free space, and every ordinary file of its numbered sub-directories, each read
// through (a compressed stream must decode whole). A file is left out,
// with a line saying why, when its name is no serial, its header or data is damaged, or
// its header cannot be one the backup run writes (a path that is no full DOS path in
// upper case, an offset that is no multiple of 300K, a length above 300K), or its path
// names the drive being read (a backup drive is never a source drive). ReadOk with
// *out filled; otherwise nothing of the disk is in *out. where is left as it was.
int16_t readDisk(int drive, const std::string& catalogName, media::BlockFileIo& io,
                 DiskRead* out);

// What the caller hears of each disk as it is read: the result of readDisk and the disk.
using DiskSeen = std::function<void(int16_t result, const DiskRead& disk)>;

// Reads every disk on the shelf of the virtual floppy drive in shelf order, without
// asking, and puts the disk that was in the drive back (or none). Disks of the set are
// appended to *disks, their where being the shelf name. 0, or -1 when the shelf cannot be
// listed.
int16_t readShelf(int drive, const std::string& catalogName, media::BlockFileIo& io,
                  const DiskSeen& seen, std::vector<DiskRead>* disks);

// Reads the disk in the drive, then asks nextDisk for the next one and reads it, until
// nextDisk answers false (all disks read). Disks of the set are appended to *disks, their
// where being "A: (Read No 2)" for the second disk read.
void readDrive(int drive, const std::string& catalogName, media::BlockFileIo& io,
               const std::function<bool()>& nextDisk, const DiskSeen& seen, std::vector<DiskRead>* disks);

}  // namespace rebuild
