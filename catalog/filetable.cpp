// filetable.cpp - the file table: storage, logging, counting, searching and the
// per-row transitions.
#include "catalog/filetable.h"

#include <algorithm>
#include <cstring>


namespace catalog {
namespace {

// A row is live when it lies inside count and its blockOffsetK is not -1. -1 marks a dead row,
// which stays in place until it is compacted.
bool live(const FileTable& t, int16_t row) {
    return row >= 0 && row < t.count && t.blockOffsetK[row] != -1;
}

bool inTable(const FileTable& t, int16_t row) { return row >= 0 && row < t.count; }

// The row must be inside the table. Names are compared as NUL-terminated strings held in the fixed
// buffer.
bool rowIsFile(const FileTable& t, int16_t row, const char* name, int16_t dirIndex) {
    return t.dirIndex[row] == dirIndex && std::strcmp(t.name[row].data(), name) == 0;
}

// Calls visit(column, field) with the member pointers of each column of FileTable and
// the FileRow field it stores: the one place that lists the columns.
template <typename Visit>
void forEachColumn(Visit visit) {
    visit(&FileTable::name, &FileRow::name);
    visit(&FileTable::blockOffsetK, &FileRow::blockOffsetK);
    visit(&FileTable::blockSizeK, &FileRow::blockSizeK);
    visit(&FileTable::dirIndex, &FileRow::dirIndex);
    visit(&FileTable::blockSerial, &FileRow::blockSerial);
    visit(&FileTable::diskIndex, &FileRow::diskIndex);
    visit(&FileTable::diskSubdir, &FileRow::diskSubdir);
    visit(&FileTable::state, &FileRow::state);
    visit(&FileTable::fileTime, &FileRow::fileTime);
    visit(&FileTable::fileDate, &FileRow::fileDate);
}

// Moves the rows [first, last) by delta positions (+1 or -1) in every column.
template <typename Column>
void shiftColumn(Column& c, int16_t first, int16_t last, int delta) {
    if (first >= last) return;
    if (delta > 0) {
        // copy_backward fills from the end, so overlapping rows are read before they are
        // overwritten. The slot at last + delta must exist, which insertRowAt ensures by checking
        // count < capacity. Moving down, a forward copy is safe for the same reason.
        std::copy_backward(c.begin() + first, c.begin() + last, c.begin() + last + delta);
    } else {
        std::copy(c.begin() + first, c.begin() + last, c.begin() + first + delta);
    }
}

void shiftRows(FileTable& t, int16_t first, int16_t last, int delta) {
    // Every column is shifted over the same range, so the fields of a row stay aligned across
    // columns.
    forEachColumn([&](auto column, auto) { shiftColumn(t.*column, first, last, delta); });
}

// Removes every dead row in one stable pass. Counters become stale.
void compactDeadRows(FileTable& t) {
    invalidateCounters(t);
    int16_t kept = 0;
    for (int16_t i = 0; i < t.count; ++i) {
        if (t.blockOffsetK[i] == -1) continue;
        // kept never exceeds i, so copying down never overwrites a live row that is still to be
        // read. Slots from the new count upward keep their old values.
        if (kept != i) setRow(t, kept, rowAt(t, i));
        ++kept;
    }
    t.count = kept;
}

// Fills row with a new block of the file: a new serial, no disk, ToAdd|Compressible.
void fillNewBlock(FileTable& t, int16_t row, const char* name, int16_t dirIndex,
                  int16_t offsetK, int16_t sizeK, uint16_t fileTime, uint16_t fileDate) {
    // nextSerial is read and advanced here, so each block made gets a serial not used before in
    // this table.
    setRow(t, row,
           FileRow{.name = nameBuffer(name), .blockOffsetK = offsetK, .blockSizeK = sizeK,
                   .dirIndex = dirIndex, .blockSerial = t.nextSerial++,
                   .state = ToAdd | Compressible, .fileTime = fileTime, .fileDate = fileDate});
}

// The nearest live row before row, or -1.
int16_t previousLiveRow(const FileTable& t, int16_t row) {
    // Dead rows are skipped, so two blocks of a file separated only by dead rows still count as
    // neighbours.
    for (int16_t i = row - 1; i >= 0; --i) {
        if (t.blockOffsetK[i] != -1) return i;
    }
    return -1;
}

// The nearest live row after row, or -1.
int16_t nextLiveRow(const FileTable& t, int16_t row) {
    for (int16_t i = row + 1; i < t.count; ++i) {
        if (t.blockOffsetK[i] != -1) return i;
    }
    return -1;
}

// True when the count of a flag on this row depends on another row (or another row's
// on this one): its neighbours, or its nearest live neighbours, belong to its file.
bool sharesCount(const FileTable& t, int16_t row) {
    // isMultiBlock looks only at the adjacent rows, dead or not. The live-neighbour checks below
    // catch files whose rows are split by dead ones.
    if (isMultiBlock(t, row)) return true;
    const int16_t before = previousLiveRow(t, row);
    if (before >= 0 && sameFile(t, before, row)) return true;
    const int16_t after = nextLiveRow(t, row);
    return after >= 0 && sameFile(t, after, row);
}

// Only these four flags are cached. Any other flag gets nullptr, so changeFlag leaves it uncounted
// and countFiles recounts it every time.
int16_t* counterFor(FileTable& t, uint16_t flag) {
    switch (flag) {
        case ToAdd: return &t.counters.toAdd;
        case Query: return &t.counters.query;
        case ToRestore: return &t.counters.toRestore;
        case BackedUp: return &t.counters.backedUp;
        default: return nullptr;
    }
}

// Sets or clears flag on a live row and keeps its counter exact: a row counted alone
// (a first block with no other row of its file beside it) moves the count by one; a
// row of a multi-block file makes the counter stale; any other row never counts.
void changeFlag(FileTable& t, int16_t row, uint16_t flag, bool on) {
    const bool had = (t.state[row] & flag) != 0;
    if (had == on) return;
    int16_t* counter = counterFor(t, flag);
    // A negative counter is already stale and is left so; countFiles recounts it on the next read.
    if (counter != nullptr && *counter >= 0) {
        if (sharesCount(t, row)) {
            *counter = StaleCount;
        } else if (t.blockOffsetK[row] == 0) {
            *counter = static_cast<int16_t>(*counter + (on ? 1 : -1));
        }
    }
    if (on) {
        t.state[row] = static_cast<uint16_t>(t.state[row] | flag);
    } else {
        t.state[row] = static_cast<uint16_t>(t.state[row] & ~flag);
    }
}

// The fresh count behind countFiles.
int16_t recountFiles(const FileTable& t, uint16_t flag) {
    int16_t n = 0;
    int16_t previous = -1;
    for (int16_t i = 0; i < t.count; ++i) {
        if (t.blockOffsetK[i] == -1) continue;
        if ((t.state[i] & flag) != 0) {
            // A flagged row counts when it is a first block, or when the previous live row belongs
            // to the same file but lacks the flag. Three blocks of a file flagged on, off, on
            // count twice; all three on count once.
            if (t.blockOffsetK[i] == 0 ||
                (previous >= 0 && sameFile(t, previous, i) && (t.state[previous] & flag) == 0)) {
                ++n;
            }
        }
        // previous follows the last live row whatever its flags, so dead rows between blocks are
        // ignored.
        previous = i;
    }
    return n;
}

// Updates the rows of a known file from its first block r (see recordLoggedFile).
// Returns the position after the last row it visited or made.
int16_t updateFoundFile(FileTable& t, int16_t r, int16_t sizeK, bool archiveBit,
                        uint16_t fileTime, uint16_t fileDate, bool sameVersion) {
    // The name and directory are read once from r and used as the key that every visited row must
    // match.
    const std::array<char, NameBufferSize> fileName = t.name[r];
    const int16_t dir = t.dirIndex[r];
    int16_t i = r;
    for (; i < t.count; ++i) {
        if (t.blockOffsetK[i] == -1) continue;  // dead rows are passed over
        // The walk ends at the first live row of another file; dead rows in between do not end it.
        if (!rowIsFile(t, i, fileName.data(), dir)) break;
        uint16_t& s = t.state[i];
        // Each visited row is marked seen, even when nothing else about it changes.
        s = static_cast<uint16_t>(s & ~Query);
        // A block waiting to be restored keeps all its other fields and flags.
        if (s & ToRestore) continue;
        const int16_t off = t.blockOffsetK[i];
        // The file counts as unchanged when its archive bit is off and either the caller reports
        // the same version or the stored time and date match. Blocks still within the size only
        // lose ToDelete.
        if (!archiveBit && (sameVersion || (t.fileTime[i] == fileTime && t.fileDate[i] == fileDate))) {
            if (off < sizeK) s = static_cast<uint16_t>(s & ~ToDelete);
            continue;
        }
        // The file changed, so this block must be written again and takes the new time and date.
        s = static_cast<uint16_t>((s & ~ToDelete) | ToAdd);
        t.fileTime[i] = fileTime;
        t.fileDate[i] = fileDate;
        // The block starts at or past the new end of the file. A block already on a backup disk
        // becomes ToDelete instead of ToAdd; any other such block is killed in place.
        if (off >= sizeK) {
            if (s & BackedUp) {
                s = static_cast<uint16_t>((s | ToDelete) & ~ToAdd);
            } else {
                t.blockOffsetK[i] = -1;
            }
            continue;
        }
        // A block running past the new end is cut back. For example, an offset of 10 and a size of
        // 8 with a sizeK of 15 leave a size of 5.
        if (off + t.blockSizeK[i] > sizeK) t.blockSizeK[i] = static_cast<int16_t>(sizeK - off);
        // A block ending exactly at the new size is the last block the file needs.
        if (off + t.blockSizeK[i] >= sizeK) continue;
        // A block followed by another of the file is a full middle block. One cut short
        // by an earlier shrink takes back its full size, or the rest of the file when
        // that is less, and the later rows (kept to be removed from the backup disk)
        // are brought up to date below instead of being doubled by new rows at the
        // same offsets.
        if (nextRowOfFile(t, i) >= 0) {
            t.blockSizeK[i] = static_cast<int16_t>(std::min<int32_t>(sizeK - off, BlockK));
            continue;
        }
        // This is the file's last row, so it grows to cover the rest of the file. When that is
        // more than BlockK, it is capped and new rows are inserted after it.
        t.blockSizeK[i] = static_cast<int16_t>(sizeK - off);
        if (t.blockSizeK[i] <= BlockK) continue;
        t.blockSizeK[i] = BlockK;
        int32_t rest = sizeK - off - BlockK;
        int16_t current = i;
        // Each pass inserts a row right after the previous block, starting where that block ends.
        // For example, sizeK - off = 2*BlockK + 5 leaves this row at BlockK and adds rows of
        // BlockK and 5.
        while (rest > 0) {
            // Room was made sure of before the file's rows were touched.
            insertRowAt(t, static_cast<int16_t>(current + 1));
            const int16_t made = static_cast<int16_t>(current + 1);
            fillNewBlock(t, made, fileName.data(), dir,
                         static_cast<int16_t>(t.blockOffsetK[current] + t.blockSizeK[current]),
                         static_cast<int16_t>(std::min<int32_t>(rest, BlockK)), fileTime,
                         fileDate);
            rest -= BlockK;
            current = made;
        }
        // The position after the last inserted row becomes the caller's next search hint.
        return static_cast<int16_t>(current + 1);
    }
    // i is where the walk stopped: the first live row of another file, or the end of the table.
    return i;
}

}  // namespace

// ---- Storage ------------------------------------------------------------------------

void createFileTable(FileTable& table, int16_t capacity) {
    if (capacity < 0) capacity = 0;
    const size_t n = static_cast<size_t>(capacity);
    const FileRow blank;
    // Every column gets capacity copies of the default FileRow value for its field. count stays 0,
    // so no row is in use yet.
    forEachColumn([&](auto column, auto field) { (table.*column).assign(n, blank.*field); });
    table.capacity = capacity;
    table.count = 0;
    table.searchHint = 0;
    // The counters are reset so that nothing cached for the old rows survives.
    invalidateCounters(table);
}

int16_t appendRow(FileTable& table) {
    if (table.count >= table.capacity) return -1;
    const int16_t row = table.count++;
    // The new row takes the default FileRow values in every column.
    setRow(table, row, FileRow{});
    return row;
}

int16_t insertRowAt(FileTable& table, int16_t position) {
    if (table.count >= table.capacity) return -1;
    invalidateCounters(table);
    // An out-of-range position is clamped: below 0 inserts at the front, past count at the end.
    if (position < 0) position = 0;
    if (position > table.count) position = table.count;
    // Rows [position, count) move up by one. The slot at count exists because count < capacity was
    // checked above.
    shiftRows(table, position, table.count, +1);
    ++table.count;
    setRow(table, position, FileRow{});
    return position;
}

int16_t removeDeadRows(FileTable& table) {
    const int16_t before = table.count;
    compactDeadRows(table);
    // The result is the number of rows dropped.
    return static_cast<int16_t>(before - table.count);
}

void removeRow(FileTable& table, int16_t row) {
    if (!inTable(table, row)) return;
    invalidateCounters(table);
    // Later rows move down over row. The former last slot keeps its values but now lies beyond
    // count.
    shiftRows(table, static_cast<int16_t>(row + 1), table.count, -1);
    --table.count;
}

void killFileRows(FileTable& table, const char* name, int16_t dirIndex) {
    for (int16_t i = 0; i < table.count; ++i) {
        // Matching rows are only marked dead, not removed, so row numbers held elsewhere stay
        // valid until removeDeadRows.
        if (rowIsFile(table, i, name, dirIndex)) table.blockOffsetK[i] = -1;
    }
    invalidateCounters(table);
}

void invalidateCounters(FileTable& table) {
    table.counters = FileCounters();
}

// ---- Rows ---------------------------------------------------------------------------

FileRow rowAt(const FileTable& table, int16_t row) {
    FileRow values;
    if (!inTable(table, row)) return values;
    // An out-of-range row gives a default FileRow.
    forEachColumn([&](auto column, auto field) { values.*field = (table.*column)[row]; });
    return values;
}

void setRow(FileTable& table, int16_t row, const FileRow& values) {
    if (!inTable(table, row)) return;
    forEachColumn([&](auto column, auto field) { (table.*column)[row] = values.*field; });
}

std::array<char, NameBufferSize> nameBuffer(const char* name) {
    std::array<char, NameBufferSize> buffer{};
    // At most NameBufferSize - 1 characters are copied. The zero-filled buffer always keeps a
    // terminating NUL, so longer names are cut short.
    for (int i = 0; i < NameBufferSize - 1 && name[i] != '\0'; ++i) buffer[i] = name[i];
    return buffer;
}

// ---- Logging ------------------------------------------------------------------------

void markAllUnseen(FileTable& table) {
    table.counters.query = StaleCount;
    for (int16_t i = 0; i < table.count; ++i) {
        // Rows pending restore or deletion are not asked about. Dead rows can gain Query too, but
        // the counting and searching code skips them.
        if ((table.state[i] & (ToRestore | ToDelete)) == 0) table.state[i] |= Query;
    }
}

int16_t recordLoggedFile(FileTable& table, const char* name, int16_t dirIndex,
                         uint32_t sizeBytes, bool archiveBit, uint16_t fileTime,
                         uint16_t fileDate, bool sameVersion) {
    // 1024 is added before dividing, so 0 bytes gives 1 K, 1023 bytes gives 1 K and 1024 bytes
    // gives 2 K.
    const int64_t sizeK64 = (static_cast<int64_t>(sizeBytes) + 1024) / 1024;
    if (sizeK64 > MaxFileK) return -1;
    const int16_t sizeK = static_cast<int16_t>(sizeK64);
    invalidateCounters(table);

    // The hint is the position after the last file updated, so a logging pass in table order
    // usually finds the next file close by. A hint outside the table falls back to 0.
    const int16_t hint =
        table.searchHint >= 0 && table.searchHint < table.count ? table.searchHint : 0;
    int16_t found = -1;
    // Only first blocks (offset 0) can match. The search runs forward from the hint, then backward
    // from hint - 1, so each row is examined at most once; searchVisits counts the rows examined.
    for (int16_t i = hint; i < table.count && found < 0; ++i) {
        ++table.searchVisits;
        if (table.blockOffsetK[i] == 0 && rowIsFile(table, i, name, dirIndex)) found = i;
    }
    for (int16_t i = static_cast<int16_t>(hint - 1); i >= 0 && found < 0; --i) {
        ++table.searchVisits;
        if (table.blockOffsetK[i] == 0 && rowIsFile(table, i, name, dirIndex)) found = i;
    }
    // Room for the rows the file needs beyond those it has, before anything changes.
    int16_t rows = 0;
    // The loop counts the file's existing live rows by following nextRowOfFile from its first
    // block. A new file gives 0.
    for (int16_t i = found; found >= 0 && i >= 0; i = nextRowOfFile(table, i)) ++rows;
    // The rows needed are sizeK divided by BlockK, rounded up; a file of 3*BlockK - 1 K with one
    // row needs two more. When they do not fit, nothing has changed, and updateFoundFile relies on
    // this when it inserts rows.
    if (table.count + (sizeK + BlockK - 1) / BlockK - rows > table.capacity) return FileTableFull;
    if (found >= 0) {
        table.searchHint = updateFoundFile(table, found, sizeK, archiveBit, fileTime, fileDate, sameVersion);
        // -2 reports an update of a file already known; 1 below reports a new file.
        return -2;
    }
    // A new file gets one appended row per BlockK, the last taking the remainder. appendRow cannot
    // fail here because room was checked above.
    for (int32_t off = 0; off < sizeK; off += BlockK) {
        const int16_t row = appendRow(table);
        fillNewBlock(table, row, name, dirIndex, static_cast<int16_t>(off),
                     static_cast<int16_t>(std::min<int32_t>(sizeK - off, BlockK)), fileTime,
                     fileDate);
    }
    return 1;
}

void markFileSeen(FileTable& table, const char* name, int16_t dirIndex) {
    table.counters.query = StaleCount;
    for (int16_t i = 0; i < table.count; ++i) {
        // Only the live rows of this file lose Query.
        if (live(table, i) && rowIsFile(table, i, name, dirIndex)) table.state[i] &= ~Query;
    }
}

void dropVanishedFiles(FileTable& table) {
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        // Rows still asked about after logging are killed unless they are backed up; backed-up
        // rows stay with Query set.
        if ((table.state[i] & Query) && !(table.state[i] & BackedUp)) table.blockOffsetK[i] = -1;
    }
}

