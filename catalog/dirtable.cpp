// dirtable.cpp - the directory table.
#include "catalog/dirtable.h"

#include <algorithm>
#include <cstring>


namespace catalog {
namespace {

const std::string kNoPath;

}  // namespace

void createDirectoryTable(DirectoryTable& table, int16_t capacity) {
    // A negative request is raised to 0, giving an empty table whose sorted view has only its
    // terminator slot.
    if (capacity < 0) capacity = 0;
    table.paths.assign(static_cast<size_t>(capacity), std::string());
    table.localSpecs.assign(static_cast<size_t>(capacity), FileSpecList());
    // Capacity + 1 slots hold up to capacity sorted indexes plus the -1 that ends the view; every
    // slot starts at -1.
    table.sortedView.assign(static_cast<size_t>(capacity) + 1, -1);
    table.count = 0;
    table.capacity = capacity;
    // globalSpecs is not touched here, so the global list survives resizing.
    table.needsSort = true;
}

int16_t findDirectory(const DirectoryTable& table, const std::string& path) {
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.paths[i] == path) return i;
    }
    return -1;
}

int16_t addDirectory(DirectoryTable& table, const std::string& path) {
    const int16_t found = findDirectory(table, path);
    if (found >= 0) return found;
    // The table is checked for room only after the lookup, so a full table still returns the index
    // of a path it already holds.
    if (table.count >= table.capacity) return -1;
    table.paths[table.count] = path;
    // The slot may still hold a list from earlier use; clearing it gives the new directory an
    // empty local list.
    clearSpecs(table.localSpecs[table.count]);
    table.needsSort = true;
    // Post-increment returns the old count, which is the index of the slot just filled.
    return table.count++;
}

void removeDirectory(DirectoryTable& table, int16_t index) {
    if (index < 0 || index >= table.count) return;
    // Every later index shifts down by one, so the sorted view no longer matches and must be
    // rebuilt.
    table.needsSort = true;
    for (int16_t i = index; i + 1 < table.count; ++i) {
        table.paths[i] = std::move(table.paths[i + 1]);
        table.localSpecs[i] = std::move(table.localSpecs[i + 1]);
    }
    --table.count;
    // The vacated last slot is reset so that a later addDirectory or localSpecsOf on it sees no
    // old data.
    table.paths[table.count].clear();
    table.localSpecs[table.count] = FileSpecList();
}

int16_t directoryCount(const DirectoryTable& table) { return table.count; }

const std::string& directoryPath(const DirectoryTable& table, int16_t index) {
    if (index < 0 || index >= table.count) return kNoPath;
    return table.paths[index];
}

FileSpecList& localSpecsOf(DirectoryTable& table, int16_t index) {
    static FileSpecList none;
    // The bound is capacity, not count, so slots past count can be reached. Out-of-range callers
    // share one list, which is cleared on each call so a change made through one bad index does
    // not show through the next.
    if (index < 0 || index >= table.capacity) {
        clearSpecs(none);
        return none;
    }
    return table.localSpecs[index];
}

const FileSpecList& localSpecsOf(const DirectoryTable& table, int16_t index) {
    static const FileSpecList none;
    if (index < 0 || index >= table.capacity) return none;
    return table.localSpecs[index];
}

FileSpecList& globalSpecs(DirectoryTable& table) { return table.globalSpecs; }

int comparePaths(const std::string& a, const std::string& b) {
    const size_t shorter = std::min(a.size(), b.size());
    // Equal bytes up to the shorter length fall through to the length test below.
    const int c = std::memcmp(a.data(), b.data(), shorter);  // compares unsigned bytes
    if (c != 0) return c;
    if (a.size() == b.size()) return 0;
    // The shorter path sorts first: "C:\" against "C:\UTIL" compares 3 equal bytes, then 3 < 7
    // gives -1.
    return a.size() < b.size() ? -1 : 1;
}

void sortDirectoryView(DirectoryTable& table) {
    if (!table.needsSort) return;
    // This guarantees capacity + 1 slots, so the terminator written at position count always fits,
    // count being at most capacity.
    table.sortedView.resize(static_cast<size_t>(table.capacity) + 1);
    for (int16_t i = 0; i < table.count; ++i) table.sortedView[i] = i;
    // Only the first count positions are sorted. The comparator looks each path up through its
    // stored index, so the view holds indexes rather than copies of the paths.
    std::sort(table.sortedView.begin(), table.sortedView.begin() + table.count,
              [&table](int16_t a, int16_t b) {
                  return comparePaths(table.paths[a], table.paths[b]) < 0;
              });
    table.sortedView[table.count] = -1;
    table.needsSort = false;
}

std::vector<std::string> sortedPaths(DirectoryTable& table) {
    sortDirectoryView(table);
    std::vector<std::string> list;
    list.reserve(static_cast<size_t>(table.count));
    // Position i holds the path of directory sortedView[i], keeping the list aligned with the
    // view.
    for (int16_t i = 0; i < table.count; ++i) list.push_back(table.paths[table.sortedView[i]]);
    return list;
}

void printSpecs(DirectoryTable& table, std::string* out, const media::HostNames* names) {
    out->append("Global File Specifications:\n\n");
    printSpecList(table.globalSpecs, out);
    sortDirectoryView(table);
    for (int16_t pos = 0; pos < table.count; ++pos) {
        const int16_t index = table.sortedView[pos];
        // Directories with an empty local list are left out of the report.
        if (table.localSpecs[index].count == 0) continue;
        out->append("\n\nFile Specifications For: ");
        // When names is given, the path is shown through media::hostPathOf; otherwise the stored
        // path is printed as it is.
        out->append(names != nullptr ? media::hostPathOf(*names, table.paths[index]) : table.paths[index]);
        out->append("\n\n");
        printSpecList(table.localSpecs[index], out);
    }
}

}  // namespace catalog
