// logging.h - logging the hard disks: the walk of every source drive that brings the
// catalog up to date with the files on them, before any backup or restore decision.
//
// A pass marks every row unseen, walks each source drive depth first, enters every
// directory it meets in the directory table and records every file the file
// specifications select (new files get rows to add, changed files are re-cut and
// marked to add), then forgets vanished files that were never backed up and leaves the
// backed-up ones as queries. It asks no questions and cannot be interrupted.
//
// Host choices: the walk never enters the folder of another mapped drive (a drive's
// root folder or a floppy shelf) that lies inside a source drive, so a backup never
// copies another drive or its own disks; hidden entries are listed only when the setup
// asks for hidden files; system entries (devices, links) never.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "catalog/catalog.h"
#include "catalog/screenservices.h"
#include "engine/runlog.h"

namespace engine {

// One pass's working state.
struct LogPass {
    catalog::Catalog& catalog;
    catalog::ScreenServices& screen;
    // The first file met that is too large for the file table (32,767K or more), as a
    // full path; empty when none was met.
    std::string firstTooLarge{};
    // The entries the pass could not take, one problem each ("C:\DOCS\SECRET: Cannot
    // Be Read"): paths too long for DOS, links and special files, entries it cannot read,
    // files too large for the table.
    RunReport leftOut = RunReport("Logging");
    // The DOS paths of the entries recorded in the host names, and of the folders
    // walked, by this pass.
    std::set<std::string> seen{}, walked{};
};

// The whole pass: prunes the directory table, marks every row unseen, logs each source
// drive in order, drops the vanished files that were never backed up, tells the user of
// a file too large to back up (its rows, if any, count as seen), refreshes the status
// panel. The working location (current drive, each drive's current directory) is the
// same afterwards. The entries left out are appended to the run log at logPath (a full
// DOS path; none when empty); returns how many there were (leftOutSummary says so).
int32_t relogAllDrives(catalog::Catalog& catalog, catalog::ScreenServices& screen,
                       const std::string& logPath = std::string());

// Removes the directories that hold no live row and either cannot be entered or are on
// a drive that is no longer a source drive (the file table renumbered first). Each
// drive's current directory is put back afterwards.
void pruneDirectories(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// Logs one drive (0 = A:) from its root, showing "Now Logging Directory:" and each
// directory's path; puts the current drive and directories back afterwards.
void logDrive(LogPass& pass, int16_t drive);

// Logs the directory at the full path (with drive letter) and, depth first, every
// directory below it, recording in the catalog's host names what DOS names cannot hold
// of its files, folders and links, and whether it is empty. -1 when the directory
// cannot be entered or holds no entry at all; otherwise the nonzero code with which its
// listing ended. Callers ignore it. The current directory of the drive is left at path.
int16_t logDirectoryTree(LogPass& pass, const std::string& path);

}  // namespace engine
