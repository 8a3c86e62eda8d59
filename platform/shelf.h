// shelf.h - virtual floppy drives and their disk shelf.
//
// A virtual floppy drive holds at most one disk at a time. Its disks live on a shelf
// folder, one sub-folder per disk holding exactly the disk's files as the program
// wrote them; the disks' formats, labels and write protection and the name of the
// inserted disk are kept beside them (layout in docs/host-platform.md). Free space
// is accounted as DOS shows it for the disk's format: whole clusters per file, one
// cluster and one more per further cluster of 32-byte entries per sub-directory, a
// fixed number of root entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// The DOS floppy formats, by their size in K: 360, 720, 1200, 1440, 2880.
struct FloppyFormat {
    int sizeK;
    uint32_t bytesPerCluster;
    uint32_t totalClusters;
    uint32_t rootEntries;
};

// The format of that size, or nullptr when there is none.
const FloppyFormat* floppyFormat(int sizeK);

// One disk on a shelf.
struct ShelfDisk {
    std::string name;         // the disk's folder name on the shelf
    int formatK = 1440;       // its format
    bool writeProtected = false;
    std::string label;        // volume label, empty for none
    uint32_t freeK = 0;       // free space as DOS shows it
    std::string marker;       // the first ordinary file of its root, or empty
    bool inserted = false;    // it is the disk in the drive
};

// The disks on the shelf of a virtual floppy drive, sorted by name. 0 or -1.
int shelfList(int drive, std::vector<ShelfDisk>* disks);

// Puts the named disk in the drive (the disk in it goes back to the shelf). 0 or -1.
int shelfInsert(int drive, const std::string& name);

// Makes a new blank disk of the format (0: the drive's default), puts it in the
// drive and gives its name. 0 or -1.
int shelfNew(int drive, int formatK, std::string* name);

// Takes the disk out of the drive; the drive is then not ready. 0 or -1.
int shelfEject(int drive);

// Sets or clears the write protection of a disk. 0 or -1.
int shelfProtect(int drive, const std::string& name, bool on);

// Sets the volume label of a disk (up to 11 characters, upper-cased; empty removes
// it). 0 or -1.
int shelfLabel(int drive, const std::string& name, const std::string& text);

// The volume label of the disk in a floppy drive, or empty.
std::string floppyLabel(int drive);

// ---- Floppy images (shelfimage.cpp, by mtools) ---------------------------------------

// What shelfExport and shelfImport report when they fail; *detail then says more in one
// line (the name, the file's problem or mtools' own message) where there is more to say.
constexpr int ImageNoDisk = -1;       // no disk of that name on the shelf (or no floppy drive)
constexpr int ImageNoMtools = -2;     // mtools cannot be run
constexpr int ImageUnwritable = -3;   // a name or the label cannot be stored as it is on a DOS disk
constexpr int ImageNotFloppy = -4;    // not a FAT12 floppy image of one of the five formats
constexpr int ImageDamaged = -5;      // not its format's size, unreadable, or more than its format holds
constexpr int ImageNameTaken = -6;    // the name is no valid disk name or is on the shelf already
constexpr int ImageFailed = -7;       // a host file or folder could not be written, or mtools failed

// Writes a disk of the shelf as a FAT12 image of its format: exactly its size, with its
// label and every file and sub-directory under its DOS name, with its attributes and
// stamp (not the write protection, the physical tab). A regular file (or a new one) is
// replaced whole, by a rename, so a failure leaves it as it was; a block device is
// written in place. 0 or an Image code.
int shelfExport(int drive, const std::string& name, const std::string& imageFile, std::string* detail);

// Adds a FAT12 floppy image as a new disk on the shelf, of the format its boot sector
// gives, named wanted (empty: the first free DISKnn), unprotected and not inserted, with
// the files, sub-directories, attributes, stamps and label it holds. Nothing is left on
// the shelf unless the whole disk is there. 0 and *name set, or an Image code.
int shelfImport(int drive, const std::string& imageFile, const std::string& wanted, std::string* name,
                std::string* detail);

// ---- Accounting used by the file layer --------------------------------------------

// Whether the disk whose host folder is diskRoot is in the floppy drive and can be
// written: 0 yes, -1 no disk or another one (critical code 2), -2 write-protected
// (critical code 0). With look, the shelf's record is looked at now (one stat); without,
// the record the same call into the platform looked at serves.
int floppyWritable(int drive, const std::string& diskRoot, bool look);

// Bytes the disk can still take in an existing file that is now oldSize bytes long
// and is to grow: the room in its last cluster plus the free clusters.
uint64_t floppyRoomToGrow(int drive, uint64_t oldSize);

// Whether one more entry can be made in the directory at the host path of a disk
// (a root entry within the limit, or a sub-directory cluster free when the entry
// needs one), and, for a directory, a cluster for its own entries. 0 yes, -1 no.
int floppyRoomForEntry(int drive, const std::string& hostDirectory, bool isDirectory);

// Forgets cached figures of a floppy drive (after the disk changed on the host).
void floppyInvalidate(int drive);

}  // namespace dos
