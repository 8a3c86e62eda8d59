// restore.h - the restore runs: copying blocks back from the backup disks to the hard
// disk, disk by disk, each disk asked for once.
//
// The file table decides what is restored: every live row tagged ToRestore. The run
// goes through the disks of the set in order, asks for each disk that holds such
// blocks (Escape at the prompt skips that disk; its rows stay tagged), checks that the
// right disk is in, and writes each block into its file at its offset, the file taking
// the backup's time stamp. A block that cannot be restored becomes a query with an
// error box. Escape between blocks, or a device error answered with Escape, ends the
// run.
//
// Files restored whole, and the folders on their way, take back their host names, modes
// and exact times from the catalog's host names (media/hostnames.h); one that cannot (a
// competing name in its folder) keeps its DOS name and the run reports it.
//
// A file is restored as one version: the first block restored into it in a run fixes
// the version (its header's stamp), and a block with another stamp is not written. A
// file this run created or cut that ends with a failed block is removed at the end of
// the run and all its rows are queries again: a half file must not carry the backup's
// stamp, or the next logging pass would take it for unchanged.
#pragma once

#include <cstdint>

#include "engine/runlog.h"
#include "engine/workspace.h"

namespace engine {

// Restores every live ToRestore block ("Restore Tagged"). 0 after the last disk (disks
// may have been skipped), -1 when there was nothing to restore or the run was ended. A
// run that was not refused ends with its summary on the message line and in the run log
// (finishRun); *report, when given, receives it.
int16_t restoreRun(Workspace& work, RunReport* report = nullptr);

// Tags every query file for restoration after a prompt, then restoreRun ("Restore
// Queries"). -1 when there is no query, the prompt was left with Escape, or the run
// ended early.
int16_t restoreQueries(Workspace& work);

// Tags every backed-up file for restoration after a prompt, then restores as restoreRun
// does and makes the links and empty folders the host names record ("Restore All").
// Results as restoreQueries.
int16_t restoreAll(Workspace& work);

// "Restore Directory": picks a directory, asks for the directory to restore into
// (filled with the picked one's path; a full path with a drive letter), moves the
// picked directory's backed-up files there in the catalog, tags the target's
// backed-up files and runs restoreRun. -1 when the pick list was left with Escape.
int16_t restoreDirectory(Workspace& work);

// The target directory typed in "Restore Directory" as the catalog names directories:
// upper case, no trailing backslash except at a root. 0 and *path set, or -1 when the
// text is no full path of a mapped drive ("C:\..." ).
int16_t normaliseTargetDirectory(const std::string& typed, std::string* path);

}  // namespace engine
