// maintenance.h - looking after the backup disk set as a whole: the estimate of the
// disks the catalog's data would fill, the check of an inserted backup disk, and
// refreshing, compacting and abandoning the set. Only the check changes a disk (it
// deletes files on it); the others change the catalog, and the next backup run carries
// the change out.
#pragma once

#include <cstdint>

#include "engine/workspace.h"

namespace engine {

// "Disk Usage": a window with how many disks of each size the catalog's data would
// fill, until a key.
void estimateDiskUsage(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// "Check Disk": finds which disk of the set is in the drive, removes the blocks marked
// for deletion and the files no block of the disk is (phase 1 and 2), then reads every
// backed-up block of the disk: a header that differs from the catalog, a missing block
// file or data that does not decode whole makes the block one to write again, on the
// same disk. Ends with the count of errors corrected. 0 after the summary; -1 when there
// is no disk, the disk is none of the set, or Escape (or a device error answered with
// Escape) ended the check.
int16_t checkBackupDisk(Workspace& work);

// "Refresh Disk": asks for a disk number and marks that disk to be written again from
// scratch by the next backup run (on a blank disk of that number). Refused for a disk
// with files waiting for restoration or with queries.
void refreshBackupDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen);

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
