// erase.cpp - Erase Disk.
#include "engine/erase.h"

#include "engine/maintenance.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace engine {
namespace {

// The disk of the set that is in the drive (its index), or -1.
int16_t diskOfSet(const catalog::Catalog& catalog, int drive) {
    for (int16_t disk = 0; disk < catalog.disks.diskCount; ++disk)
        if (media::identifyDisk(catalog.disks, disk, drive, catalog.setup.catalogName.c_str()) >= 0) return disk;
    return -1;
}

}  // namespace

int16_t eraseDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    const int drive = catalog.setup.destDrive;
    if (drive != 0 && drive != 1) {
        screen.errorBox("Destination Drive Is Not A: Or B:");
        return -1;
    }
    // A: may be mapped to any folder on this host: only a floppy is erased.
    if (!dos::isFloppyDrive(drive)) {
        screen.errorBox("Destination Drive Is Not A Floppy Drive");
        return -1;
    }
    if (screen.promptBox("Please Insert Disk To Be Erased", 0) != 0) return -1;
    const int16_t member = diskOfSet(catalog, drive);
    if (member >= 0 && (screen.confirmBox("Disk Belongs To The Backup Set") != 0 ||
                        refuseRefresh(catalog, screen, member) != 0))
        return -1;
    const int startDrive = dos::currentDrive();
    int16_t result = -1;
    // Erased only through the drive asked for: a drive change that failed must never
    // leave the current drive to be erased instead.
    if (dos::setCurrentDrive(drive) == 0 && dos::currentDrive() == drive) result = eraseTree(media::driveRoot(drive));
    // Read-only, hidden and system files are not deleted: an erase that leaves anything
    // behind (or was given up at a write-protected disk) failed.
    dos::FindData left;
    if (result == 0 && dos::findFirst((media::driveRoot(drive) + "*.*").c_str(),
                                      dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory, &left) != -1)
        result = -1;
    dos::setCurrentDrive(startDrive);
    if (member >= 0) markDiskRefreshed(catalog, screen, member);
    if (result != 0) screen.errorBox("Disk Erase Failed");
    return result;
}

int16_t eraseTree(const std::string& path) {
    if (dos::changeDirectory(path.c_str()) != 0) return -1;
    dos::deleteAllFiles();
    dos::FindData entry;
    for (int found = dos::findFirst(dos::childPath(path, "*.*").c_str(), dos::AttrDirectory, &entry); found == 0;
         found = dos::findNext(&entry)) {
        if (!(entry.attributes & dos::AttrDirectory) || dos::isDotEntry(entry.name)) continue;
        const std::string child = dos::childPath(path, entry.name);
        if (eraseTree(child) != 0 || dos::changeDirectory(path.c_str()) != 0 ||
            dos::removeDirectory(child.c_str()) != 0)
            return -1;
    }
    return 0;
}

}  // namespace engine
