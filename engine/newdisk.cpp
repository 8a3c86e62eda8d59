// newdisk.cpp - the "insert a blank disk" dialogue of the backup run.
#include "engine/newdisk.h"

#include <string>

#include "media/disklayout.h"

namespace engine {

int16_t requestNewDisk(media::DiskTable& table, int16_t disk, int drive, const char* catalogName,
                       catalog::ScreenServices& screen) {
    screen.clearWorkArea();
    screen.showMessage("A New Disk Is Required. Please Insert A Blank, Formatted Disk",
                       "Press <ESCAPE> To Exit");
    if (screen.askForBlankDisk(disk) != 0) return -1;
    screen.noticeBox("Please Wait: Initialising Disk");
    int16_t prepared = media::prepareNewDisk(table, disk, drive, catalogName);
    // prepareNewDisk gives -1 when the disk in the drive is not blank, so this loop asks for
    // another disk until a different result comes back or the user escapes.
    while (prepared == -1) {
        // The motor is released while the user swaps disks and held again before the next try.
        screen.releaseDriveMotor();
        if (screen.hardwareErrorBox("Disk Is Not Blank: Please Insert Blank Disk") != 0) {
            screen.closeBox();
            return -1;
        }
        screen.closeBox();
        screen.noticeBox("Please Wait: Initialising Disk");
        screen.holdDriveMotor();
        prepared = media::prepareNewDisk(table, disk, drive, catalogName);
    }
    screen.closeBox();
    // Any result other than 0 or -1 means the disk could not be prepared.
    if (prepared == 0) return 0;
    // Said here: the run that asked ends without writing the disk.
    screen.showMessage("", ("Blank Disk No " + std::to_string(disk + 1) +
                            " Could Not Be Prepared: Write-Protected Or Damaged")
                               .c_str());
    screen.errorBox("Unable To Initialise Disk");
    return -1;
}

}  // namespace engine
