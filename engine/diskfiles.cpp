// diskfiles.cpp - shared steps of the runs that change a backup disk.
#include "engine/diskfiles.h"

#include "catalog/filetable.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace engine {

int16_t removeFromDisk(catalog::ScreenServices& screen, const std::string& path) {
    // The hardware-abort flag is cleared first, so -1 comes only when this delete fails and a
    // device error during it was answered with Escape; any other failed delete gives 0.
    screen.setHardwareAbort(0);
    return dos::removeFile(path.c_str()) != 0 && screen.hardwareAbort() != 0 ? -1 : 0;
}

int16_t removeDeletedBlocks(catalog::Catalog& catalog, catalog::ScreenServices& screen, int drive, int16_t disk) {
    catalog::FileTable& files = catalog.files;
    // The table is searched again from the start after each block, so the loop ends only when no
    // block of the disk is marked for deletion.
    for (int16_t row; (row = catalog::findBlockOnDisk(files, disk, catalog::ToDelete)) >= 0;) {
        screen.showMessage("", "Removing Files From The Backup That Are No Longer Required");
        screen.showWorkItem("Deleting Old Files");
        if (screen.escapePressed()) return -1;
        const int16_t subdir = catalog::rowDiskSubdir(files, row);
        if (removeFromDisk(screen, media::blockFilePath(drive, subdir, catalog::rowBlockSerial(files, row))) != 0)
            return -1;
        // Reached also when the file could not be deleted but no Escape came, so its row is still
        // forgotten.
        media::releaseSubdirSlot(catalog.disks, disk, subdir);
        catalog::killBlock(files, row);
        screen.refreshStatusPanel();
    }
    return 0;
}

}  // namespace engine
