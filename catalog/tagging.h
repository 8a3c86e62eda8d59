// tagging.h - the file-table operations that change whole files, directories or
// disks at once: tagging for restoration or deletion, turning answers back into
// queries, redirecting a directory's restore, fitting blocks onto a backup disk, and
// releasing, refreshing or abandoning disks.
//
// Each of them makes the five cached counters stale at its start, except
// assignBlocksToDisk, which changes no counted flag. Rows and directories outside the
// table are left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/filetable.h"

namespace catalog {

// For each live row of the file from row on that has BackedUp: clears ToAdd, Query,
// ToDelete and ReclaimSpace and sets ToRestore; a visited row followed by such a row
// gets blockSizeK 300 (it was a full block in the backed-up version).
void tagFileForRestore(FileTable& table, int16_t row);

// Every live row of the file from row on loses Query and gets ToDelete and
// ReclaimSpace.
void tagFileForDeletion(FileTable& table, int16_t row);

// tagFileForRestore / tagFileForDeletion on every live row of the directory.
void tagDirectoryForRestore(FileTable& table, int16_t dirIndex);
void tagDirectoryForDeletion(FileTable& table, int16_t dirIndex);

// tagFileForRestore on every first block that has Query.
void tagQueriesForRestore(FileTable& table);

// tagFileForRestore on every first block that has BackedUp.
void tagAllForRestore(FileTable& table);

// Moves the backed-up rows of sourceDir to targetDir (last row first; a file whose
// name the target already holds as a first block stays), then tags every backed-up
// first block of targetDir for restoration.
void redirectDirectoryRestore(FileTable& table, int16_t sourceDir, int16_t targetDir);

// Every row with ToRestore, and every row with ToDelete whose file's first block has
// ToRestore or ToDelete too, loses both and gets Query. (The blocks a shrunk file marks
// for removal stay as they are while the file itself is on the hard disk.)
void recreateQueries(FileTable& table);

// Every live row of the file of row, from its first block on, loses ToRestore, and each
// backed-up one gets Query (a restore that failed for the file as a whole); a row never
// backed up stays to be added.
void requeryFile(FileTable& table, int16_t row);

// Gives blocks without a disk to disk within freeK (K). First counts in the disk's
// rows to be deleted by the user (ReclaimSpace, then cleared) and takes out its rows
// assigned but not yet written; then places the largest block that leaves 10K free,
// at most twice, then the rest first fit. Only diskIndex changes. Rows marked true in
// leftOut (by position; nullptr: none) are given to no disk. Returns the K left free
// (0 when the space was already used up, at most 32767).
int16_t assignBlocksToDisk(FileTable& table, int16_t disk, int16_t freeK,
                           const std::vector<bool>* leftOut = nullptr);

// Every row: no disk, no sub-directory; rows with Query, ToRestore or ToDelete die;
// state ToAdd|Compressible. nextSerial is kept. (The caller empties the disk table.)
void abandonBackup(FileTable& table);

// Every row of the disk: ToDelete rows die; no disk, no sub-directory, BackedUp
// cleared, ToAdd set.
void releaseDisk(FileTable& table, int16_t disk);

// As releaseDisk, but the rows keep their disk, so they are written to it again.
void refreshDisk(FileTable& table, int16_t disk);

}  // namespace catalog
