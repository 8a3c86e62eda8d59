// Looking after the disk set: the estimate, Check Disk on a real backup disk (stray
// files, a block removed by hand, a damaged block, blocks to delete, a device error, a
// disk of no set), Refresh Disk, Compact Backup and Abandon Backup, each checked against
// the catalog it leaves and the backup run that carries it out.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "catalog/filetable.h"
#include "catalog/tagging.h"
#include "engine/maintenance.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using catalog::BackedUp;
using catalog::Compressible;
using catalog::Query;
using catalog::ToAdd;
using catalog::ToDelete;
using test_support::Box;

class Maintenance : public EngineTest {
protected:
    fs::path blockOf(const std::string& path) {
        const int16_t row = firstRow(path);
        return shelf / diskName(cat.files.diskIndex[row] + 1) / std::to_string(cat.files.diskSubdir[row]) /
               std::to_string(cat.files.blockSerial[row]);
    }
    int16_t check() { return engine::checkBackupDisk(work_); }
    std::string lastPrompt() const { return screen.texts(Box::Prompt).back(); }
};

TEST_F(Maintenance, DiskUsageEstimatesEachSize) {
    struct Case {
        int bytesK;
        int16_t disks[4];  // of 360K, 720K, 1.2M, 1.44M
    };
    // A file of n K counts n + 1 K: 0 bytes is 1K in all, 349K of bytes 350K.
    const Case cases[] = {{-1, {1, 1, 1, 1}}, {349, {2, 1, 1, 1}}, {1399, {5, 3, 2, 2}}};
    for (const Case& c : cases) {
        catalog::createFileTable(cat.files, 100);
        if (c.bytesK >= 0) catalog::recordLoggedFile(cat.files, "X", 0, static_cast<uint32_t>(c.bytesK) * 1024, false, 1, 1);
        const engine::DiskUsage usage = engine::estimateDiskUsage(cat);
        EXPECT_EQ(std::vector<int16_t>(usage.disks, usage.disks + 4), std::vector<int16_t>(c.disks, c.disks + 4))
            << c.bytesK;
    }
}

// A stray file (named like a block or not), a block removed by hand and a block whose
// data was damaged are found and corrected; the blocks marked for deletion go without
// counting; the next backup run writes the two blocks again.
TEST_F(Maintenance, CheckDiskCorrectsWhatIsWrongOnTheDisk) {
    backUpSixFiles();
    const fs::path disk = shelf / diskName(1);
    for (const char* stray : {"0/999", "0/17.OLD", "1/0017", "1/NOTES"}) std::ofstream(disk / stray) << "stray";
    dos::floppyInvalidate(DriveA);
    fs::remove(blockOf("C:\\A.BIN"));
    {
        const fs::path damaged = blockOf("C:\\B.BIN");
        fs::resize_file(damaged, fs::file_size(damaged) - 4096);  // stored data cut short
    }
    // C.BIN is on disk 2: deleted by the user there, not on the disk checked.
    catalog::tagFileForDeletion(cat.files, firstRow("C:\\C.BIN"));
    insertDisk(1);
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(lastPrompt(), "Total No Of Errors Corrected: 6");
    for (const char* path : {"C:\\A.BIN", "C:\\B.BIN"}) {
        EXPECT_EQ(statesOf(path), std::vector<uint16_t>{Compressible | ToAdd}) << path;
        EXPECT_EQ(cat.files.diskIndex[firstRow(path)], 0) << path;
    }
    for (const char* stray : {"0/999", "0/17.OLD", "1/0017", "1/NOTES"}) EXPECT_FALSE(fs::exists(disk / stray)) << stray;
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), (std::vector<int>{1, 2}));  // disk 2 for the deletion
    checkDisks();
}

// A disk the catalog keeps no identity for (it may be another set's disk under the same
// name) loses nothing the catalog does not name: such files are only reported.
TEST_F(Maintenance, CheckDiskOfADiskKnownByNameOnlyReportsFilesItDoesNotName) {
    backUpSixFiles();
    cat.disks.identity.fill(media::NoIdentity);
    const fs::path disk = shelf / diskName(1);
    for (const char* stray : {"0/999", "1/NOTES"}) std::ofstream(disk / stray) << "not this catalog's";
    dos::floppyInvalidate(DriveA);
    insertDisk(1);
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(lastPrompt(), "Total No Of Errors Corrected: 0");
    for (const char* stray : {"0/999", "1/NOTES"}) EXPECT_TRUE(fs::exists(disk / stray)) << stray;
    EXPECT_NE(std::find(screen.messages.begin(), screen.messages.end(),
                        "Files Not In The Data File Left On The Disk: 2|Use 'Start Backup' Option To Update Disk If "
                        "Any Errors Were Corrected"),
              screen.messages.end());
}

