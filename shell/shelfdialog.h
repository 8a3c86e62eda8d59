// shelfdialog.h - the F2 disk shelf of tarnwick: during any key wait, F2 opens the
// shelf of the virtual floppy drive that takes the backup disks, where the user puts
// another disk in the drive, makes a new blank one or ejects the disk; the waiting
// prompt then goes on waiting for its own key.
#pragma once

#include <string>

#include "platform/shelf.h"

namespace shell {

// The line of one disk in the shelf window: a mark ("*" for the inserted disk, else a
// blank), the name padded to nameWidth, the format, the free space and the marker
// file ("Blank" when the root has none), e.g. "* DISK01  1440K  1423K Free  TARNWICK.1".
std::string shelfLine(const dos::ShelfDisk& disk, int nameWidth);

// Shows the shelf of the floppy drive (0 = A:) in a centred cyan window titled "Disk
// Shelf Of Drive A:": one line per disk, then "New Blank Disk" and "Eject", the bar on
// the inserted disk. Choosing a disk inserts it, "New Blank Disk" makes and inserts a
// blank disk of the drive's default format, "Eject" ejects. 0 when the drive changed
// as chosen, -1 for Escape (nothing changed), -2 when the drive is not a virtual
// floppy drive or its shelf cannot be read, -3 when the change failed (an error box
// has said so).
int shelfDialog(int drive);

// The F2 action: shelfDialog on the setup record's destDrive (settings.h);
// when that drive is not a virtual floppy drive, the error box "Drive X: Is Not A
// Virtual Floppy Drive" instead. The result of shelfDialog, or -2 after the error box.
int openBackupDriveShelf();

// Installs openBackupDriveShelf as the hot key F2 of every key wait.
void installShelfHotKey();

}  // namespace shell
