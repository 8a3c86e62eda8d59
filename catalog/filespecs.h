// filespecs.h - file-spec lists: short ordered lists of DOS masks, each
// Include or Exclude, that decide which files are backed up and which are compressed.
//
// Three kinds of list exist: the global list (held by the DirectoryTable, default
// "*.*" Include then "*.BAK" Exclude), one local list per directory (default empty)
// and the compression list of the SetupRecord (default empty). Every list holds at
// most 12 entries; mask texts are stored as typed (no case conversion) and matched
// case-sensitively with media::matchSpec. The last matching entry decides.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace catalog {

struct DirectoryTable;

// Entry kinds as stored in the catalog file.
constexpr int16_t Exclude = 0;
constexpr int16_t Include = 1;

// The number of entries every list has room for.
constexpr int16_t SpecCapacity = 12;

// An ordered list of masks. Entries 0..count-1 are in use; specs[i] and kinds[i]
// belong together. The list owns its texts.
struct FileSpecList {
    std::array<std::string, SpecCapacity> specs;
    std::array<int16_t, SpecCapacity> kinds{};  // Include (1) or Exclude (0)
    int16_t count = 0;
    int16_t capacity = SpecCapacity;
};

// Appends an entry holding a copy of text. 0, or -1 when the list is full (the list
// is then unchanged).
int16_t appendSpec(FileSpecList& list, const std::string& text, int16_t kind);

// Removes entry index; later entries move down by one, texts and kinds together.
// An index outside 0..count-1 changes nothing.
void removeSpec(FileSpecList& list, int16_t index);

// Removes every entry.
void clearSpecs(FileSpecList& list);

// Makes target an exact copy of source (count, texts and kinds).
void copySpecs(FileSpecList& target, const FileSpecList& source);

// The verdict of a list on a file name: +1 when the last matching entry is Include,
// -1 when it is Exclude, 0 when no entry matches. A kind other than Include counts
// as Exclude.
int16_t specVerdict(const FileSpecList& list, const char* name);

// Whether logging records the file name of directory dirIndex: the global list
// selects it unless the directory's local list excludes it, or the local list
// includes it. A dirIndex outside the table has an empty local list.
bool fileSelected(const DirectoryTable& dirs, const char* name, int16_t dirIndex);

// Whether the backup run tries compression on the file's blocks: the verdict of the
// compression list is +1.
bool fileCompressed(const FileSpecList& compressionSpecs, const char* name);

// Appends the printed layout of the list to *out: each entry's text, with "-" after
// an Exclude entry, as "%-13s  ", five entries to a line, the fifth of each line and
// the last entry as "%-13s\n". An empty list appends nothing.
void printSpecList(const FileSpecList& list, std::string* out);

// The default global list: "*.*" Include, then "*.BAK" Exclude.
FileSpecList defaultGlobalSpecs();

}  // namespace catalog