TEST_F(Maintenance, CheckDiskRemovesBlocksMarkedForDeletionWithoutCountingThem) {
    backUpSixFiles();
    catalog::tagFileForDeletion(cat.files, firstRow("C:\\A.BIN"));
    const fs::path block = blockOf("C:\\A.BIN");
    insertDisk(1);
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(lastPrompt(), "Total No Of Errors Corrected: 0");
    EXPECT_FALSE(fs::exists(block));
    EXPECT_EQ(firstRow("C:\\A.BIN"), -1);
    checkDisks();
}

TEST_F(Maintenance, CheckDiskRefusesADiskOfNoSetAndEndsOnAnAbortedDeviceError) {
    backUpSixFiles();
    std::string blank;
    ASSERT_EQ(dos::shelfNew(DriveA, 720, &blank), 0);
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Not A Backup Disk"});

    // A write-protected disk with a stray file: the device error answered with Escape
    // ends the check instead of counting on.
    insertDisk(1);
    std::ofstream(shelf / diskName(1) / "0" / "999") << "stray";
    std::ofstream(shelf / diskName(1) / "1" / "998") << "stray";
    ASSERT_EQ(dos::shelfProtect(DriveA, diskName(1), true), 0);
    int asked = 0;
    dos::setCriticalErrorHandler([&](int, int) {
        ++asked;
        screen.hardwareAbortFlag = 1;
        return dos::CriticalAnswer::Fail;
    });
    screen.boxes.clear();
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(screen.texts(Box::Prompt).size() == 1);  // no summary
    dos::setCriticalErrorHandler(nullptr);
}

TEST_F(Maintenance, ADiskMarkedForRefreshStaysMarkedAfterACheck) {
    backUpSixFiles();
    engine::markDiskRefreshed(cat, screen, 0);
    insertDisk(1);
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(cat.disks.diskFreeK[0], -1);
}

// The disk number typed: blanks, 0 and a number beyond the set are refused; a disk
// with queries is refused; a good one is marked, and the next run rewrites it whole.
TEST_F(Maintenance, RefreshDiskTakesAValidNumberOfAQuietDisk) {
    backUpSixFiles();
    for (const char* typed : {"", "0", "4"}) EXPECT_EQ(engine::refreshBackupDisk(cat, screen, typed), -1);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>(3, "Invalid Disk No"));
    remove("C.BIN");
    log();
    EXPECT_EQ(engine::refreshBackupDisk(cat, screen, "2"), -1);
    EXPECT_EQ(screen.texts(Box::Error).back(), "Disk Contains Unanswered Queries");
    EXPECT_NE(cat.disks.diskFreeK[1], -1);

    EXPECT_EQ(engine::refreshBackupDisk(cat, screen, " 3"), 0);
    EXPECT_EQ(cat.disks.diskFreeK[2], -1);
    EXPECT_EQ(statesOf("C:\\E.BIN"), std::vector<uint16_t>{Compressible | ToAdd});
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(blankDisksAsked(), std::vector<int>{3});
    checkDisks();
}

TEST_F(Maintenance, CompactBackupDropsTheLastDiskForTheNextRunToPlace) {
    put("A.BIN", randomBytes(290 * 1024, 1));
    log();
    ASSERT_EQ(backup(), 0);
    engine::compactBackup(cat, screen);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Not Enough Disks In The Backup Set"});

    backUpSixFiles();
    remove("F.BIN");
    log();
    engine::compactBackup(cat, screen);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Final Disk Contains Unanswered Queries"});
    catalog::tagFileForDeletion(cat.files, firstRow("C:\\F.BIN"));
    screen.boxes.clear();
    engine::compactBackup(cat, screen);
    EXPECT_EQ(cat.disks.diskCount, 2);
    EXPECT_EQ(statesOf("C:\\E.BIN"), std::vector<uint16_t>{Compressible | ToAdd});
    EXPECT_EQ(firstRow("C:\\F.BIN"), -1);
    EXPECT_EQ(lastPrompt(), "Backup Compaction Complete. Use 'Start Backup' To Relocate Files");
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(blankDisksAsked(), std::vector<int>{3});  // no room on disks 1 and 2
    checkDisks();
}

TEST_F(Maintenance, AbandonBackupStartsAFreshSet) {
    backUpSixFiles();
    remove("A.BIN");
    log();
    beforeAnswer = [](Box, const std::string&) -> int16_t { return -1; };
    engine::abandonBackupSet(cat, screen);
    EXPECT_EQ(cat.disks.diskCount, 3);
    beforeAnswer = nullptr;
    engine::abandonBackupSet(cat, screen);
    EXPECT_EQ(cat.disks.diskCount, 0);
    EXPECT_EQ(firstRow("C:\\A.BIN"), -1);
    EXPECT_EQ(catalog::countFiles(cat.files, ToAdd), 5);
    EXPECT_EQ(catalog::countFiles(cat.files, BackedUp), 0);
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 0);
}

}  // namespace
}  // namespace engine_test
