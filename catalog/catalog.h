// catalog.h - the Catalog: the whole backup state of tarnwick, one instance for the
// run, stored as the catalog file.
#pragma once

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "catalog/setup.h"
#include "media/disktable.h"
#include "platform/dos.h"

namespace catalog {

struct Catalog {
    SetupRecord setup;
    media::DiskTable disks;
    DirectoryTable dirs;  // also holds the global file-spec list
    FileTable files;
};

// Installs the screen through which the catalog's tables report (see FileTable and
// DirectoryTable); nullptr removes it.
inline void installScreen(Catalog& catalog, ScreenServices* screen) {
    catalog.dirs.screen = screen;
    catalog.files.screen = screen;
}

// The full DOS path of the file a row belongs to.
inline std::string rowPath(const Catalog& catalog, int16_t row) {
    return dos::childPath(directoryPath(catalog.dirs, rowDirIndex(catalog.files, row)), rowName(catalog.files, row));
}

}  // namespace catalog
