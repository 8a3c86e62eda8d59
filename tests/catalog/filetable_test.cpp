// Tests of the file table: block geometry, re-cutting on growth and shrink, storage,
// searches and counts.
#include "catalog/filetable.h"

#include <gtest/gtest.h>

#include <vector>


namespace catalog {
namespace {

constexpr uint16_t T1 = 0x1000, D1 = 0x2000;  // a time and a date
// A second time and date that differ from T1 and D1, so logging a known file with them makes it a
// changed file.
constexpr uint16_t T2 = 0x1001, D2 = 0x2001;

// The size in bytes of a file of k K.
uint32_t bytesOfK(int k) { return static_cast<uint32_t>(k - 1) * 1024; }

// Each test takes a fresh table; the capacity is the number of rows it can hold, and dead rows
// keep taking room until removeDeadRows drops them.
FileTable tableOf(int16_t capacity) {
    FileTable t;
    createFileTable(t, capacity);
    return t;
}

// The live rows' blockSizeK in table order.
std::vector<int> sizes(const FileTable& t) {
    std::vector<int> out;
    for (int16_t i = 0; i < t.count; ++i) {
        // A blockOffsetK of -1 marks a dead row, killed or dropped, which still sits in the table
        // until removed; such rows are left out here.
        if (t.blockOffsetK[i] != -1) out.push_back(t.blockSizeK[i]);
    }
    return out;
}

// Marks every live row written to disk 0, stored (compression did not pay).
void writeAll(FileTable& t) {
    for (int16_t i = 0; i < t.count; ++i) {
        // Dead rows are skipped so that their state stays as killing left it.
        if (t.blockOffsetK[i] == -1) continue;
        t.diskIndex[i] = 0;
        // markBlockWritten turns ToAdd into BackedUp and keeps Compressible, so clearing it
        // afterward leaves each row at exactly BackedUp, as the later tests expect.
        markBlockWritten(t, i);
        clearCompressible(t, i);
    }
}

// A file of b bytes takes b / 1024 + 1 K, cut into 300K blocks: 1024 bytes give 2K, 307199 give
// 300K in one row, 307200 give 301K as 300 and 1, and 716799 give 700K as 300, 300 and 100. A new
// file returns 1, and its rows get serials from 0.
TEST(FileTable, BlockGeometryOfNewFiles) {
    struct Case {
        uint32_t bytes;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {0, {1}},         {1023, {1}},           {1024, {2}},
        {306176, {300}},  {307199, {300}},       {307200, {300, 1}},
        {614400, {300, 300, 1}},                 {716799, {300, 300, 100}},
    };
    for (const Case& c : cases) {
        FileTable t = tableOf(10);
        EXPECT_EQ(recordLoggedFile(t, "F.DAT", 0, c.bytes, false, T1, D1), 1);
        EXPECT_EQ(sizes(t), c.rows) << c.bytes;
        for (int16_t i = 0; i < t.count; ++i) {
            EXPECT_EQ(t.blockOffsetK[i], 300 * i);
            EXPECT_EQ(t.blockSerial[i], i);
            // New rows start as to be added and compressible, with no disk or disk subdirectory
            // assigned.
            EXPECT_EQ(t.state[i], ToAdd | Compressible);
            EXPECT_EQ(t.diskIndex[i], -1);
            EXPECT_EQ(rowDiskSubdir(t, i), -1);
            EXPECT_STREQ(rowName(t, i), "F.DAT");
        }
        // nextSerial moves by one for each row made, so after one file in an empty table it equals
        // the row count.
        EXPECT_EQ(t.nextSerial, t.count);
    }
}

// 32767 * 1024 bytes is 32768K, one past the largest 16-bit K count, so it and the 4G file are
// refused with -1 before any row or serial is taken; 32766 * 1024 bytes is exactly 32767K and
// fits.
TEST(FileTable, TooLargeFileIsRefusedUnchanged) {
    FileTable t = tableOf(200);
    EXPECT_EQ(recordLoggedFile(t, "BIG", 0, 32767u * 1024u, false, T1, D1), -1);
    EXPECT_EQ(recordLoggedFile(t, "HUGE", 0, 0xFFFFFFFFu, false, T1, D1), -1);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.nextSerial, 0);
    EXPECT_EQ(recordLoggedFile(t, "MAX", 0, 32766u * 1024u, false, T1, D1), 1);
    EXPECT_EQ(t.count, 110);  // 32767K
    // 109 full blocks end at 32700K, which leaves 67K for the 110th row.
    EXPECT_EQ(t.blockOffsetK[109], 32700);
    EXPECT_EQ(t.blockSizeK[109], 67);
}

// After the write and the shrink, rows 0 and 1 are BackedUp|ToAdd from the new time. Row 0 is also
// given ToDelete, so markAllUnseen passes over it. Logging the same size and time again returns -2
// for a known file, takes ToDelete and Query off the rows inside the file's length, keeps their
// ToAdd and changes no block size.
TEST(FileTable, UnchangedFileOnlyLosesQueryAndInnerToDelete) {
    FileTable t = tableOf(10);
    recordLoggedFile(t, "A", 0, bytesOfK(700), false, T1, D1);
    writeAll(t);
    recordLoggedFile(t, "A", 0, bytesOfK(350), false, T2, D2);  // shrink: tail ToDelete
    ASSERT_EQ(t.state[2], BackedUp | ToDelete);
    t.state[0] |= ToDelete;
    markAllUnseen(t);
    EXPECT_EQ(recordLoggedFile(t, "A", 0, bytesOfK(350), false, T2, D2), -2);
    EXPECT_EQ(t.state[0], BackedUp | ToAdd);
    EXPECT_EQ(t.state[1], BackedUp | ToAdd);
    EXPECT_EQ(t.state[2], BackedUp | ToDelete);  // the tail keeps its removal mark
    EXPECT_EQ(sizes(t), (std::vector<int>{300, 50, 100}));
}

// With the same size, time and date, a set archive flag alone is enough to put ToAdd back on every
// block of the file.
TEST(FileTable, ArchiveBitMakesEveryBlockChanged) {
    FileTable t = tableOf(10);
    recordLoggedFile(t, "A", 0, bytesOfK(450), false, T1, D1);
    writeAll(t);
    EXPECT_EQ(recordLoggedFile(t, "A", 0, bytesOfK(450), true, T1, D1), -2);
    EXPECT_EQ(t.state[0], BackedUp | ToAdd);
    EXPECT_EQ(t.state[1], BackedUp | ToAdd);
}

// Shrinking 700K to 350K keeps row 0 at 300, cuts row 1 to 50 and leaves the row at offset 600
// past the end. If that tail was written, it stays BackedUp|ToDelete with its old 100K and takes
// the new time; if it was not, it is killed.
TEST(FileTable, ShrinkCutsAndMarksTail) {
    for (bool tailBackedUp : {true, false}) {
        FileTable t = tableOf(10);
        recordLoggedFile(t, "A", 0, bytesOfK(700), false, T1, D1);
        writeAll(t);
        // Only the tail row loses its backup.
        if (!tailBackedUp) markBlockUnwritten(t, 2);
        EXPECT_EQ(recordLoggedFile(t, "A", 0, bytesOfK(350), false, T2, D2), -2);
        EXPECT_EQ(t.blockSizeK[0], 300);
        EXPECT_EQ(t.blockSizeK[1], 50);
        EXPECT_EQ(t.state[0], BackedUp | ToAdd);
        EXPECT_EQ(t.state[1], BackedUp | ToAdd);
        if (tailBackedUp) {
            EXPECT_EQ(t.state[2], BackedUp | ToDelete);
            EXPECT_EQ(t.blockSizeK[2], 100);
            EXPECT_EQ(t.fileTime[2], T2);
        } else {
            EXPECT_EQ(t.blockOffsetK[2], -1);
        }
    }
}

// Growth resizes A's last row and puts new 300K rows after A's, ahead of B: 350 to 700 turns 300,
// 50 into 300, 300, 100, and 601 to 900 only resizes the 1K row to 300 and adds none.
TEST(FileTable, GrowthInsertsRowsWithNewSerials) {
    struct Case {
        int fromK, toK;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {350, 700, {300, 300, 100}}, {300, 450, {300, 150}},   {1, 901, {300, 300, 300, 1}},
        {50, 250, {250}},            {600, 601, {300, 300, 1}}, {601, 900, {300, 300, 300}},
    };
    for (const Case& c : cases) {
        FileTable t = tableOf(20);
        recordLoggedFile(t, "A", 0, bytesOfK(c.fromK), false, T1, D1);
        // B has zero bytes, so its single row is 1K, which the expected list adds at the end.
        recordLoggedFile(t, "B", 0, 0, false, T1, D1);  // a following file stays behind
        writeAll(t);
        const int16_t before = t.count;
        // Each inserted row takes the next serial, so nextSerial moves by the number of rows
        // added.
        const int32_t serial = t.nextSerial;
        EXPECT_EQ(recordLoggedFile(t, "A", 0, bytesOfK(c.toK), false, T2, D2), -2);
        std::vector<int> expected = c.rows;
        expected.push_back(1);
        EXPECT_EQ(sizes(t), expected) << c.fromK << " -> " << c.toK;
        const int added = t.count - before;
        EXPECT_EQ(t.nextSerial, serial + added);
        for (int16_t i = 0; i + 1 < t.count; ++i) {
            EXPECT_STREQ(rowName(t, i), "A");
            EXPECT_EQ(t.blockOffsetK[i], 300 * i);
            EXPECT_TRUE(t.state[i] & ToAdd);
        }
        for (int i = 0; i < added; ++i) {
            // B sat at before - 1; the added rows take that place and the ones after it, and B
            // ends up last.
            const int16_t row = static_cast<int16_t>(before - 1 + i);  // new rows precede B
            EXPECT_EQ(t.state[row], ToAdd | Compressible);
            EXPECT_EQ(t.blockSerial[row], serial + i);
            EXPECT_EQ(t.diskIndex[row], -1);
        }
        EXPECT_STREQ(rowName(t, static_cast<int16_t>(t.count - 1)), "B");
    }
}

// A file that shrank and grew again before a backup kept its old tail row and got a
// new row at the same offset; a later restore then wrote the old block over the new.
TEST(FileTable, RegressionShrinkThenGrowNeverDoublesABlock) {
    // Each case writes fromK, shrinks to shrinkK with a new time and grows to growK with another.
    // A tail row marked ToDelete whose offset the grown file reaches again comes back as
    // BackedUp|ToAdd and is resized, so no second row is made at that offset. Rows past the new
    // end keep ToDelete, and blocks beyond all old rows are new ToAdd|Compressible rows. For 1000,
    // 350, 700 the row at 600 returns as 100K and the one at 900 stays marked.
    struct Case {
        int fromK, shrinkK, growK;
        std::vector<int> rows;
        std::vector<uint16_t> tailStates;  // the states of rows 2 and later
    };
    const Case cases[] = {
        {700, 350, 700, {300, 300, 100}, {BackedUp | ToAdd}},
        {1000, 350, 700, {300, 300, 100, 100}, {BackedUp | ToAdd, BackedUp | ToDelete}},
        {700, 350, 1000, {300, 300, 300, 100}, {BackedUp | ToAdd, ToAdd | Compressible}},
        // Grown again, but not past the old second block's end: that block covers the
        // rest of the file only, and the old tail stays marked for removal.
        {700, 350, 500, {300, 200, 100}, {BackedUp | ToDelete}},
        {1000, 350, 500, {300, 200, 300, 100}, {BackedUp | ToDelete, BackedUp | ToDelete}},
    };
    for (const Case& c : cases) {
        FileTable t = tableOf(20);
        recordLoggedFile(t, "A", 0, bytesOfK(c.fromK), false, T1, D1);
        writeAll(t);
        recordLoggedFile(t, "A", 0, bytesOfK(c.shrinkK), false, T2, D2);
        // T1 with D2 differs from T2 with D2, so this growth is also logged as a change.
        recordLoggedFile(t, "A", 0, bytesOfK(c.growK), false, T1, D2);
        EXPECT_EQ(sizes(t), c.rows) << c.fromK << " -> " << c.shrinkK << " -> " << c.growK;
        // Offsets of exactly 300 * i show that no two live rows share an offset.
        for (int16_t i = 0; i < t.count; ++i) EXPECT_EQ(t.blockOffsetK[i], 300 * i) << i;
        for (size_t k = 0; k < c.tailStates.size(); ++k)
            EXPECT_EQ(t.state[2 + k], c.tailStates[k]) << c.fromK << " row " << 2 + k;
        // Logged again unchanged, nothing comes back to life twice.
        recordLoggedFile(t, "A", 0, bytesOfK(c.growK), false, T1, D2);
        EXPECT_EQ(sizes(t), c.rows);
    }
}

// A row tagged ToRestore keeps its state, its 300K size and its old time when the file is logged
// again smaller.
TEST(FileTable, ToRestoreRowsAreNotTouchedByLogging) {
    FileTable t = tableOf(10);
    recordLoggedFile(t, "A", 0, bytesOfK(700), false, T1, D1);
    writeAll(t);
    t.state[1] = BackedUp | ToRestore;
    markAllUnseen(t);
    recordLoggedFile(t, "A", 0, bytesOfK(350), false, T2, D2);
    EXPECT_EQ(t.state[1], BackedUp | ToRestore);
    EXPECT_EQ(t.blockSizeK[1], 300);
    EXPECT_EQ(t.fileTime[1], T1);
}

// Twenty files spread over directories 0 to 2, of 1, 201, 401 and 601K, which take one, one, two
// and three rows.
TEST(FileTable, SearchFindsFilesInAnyOrderAndCountsVisits) {
    FileTable t = tableOf(100);
    for (int i = 0; i < 20; ++i) {
        recordLoggedFile(t, ("F" + std::to_string(i)).c_str(), static_cast<int16_t>(i % 3),
                         bytesOfK(1 + (i % 4) * 200), false, T1, D1);
    }
    const int16_t rows = t.count;
    // Same order: about one search visit per file.
    t.searchVisits = 0;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(recordLoggedFile(t, ("F" + std::to_string(i)).c_str(),
                                   static_cast<int16_t>(i % 3), bytesOfK(1 + (i % 4) * 200),
                                   false, T1, D1),
                  -2);
    }
    // The bound of 21 allows one visit per file and one more.
    EXPECT_LE(t.searchVisits, 21u);
    // Reverse order: still found (searching backward from the hint).
    for (int i = 19; i >= 0; --i) {
        EXPECT_EQ(recordLoggedFile(t, ("F" + std::to_string(i)).c_str(),
                                   static_cast<int16_t>(i % 3), bytesOfK(1 + (i % 4) * 200),
                                   false, T1, D1),
                  -2);
    }
    // Logging known files again, in either order, makes no rows.
    EXPECT_EQ(t.count, rows);
    // The same name in another directory is another file.
    EXPECT_EQ(recordLoggedFile(t, "F0", 5, 0, false, T1, D1), 1);
    // Names are compared with their case kept, so "f0" is a new file beside F0.
    EXPECT_EQ(recordLoggedFile(t, "f0", 0, 0, false, T1, D1), 1);
}

