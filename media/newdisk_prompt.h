// newdisk_prompt.h - asking the user for a blank disk and preparing it (tarnwick only:
// it talks through the shell's boxes).
#pragma once

#include <cstdint>

#include "media/disktable.h"

namespace media {

// Asks for a blank disk for disk index `disk` and prepares it, asking again while the
// disk in the drive is not blank. 0 prepared; -1 the user pressed Escape or the disk
// could not be prepared.
int16_t requestNewDisk(DiskTable& table, int16_t disk, int drive, const char* catalogName);

}  // namespace media
