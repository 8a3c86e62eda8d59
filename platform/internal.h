// internal.h - what the platform's own files share; not for code above platform/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace dos {

// Records the DOS error code that lastError() reports (0 clears it).
void setLastError(int code);

// One entry of the drive table.
struct DriveEntry {
    bool floppy = false;  // a virtual floppy drive
    std::string folder;   // fixed drive: its root folder (canonical); floppy: its shelf
    int formatK = 1440;   // floppy: the format of new blank disks
};

// The entry of a mapped drive (0 = A:), or nullptr.
const DriveEntry* driveEntry(int drive);

// The host folder of the disk in a virtual floppy drive, or empty when no disk is in.
std::string floppyDiskRoot(int drive);

// Free space of the disk in a virtual floppy drive as DOS shows it for its format.
// 0, or -1 when no disk is in.
int floppyDiskFree(int drive, DiskFree* info);

}  // namespace dos