// A full table takes no row; its dead rows, removed, make room (the rows keep their
// order); a file that needs more rows than there is room for changes nothing.
TEST(FileTable, AFullTableTakesNoRowUntilItsDeadRowsAreRemoved) {
    // Four zero-byte files fill a four-row table; B's killed row is dead but still takes room, so
    // appendRow and insertRowAt return -1.
    FileTable t = tableOf(4);
    for (const char* n : {"A", "B", "C", "D"}) recordLoggedFile(t, n, 0, 0, false, T1, D1);
    killBlock(t, 1);
    EXPECT_EQ(appendRow(t), -1);
    EXPECT_EQ(insertRowAt(t, 0), -1);
    // D grown to two blocks needs one more row than it has.
    EXPECT_EQ(recordLoggedFile(t, "D", 0, 400 * 1024, false, T2, D1), FileTableFull);
    EXPECT_EQ(recordLoggedFile(t, "E", 0, 0, false, T1, D1), FileTableFull);
    EXPECT_EQ(t.fileTime[3], T1);  // nothing changed
    EXPECT_EQ(t.count, 4);
    // removeDeadRows returns how many rows it dropped, here B's, and closes the gap, so A, C and D
    // keep their order.
    EXPECT_EQ(removeDeadRows(t), 1);
    // With one free row D now grows: its first row is the 300K block at 0 and a new row holds 101K
    // at 300.
    EXPECT_EQ(recordLoggedFile(t, "D", 0, 400 * 1024, false, T2, D1), -2);
    ASSERT_EQ(t.count, 4);
    const std::pair<const char*, int16_t> rows[] = {{"A", 0}, {"C", 0}, {"D", 0}, {"D", 300}};
    for (int16_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(rowName(t, i), rows[i].first) << i;
        EXPECT_EQ(t.blockOffsetK[i], rows[i].second) << i;
    }
    EXPECT_EQ(t.blockSizeK[3], 101);
    // An unchanged file needs no row: a full table still takes it.
    EXPECT_EQ(recordLoggedFile(t, "A", 0, 0, false, T1, D1), -2);
}