bool directoryHasFiles(const FileTable& table, int16_t dirIndex) {
    for (int16_t i = 0; i < table.count; ++i) {
        // Dead rows do not count as holding the directory.
        if (table.blockOffsetK[i] != -1 && table.dirIndex[i] == dirIndex) return true;
    }
    return false;
}

void renumberDirectories(FileTable& table, int16_t dirIndex) {
    // Rows of two directories may become one file's rows: counts can change.
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        // Indexes above the removed one move down by one, matching the shift in removeDirectory.
        if (table.dirIndex[i] > dirIndex) --table.dirIndex[i];
    }
}

// ---- Counting and searching ---------------------------------------------------------

int16_t countFiles(FileTable& table, uint16_t flag) {
    int16_t* counter = counterFor(table, flag);
    // A cached count that is not negative is returned as it is. Otherwise the table is recounted,
    // and the result is cached when the flag has a counter.
    if (counter != nullptr && *counter >= 0) return *counter;
    const int16_t n = recountFiles(table, flag);
    if (counter != nullptr) *counter = n;
    return n;
}

int16_t countBlocks(const FileTable& table, uint16_t mask) {
    int16_t n = 0;
    for (int16_t i = 0; i < table.count; ++i) {
        // With AllFlags every live row counts whatever its state. Otherwise a row counts when it
        // has any bit of mask.
        if (table.blockOffsetK[i] != -1 && (mask == AllFlags || (table.state[i] & mask))) ++n;
    }
    return n;
}

