// queries.h - answering the queries: files that have a copy on the backup disks but
// were not found at the last logging pass. The user decides, file by file or for a
// whole directory, to restore (tag for the next "Restore Tagged"), to delete (tag for
// removal by the next backup run) or to skip; nothing is done on any disk here.
#pragma once

#include <cstdint>

#include "catalog/catalog.h"
#include "catalog/screenservices.h"

namespace engine {

// "Answer Queries": asks first about each directory whose live rows are all queries (at
// least two of them), then about each query file in table order. An answer acts on the
// whole file, whichever of its rows was asked about. Escape ends the questions. "No
// Queries To Answer" when there are none.
void answerQueries(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// "Create Queries": after a prompt, every file tagged for restoration or deletion (and
// not on the hard disk) is a query again.
void createQueries(catalog::Catalog& catalog, catalog::ScreenServices& screen);

}  // namespace engine
