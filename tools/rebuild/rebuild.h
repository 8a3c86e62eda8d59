// rebuild.h - a lost catalog made again from the backup disks alone.
//
// Every block file describes itself: its header holds the backed-up file's path, stamp,
// offset and length, its name is its serial, its folder its sub-directory, and the
// marker file <catalogName>.<N> in the disk's root names the set and the disk number.
// From the disks read (diskread.h) buildCatalog makes what the catalog that wrote them
// held for every block of the newest version of each file that is whole on the disks:
// the directory table, one row per block (BackedUp), the disk table and nextSerial,
// with the default setup. See docs/backup-disk.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "tools/rebuild/diskread.h"

namespace rebuild {

// What buildCatalog made of the disks, besides the catalog.
struct RebuildReport {
    int16_t disks = 0;                  // disks of the set in the catalog
    std::vector<int16_t> missingDisks;  // disk numbers (1-based) no disk was read for
    int32_t files = 0;                  // files in the catalog
    int32_t blocks = 0;                 // rows in the catalog
    int32_t blocksLeftOut = 0;          // good block files not in the catalog
    std::vector<std::string> notes;     // one line per disk, file or block left out, and why
};

// buildCatalog's results.
constexpr int16_t BuildOk = 0;
constexpr int16_t BuildNoDisk = -1;    // no disk of the set was read
constexpr int16_t BuildTooLarge = -2;  // more blocks or directories than a catalog holds

// Builds the catalog of the set from the disks read from the drive (0 = A:). Of two disks
// with one number the one holding the newer blocks is taken (the first read on a tie).
// For each file the blocks of its newest version are kept when they make it whole: one
// block at each 300K step from 0, every block but the last a full 300K, and as many
// blocks as the file on the hard disk has when it is there with that stamp; the blocks
// of older versions, second copies of a block, blocks whose serial another block has,
// and every block of a file not whole are left out and noted (Check Disk and the backup
// run remove such files from a disk). Rows are BackedUp and Compressible, files in
// directory and name order, blocks in offset order. The disk table has each disk read
// with its free space and each sub-directory's room as a fresh disk of its size allows,
// less the catalog's blocks in it; a disk number not read is kept, to be set up afresh
// as a blank disk (diskFreeK -1). nextSerial is above every serial seen. The setup is
// the default one with catalogName, the drive read as destination, the drives the paths
// name as sources, "Backup Hidden Files" on when a file kept (or a directory on its way)
// is hidden on the hard disk, and table capacities with room to grow. Each disk read
// keeps the identity its marker holds; the host names of the files kept, and the links
// and empty folders, come from the disks' host-names files. BuildOk with *out replaced
// and *report filled; otherwise *out is left as it was.
int16_t buildCatalog(const std::vector<DiskRead>& disks, int drive, const std::string& catalogName,
                     catalog::Catalog* out, RebuildReport* report);

}  // namespace rebuild