int16_t countBlocksOnDisk(const FileTable& table, int16_t disk, uint16_t mask) {
    int16_t n = 0;
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] != -1 && table.diskIndex[i] == disk && (table.state[i] & mask)) {
            ++n;
        }
    }
    return n;
}

int32_t sumKOnDisk(const FileTable& table, int16_t disk) {
    int32_t sum = 0;
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] != -1 && table.diskIndex[i] == disk) sum += table.blockSizeK[i];
    }
    return sum;
}

int32_t totalK(FileTable& table) {
    if (table.counters.totalK >= 0) return table.counters.totalK;
    int32_t sum = 0;
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] != -1) sum += table.blockSizeK[i];
    }
    // A damaged table could hold negative sizes; a negative sum is not cached.
    table.counters.totalK = sum >= 0 ? sum : StaleCount;
    return sum;
}

int16_t findBlockOnDisk(const FileTable& table, int16_t disk, uint16_t mask) {
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] != -1 && table.diskIndex[i] == disk && (table.state[i] & mask)) {
            return i;
        }
    }
    return -1;
}

int16_t nextBackedUpOnDisk(const FileTable& table, int16_t disk, int16_t after) {
    // A negative after starts at row 0; otherwise the search resumes past after, so a caller can
    // walk a disk's rows by passing back each result.
    for (int16_t i = after < 0 ? 0 : static_cast<int16_t>(after + 1); i < table.count; ++i) {
        if (table.blockOffsetK[i] == -1 || table.diskIndex[i] != disk) continue;
        const uint16_t s = table.state[i];
        // Only blocks already on the disk with nothing pending qualify: none of ToAdd, Query or
        // ToRestore may be set.
        if ((s & BackedUp) && !(s & (ToAdd | Query | ToRestore))) return i;
    }
    return -1;
}

