// Tests of tagging and disk assignment.
#include "catalog/tagging.h"

#include <gtest/gtest.h>

#include <vector>

namespace catalog {
namespace {

// A table of single rows of the given sizes in one directory, files R0, R1, ...
FileTable blocksOf(std::vector<int16_t> sizesK) {
    FileTable t;
    createFileTable(t, 40);
    for (size_t i = 0; i < sizesK.size(); ++i) {
        const std::string name = "R" + std::to_string(i);
        recordLoggedFile(t, name.c_str(), 0, static_cast<uint32_t>(sizesK[i] - 1) * 1024, false,
                         1, 1);
    }
    return t;
}

std::vector<int16_t> disks(const FileTable& t) {
    return std::vector<int16_t>(t.diskIndex.begin(), t.diskIndex.begin() + t.count);
}

TEST(AssignBlocksToDisk, BestFitTwiceThenFirstFit) {
    FileTable t = blocksOf({300, 300, 300, 300, 50});
    EXPECT_EQ(assignBlocksToDisk(t, 4, 700), 50);
    EXPECT_EQ(disks(t), (std::vector<int16_t>{4, 4, -1, -1, 4}));
    for (int16_t i = 0; i < t.count; ++i) EXPECT_TRUE(t.state[i] & ToAdd);
}

TEST(AssignBlocksToDisk, TableOfCases) {
    struct Case {
        std::vector<int16_t> sizes;
        int16_t freeK;
        int16_t left;
        std::vector<int16_t> disks;
    };
    const Case cases[] = {
        {{300, 300}, 9, 9, {-1, -1}},                 // too little room: nothing assigned
        {{5}, 10, 5, {0}},                            // no best fit (5 < 0 fails), first fit
        {{100, 200, 150}, 400, 50, {-1, 0, 0}},       // best fit 200, then 150
        {{100, 200, 150}, 1000, 550, {0, 0, 0}},      // two best fits, first fit takes 100
        {{300, 20, 300}, 320, 20, {0, -1, -1}},       // 300 < 310; then 20 < 20 fails
        {{50, 60, 70}, 75, 15, {-1, 0, -1}},          // best fit 60 (largest below 65); 50, 70 > 15
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        FileTable t = blocksOf(c.sizes);
        EXPECT_EQ(assignBlocksToDisk(t, 0, c.freeK), c.left) << k;
        EXPECT_EQ(disks(t), c.disks) << k;
    }
}

TEST(AssignBlocksToDisk, ReclaimedAndPendingSpace) {
    FileTable t = blocksOf({100, 40, 200, 30});
    t.diskIndex[0] = 2;  // to be deleted by the user: its 100K come back
    t.state[0] = BackedUp | ToDelete | ReclaimSpace;
    t.diskIndex[1] = 2;  // assigned, not yet written: its 40K are taken
    // 171 + 100 - 40 = 231: best fit places 200 (31 left), first fit the 30.
    EXPECT_EQ(assignBlocksToDisk(t, 2, 171), 1);
    EXPECT_EQ(t.state[0], BackedUp | ToDelete);
    EXPECT_EQ(disks(t), (std::vector<int16_t>{2, 2, 2, 2}));
    // Already over-committed: 0.
    FileTable u = blocksOf({100});
    u.diskIndex[0] = 1;
    EXPECT_EQ(assignBlocksToDisk(u, 1, 50), 0);
}

// A destination on a fixed drive reports up to 32767K free; the K its deleted blocks
// give back must not wrap the sum round to a negative 16-bit value.
TEST(AssignBlocksToDisk, ReclaimedSpaceOnAFullSizedDiskDoesNotWrap) {
    FileTable t = blocksOf({300, 300, 50});
    t.diskIndex[0] = 0;
    t.state[0] = BackedUp | ToDelete | ReclaimSpace;
    EXPECT_EQ(assignBlocksToDisk(t, 0, 32767), 32767 - 300 - 50 + 300);
    EXPECT_EQ(disks(t), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(t.state[0], BackedUp | ToDelete);
    // The K left is still a 16-bit count: at most 32767.
    FileTable u = blocksOf({300, 300});
    u.diskIndex[0] = 0;
    u.state[0] = BackedUp | ToDelete | ReclaimSpace;
    u.diskIndex[1] = 0;
    u.state[1] = BackedUp | ToDelete | ReclaimSpace;
    EXPECT_EQ(assignBlocksToDisk(u, 0, 32700), 32767);
}

// A file of 700K written, then shrunk to 350K: 300 BackedUp; 50 BackedUp+ToAdd; 100
// BackedUp+ToDelete.
FileTable shrunkFile() {
    FileTable t;
    createFileTable(t, 10);
    recordLoggedFile(t, "A", 0, 699 * 1024, false, 1, 1);
    for (int16_t i = 0; i < 3; ++i) {
        t.diskIndex[i] = 0;
        markBlockWritten(t, i);
        clearCompressible(t, i);
    }
    recordLoggedFile(t, "A", 0, 349 * 1024, false, 2, 2);
    t.state[0] = BackedUp;
    return t;
}

TEST(Tagging, RestoreOfShrunkFileRestoresFullBlocks) {
    FileTable t = shrunkFile();
    ASSERT_EQ(t.state[1], BackedUp | ToAdd);
    ASSERT_EQ(t.state[2], BackedUp | ToDelete);
    tagFileForRestore(t, 0);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(t.state[i], BackedUp | ToRestore) << i;
    EXPECT_EQ(t.blockSizeK[1], 300);
    EXPECT_EQ(t.blockSizeK[2], 100);
    EXPECT_EQ(countFiles(t, ToRestore), 1);
}

TEST(Tagging, RowsWithoutBackupAreLeftAlone) {
    FileTable t = shrunkFile();
    t.state[1] = ToAdd;
    tagFileForRestore(t, 0);
    EXPECT_EQ(t.state[1], ToAdd);
    EXPECT_EQ(t.state[2], BackedUp | ToRestore);
    EXPECT_EQ(t.blockSizeK[1], 300);  // the row visited before a backed-up one
}

TEST(Tagging, DeletionAndRecreateQueries) {
    FileTable t = shrunkFile();
    t.state[0] |= Query;
    tagFileForDeletion(t, 0);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.state[i] & (ToDelete | ReclaimSpace | Query), ToDelete | ReclaimSpace);
    }
    recreateQueries(t);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(t.state[i] & (ToDelete | ToRestore | Query), Query);
}

// The tail a shrunk file marks for removal is no query while the file is on the hard
// disk (its first block neither to restore nor to delete); once the file is answered,
// the whole file goes back to being a query.
TEST(Tagging, RecreateQueriesLeavesTheTailOfAPresentFile) {
    FileTable t = shrunkFile();  // rows: BackedUp; BackedUp|ToAdd; BackedUp|ToDelete
    recreateQueries(t);
    EXPECT_EQ(t.state[2], BackedUp | ToDelete);
    EXPECT_EQ(t.state[0] & Query, 0);
    tagFileForRestore(t, 0);
    recreateQueries(t);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(t.state[i], BackedUp | Query) << i;
    EXPECT_EQ(countFiles(t, Query), 1);
}

TEST(Tagging, RequeryFileTakesTheWholeFileBack) {
    FileTable t = shrunkFile();
    tagFileForRestore(t, 0);
    restoreDone(t, 0);
    requeryFile(t, 2);  // from any of its rows
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(t.state[i], BackedUp | Query) << i;
    EXPECT_EQ(firstRowOfFile(t, 2), 0);
    EXPECT_EQ(countFiles(t, Query), 1);
    EXPECT_EQ(countFiles(t, ToRestore), 0);
    // The new tail of a grown file has no copy on a disk: it is no query.
    t.state[2] = ToAdd | Compressible;
    tagFileForRestore(t, 0);
    requeryFile(t, 0);
    EXPECT_EQ(t.state[0], BackedUp | Query);
    EXPECT_EQ(t.state[2], ToAdd | Compressible);
}

TEST(Tagging, QueriesAndAllForRestore) {
    FileTable t;
    createFileTable(t, 10);
    for (const char* n : {"A", "B", "C"}) recordLoggedFile(t, n, 0, 0, false, 1, 1);
    for (int16_t i = 0; i < 2; ++i) {
        t.diskIndex[i] = 0;
        markBlockWritten(t, i);
    }
    t.state[1] |= Query;
    tagQueriesForRestore(t);
    EXPECT_FALSE(t.state[0] & ToRestore);
    EXPECT_EQ(t.state[1] & (ToRestore | Query), ToRestore);
    tagAllForRestore(t);
    EXPECT_TRUE(t.state[0] & ToRestore);
    EXPECT_FALSE(t.state[2] & ToRestore);  // never backed up
}

TEST(Tagging, DirectoryTags) {
    FileTable t;
    createFileTable(t, 10);
    recordLoggedFile(t, "A", 1, 0, false, 1, 1);
    recordLoggedFile(t, "B", 2, 0, false, 1, 1);
    recordLoggedFile(t, "C", 1, 0, false, 1, 1);
    for (int16_t i = 0; i < 3; ++i) {
        t.diskIndex[i] = 0;
        markBlockWritten(t, i);
    }
    tagDirectoryForRestore(t, 1);
    EXPECT_EQ(countFiles(t, ToRestore), 2);
    tagDirectoryForDeletion(t, 2);
    EXPECT_EQ(countBlocks(t, ToDelete), 1);
    EXPECT_TRUE(t.state[1] & ReclaimSpace);
}

TEST(Tagging, RedirectMovesWholeFilesUnlessTargetHasThem) {
    FileTable t;
    createFileTable(t, 20);
    recordLoggedFile(t, "BIG", 1, 699 * 1024, false, 1, 1);  // three rows
    recordLoggedFile(t, "SAME", 1, 0, false, 1, 1);
    recordLoggedFile(t, "SAME", 2, 0, false, 1, 1);
    recordLoggedFile(t, "NEW", 1, 0, false, 1, 1);  // not backed up: stays
    for (int16_t i = 0; i < 5; ++i) {
        t.diskIndex[i] = 0;
        markBlockWritten(t, i);
    }
    redirectDirectoryRestore(t, 1, 2);
    EXPECT_EQ(t.dirIndex[0], 2);
    EXPECT_EQ(t.dirIndex[1], 2);
    EXPECT_EQ(t.dirIndex[2], 2);
    EXPECT_EQ(t.dirIndex[3], 1);  // the target already holds SAME
    EXPECT_EQ(t.dirIndex[5], 1);
    for (int16_t i : {0, 1, 2, 4}) EXPECT_TRUE(t.state[i] & ToRestore) << i;
    EXPECT_FALSE(t.state[3] & ToRestore);
    EXPECT_EQ(countFiles(t, ToRestore), 2);
}

TEST(DiskSet, AbandonReleaseRefresh) {
    FileTable t;
    createFileTable(t, 20);
    for (const char* n : {"A", "B", "C", "D"}) recordLoggedFile(t, n, 0, 0, false, 1, 1);
    for (int16_t i = 0; i < 4; ++i) {
        t.diskIndex[i] = static_cast<int16_t>(i % 2);
        t.diskSubdir[i] = 3;
        markBlockWritten(t, i);
    }
    t.state[2] |= ToDelete;  // on disk 0
    FileTable released = t;
    releaseDisk(released, 0);
    EXPECT_EQ(released.diskIndex[0], -1);
    EXPECT_EQ(released.state[0], ToAdd | Compressible);
    EXPECT_EQ(released.blockOffsetK[2], -1);
    EXPECT_EQ(released.state[1], BackedUp | Compressible);  // disk 1 untouched
    FileTable refreshed = t;
    refreshDisk(refreshed, 0);
    EXPECT_EQ(refreshed.diskIndex[0], 0);
    EXPECT_EQ(refreshed.diskSubdir[0], -1);
    EXPECT_EQ(refreshed.state[0], ToAdd | Compressible);
    t.state[3] |= Query;
    const int32_t serial = t.nextSerial;
    abandonBackup(t);
    EXPECT_EQ(countBlocks(t, AllFlags), 2);
    for (int16_t i = 0; i < t.count; ++i) {
        if (t.blockOffsetK[i] == -1) continue;
        EXPECT_EQ(t.state[i], ToAdd | Compressible);
        EXPECT_EQ(t.diskIndex[i], -1);
        EXPECT_EQ(t.diskSubdir[i], -1);
    }
    EXPECT_EQ(t.nextSerial, serial);
}

}  // namespace
}  // namespace catalog
