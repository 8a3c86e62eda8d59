// maintenance.cpp - Disk Usage, Check Disk, Refresh Disk, Compact Backup, Abandon Backup.
#include "engine/maintenance.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/tagging.h"
#include "engine/diskfiles.h"
#include "media/blockfile.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace engine {
namespace {

using catalog::Query;
using catalog::ToDelete;
using catalog::ToRestore;

constexpr int16_t GoOn = 0;
constexpr int16_t EndCheck = -1;

// What the refusals of Refresh Disk and Compact Backup say about one disk.
struct Refusals {
    const char* restoreMessage;
    const char* restoreBox;
    const char* queryMessage;
    const char* queryBox;
};

// 0 when the disk holds no block waiting for restoration and no query; otherwise the
// refusal is shown and -1.
int16_t refuseBusyDisk(catalog::Catalog& cat, catalog::ScreenServices& screen, int16_t disk,
                       const Refusals& refusals) {
    if (catalog::countBlocksOnDisk(cat.files, disk, ToRestore) != 0) {
        screen.showMessage("", refusals.restoreMessage);
        screen.errorBox(refusals.restoreBox);
        return -1;
    }
    if (catalog::countBlocksOnDisk(cat.files, disk, Query) != 0) {
        screen.showMessage("", refusals.queryMessage);
        screen.errorBox(refusals.queryBox);
        return -1;
    }
    return 0;
}

// One check of an inserted disk of the set.
struct Check {
    Workspace& work;
    catalog::FileTable& files;
    catalog::ScreenServices& screen;
    int drive;
    int16_t disk;
    bool nameOnly;  // the disk is known by its marker's name alone: nothing is removed
    int16_t errors = 0;
    int16_t leftAlone = 0;  // files no row names, left on a disk known by name only
};

// Phase 2: a file of a numbered sub-directory stays only when its name is exactly the
// serial of a live row of the disk placed in that sub-directory (or in none yet); every
// other file goes and counts as an error. On a disk known by its marker's name alone
// (it may be another set's) such files are only counted.
int16_t removeForeignFiles(Check& check) {
    check.screen.showMessage("", "Removing Any Files From The Backup Disk That Shouldn't Be There");
    check.screen.showWorkItem("Checking For Redundant Files");
    std::set<std::pair<int, int32_t>> placed;
    std::set<int32_t> unplaced;
    for (int16_t i = 0; i < check.files.count; ++i) {
        if (check.files.blockOffsetK[i] == -1 || check.files.diskIndex[i] != check.disk) continue;
        if (check.files.diskSubdir[i] >= 0)
            placed.insert({check.files.diskSubdir[i], check.files.blockSerial[i]});
        else
            unplaced.insert(check.files.blockSerial[i]);
    }
    for (int subdir = 0; subdir < media::MaxSubdirs; ++subdir) {
        if (check.screen.escapePressed()) return EndCheck;
        const std::string folder = media::driveRoot(check.drive) + std::to_string(subdir) + "\\";
        dos::FindData entry;
        for (int found = dos::findFirst((folder + "*.*").c_str(), dos::AttrNormal, &entry); found == 0;
             found = dos::findNext(&entry)) {
            if (check.screen.escapePressed()) return EndCheck;
            const int32_t serial = media::serialOfBlockName(entry.name);
            if (serial >= 0 && (placed.count({subdir, serial}) != 0 || unplaced.count(serial) != 0)) continue;
            if (check.nameOnly) {
                ++check.leftAlone;
                continue;
            }
            if (removeFromDisk(check.screen, folder + entry.name) != 0) return EndCheck;
            ++check.errors;
        }
    }
    return GoOn;
}

// Phase 3: every backed-up block of the disk must have the header the catalog expects
// and data that decodes whole; one that has not is written again by the next backup run,
// to the same place.
int16_t checkBlocks(Check& check) {
    check.screen.showMessage("", "Checking Files On Backup Disk Against Data File Entries");
    catalog::FileTable& files = check.files;
    for (int16_t row = -1; (row = catalog::nextBackedUpOnDisk(files, check.disk, row)) >= 0;) {
        if (check.screen.escapePressed()) return EndCheck;
        check.screen.showWorkItem(catalog::rowPath(check.work.catalog, row).c_str());
        const std::string block =
            media::blockFilePath(check.drive, catalog::rowDiskSubdir(files, row), catalog::rowBlockSerial(files, row));
        const int32_t sizeBytes = int32_t{catalog::rowBlockSizeK(files, row)} * 1024;
        check.screen.setHardwareAbort(0);
        // One read of the block: its header as the catalog expects it, its data whole.
        media::BlockHeader header;
        int64_t bytes = 0;
        if (media::verifyBlock(check.work.io, block.c_str(), &header, &bytes) == 0 &&
            media::headerMatches(header, catalog::rowFileTime(files, row), catalog::rowFileDate(files, row),
                                 int32_t{catalog::rowBlockOffsetK(files, row)} * 1024, sizeBytes) &&
            media::blockDataWhole(bytes, header.blockLength, sizeBytes))
            continue;
        if (check.screen.hardwareAbort() != 0) return EndCheck;
        catalog::clearBackedUp(files, row);
        catalog::setToAdd(files, row);
        ++check.errors;
    }
    return GoOn;
}

// The disk number typed in the Refresh Disk window: leading blanks skipped, digits read
// up to the first other character; blanks alone give 0.
int16_t typedNumber(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    int16_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = static_cast<int16_t>(n * 10 + (text[i] - '0'));
    return n;
}

}  // namespace