int16_t serialOnDisk(const FileTable& table, int16_t disk, int32_t serial) {
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] != -1 && table.diskIndex[i] == disk &&
            table.blockSerial[i] == serial) {
            // 1 when a live block on that disk holds the serial, otherwise 0.
            return 1;
        }
    }
    return 0;
}

int16_t findNextQuery(const FileTable& table, int16_t from) {
    // A negative from starts at 0; the row at from is itself included.
    for (int16_t i = from < 0 ? 0 : from; i < table.count; ++i) {
        if (table.blockOffsetK[i] != -1 && (table.state[i] & Query)) return i;
    }
    return -1;
}

int16_t directoryAllQueries(const FileTable& table, int16_t dirIndex) {
    int16_t queries = 0;
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] == -1 || table.dirIndex[i] != dirIndex) continue;
        // Any live row of the directory without Query gives 0 at once.
        if (!(table.state[i] & Query)) return 0;
        ++queries;
    }
    // The directory needs at least two live rows, all with Query. A single such row gives 0.
    return queries > 1 ? 1 : 0;
}

bool sameFile(const FileTable& table, int16_t a, int16_t b) {
    // Rows belong to the same file when their directory and name both match; offsets are not
    // compared.
    return table.dirIndex[a] == table.dirIndex[b] &&
           std::strcmp(table.name[a].data(), table.name[b].data()) == 0;
}

