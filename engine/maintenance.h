// maintenance.h - looking after the backup disk set as a whole: the estimate of the
// disks the catalog's data would fill, the check of an inserted backup disk, and
// refreshing, compacting and abandoning the set. Only the check changes a disk (it
// deletes files on it); the others change the catalog, and the next backup run carries
// the change out.
#pragma once

#include <cstdint>
#include <string>

#include "engine/workspace.h"

namespace engine {

// How many disks of each size (360K, 720K, 1.2M, 1.44M) the catalog's data would fill:
// its total K over the K a disk of that size holds of blocks (350, 700, 1167, 1400),
// plus one ("Disk Usage").
struct DiskUsage {
    static constexpr int Sizes = 4;
    int16_t disks[Sizes] = {};
};
DiskUsage estimateDiskUsage(catalog::Catalog& catalog);

// "Check Disk": finds which disk of the set is in the drive, removes the blocks marked
// for deletion and the files no block of the disk is (phase 1 and 2), then reads every
// backed-up block of the disk: a header that differs from the catalog, a missing block
// file or data that does not decode whole makes the block one to write again, on the
// same disk. Ends with the count of errors corrected. 0 after the summary; -1 when there
// is no disk, the disk is none of the set, or Escape (or a device error answered with
// Escape) ended the check.
int16_t checkBackupDisk(Workspace& work);

// "Refresh Disk" with the disk number the user typed (leading blanks, then digits; the
// rest is ignored): marks that disk to be written again from scratch by the next backup
// run (on a blank disk of that number). 0; -1 after "Invalid Disk No" (no disk of the set
// by that number) or the refusal of a disk with files waiting for restoration or with
// queries.
int16_t refreshBackupDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen, const std::string& typed);

// Whether the disk (index) may be refreshed: 0, or -1 after the refusal (a disk with
// files waiting for restoration or with queries: the message and the box say why).
int16_t refuseRefresh(catalog::Catalog& catalog, catalog::ScreenServices& screen, int16_t disk);

// Marks the disk (index) to be written again from scratch: its blocks are to be added
// to it again, those marked for deletion forgotten, and the next backup run asks for it
// as a blank disk.
void markDiskRefreshed(catalog::Catalog& catalog, catalog::ScreenServices& screen, int16_t disk);

// "Compact Backup": drops the last disk of the set; its blocks go back to the pool for
// the next backup run. Refused for fewer than two disks and for a last disk with files
// waiting for restoration or with queries.
void compactBackup(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// "Abandon Backup": forgets the whole set after a prompt; everything is to be backed
// up again, queries and tags are dropped.
void abandonBackupSet(catalog::Catalog& catalog, catalog::ScreenServices& screen);

}  // namespace engine
