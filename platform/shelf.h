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

// ---- Accounting used by the file layer --------------------------------------------

// Whether the disk whose host folder is diskRoot is in the floppy drive and can be
// written: 0 yes, -1 no disk or another one (critical code 2), -2 write-protected
// (critical code 0).
int floppyWritable(int drive, const std::string& diskRoot);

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
