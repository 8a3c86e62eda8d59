// program.h - the one Catalog of the run (SetupRecord, DiskTable, DirectoryTable,
// FileTable), created before the main routine and living until the process ends.
// Every component of tarnwick that works on the catalog reaches it here.
#pragma once

#include "catalog/catalog.h"
#include "media/blockfile.h"

namespace shell {

// The catalog of the run. Its setup record starts with the defaults (catalogName
// "TARNWICK") and takes over the DOS verify flag when it is created.
catalog::Catalog& programCatalog();

// The block-file object of the run, through which every block is written, restored and
// checked.
media::BlockFileIo& programBlockIo();

}  // namespace shell