// insertRowAt(1) opens a row before B and moves B and C down whole, C's serial 2 going with it to
// row 3; removing rows 1 and 0 brings B and C back up to rows 0 and 1.
TEST(FileTable, InsertAndRemoveMoveWholeRows) {
    FileTable t = tableOf(5);
    for (const char* n : {"A", "B", "C"}) recordLoggedFile(t, n, 0, 0, false, T1, D1);
    insertRowAt(t, 1);
    EXPECT_EQ(t.count, 4);
    EXPECT_STREQ(rowName(t, 2), "B");
    EXPECT_EQ(t.blockSerial[3], 2);
    removeRow(t, 1);
    removeRow(t, 0);
    EXPECT_EQ(t.count, 2);
    EXPECT_STREQ(rowName(t, 0), "B");
    EXPECT_EQ(t.blockSerial[1], 2);
    removeRow(t, 7);  // outside: nothing
    EXPECT_EQ(t.count, 2);
}

// KEPT takes rows 0 and 1 and GONE rows 2 and 3 (401K each), SAFE row 4, and NEW in directory 1
// row 5, never written. Only KEPT is logged again after markAllUnseen; dropVanishedFiles then
// keeps the unseen rows that have a backup as queries and kills NEW's row, which has none.
TEST(FileTable, VanishedFilesDropUnlessBackedUp) {
    FileTable t = tableOf(10);
    recordLoggedFile(t, "KEPT", 0, bytesOfK(400), false, T1, D1);
    recordLoggedFile(t, "GONE", 0, bytesOfK(400), false, T1, D1);
    recordLoggedFile(t, "SAFE", 0, 0, false, T1, D1);
    writeAll(t);
    recordLoggedFile(t, "NEW", 1, 0, false, T1, D1);
    t.state[0] |= ToDelete;
    markAllUnseen(t);
    EXPECT_EQ(t.state[0], BackedUp | ToDelete);  // tagged rows are not marked unseen
    EXPECT_EQ(t.state[1], BackedUp | Query);
    recordLoggedFile(t, "KEPT", 0, bytesOfK(400), false, T1, D1);
    dropVanishedFiles(t);
    EXPECT_EQ(t.state[2], BackedUp | Query);  // GONE stays as a query
    EXPECT_EQ(t.blockOffsetK[5], -1);         // NEW was never backed up
    // GONE's two query rows count as one file, beside SAFE.
    EXPECT_EQ(countFiles(t, Query), 2);       // GONE and SAFE
    // findNextQuery searches from the row it is given, that row included, and gives -1 when no
    // query row lies there or after it.
    EXPECT_EQ(findNextQuery(t, 0), 2);
    EXPECT_EQ(findNextQuery(t, 4), 4);
    EXPECT_EQ(findNextQuery(t, 5), -1);
    // Directory 1's only row is dead, so it holds no files.
    EXPECT_FALSE(directoryHasFiles(t, 1));
    EXPECT_TRUE(directoryHasFiles(t, 0));
}

