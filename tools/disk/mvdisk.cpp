// mvdisk - the disk tool of the virtual floppy drives: lists the disks on a drive's
// shelf, puts one in the drive, makes a new blank disk, ejects, write-protects, labels,
// writes a disk as a floppy image and adds an image as a disk.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/shelf.h"
#include "tools/common/toolsupport.h"

namespace {

void printUsage() {
    std::fputs(
        "Usage: mvdisk DRIVE: COMMAND\n"
        "  list                 the disks on the drive's shelf (* marks the one in the drive)\n"
        "  insert NAME          puts disk NAME in the drive\n"
        "  new [FORMAT]         makes a blank disk (360, 720, 1200, 1440, 2880) and inserts it\n"
        "  eject                takes the disk out of the drive\n"
        "  protect NAME on|off  sets or clears the disk's write protection\n"
        "  label NAME TEXT      sets the disk's volume label (up to 11 characters)\n"
        "  export NAME FILE     writes the disk as a FAT12 floppy image (FILE may be a block device)\n"
        "  import FILE [NAME]   adds a FAT12 floppy image as a new disk (default name: the next DISKnn)\n",
        stderr);
}

// Prints "mvdisk: <message>" on standard error and returns 1, so a failed operation exits 1 while
// a usage error exits 2 and callers can write return fail(...).
int fail(const std::string& message) {
    std::fprintf(stderr, "mvdisk: %s\n", message.c_str());
    return 1;
}

// An empty shelf is not an error: it prints one note and returns 0, with no header line; only a
// failed shelf read returns 1.
int listDisks(int drive, char letter) {
    std::vector<dos::ShelfDisk> disks;
    if (dos::shelfList(drive, &disks) != 0) return fail("cannot read the shelf of drive " + std::string(1, letter) + ":");
    if (disks.empty()) {
        std::printf("No disks on the shelf of drive %c:\n", letter);
        return 0;
    }
    std::printf("  %-10s %6s %7s  %-11s  %-9s %s\n", "DISK", "FORMAT", "FREE", "LABEL", "PROTECTED", "MARKER");
    // The leading column is '*' for the inserted disk, and an empty marker prints as "(blank)".
    for (const dos::ShelfDisk& disk : disks)
        std::printf("%c %-10s %5dK %6uK  %-11s  %-9s %s\n", disk.inserted ? '*' : ' ',
                    disk.name.c_str(), disk.formatK, disk.freeK, disk.label.c_str(),
                    disk.writeProtected ? "yes" : "no", disk.marker.empty() ? "(blank)" : disk.marker.c_str());
    return 0;
}

// The message of a failed export or import.
std::string imageFailure(int code, const std::string& detail, const std::string& driveName) {
    // Maps a shelfExport or shelfImport result code to a message; any code not listed passes
    // detail through unchanged.
    switch (code) {
        case dos::ImageNoDisk: return "no disk named " + detail + " on the shelf of " + driveName;
        case dos::ImageNoMtools: return "mtools is not installed (" + detail + " cannot be run)";
        case dos::ImageUnwritable: return detail + " cannot be stored as it is on a DOS disk";
        case dos::ImageNotFloppy: return "not a FAT12 floppy image of 360, 720, 1200, 1440 or 2880K (" + detail + ")";
        case dos::ImageDamaged: return "damaged floppy image (" + detail + ")";
        case dos::ImageNameTaken: return detail + " is no disk name, or a disk of that name is on the shelf";
        default: return detail;
    }
}

int exportDisk(int drive, const std::string& name, const std::string& file, const std::string& driveName) {
    std::string detail;
    const int result = dos::shelfExport(drive, name, file, &detail);
    // For a missing disk the message must name the disk asked for, so detail is replaced by name
    // whatever shelfExport left in it.
    if (result == dos::ImageNoDisk) detail = name;
    return result == 0 ? 0 : fail("cannot export " + name + " to " + file + ": " + imageFailure(result, detail, driveName));
}

int importImage(int drive, const std::string& file, const std::string& wanted, const std::string& driveName) {
    std::string name, detail;
    const int result = dos::shelfImport(drive, file, wanted, &name, &detail);
    if (result != 0) return fail("cannot import " + file + ": " + imageFailure(result, detail, driveName));
    // The name shelfImport reports goes to standard output, so a script can capture the disk's
    // name.
    std::printf("%s\n", name.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A failed platform start exits 2, the same code as a usage error.
    if (dos::startPlatform("mvdisk") != 0) return 2;
    if (argc < 3) {
        printUsage();
        return 2;
    }
    // argc is at least 3 here; parseDrive returns -1 for anything that is no drive, which falls to
    // usage.
    int drive = tools::parseDrive(argv[1]);
    std::string command = argv[2];
    if (drive < 0) {
        printUsage();
        return 2;
    }
    // Drive numbers count from 0, so drive 1 gives letter 'B' and driveName "B:".
    char letter = static_cast<char>('A' + drive);
    std::string driveName = std::string(1, letter) + ":";
    if (!dos::isFloppyDrive(drive)) return fail(driveName + " is not a virtual floppy drive");

    // Each command matches only with its exact argument count; a known command with the wrong
    // count falls through to the usage text at the end.
    if (command == "list" && argc == 3) return listDisks(drive, letter);
    if (command == "eject" && argc == 3)
        return dos::shelfEject(drive) == 0 ? 0 : fail("cannot eject the disk in " + driveName);
    if (command == "insert" && argc == 4)
        return dos::shelfInsert(drive, argv[3]) == 0 ? 0 : fail(std::string("no disk named ") + argv[3] + " on the shelf of " + driveName);
    if (command == "new" && argc <= 4) {
        // With no FORMAT argument, format stays 0 and is passed to shelfNew as it is.
        int format = 0;
        if (argc == 4) {
            char* end = nullptr;
            const long number = std::strtol(argv[3], &end, 10);
            // "1440" parses whole to 1440; "1440K" stops at 'K', so *end is not '\0' and format
            // becomes 0; "" gives 0 and fails number > 0. The bound below 10000 keeps the cast to
            // int in range.
            format = *end == '\0' && number > 0 && number < 10000 ? static_cast<int>(number) : 0;
            // floppyFormat returning nullptr rejects in-range numbers that are not listed sizes,
            // such as 1000.
            if (format == 0 || dos::floppyFormat(format) == nullptr)
                return fail(std::string("unknown format ") + argv[3] + " (360, 720, 1200, 1440 or 2880)");
        }
        std::string name;
        if (dos::shelfNew(drive, format, &name) != 0) return fail("cannot make a new disk on the shelf of " + driveName);
        std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "protect" && argc == 5) {
        std::string state = argv[4];
        // Only lowercase "on" or "off" is accepted; anything else shows usage and exits 2 rather
        // than 1.
        if (state != "on" && state != "off") {
            printUsage();
            return 2;
        }
        return dos::shelfProtect(drive, argv[3], state == "on") == 0 ? 0 : fail(std::string("no disk named ") + argv[3] + " on the shelf of " + driveName);
    }
    if (command == "label" && argc == 5)
        return dos::shelfLabel(drive, argv[3], argv[4]) == 0 ? 0 : fail(std::string("cannot label disk ") + argv[3] + " (no such disk, label over 11 characters, or the root directory is full)");
    if (command == "export" && argc == 5) return exportDisk(drive, argv[3], argv[4], driveName);
    // Without a NAME argument an empty wanted name is passed to shelfImport.
    if (command == "import" && (argc == 4 || argc == 5)) return importImage(drive, argv[3], argc == 5 ? argv[4] : "", driveName);
    // Reached by an unknown command or a wrong argument count for a known one.
    printUsage();
    return 2;
}
