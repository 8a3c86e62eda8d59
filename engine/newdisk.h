// newdisk.h - asking the user for a blank disk and preparing it as the next disk of
// the set (the backup run's new-disk dialogue).
#pragma once

#include <cstdint>

#include "catalog/screenservices.h"
#include "media/disktable.h"

namespace engine {

// Asks for a blank disk for disk index `disk` in the drive and prepares it for the
// catalog's set, asking again while the disk in the drive is not blank. 0 prepared;
// -1 the user pressed Escape or the disk could not be prepared (which the message line
// and the error box "Unable To Initialise Disk" then say).
int16_t requestNewDisk(media::DiskTable& table, int16_t disk, int drive, const char* catalogName,
                       catalog::ScreenServices& screen);

}  // namespace engine