DiskUsage estimateDiskUsage(catalog::Catalog& catalog) {
    const int32_t total = catalog::totalK(catalog.files);
    // The K of a backup disk of each size that blocks fill.
    constexpr int32_t usableK[DiskUsage::Sizes] = {350, 700, 1167, 1400};
    DiskUsage usage;
    for (int size = 0; size < DiskUsage::Sizes; ++size)
        usage.disks[size] = static_cast<int16_t>(total / usableK[size] + 1);
    return usage;
}

int16_t checkBackupDisk(Workspace& work) {
    catalog::Catalog& cat = work.catalog;
    catalog::ScreenServices& screen = work.screen;
    if (cat.disks.diskCount == 0) {
        screen.errorBox("No Disks To Check");
        return -1;
    }
    screen.clearWorkArea();
    if (screen.promptBox("Please Insert Disk To Check And Press <ENTER>", 0) != 0) return -1;
    const int drive = cat.setup.destDrive;
    int16_t disk = 0;
    int16_t found = -1;
    for (; disk < cat.disks.diskCount; ++disk)
        if ((found = media::identifyDisk(cat.disks, disk, drive, cat.setup.catalogName.c_str())) != -1) break;
    if (found == -2) return -1;
    if (found < 0) {
        screen.errorBox("Not A Backup Disk");
        return -1;
    }
    screen.showRunHeading(("Checking Backup Disk No " + std::to_string(disk + 1)).c_str());
    screen.allowDiskChange(false);
    Check check{work, cat.files, screen, drive, disk, found == media::DiskKnownByNameOnly};
    const bool checked = removeDeletedBlocks(cat, screen, drive, disk) == 0 && removeForeignFiles(check) == GoOn &&
                         checkBlocks(check) == GoOn;
    screen.allowDiskChange(true);
    if (!checked) return -1;
    // A disk marked for refresh stays marked: it is to be set up afresh.
    if (media::getDiskFree(cat.disks, disk) != -1) media::measureDisk(cat.disks, disk, static_cast<int16_t>(drive));
    screen.refreshStatusPanel();
    screen.clearWorkArea();
    const std::string leftAlone =
        check.leftAlone == 0 ? std::string()
                             : "Files Not In The Data File Left On The Disk: " + std::to_string(check.leftAlone);
    screen.showMessage(leftAlone.c_str(), "Use 'Start Backup' Option To Update Disk If Any Errors Were Corrected");
    screen.promptBox(("Total No Of Errors Corrected: " + std::to_string(check.errors)).c_str(), 0);
    return 0;
}

int16_t refreshBackupDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen, const std::string& typed) {
    const int16_t number = typedNumber(typed);
    if (number <= 0 || number > catalog.disks.diskCount) {
        screen.errorBox("Invalid Disk No");
        return -1;
    }
    const int16_t disk = static_cast<int16_t>(number - 1);
    if (refuseRefresh(catalog, screen, disk) != 0) return -1;
    markDiskRefreshed(catalog, screen, disk);
    return 0;
}

int16_t refuseRefresh(catalog::Catalog& catalog, catalog::ScreenServices& screen, int16_t disk) {
    const Refusals refusals{"The Specified Disk Must Not Contain Any Files Waiting For Restoration",
                            "Disk Contains Files To Restore", "The Specified Disk Must Not Contain Any Queries",
                            "Disk Contains Unanswered Queries"};
    return refuseBusyDisk(catalog, screen, disk, refusals);
}

void markDiskRefreshed(catalog::Catalog& catalog, catalog::ScreenServices& screen, int16_t disk) {
    catalog::refreshDisk(catalog.files, disk);
    media::markDiskForRefresh(catalog.disks, disk);
    screen.refreshStatusPanel();
}

void compactBackup(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    if (catalog.disks.diskCount < 2) {
        screen.showMessage("", "You Cannot Compact A Backup Unless There Are 2 Or More Backup Disks");
        screen.errorBox("Not Enough Disks In The Backup Set");
        return;
    }
    if (screen.promptBox("Press <ENTER> To Compact Backup", 0) != 0) return;
    const int16_t last = static_cast<int16_t>(catalog.disks.diskCount - 1);
    const Refusals refusals{"The Final Backup Disk Must Not Contain Any Files Waiting For Restoration",
                            "Final Disk Contains Files To Restore", "The Final Backup Disk Must Not Contain Any Queries",
                            "Final Disk Contains Unanswered Queries"};
    if (refuseBusyDisk(catalog, screen, last, refusals) != 0) return;
    catalog::releaseDisk(catalog.files, last);
    media::dropLastDisk(catalog.disks);
    screen.refreshStatusPanel();
    screen.promptBox("Backup Compaction Complete. Use 'Start Backup' To Relocate Files", 0);
}

void abandonBackupSet(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    screen.showMessage("This Operation Will Invalidate Existing Backup Disks", "Press <ESCAPE> NOW To Abort");
    if (screen.promptBox("Press <ENTER> To Confirm That You Wish To Abandon Backup", 0) != 0) return;
    catalog::abandonBackup(catalog.files);
    media::clearDisks(catalog.disks);
    screen.refreshStatusPanel();
}

}  // namespace engine
