// Tests of the disk table's pure operations and the measurement rule.
#include "media/disktable.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// Each case gives a free size, the sub-directory count n expected back, and the slot value for
// sub-directories 0..n-2; sub-directory n-1 gets 9999 and the rest 0, overwriting the 7s. Pairs
// such as 321/322, 400/401 and 800/801 pin where n changes, and a result of 0 adds no disk.
TEST(DiskTable, MeasurementSetsUpNewDisks) {
    struct Case {
        int32_t freeK;
        int16_t n;
        int16_t slots;  // of sub-directories 0..n-2
    };
    const Case cases[] = {{1423, 40, 14}, {713, 20, 30}, {354, 12, 30}, {322, 12, 30},
                          {400, 12, 30},  {401, 20, 30}, {800, 20, 30}, {801, 40, 14},
                          {321, 0, 0},    {0, 0, 0},     {100000, 40, 14}};
    for (const Case& c : cases) {
        DiskTable t;
        t.subdirSlots[0].fill(7);  // leftovers of an earlier set
        EXPECT_EQ(recordDiskMeasurement(t, 0, c.freeK), c.n) << c.freeK;
        if (c.n == 0) {
            EXPECT_EQ(t.diskCount, 0) << "a too-small disk is not added";
            continue;
        }
        EXPECT_EQ(t.diskCount, 1);
        // Free space is stored clamped to 32767, the largest int16_t, as the 100000 case shows.
        EXPECT_EQ(t.diskFreeK[0], std::min<int32_t>(c.freeK, 32767));
        for (int s = 0; s < 40; ++s) {
            const int16_t expected = s < c.n - 1 ? c.slots : s == c.n - 1 ? 9999 : 0;
            EXPECT_EQ(t.subdirSlots[0][s], expected) << c.freeK << " sub-directory " << s;
        }
    }
}

// A later measurement of an existing disk only updates its free space and keeps its slot counts,
// returning 40 while the space stays large enough and 0 otherwise; measuring disk 3 while only 0
// and 1 exist adds nothing.
TEST(DiskTable, RemeasureKeepsCountsUnlessRefreshing) {
    DiskTable t;
    ASSERT_EQ(recordDiskMeasurement(t, 0, 1423), 40);
    ASSERT_EQ(recordDiskMeasurement(t, 1, 713), 20);
    EXPECT_EQ(recordDiskMeasurement(t, 3, 713), 0);  // beyond the next new disk
    EXPECT_EQ(t.diskCount, 2);
    t.subdirSlots[0][0] = 3;
    EXPECT_EQ(recordDiskMeasurement(t, 0, 900), 40);
    EXPECT_EQ(t.diskFreeK[0], 900);
    EXPECT_EQ(t.subdirSlots[0][0], 3);
    EXPECT_EQ(recordDiskMeasurement(t, 0, 100), 0);  // existing disk: free space noted
    EXPECT_EQ(t.diskFreeK[0], 100);
    EXPECT_EQ(t.diskCount, 2);
    // After markDiskForRefresh the disk reads -1 until a measurement large enough to set it up
    // arrives, and that one rebuilds the slots as for a new disk.
    markDiskForRefresh(t, 0);
    EXPECT_EQ(getDiskFree(t, 0), -1);
    EXPECT_EQ(recordDiskMeasurement(t, 0, 100), 0);
    EXPECT_EQ(getDiskFree(t, 0), -1);  // still awaiting a usable measurement
    EXPECT_EQ(recordDiskMeasurement(t, 0, 713), 20);
    EXPECT_EQ(t.subdirSlots[0][0], 30);
    EXPECT_EQ(t.subdirSlots[0][19], 9999);
    EXPECT_EQ(t.subdirSlots[0][20], 0);
    EXPECT_EQ(getDiskFree(t, 0), 713);
}

TEST(DiskTable, FullSetTakesNoMoreDisks) {
    DiskTable t;
    // MaxDisks disks of 360 fill the set; one more is refused with 0 and the count stays.
    for (int16_t d = 0; d < MaxDisks; ++d) ASSERT_EQ(recordDiskMeasurement(t, d, 360), 12);
    EXPECT_EQ(recordDiskMeasurement(t, MaxDisks, 360), 0);
    EXPECT_EQ(t.diskCount, MaxDisks);
}

TEST(DiskTable, SubdirSlots) {
    DiskTable t;
    recordDiskMeasurement(t, 0, 1423);
    // A 1423 measurement gives sub-directory 0 fourteen slots; takeSubdirSlot hands out the lowest
    // sub-directory with a slot left, so the fifteenth goes to 1.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(takeSubdirSlot(t, 0), 0);
    EXPECT_EQ(takeSubdirSlot(t, 0), 1);
    releaseSubdirSlot(t, 0, 0);
    EXPECT_EQ(takeSubdirSlot(t, 0), 0);
    releaseSubdirSlot(t, 0, NoSubdir);  // never counted back
    releaseSubdirSlot(t, 0, -1);
    releaseSubdirSlot(t, 1, 0);  // not in the set
    // With every count zeroed, or for a disk outside the set, no slot is found and NoSubdir comes
    // back.
    t.subdirSlots[0].fill(0);
    EXPECT_EQ(takeSubdirSlot(t, 0), NoSubdir);
    EXPECT_EQ(takeSubdirSlot(t, 1), NoSubdir);
    EXPECT_EQ(takeSubdirSlot(t, -1), NoSubdir);
}

TEST(DiskTable, FreeSpaceAndSetChanges) {
    DiskTable t;
    recordDiskMeasurement(t, 0, 1423);
    recordDiskMeasurement(t, 1, 1423);
    EXPECT_EQ(getDiskFree(t, 2), -1);  // how the backup run learns it needs a new disk
    setDiskFree(t, 1, 77);
    setDiskFree(t, 2, 77);
    EXPECT_EQ(getDiskFree(t, 1), 77);
    // setDiskFree and markDiskForRefresh ignore disks outside the set; dropping the last disk
    // makes its free space read -1, and dropping from an empty set does nothing.
    markDiskForRefresh(t, 5);
    dropLastDisk(t);
    EXPECT_EQ(t.diskCount, 1);
    EXPECT_EQ(getDiskFree(t, 1), -1);
    clearDisks(t);
    EXPECT_EQ(t.diskCount, 0);
    dropLastDisk(t);
    EXPECT_EQ(t.diskCount, 0);
}

}  // namespace
}  // namespace media