bool isMultiBlock(const FileTable& table, int16_t row) {
    if (!inTable(table, row)) return false;
    // The adjacent rows are checked whether they are live or dead.
    return (row > 0 && sameFile(table, static_cast<int16_t>(row - 1), row)) ||
           (row + 1 < table.count && sameFile(table, static_cast<int16_t>(row + 1), row));
}

int16_t firstRowOfFile(const FileTable& table, int16_t row) {
    if (!live(table, row)) return -1;
    // The walk goes back over dead rows while the nearest live row before belongs to the same
    // file. For live rows 4, 6 and 7 of one file with row 5 dead, row 7 gives 4.
    for (int16_t before = previousLiveRow(table, row); before >= 0 && sameFile(table, before, row);
         before = previousLiveRow(table, row))
        row = before;
    return row;
}

int16_t nextRowOfFile(const FileTable& table, int16_t row) {
    if (!inTable(table, row)) return -1;
    const int16_t next = nextLiveRow(table, row);
    // -1 when the next live row belongs to another file or there is none.
    return next >= 0 && sameFile(table, next, row) ? next : -1;
}

// ---- Per-row transitions ------------------------------------------------------------

void markBlockWritten(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    // ToAdd is cleared, then BackedUp is set, each through changeFlag so that the counters stay
    // exact.
    changeFlag(table, row, ToAdd, false);
    changeFlag(table, row, BackedUp, true);
}

