// erase.h - emptying a floppy without leaving the program, so that it can serve as a new
// backup disk. Erasing is not formatting: every directory is emptied and removed, the
// volume label stays.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "catalog/screenservices.h"

namespace engine {

// "Erase Disk": empties the disk in the backup drive, which must be A: or B: and a
// floppy drive. A disk of the set is erased only after a warning, and not while it holds
// files waiting for restoration or queries; afterwards the catalog treats it as a disk
// to be written again from scratch. The current drive is the same afterwards. 0 erased;
// -1 refused, left with Escape, or failed ("Disk Erase Failed").
int16_t eraseDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// Empties the directory at the full path (with its drive letter) and removes its
// sub-directories, depth first: every ordinary file goes; hidden, system and read-only
// files stay, and so does a directory that still holds one. 0 done, -1 when a directory
// could not be entered or removed (what was deleted until then stays deleted). The
// path's drive must be the current drive.
int16_t eraseTree(const std::string& path);

}  // namespace engine