// A takes rows 0 to 2 (300, 300, 100), B row 3 (20K) and C row 4 (5K): 725K in five blocks and
// three files.
TEST(FileTable, CountsSumsAndDiskSearches) {
    FileTable t = tableOf(20);
    recordLoggedFile(t, "A", 0, bytesOfK(700), false, T1, D1);  // 300 300 100
    recordLoggedFile(t, "B", 1, bytesOfK(20), false, T1, D1);
    recordLoggedFile(t, "C", 1, bytesOfK(5), false, T1, D1);
    EXPECT_EQ(countFiles(t, ToAdd), 3);
    EXPECT_EQ(countFiles(t, Compressible), 3);
    EXPECT_EQ(totalK(t), 725);
    EXPECT_EQ(countBlocks(t, AllFlags), 5);
    // Rows 0 and 2 go to disk 0 and rows 1 and 3 to disk 1; only rows 1 and 3 are then written.
    for (int16_t i = 0; i < 4; ++i) t.diskIndex[i] = static_cast<int16_t>(i % 2);
    markBlockWritten(t, 1);
    markBlockWritten(t, 3);
    // A counts as backed up through row 1 alone.
    EXPECT_EQ(countFiles(t, BackedUp), 2);  // A (row 1) and B
    EXPECT_EQ(countFiles(t, ToAdd), 3);     // A again at row 2, C
    EXPECT_EQ(countBlocksOnDisk(t, 1, BackedUp), 2);
    // sumKOnDisk adds every row assigned to the disk, written or not: 300 + 100 on disk 0 and 300
    // + 20 on disk 1.
    EXPECT_EQ(sumKOnDisk(t, 0), 400);
    EXPECT_EQ(sumKOnDisk(t, 1), 320);
    EXPECT_EQ(findBlockOnDisk(t, 1, BackedUp), 1);
    EXPECT_EQ(findBlockOnDisk(t, 0, BackedUp), -1);
    // nextBackedUpOnDisk gives the next backed-up row on the disk after the row given, starting
    // from -1, and -1 past the last.
    EXPECT_EQ(nextBackedUpOnDisk(t, 1, -1), 1);
    EXPECT_EQ(nextBackedUpOnDisk(t, 1, 1), 3);
    EXPECT_EQ(nextBackedUpOnDisk(t, 1, 3), -1);
    // For serial 3, whose row 3 lies on disk 1, the result is 1 for disk 1 and 0 for disk 0, and
    // it drops to 0 once that row is killed.
    EXPECT_EQ(serialOnDisk(t, 1, 3), 1);
    EXPECT_EQ(serialOnDisk(t, 0, 3), 0);
    killBlock(t, 3);
    EXPECT_EQ(serialOnDisk(t, 1, 3), 0);
    // Killed rows drop out of totalK: 725 - 20 = 705.
    EXPECT_EQ(totalK(t), 705);
    // Rows 0 and 2 are both among A's three blocks; C's single row is not multi-block.
    EXPECT_TRUE(isMultiBlock(t, 0));
    EXPECT_TRUE(isMultiBlock(t, 2));
    EXPECT_FALSE(isMultiBlock(t, 4));
}

