// backup.h - the backup run: brings the backup disks up to date with the file table.
//
// The run visits the disks of the set in order, disk 1 first. For each disk it fits
// blocks that have no disk yet into the disk's free space, asks for the disk only when
// it has work (a blank disk beyond the set, or one marked for refresh, is asked for as a
// new blank disk and prepared), checks that the right disk is in, removes the block
// files of blocks marked for deletion and the stray files that no block of the catalog
// names on it (left by an interrupted run), then writes the blocks to add, each stored
// or LZW-compressed by the compression specifications; a block the disk turns out to
// have no room for goes to a later disk. Escape between blocks, at a prompt or in a
// box ends the run; what was done stays done in the catalog.
//
// A block that could not be written (its source unreadable, changed since logging, or
// a write that failed) is left out of the rest of the run: it stays to be added for the
// next run, and one error box names the first such file at the end. An old copy of a
// block on its disk is removed only when the failed write itself cut it. See
// docs/backup-run.md.
#pragma once

#include <cstdint>

#include "engine/runlog.h"
#include "engine/workspace.h"

namespace engine {

// The whole run ("Start Backup"). 0 when it ended because nothing was left to do or the
// last disk number was reached; -1 when it was refused ("No Files To Backup"), the user
// ended it (Escape at a prompt, a box or between blocks), a device error was answered
// with Escape, or the drive could not be searched. The catalog file is saved after
// each updated disk when the setup asks for it. A run that was not refused ends with its
// summary on the message line and in the run log (finishRun); *report, when given,
// receives it.
int16_t startBackup(Workspace& work, RunReport* report = nullptr);

// Clears the archive attribute of the file when the setup's updateArchiveFlag is set;
// otherwise nothing.
void clearArchiveAttribute(const catalog::SetupRecord& setup, const char* path);

}  // namespace engine
