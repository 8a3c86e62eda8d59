// diskfiles.h - steps the runs that change a backup disk share: deleting a file of the
// disk, and taking away the blocks marked for deletion.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "catalog/screenservices.h"

namespace engine {

// Deletes a file of the disk in the drive. -1 when a device error was answered with
// Escape (the run ends), else 0: a file that could not be deleted otherwise is passed
// over.
int16_t removeFromDisk(catalog::ScreenServices& screen, const std::string& path);

// Deletes the block files of the disk's blocks marked for deletion (disk index, in the
// drive), gives their room back and forgets their rows, showing the step on the message
// line and as the work item. 0, or -1 on Escape or a device error answered with Escape.
int16_t removeDeletedBlocks(catalog::Catalog& catalog, catalog::ScreenServices& screen, int drive, int16_t disk);

}  // namespace engine
