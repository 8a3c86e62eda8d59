// catalog.h - the Catalog: the whole backup state of tarnwick, one instance for the
// run, stored as the catalog file.
#pragma once

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "catalog/screenservices.h"
#include "catalog/setup.h"
#include "media/disktable.h"
#include "media/hostnames.h"
#include "platform/dos.h"

namespace catalog {

struct Catalog {
    SetupRecord setup;
    media::DiskTable disks;
    DirectoryTable dirs;  // also holds the global file-spec list
    FileTable files;
    // What DOS names cannot hold of the logged files and folders (host names, modes,
    // exact times), links and empty folders; kept in the host record.
    media::HostNames host;
};

// The full DOS path of the file a row belongs to.
inline std::string rowPath(const Catalog& catalog, int16_t row) {
    return dos::childPath(directoryPath(catalog.dirs, rowDirIndex(catalog.files, row)), rowName(catalog.files, row));
}

}  // namespace catalog
