// tagging.cpp - tagging and disk assignment on the file table.
#include "catalog/tagging.h"

#include <algorithm>
#include <set>
#include <string>

namespace catalog {
namespace {

bool live(const FileTable& t, int16_t row) {
    return row >= 0 && row < t.count && t.blockOffsetK[row] != -1;
}

void setFlags(FileTable& t, int16_t row, uint16_t on, uint16_t off) {
    t.state[row] = static_cast<uint16_t>((t.state[row] & ~off) | on);
}

// The walk of tagFileForRestore without invalidating the counters.
void restoreFileRows(FileTable& t, int16_t row) {
    int16_t previous = -1;
    for (int16_t i = row; i >= 0; i = nextRowOfFile(t, i)) {
        if (!live(t, i)) break;
        if (t.state[i] & BackedUp) {
            setFlags(t, i, ToRestore, ToAdd | Query | ToDelete | ReclaimSpace);
            if (previous >= 0) t.blockSizeK[previous] = BlockK;
        }
        previous = i;
    }
}

void deleteFileRows(FileTable& t, int16_t row) {
    for (int16_t i = row; i >= 0; i = nextRowOfFile(t, i)) {
        if (!live(t, i)) break;
        setFlags(t, i, ToDelete | ReclaimSpace, Query);
    }
}

void releaseRows(FileTable& t, int16_t disk, bool keepDisk) {
    invalidateCounters(t);
    for (int16_t i = 0; i < t.count; ++i) {
        if (t.diskIndex[i] != disk) continue;
        if (t.state[i] & ToDelete) t.blockOffsetK[i] = -1;
        if (!keepDisk) t.diskIndex[i] = -1;
        t.diskSubdir[i] = -1;
        setFlags(t, i, ToAdd, BackedUp);
    }
}

}  // namespace

void tagFileForRestore(FileTable& table, int16_t row) {
    invalidateCounters(table);
    restoreFileRows(table, row);
}

void tagFileForDeletion(FileTable& table, int16_t row) {
    invalidateCounters(table);
    deleteFileRows(table, row);
}

void tagDirectoryForRestore(FileTable& table, int16_t dirIndex) {
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        if (live(table, i) && table.dirIndex[i] == dirIndex) restoreFileRows(table, i);
    }
}

void tagDirectoryForDeletion(FileTable& table, int16_t dirIndex) {
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        if (live(table, i) && table.dirIndex[i] == dirIndex) deleteFileRows(table, i);
    }
}

void tagQueriesForRestore(FileTable& table) {
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] == 0 && (table.state[i] & Query)) restoreFileRows(table, i);
    }
}

void tagAllForRestore(FileTable& table) {
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.blockOffsetK[i] == 0 && (table.state[i] & BackedUp)) restoreFileRows(table, i);
    }
}

void redirectDirectoryRestore(FileTable& table, int16_t sourceDir, int16_t targetDir) {
    invalidateCounters(table);
    // The names of the target's first blocks, kept up to date as first blocks move in.
    std::set<std::string> targetNames;
    for (int16_t j = 0; j < table.count; ++j) {
        if (table.dirIndex[j] == targetDir && table.blockOffsetK[j] == 0) {
            targetNames.insert(table.name[j].data());
        }
    }
    for (int16_t i = static_cast<int16_t>(table.count - 1); i >= 0; --i) {
        if (!live(table, i) || table.dirIndex[i] != sourceDir || !(table.state[i] & BackedUp)) {
            continue;
        }
        if (targetNames.count(table.name[i].data()) != 0) continue;
        table.dirIndex[i] = targetDir;
        if (table.blockOffsetK[i] == 0) targetNames.insert(table.name[i].data());
    }
    for (int16_t i = 0; i < table.count; ++i) {
        if (table.dirIndex[i] == targetDir && table.blockOffsetK[i] == 0 &&
            (table.state[i] & BackedUp)) {
            restoreFileRows(table, i);
        }
    }
}