// Until markAllUnseen no row is a query. After it, directory 0, whose two rows are both queries,
// gives 1 and directory 7, with no rows, gives 0. Logging B again takes away its query, and
// directory 0 gives 0 again.
TEST(FileTable, DirectoryAllQueries) {
    FileTable t = tableOf(10);
    recordLoggedFile(t, "A", 0, 0, false, T1, D1);
    recordLoggedFile(t, "B", 0, 0, false, T1, D1);
    recordLoggedFile(t, "C", 1, 0, false, T1, D1);
    EXPECT_EQ(directoryAllQueries(t, 0), 0);
    markAllUnseen(t);
    EXPECT_EQ(directoryAllQueries(t, 0), 1);
    EXPECT_EQ(directoryAllQueries(t, 1), 0);  // a single query row
    EXPECT_EQ(directoryAllQueries(t, 7), 0);
    recordLoggedFile(t, "B", 0, 0, false, T1, D1);
    EXPECT_EQ(directoryAllQueries(t, 0), 0);
}

// Killing A in directory 2 kills both of its rows (401K) and leaves only the copy in directory 3.
// renumberDirectories(t, 2) then lowers that row's index from 3 to 2, while the dead row 0 still
// reads 2.
TEST(FileTable, KillFileRowsAndRenumber) {
    FileTable t = tableOf(10);
    recordLoggedFile(t, "A", 2, bytesOfK(400), false, T1, D1);
    recordLoggedFile(t, "A", 3, 0, false, T1, D1);
    killFileRows(t, "A", 2);
    EXPECT_EQ(countBlocks(t, AllFlags), 1);
    renumberDirectories(t, 2);
    EXPECT_EQ(t.dirIndex[2], 2);
    EXPECT_EQ(t.dirIndex[0], 2);
}

