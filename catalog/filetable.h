// filetable.h - the file table: one row (a FileEntry) per block of every hard-disk
// file the backup tracks, stored column by column.
//
// Row i is entry i of every column; rows 0..count-1 are in use, and the columns are
// sized once (createFileTable) and never grow. A file of n bytes counts n / 1024 + 1 K
// and is cut into blocks of 300K (the last one holds the rest); its rows (same
// dirIndex and name) are adjacent and in block order, the first block
// (blockOffsetK 0) first. A row whose blockOffsetK is -1 is dead: no search, count,
// sum or tag selects it, and a walk over one file's rows passes over it. A live
// row's state is never 0.
//
// The FileCounters cache countFiles for ToAdd, Query, ToRestore and BackedUp, and
// totalK; a negative value means stale. Every operation keeps each counter that is
// not stale equal to a fresh count.
//
// Row arguments and results are row positions; -1 means none. Every operation is
// total: a row outside 0..count-1 (or a dead row, for the per-row transitions) is
// left alone, searches return -1 and counts 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>


namespace catalog {

// State flags of a row.
constexpr uint16_t ToAdd = 0x0001;         // to be written to a backup disk
constexpr uint16_t Compressible = 0x0002;  // compression still to be tried
constexpr uint16_t Query = 0x0004;         // not found at the last logging
constexpr uint16_t ToRestore = 0x0008;     // tagged for restoration
constexpr uint16_t ToDelete = 0x0010;      // to be removed from its backup disk
constexpr uint16_t BackedUp = 0x0020;      // on backup disk diskIndex
constexpr uint16_t ReclaimSpace = 0x0040;  // deleted by the user, K not yet freed
constexpr uint16_t AllFlags = 0xFFFF;      // countBlocks mask for every live row

// The largest block in K.
constexpr int16_t BlockK = 300;
// The value of a stale counter.
constexpr int16_t StaleCount = -9999;
// The name buffer of a row: an 8.3 name of at most 12 characters and a zero.
constexpr int NameBufferSize = 13;
// The largest file size in K the table can hold (16-bit).
constexpr int32_t MaxFileK = 32767;

// Cached counts; negative means stale.
struct FileCounters {
    int16_t toAdd = StaleCount;
    int16_t query = StaleCount;
    int16_t toRestore = StaleCount;
    int16_t backedUp = StaleCount;
    int32_t totalK = StaleCount;
};

// One row of the table as a record: what every column holds at one position. A
// default row is blank and dead (no name, no disk, no flags).
struct FileRow {
    std::array<char, NameBufferSize> name{};  // zero-terminated, upper case
    int16_t blockOffsetK = -1;  // K: 0, 300, 600, ...; -1 dead row
    int16_t blockSizeK = 0;     // K: 1..300
    int16_t dirIndex = 0;       // index into the DirectoryTable
    int32_t blockSerial = 0;    // block number, unique in the catalog
    int16_t diskIndex = -1;     // 0-based backup disk; -1 none
    int8_t diskSubdir = -1;     // sub-directory 0..39 of the disk; -1 none
    uint16_t state = 0;         // the flags above
    uint16_t fileTime = 0;      // DOS packed time at the last logging
    uint16_t fileDate = 0;      // DOS packed date at the last logging
};

// The table, one column per FileRow field.
struct FileTable {
    std::vector<std::array<char, NameBufferSize>> name;  // zero-terminated, upper case
    std::vector<int16_t> blockOffsetK;  // K: 0, 300, 600, ...; -1 dead row
    std::vector<int16_t> blockSizeK;    // K: 1..300
    std::vector<int16_t> dirIndex;      // index into the DirectoryTable
    std::vector<int32_t> blockSerial;   // block number, unique in the catalog
    std::vector<int16_t> diskIndex;     // 0-based backup disk; -1 none
    std::vector<int8_t> diskSubdir;     // sub-directory 0..39 of the disk; -1 none
    std::vector<uint16_t> state;        // the flags above
    std::vector<uint16_t> fileTime;     // DOS packed time at the last logging
    std::vector<uint16_t> fileDate;     // DOS packed date at the last logging
    int16_t count = 0;
    int16_t capacity = 0;
    int32_t nextSerial = 0;  // next blockSerial to hand out; never reset
    FileCounters counters;
    int16_t searchHint = 0;  // where recordLoggedFile expects the next file
    // Rows looked at by recordLoggedFile's search for a file's first block, over the
    // run (a measure of the logging cost; read by the benchmark).
    uint64_t searchVisits = 0;
};

// ---- Storage ----------------------------------------------------------------------

// Sizes every column for capacity rows (a negative capacity is taken as 0). The
// table is emptied: count 0, counters stale, search hint 0; nextSerial is kept.
void createFileTable(FileTable& table, int16_t capacity);

// The position of a new last row, blank and dead (blockOffsetK -1) until the
// caller fills it; -1 when the table is full (nothing changes).
int16_t appendRow(FileTable& table);

// Opens a blank, dead row at position (0..count), moving later rows up by one; the
// caller fills it. Returns the position; -1 when the table is full (nothing changes).
// Counters become stale.
int16_t insertRowAt(FileTable& table, int16_t position);

// Removes every dead row, the others keeping their order; returns how many went.
// Counters become stale. (What the caller does when the table is full.)
int16_t removeDeadRows(FileTable& table);

// Deletes a row, moving later rows down by one. Counters become stale.
void removeRow(FileTable& table, int16_t row);

// Makes every row of the file (same name and dirIndex) dead. Counters become stale.
void killFileRows(FileTable& table, const char* name, int16_t dirIndex);

// Marks the five counters stale.
void invalidateCounters(FileTable& table);

// ---- Rows ---------------------------------------------------------------------------

// Row row of every column; a blank FileRow for a row outside the table.
FileRow rowAt(const FileTable& table, int16_t row);

// Writes every column of row from values; a row outside the table is left alone.
// Counters are not touched (the caller keeps them right or makes them stale).
void setRow(FileTable& table, int16_t row, const FileRow& values);

// A row's name buffer holding name, cut to 12 characters and zero-filled.
std::array<char, NameBufferSize> nameBuffer(const char* name);

// ---- Logging ------------------------------------------------------------------------

// Before the scan: every row without ToRestore or ToDelete gets Query.
void markAllUnseen(FileTable& table);

// Records a file the scan selected: name (at most 12 characters), its directory, its
// size in bytes, whether its archive attribute counts as set, its DOS packed time
// and date. Returns 1 when the file was new and its rows were appended, -2 when it
// was known and its rows were updated (Query cleared; rows of a changed file get
// ToAdd and are re-cut to the new size), -1 when the file is larger than the table
// can hold (MaxFileK K or more): nothing is changed and the caller treats the file
// as not found; FileTableFull when the table has no room for the rows the file needs:
// nothing is changed (the caller may remove the dead rows and try again).
constexpr int16_t FileTableFull = -3;
// With sameVersion the caller knows the file is the version the rows describe (its
// exact host time and size are those recorded): a stamp that moved (the machine's time
// zone changed) does not make it changed, and the rows keep their stamps.
int16_t recordLoggedFile(FileTable& table, const char* name, int16_t dirIndex,
                         uint32_t sizeBytes, bool archiveBit, uint16_t fileTime,
                         uint16_t fileDate, bool sameVersion = false);

// For a file the scan met but could not record (too large for the table): its live
// rows lose Query, so they count as seen; nothing else changes.
void markFileSeen(FileTable& table, const char* name, int16_t dirIndex);

// After the scan: makes dead every row with Query but not BackedUp.
void dropVanishedFiles(FileTable& table);

// True when a live row belongs to directory dirIndex.
bool directoryHasFiles(const FileTable& table, int16_t dirIndex);

// Every row whose dirIndex is above dirIndex gets dirIndex - 1. Counters become
// stale (should directory dirIndex still hold files, they would merge).
void renumberDirectories(FileTable& table, int16_t dirIndex);

// ---- Counting and searching ---------------------------------------------------------

// The number of files carrying flag: over the live rows with the flag, a row counts
// when it is a first block or when the previous live row belongs to the same file
// and lacks the flag. Cached for ToAdd, Query, ToRestore and BackedUp.
int16_t countFiles(FileTable& table, uint16_t flag);

// Live rows whose state has any bit of mask (AllFlags: every live row).
int16_t countBlocks(const FileTable& table, uint16_t mask);

// The same, restricted to diskIndex = disk.
int16_t countBlocksOnDisk(const FileTable& table, int16_t disk, uint16_t mask);

// The sum of blockSizeK over the live rows of the disk, in K.
int32_t sumKOnDisk(const FileTable& table, int16_t disk);

// The sum of blockSizeK over all live rows, in K; cached.
int32_t totalK(FileTable& table);

// The first live row of the disk with any bit of mask, or -1.
int16_t findBlockOnDisk(const FileTable& table, int16_t disk, uint16_t mask);

// The first live row after position after (-1 to start) on the disk with BackedUp
// and none of ToAdd, Query, ToRestore; or -1.
int16_t nextBackedUpOnDisk(const FileTable& table, int16_t disk, int16_t after);

// 1 when a live row of the disk has that blockSerial, else 0.
int16_t serialOnDisk(const FileTable& table, int16_t disk, int32_t serial);

// The first live row at or after from with Query, or -1.
int16_t findNextQuery(const FileTable& table, int16_t from);

// 0 if a live row of the directory lacks Query; otherwise 1 when more than one live
// row of the directory is a Query row, else 0.
int16_t directoryAllQueries(const FileTable& table, int16_t dirIndex);

// True when the row before or the row after has the same name and dirIndex.
bool isMultiBlock(const FileTable& table, int16_t row);

// True when rows a and b belong to the same file (same dirIndex and name).
bool sameFile(const FileTable& table, int16_t a, int16_t b);

// The first live row of row's file (walking back over the file's rows), or -1 for a
// row outside the table or a dead one.
int16_t firstRowOfFile(const FileTable& table, int16_t row);

// The next live row after row that belongs to row's file (dead rows are passed
// over; the first live row of another file ends the walk), or -1.
int16_t nextRowOfFile(const FileTable& table, int16_t row);

// ---- Per-row transitions (adjust only the counters of the flags they change) -------

// Clears ToAdd, sets BackedUp.
void markBlockWritten(FileTable& table, int16_t row);
// diskIndex -1, diskSubdir -1, sets ToAdd, clears BackedUp.
void markBlockUnwritten(FileTable& table, int16_t row);
// The row dies (its block file was deleted from the disk).
void killBlock(FileTable& table, int16_t row);
// Clears ToRestore.
void restoreDone(FileTable& table, int16_t row);
// Clears ToRestore, sets Query.
void restoreFailed(FileTable& table, int16_t row);
// Clears BackedUp.
void clearBackedUp(FileTable& table, int16_t row);
// Sets ToAdd.
void setToAdd(FileTable& table, int16_t row);
// Clears Compressible.
void clearCompressible(FileTable& table, int16_t row);
// Sets the row's sub-directory (0..39, or -1 for none).
void setDiskSubdir(FileTable& table, int16_t row, int16_t number);

// ---- Readers (a row outside the table reads as "", 0 or -1) -------------------------

const char* rowName(const FileTable& table, int16_t row);
int16_t rowBlockOffsetK(const FileTable& table, int16_t row);
int16_t rowBlockSizeK(const FileTable& table, int16_t row);
int16_t rowDirIndex(const FileTable& table, int16_t row);
int32_t rowBlockSerial(const FileTable& table, int16_t row);
int16_t rowDiskIndex(const FileTable& table, int16_t row);
int16_t rowDiskSubdir(const FileTable& table, int16_t row);  // 0xFF reads as -1
uint16_t rowState(const FileTable& table, int16_t row);
uint16_t rowFileTime(const FileTable& table, int16_t row);
uint16_t rowFileDate(const FileTable& table, int16_t row);
bool rowIsCompressible(const FileTable& table, int16_t row);

}  // namespace catalog
