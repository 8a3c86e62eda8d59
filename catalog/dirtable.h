// dirtable.h - the directory table: the hard-disk directories the catalog knows, by
// index, each with its local file-spec list, plus the global list.
//
// Directory indexes (dirIndex) are positions in paths; every FileEntry names its
// directory by one. They stay stable except when a directory is removed, and the
// file table must then be renumbered first (renumberDirectories). Paths are absolute
// DOS paths ("C:\", "C:\UTIL") compared byte for byte, case-sensitive.
//
// The arrays are sized once, by createDirectoryTable, and never grow. Until then the
// table has capacity 0 and only the two default global entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/filespecs.h"
#include "media/hostnames.h"

namespace catalog {

struct DirectoryTable {
    FileSpecList globalSpecs = defaultGlobalSpecs();  // applies to every directory
    std::vector<std::string> paths;        // capacity entries; 0..count-1 in use
    std::vector<FileSpecList> localSpecs;  // capacity lists, same index as paths
    int16_t count = 0;
    int16_t capacity = 0;
    // The paths in ascending byte order for the pick list, as directory indexes
    // (count entries followed by -1); valid only while needsSort is false.
    std::vector<int16_t> sortedView;
    bool needsSort = true;
    // The pick list's remembered selection, a position in sortedView, kept for the
    // whole run; starts at 0.
    int16_t pickPosition = 0;
};

// Sizes the table for capacity directories: paths, local lists (empty) and the
// sorted view (capacity + 1 entries). Forgets any directories held before; the
// global list is kept. A negative capacity is taken as 0.
void createDirectoryTable(DirectoryTable& table, int16_t capacity);

// The index of the directory whose path equals path byte for byte, or -1.
int16_t findDirectory(const DirectoryTable& table, const std::string& path);

// The index of path, adding it (with an empty local list) when missing; -1 when it is
// missing and the table is full (nothing changes).
int16_t addDirectory(DirectoryTable& table, const std::string& path);

// Deletes directory index: later paths and local lists move down by one, the freed
// last position gets an empty local list. An index outside 0..count-1 does nothing.
// The caller renumbers the file table first.
void removeDirectory(DirectoryTable& table, int16_t index);

// The number of directories in use.
int16_t directoryCount(const DirectoryTable& table);

// The path of directory index; an empty string for an index outside the table.
const std::string& directoryPath(const DirectoryTable& table, int16_t index);

// The local list of directory index (0..capacity-1). An index outside that range
// gives a shared empty list (reading it is harmless; callers must not change it).
FileSpecList& localSpecsOf(DirectoryTable& table, int16_t index);
const FileSpecList& localSpecsOf(const DirectoryTable& table, int16_t index);

// The global list.
FileSpecList& globalSpecs(DirectoryTable& table);

// Byte order of two paths: negative, 0 or positive as strcmp on unsigned bytes;
// a path that is a prefix of another sorts first.
int comparePaths(const std::string& a, const std::string& b);

// Brings sortedView up to date (when needsSort is set) and clears needsSort.
void sortDirectoryView(DirectoryTable& table);

// The paths in sorted order (position i shows directory sortedView[i]), for a pick
// list. Sorts the view first.
std::vector<std::string> sortedPaths(DirectoryTable& table);

// Appends the file-spec report to *out: "Global File Specifications:\n\n",
// the global list, then for each directory in sorted order whose local list is not
// empty "\n\nFile Specifications For: <path>\n\n" and its list.
// Directories show as the host names know them when names are given.
void printSpecs(DirectoryTable& table, std::string* out, const media::HostNames* names = nullptr);

}  // namespace catalog
