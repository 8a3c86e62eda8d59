// dirpick.h - the "Select Directory" pick list of the directory table and the editor
// of the directories' local file-spec lists built on it.
//
// The pick list shows the table's paths in byte order (the sorted view) and remembers
// its selection in the table's pickPosition, a position in the sorted view kept for the
// whole run: the next call starts where the last one picked, or on the first entry
// after Escape.
#pragma once

#include <cstdint>

#include "catalog/catalog.h"
#include "catalog/dirtable.h"

namespace shell {

// Lets the user pick a directory and returns its index in the table (a position in
// paths, not in the sorted view), or -1 for Escape. The list opens on the remembered
// position (0 when that is outside the table), sorting the view first when needed,
// in a window from row 6, column 2 to row 19, column w + 3 for the longest path of w
// characters (at least wide enough for the "Select Directory" title, at most to the
// screen's last column; longer paths are cut at the window's edge). The result is
// remembered (-1 after Escape). An empty table shows the error box "No Directories To
// Select" and returns -1.
// With names given, the paths show as the host names know them.
int16_t selectDirectory(catalog::DirectoryTable& table, const media::HostNames* names = nullptr);

// The handler of "Local File Specs": picks a directory and edits its local list with
// the caption "Directory: " and its path, again and again until the pick list is left
// with Escape.
void editLocalSpecs(catalog::Catalog& cat);

}  // namespace shell
