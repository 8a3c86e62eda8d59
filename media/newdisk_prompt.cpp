// newdisk_prompt.cpp - the "insert a blank disk" dialogue of the backup run.
#include "media/newdisk_prompt.h"

#include <string>

#include "media/disklayout.h"
#include "shell/boxes.h"
#include "shell/screen.h"

namespace media {

// Asks for a blank disk, numbered one up from the index (index 0 shows "No 1"), and returns -1 if
// the prompt box returns nonzero. Then it prepares the disk, retrying while prepareNewDisk returns
// -1: the drive motor is released while the error box waits and held again before the retry. Any
// other nonzero result also gives -1, and each path closes the notice box.
int16_t requestNewDisk(DiskTable& table, int16_t disk, int drive, const char* catalogName) {
    shell::clearWorkArea();
    shell::showMessage("A New Disk Is Required. Please Insert A Blank, Formatted Disk",
                       "Press <ESCAPE> To Exit");
    std::string prompt = "Please Insert Blank Disk (No " + std::to_string(disk + 1) + ") And Press <ENTER>";
    if (shell::promptBox(prompt.c_str(), 1) != 0) return -1;
    shell::noticeBox("Please Wait: Initialising Disk");
    int16_t prepared = prepareNewDisk(table, disk, drive, catalogName);
    while (prepared == -1) {
        shell::releaseDriveMotor();
        if (shell::hardwareErrorBox("Disk Is Not Blank: Please Insert Blank Disk") != 0) {
            shell::closeBox();
            return -1;
        }
        shell::closeBox();
        shell::noticeBox("Please Wait: Initialising Disk");
        shell::holdDriveMotor();
        prepared = prepareNewDisk(table, disk, drive, catalogName);
    }
    shell::closeBox();
    return prepared == 0 ? 0 : -1;
}

}  // namespace media