void recreateQueries(FileTable& table) {
    invalidateCounters(table);
    // Whether the file of the rows being visited was tagged at its first row (taken
    // before that row changes).
    bool fileTagged = true;
    int16_t previous = -1;
    for (int16_t i = 0; i < table.count; ++i) {
        if (!live(table, i)) continue;
        const uint16_t s = table.state[i];
        if (table.blockOffsetK[i] == 0 || previous < 0 || !sameFile(table, previous, i))
            fileTagged = table.blockOffsetK[i] != 0 || (s & (ToRestore | ToDelete)) != 0;
        previous = i;
        // The tail of a shrunk file that is on the hard disk is no query.
        if ((s & ToRestore) || ((s & ToDelete) && fileTagged)) setFlags(table, i, Query, ToRestore | ToDelete);
    }
}

void requeryFile(FileTable& table, int16_t row) {
    if (!live(table, row)) return;
    invalidateCounters(table);
    // A query is a block with a copy on a disk: rows never backed up (the new tail of a
    // grown file) stay to be added.
    for (int16_t i = firstRowOfFile(table, row); i >= 0; i = nextRowOfFile(table, i))
        setFlags(table, i, (table.state[i] & BackedUp) ? Query : 0, ToRestore);
}

int16_t assignBlocksToDisk(FileTable& table, int16_t disk, int16_t diskFreeK,
                           const std::vector<bool>* leftOut) {
    // A row without a disk that may go to this one.
    const auto placeable = [&table, leftOut](int16_t i) {
        return live(table, i) && table.diskIndex[i] == -1 &&
               !(leftOut != nullptr && static_cast<size_t>(i) < leftOut->size() && (*leftOut)[i]);
    };
    // Worked out in 32 bits: a disk reporting up to 32767K plus the K its deleted blocks
    // give back must not wrap round; the K left is reported as at most 32767.
    int32_t freeK = diskFreeK;
    const auto result = [&freeK] { return static_cast<int16_t>(std::min<int32_t>(freeK, 32767)); };
    for (int16_t i = 0; i < table.count; ++i) {
        if (!live(table, i) || table.diskIndex[i] != disk) continue;
        const uint16_t s = table.state[i];
        if ((s & ToDelete) && (s & ReclaimSpace)) {
            freeK += table.blockSizeK[i];
            setFlags(table, i, 0, ReclaimSpace);
        }
    }
    for (int16_t i = 0; i < table.count; ++i) {
        if (!live(table, i) || table.diskIndex[i] != disk) continue;
        if ((table.state[i] & ToAdd) && !(table.state[i] & BackedUp)) {
            freeK -= table.blockSizeK[i];
        }
    }
    if (freeK < 10) return static_cast<int16_t>(freeK > 0 ? freeK : 0);

    bool bestFitDone = false;
    for (int pass = 0; pass < 2 && !bestFitDone; ++pass) {
        int16_t best = -1;
        for (int16_t i = 0; i < table.count; ++i) {
            if (!placeable(i)) continue;
            if (table.blockSizeK[i] < freeK - 10 &&
                (best < 0 || table.blockSizeK[i] > table.blockSizeK[best])) {
                best = i;
            }
        }
        if (best < 0) break;
        table.diskIndex[best] = disk;
        freeK -= table.blockSizeK[best];
        if (freeK < 10) return result();
        if (table.blockSizeK[best] > freeK) bestFitDone = true;
    }
    for (int16_t i = 0; i < table.count && freeK >= 10; ++i) {
        if (!placeable(i)) continue;
        if (table.blockSizeK[i] < freeK) {
            table.diskIndex[i] = disk;
            freeK -= table.blockSizeK[i];
        }
    }
    return result();
}

void abandonBackup(FileTable& table) {
    invalidateCounters(table);
    for (int16_t i = 0; i < table.count; ++i) {
        table.diskIndex[i] = -1;
        table.diskSubdir[i] = -1;
        if (table.state[i] & (Query | ToRestore | ToDelete)) table.blockOffsetK[i] = -1;
        table.state[i] = ToAdd | Compressible;
    }
}

void releaseDisk(FileTable& table, int16_t disk) { releaseRows(table, disk, false); }

void refreshDisk(FileTable& table, int16_t disk) { releaseRows(table, disk, true); }

}  // namespace catalog