void markBlockUnwritten(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    // The disk placement is forgotten, so the block waits to be written afresh.
    table.diskIndex[row] = -1;
    table.diskSubdir[row] = -1;
    changeFlag(table, row, ToAdd, true);
    changeFlag(table, row, BackedUp, false);
}

void killBlock(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    FileCounters& c = table.counters;
    const int16_t before = previousLiveRow(table, row);
    const int16_t after = nextLiveRow(table, row);
    // Killing a row between two rows of one file makes those rows neighbours, which can change how
    // recountFiles counts them.
    const bool joinsNeighbours = before >= 0 && after >= 0 && sameFile(table, before, after);
    if (sharesCount(table, row) || joinsNeighbours) {
        // Another row of the file may count differently once this one is gone.
        c.toAdd = c.query = c.toRestore = c.backedUp = StaleCount;
    } else if (table.blockOffsetK[row] == 0) {
        // A lone first block stands for exactly one file, so each exact counter whose flag the row
        // has drops by one.
        for (uint16_t flag : {ToAdd, Query, ToRestore, BackedUp}) {
            int16_t* counter = counterFor(table, flag);
            if (*counter >= 0 && (table.state[row] & flag)) --*counter;
        }
    }
    // The block's size leaves the cached total; a result below zero makes the total stale.
    if (c.totalK >= 0) c.totalK -= table.blockSizeK[row];
    if (c.totalK < 0) c.totalK = StaleCount;
    // The row stays in place as a dead row until it is compacted.
    table.blockOffsetK[row] = -1;
}