// markBlockWritten turns ToAdd into BackedUp, keeping Compressible and the disk and subdirectory
// set before it. markBlockUnwritten goes back to plain ToAdd with disk and subdirectory -1.
// restoreFailed turns ToRestore into Query, and restoreDone clears ToRestore and leaves Query.
TEST(FileTable, PerRowTransitionsAndReaders) {
    FileTable t = tableOf(4);
    recordLoggedFile(t, "A", 1, 0, false, T1, D1);
    t.diskIndex[0] = 3;
    setDiskSubdir(t, 0, 39);
    markBlockWritten(t, 0);
    EXPECT_EQ(rowState(t, 0), BackedUp | Compressible);
    clearCompressible(t, 0);
    EXPECT_FALSE(rowIsCompressible(t, 0));
    EXPECT_EQ(rowDiskSubdir(t, 0), 39);
    EXPECT_EQ(rowDiskIndex(t, 0), 3);
    markBlockUnwritten(t, 0);
    EXPECT_EQ(rowState(t, 0), ToAdd);
    EXPECT_EQ(rowDiskIndex(t, 0), -1);
    EXPECT_EQ(rowDiskSubdir(t, 0), -1);
    t.state[0] = BackedUp | ToRestore;
    restoreFailed(t, 0);
    EXPECT_EQ(rowState(t, 0), BackedUp | Query);
    t.state[0] |= ToRestore;
    restoreDone(t, 0);
    EXPECT_EQ(rowState(t, 0), BackedUp | Query);
    clearBackedUp(t, 0);
    setToAdd(t, 0);
    // clearBackedUp followed by setToAdd keeps the Query flag.
    EXPECT_EQ(rowState(t, 0), Query | ToAdd);
    EXPECT_EQ(rowFileTime(t, 0), T1);
    EXPECT_EQ(rowFileDate(t, 0), D1);
    EXPECT_EQ(rowDirIndex(t, 0), 1);
    EXPECT_EQ(rowBlockSizeK(t, 0), 1);
    EXPECT_EQ(rowBlockOffsetK(t, 0), 0);
    EXPECT_EQ(rowBlockSerial(t, 0), 0);
    // Rows outside the table read as nothing and are left alone.
    EXPECT_STREQ(rowName(t, 5), "");
    EXPECT_EQ(rowBlockOffsetK(t, -1), -1);
    markBlockWritten(t, 9);
    killBlock(t, -1);
    // The out-of-range calls change nothing, so the table still has its one row.
    EXPECT_EQ(t.count, 1);
}

}  // namespace
}  // namespace catalog
