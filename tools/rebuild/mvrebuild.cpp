// mvrebuild - makes a lost catalog file again from the backup disks alone. On a virtual
// floppy drive it reads every disk on the drive's shelf without asking and leaves the
// drive as it found it; on any other drive it reads the disk in the drive, then asks on
// the terminal for the next one until the user says all are read. It prints one line
// per disk read (and one per file on it left out), what it left out of the catalog and
// why, and a summary, and writes <catalogname>.DAT in the current folder, never over an
// existing one. Exit code 0 when the catalog was written, 1 when it was not.
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalogfile.h"
#include "catalog/setup.h"
#include "media/blockfile.h"
#include "platform/dos.h"
#include "tools/common/toolsupport.h"
#include "tools/rebuild/diskread.h"
#include "tools/rebuild/rebuild.h"

namespace {

constexpr const char* Program = "MVREBUILD";

uint8_t transferBuffer[media::TransferBufferSize];

// "1 Disk", "3 Disks".
std::string counted(size_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// The line that tells what a disk read was.
std::string diskLine(int16_t result, const rebuild::DiskRead& disk, const std::string& catalogName) {
    switch (result) {
        case rebuild::ReadOk:
            return disk.where + ": Disk " + std::to_string(disk.disk + 1) + " Of " + catalogName + ", " +
                   counted(disk.blocks.size(), "Block File") + ", " + std::to_string(disk.freeK) + "K Free";
        case rebuild::ReadNotOfSet: return disk.where + ": Not A Disk Of " + catalogName;
        case rebuild::ReadTwoNumbers: return disk.where + ": Left Out, Marked As Two Disks Of " + catalogName;
        default: return disk.where + ": Cannot Be Read: " + dos::errorText(dos::lastError());
    }
}

// Prints the disk's line and a line for each of its files left out.
void showDisk(int16_t result, const rebuild::DiskRead& disk, const std::string& catalogName) {
    std::printf("%s\n", diskLine(result, disk, catalogName).c_str());
    for (const std::string& line : disk.leftOut) std::printf("  %s\n", line.c_str());
    if (disk.namesDamaged)
        std::printf("  %s.HNS: Damaged: The Files Of This Disk Keep Their DOS Names\n", catalogName.c_str());
    std::fflush(stdout);
}

// Asks for the next disk: true when the user pressed Enter, false when the user typed Q
// (or the input ended): all disks are read.
bool askNextDisk(int drive) {
    std::printf("Insert The Next Disk Of The Set In %c: And Press <ENTER>, Or Type Q And <ENTER> When All Are Read\n",
                'A' + drive);
    std::fflush(stdout);
    char line[80];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
    for (const char* c = line; *c != '\0'; ++c)
        if (*c != ' ' && *c != '\t') return *c != 'q' && *c != 'Q';
    return true;
}

// "4 Disks, 57 Files In 340 Blocks; Disk 2 Missing; 3 Block Files On The Disks Left Out".
std::string summaryOf(const rebuild::RebuildReport& report, size_t filesLeftOnDisks) {
    std::string text = counted(static_cast<size_t>(report.disks), "Disk") + ", " +
                       counted(static_cast<size_t>(report.files), "File") + " In " +
                       counted(static_cast<size_t>(report.blocks), "Block");
    for (int16_t number : report.missingDisks) text += "; Disk " + std::to_string(number) + " Missing";
    const size_t leftOut = static_cast<size_t>(report.blocksLeftOut) + filesLeftOnDisks;
    if (leftOut > 0) text += "; " + counted(leftOut, "Block File") + " On The Disks Left Out";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (dos::startPlatform("mvrebuild") != 0) return 1;
    if (argc < 2 || argc > 3) {
        tools::printUsage("MVREBUILD - Rebuilds A Lost MORVANTA Plus Data File From The Backup Disks",
                          "MVREBUILD <Backup Drive> [Catalog Name]", "MVREBUILD A:");
        return 1;
    }
    const int drive = tools::parseDrive(argv[1]);
    if (drive < 0) {
        tools::complain(Program, std::string("Not A Drive: ") + argv[1] + " (Give A Letter And A Colon, Like A:)");
        return 1;
    }
    const std::string driveName = std::string(1, static_cast<char>('A' + drive)) + ":";
    if (!dos::driveMapped(drive)) {
        tools::complain(Program, "Drive " + driveName + " Is Not Mapped (See MORVANTA_DRIVES)");
        return 1;
    }
    catalog::SetupRecord setup;
    // The name must make DOS names: the marker files and the catalog file are named by it.
    if (argc == 3 && (catalog::setCatalogName(setup, argv[2]) != 0 ||
                      dos::checkPathText(("C:\\" + setup.catalogName + ".DAT").c_str()) != 0)) {
        tools::complain(Program, std::string("Not A Catalog Name: ") + argv[2]);
        return 1;
    }
    const std::string name = setup.catalogName;
    const std::string dataName = catalog::catalogFileName(setup, ".DAT");
    dos::FindData found;
    if (dos::findFirst(dataName.c_str(), dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory, &found) == 0) {
        tools::complain(Program, dataName + " Is Already Here And Is Not Overwritten: Move It Away First");
        return 1;
    }

    media::BlockFileIo io;
    std::vector<rebuild::DiskRead> disks;
    size_t filesLeftOnDisks = 0;
    const rebuild::DiskSeen seen = [&](int16_t result, const rebuild::DiskRead& disk) {
        showDisk(result, disk, name);
        if (result == rebuild::ReadOk) filesLeftOnDisks += disk.leftOut.size();
    };
    if (dos::isFloppyDrive(drive)) {
        std::printf("Reading The Disks On The Shelf Of Drive %s\n", driveName.c_str());
        if (rebuild::readShelf(drive, name, io, seen, &disks) != 0) {
            tools::complain(Program, "The Shelf Of Drive " + driveName + " Cannot Be Read");
            return 1;
        }
    } else {
        std::printf("Reading The Disks In Drive %s One By One, The Disk In It First\n", driveName.c_str());
        rebuild::readDrive(
            drive, name, io, [drive] { return askNextDisk(drive); }, seen,
            &disks);
    }

    catalog::Catalog cat;
    rebuild::RebuildReport report;
    const int16_t built = rebuild::buildCatalog(disks, drive, name, &cat, &report);
    if (built == rebuild::BuildNoDisk) {
        tools::complain(Program, "No Disk Of " + name + " Was Read: No Data File Written");
        return 1;
    }
    if (built != rebuild::BuildOk) {
        tools::complain(Program, "The Disks Hold More Blocks Than One Data File Can: No Data File Written");
        return 1;
    }
    for (const std::string& note : report.notes) std::printf("%s\n", note.c_str());
    for (int16_t number : report.missingDisks)
        std::printf(
            "Disk %d Is Missing: Its Blocks Are Not In The Data File, And The Next Backup Asks For A Blank "
            "Disk In Its Place\n",
            number);
    if (cat.setup.backupHiddenFiles != 0)
        std::printf("Hidden Files Are On The Disks: 'Backup Hidden Files' Is Set To Y\n");
    std::fflush(stdout);

    const int16_t written = catalog::writeCatalogFile(cat, false, transferBuffer, sizeof transferBuffer);
    if (written == catalog::CatalogFileExists) {
        tools::complain(Program, dataName + " Appeared Meanwhile And Is Not Overwritten");
        return 1;
    }
    if (written != 0) {
        tools::complain(Program, dataName + " Cannot Be Written Here");
        return 1;
    }
    std::printf("%s Written: %s\n", dataName.c_str(), summaryOf(report, filesLeftOnDisks).c_str());
    const std::string safetyCopy = catalog::catalogFileName(setup, ".BAK");
    if (dos::findFirst(safetyCopy.c_str(), dos::AttrHidden | dos::AttrSystem, &found) == 0)
        std::printf(
            "%s, The Safety Copy Of An Earlier Data File, Is Still Here: TARNWICK Replaces It With A Copy "
            "Of This One When It Starts\n",
            safetyCopy.c_str());
    return 0;
}