void restoreDone(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    changeFlag(table, row, ToRestore, false);
}

void restoreFailed(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    changeFlag(table, row, ToRestore, false);
    // A failed restore puts the block back among the rows asked about.
    changeFlag(table, row, Query, true);
}

void clearBackedUp(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    changeFlag(table, row, BackedUp, false);
}

void setToAdd(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    changeFlag(table, row, ToAdd, true);
}

void clearCompressible(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    // Compressible has no counter, so the flag is cleared directly.
    table.state[row] = static_cast<uint16_t>(table.state[row] & ~Compressible);
}

void setDiskSubdir(FileTable& table, int16_t row, int16_t number) {
    if (!live(table, row)) return;
    // The value is stored as int8_t, so only numbers in -128..127 keep their value.
    table.diskSubdir[row] = static_cast<int8_t>(number);
}

// ---- Readers ------------------------------------------------------------------------

const char* rowName(const FileTable& table, int16_t row) {
    // An out-of-range row gives a neutral value: an empty name, -1 for offsets, serials and
    // indexes, and 0 for sizes, state and times. Dead rows inside the table are read as they are.
    return inTable(table, row) ? table.name[row].data() : "";
}
int16_t rowBlockOffsetK(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.blockOffsetK[row] : -1;
}
int16_t rowBlockSizeK(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.blockSizeK[row] : 0;
}
int16_t rowDirIndex(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.dirIndex[row] : -1;
}
int32_t rowBlockSerial(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.blockSerial[row] : -1;
}
int16_t rowDiskIndex(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.diskIndex[row] : -1;
}
int16_t rowDiskSubdir(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.diskSubdir[row] : -1;
}
uint16_t rowState(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.state[row] : 0;
}
uint16_t rowFileTime(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.fileTime[row] : 0;
}
uint16_t rowFileDate(const FileTable& table, int16_t row) {
    return inTable(table, row) ? table.fileDate[row] : 0;
}
bool rowIsCompressible(const FileTable& table, int16_t row) {
    return inTable(table, row) && (table.state[row] & Compressible) != 0;
}

}  // namespace catalog
