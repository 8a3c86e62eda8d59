// The backup run: a first backup over several blank disks, incremental runs that ask
// only for the disks with work, compression by the specifications, Escape, saving after
// each disk, the archive bit, disks that are too small, refreshed, wrong or full, stray
// files, and the failures that must not lose a copy or be retried without end.
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>

#include "catalog/filespecs.h"
#include "catalog/filetable.h"
#include "catalog/tagging.h"
#include "engine/backup.h"
#include "engine/maintenance.h"
#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/engine/engine_fixture.h"
#include "tests/temp_drives.h"

namespace engine_test {
namespace {

using catalog::BackedUp;
using catalog::Compressible;
using catalog::ToAdd;
using catalog::ToDelete;
using test_support::Box;

using Backup = EngineTest;

class SmallDisks : public EngineTest {
protected:
    SmallDisks() : EngineTest(360) {}
};

// The compressed byte of a row's block file (the disk must be in the drive).
int compressedByte(const catalog::FileTable& files, int16_t row) {
    const std::string path = media::blockFilePath(DriveA, files.diskSubdir[row], files.blockSerial[row]);
    dos::Stream stream;
    if (dos::streamOpen(&stream, path.c_str(), "rb") != 0) return -1;
    media::BlockHeader header;
    const int read = media::readBlockHeader(&stream, &header);
    dos::streamClose(&stream);
    return read == 0 ? header.compressed : -1;
}

// Six files of 290K, two to a 720K disk, in name order.
void putSixHalfDiskFiles(EngineTest& test, std::function<void(const std::string&, const Bytes&)> put) {
    (void)test;
    for (char name = 'A'; name <= 'F'; ++name)
        put(std::string(1, name) + ".BIN", randomBytes(290 * 1024, static_cast<unsigned>(name)));
}

TEST_F(Backup, AFirstBackupSpansBlankDisksAndGivesTheTreeBack) {
    put("README.TXT", textBytes(3000));
    put("EMPTY.DAT", {});
    put("DOCS/REPORT.DOC", textBytes(350 * 1024, 3));
    put("DOCS/OLD.BAK", textBytes(1000));
    put("UTIL/TOOL.EXE", randomBytes(1600 * 1024, 4));  // larger than a disk
    put("UTIL/SUB/DEEP.TXT", textBytes(700 * 1024, 5));
    put("UTIL/WHOLE.DAT", textBytes(600 * 1024, 6));  // whole blocks: its last K is empty
    log();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(statesOf("C:\\UTIL\\WHOLE.DAT").size(), 3u);
    EXPECT_GE(cat.disks.diskCount, 4);
    std::vector<int> numbers(static_cast<size_t>(cat.disks.diskCount));
    std::iota(numbers.begin(), numbers.end(), 1);
    EXPECT_EQ(blankDisksAsked(), numbers);
    EXPECT_TRUE(askedDisks().empty());
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
    EXPECT_TRUE(screen.texts(Box::Error).empty());
    EXPECT_EQ(screen.progress.verb, "Written");
    EXPECT_EQ(screen.progress.doneK, screen.progress.totalK);
    checkDisks();
    EXPECT_EQ(restoreWithTool(), selectedSourceFiles());
}

// The codec on worker threads: the disks come out byte for byte as a run without them
// writes them (same blocks, same places, same choice of stored or compressed).
TEST_F(Backup, WorkerThreadsWriteTheSameDisks) {
    catalog::appendSpec(cat.setup.compressionSpecs, "*.*", catalog::Include);
    for (int i = 0; i < 12; ++i) put("T" + std::to_string(i) + ".TXT", textBytes(20000 + 9000 * static_cast<size_t>(i), static_cast<unsigned>(i)));
    for (int i = 0; i < 6; ++i) put("R" + std::to_string(i) + ".BIN", randomBytes(70000 + 50000 * static_cast<size_t>(i), static_cast<unsigned>(i)));
    put("BIG.TXT", textBytes(1300 * 1024, 99));  // five blocks
    const auto disksWritten = [this](int threads) {
        cat.files = catalog::FileTable();
        catalog::createFileTable(cat.files, 4000);
        cat.disks = media::DiskTable();
        cat.host.clear();
        log();
        work_.codecThreads = threads;
        EXPECT_EQ(backup(), 0);
        std::map<std::string, Bytes> blocks;
        for (int number = 1; number <= cat.disks.diskCount; ++number)
            for (const auto& entry : fs::recursive_directory_iterator(shelf / diskName(number)))
                if (entry.is_regular_file() && entry.path().parent_path() != shelf / diskName(number))
                    blocks[std::to_string(number) + "/" + entry.path().lexically_relative(shelf / diskName(number)).string()] =
                        test_support::TempDrives::read(entry.path());
        return blocks;
    };
    const std::map<std::string, Bytes> alone = disksWritten(0);
    ASSERT_GE(cat.disks.diskCount, 2);
    EXPECT_EQ(disksWritten(2), alone);
}

TEST_F(Backup, OnlyTheDisksWithWorkAreAskedFor) {
    putSixHalfDiskFiles(*this, [this](const std::string& n, const Bytes& b) { put(n, b); });
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(cat.disks.diskCount, 3);
    const int16_t onDisk2 = firstRow("C:\\C.BIN");
    ASSERT_EQ(cat.files.diskIndex[onDisk2], 1);

    screen.boxes.clear();
    put("C.BIN", randomBytes(290 * 1024, 99));
    log();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), std::vector<int>{2});
    EXPECT_TRUE(blankDisksAsked().empty());
    checkDisks();

    // Nothing to add, only removals pending: the run is refused and no disk is touched.
    screen.boxes.clear();
    catalog::tagFileForDeletion(cat.files, firstRow("C:\\A.BIN"));
    EXPECT_EQ(backup(), -1);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"No Files To Backup"});
    EXPECT_TRUE(askedDisks().empty());
}

// The disk may be changed from the prompts (the shelf), never while a disk is written.
TEST_F(Backup, DisksCanBeChangedAtPromptsButNotWhileWriting) {
    putSixHalfDiskFiles(*this, [this](const std::string& n, const Bytes& b) { put(n, b); });
    log();
    int promptsAllowing = 0, pollsAllowing = 0, polls = 0;
    beforeAnswer = [&](Box, const std::string&) -> int16_t {
        promptsAllowing += screen.diskChangeAllowed ? 1 : 0;
        return 1;
    };
    screen.onPoll = [&] {
        ++polls;
        pollsAllowing += screen.diskChangeAllowed ? 1 : 0;
    };
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(promptsAllowing, static_cast<int>(screen.boxes.size() - screen.texts(Box::Notice).size()));
    EXPECT_GT(polls, 0);
    EXPECT_EQ(pollsAllowing, 0);
    EXPECT_TRUE(screen.diskChangeAllowed);
}

TEST_F(Backup, CompressionFollowsTheSpecificationsAndWhatPaidOff) {
    catalog::appendSpec(cat.setup.compressionSpecs, "*.TXT", catalog::Include);
    put("TEXT.TXT", textBytes(50000));
    put("NOISE.TXT", randomBytes(50000));
    put("TEXT.DAT", textBytes(50000));
    log();
    ASSERT_EQ(backup(), 0);
    insertDisk(1);
    struct Expect {
        const char* path;
        int compressed;
        uint16_t state;
    };
    for (const Expect& e : {Expect{"C:\\TEXT.TXT", 1, BackedUp | Compressible}, Expect{"C:\\NOISE.TXT", 0, BackedUp},
                            Expect{"C:\\TEXT.DAT", 0, BackedUp | Compressible}}) {
        const int16_t row = firstRow(e.path);
        EXPECT_EQ(compressedByte(cat.files, row), e.compressed) << e.path;
        EXPECT_EQ(cat.files.state[row], e.state) << e.path;
    }
    checkDisks();
}

TEST_F(Backup, EscapeBetweenBlocksKeepsWhatWasWritten) {
    for (int i = 0; i < 6; ++i) put("F" + std::to_string(i) + ".TXT", textBytes(20000, static_cast<unsigned>(i)));
    log();
    int polls = 0;
    screen.onPoll = [&] {
        if (++polls == 3) screen.keys = {uint16_t{0x2D78}, test_support::RecordingScreen::EscapeKey};
    };
    EXPECT_EQ(backup(), -1);
    EXPECT_EQ(catalog::countBlocks(cat.files, BackedUp), 3);  // the third poll read 'x' and went on
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 3);
    checkDisks();
    screen.onPoll = nullptr;
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), std::vector<int>{1});
    checkDisks();
}

TEST_F(Backup, TheCatalogIsSavedAfterEachUpdatedDiskWhenAskedFor) {
    cat.setup.saveAfterEachDisk = 1;
    putSixHalfDiskFiles(*this, [this](const std::string& n, const Bytes& b) { put(n, b); });
    log();
    ASSERT_EQ(backup(), 0);
    auto saves = [this] {
        return std::count(screen.messages.begin(), screen.messages.end(), std::string("|Saving Data File"));
    };
    EXPECT_EQ(saves(), 3);
    EXPECT_TRUE(fs::exists(work / "TARNWICK.DAT"));
    screen.messages.clear();
    put("E.BIN", randomBytes(290 * 1024, 7));
    log();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(saves(), 1);  // disks 1 and 2 had no work
}

TEST_F(Backup, WrittenFilesLoseTheirArchiveBit) {
    put("A.TXT", textBytes(100));
    put("B.TXT", textBytes(100));
    cat.setup.updateArchiveFlag = 0;
    log();
    uint8_t attributes = 0;
    ASSERT_EQ(dos::getAttributes("C:\\A.TXT", &attributes), 0);
    ASSERT_NE(attributes & dos::AttrArchive, 0);
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(dos::getAttributes("C:\\A.TXT", &attributes), 0);
    EXPECT_NE(attributes & dos::AttrArchive, 0);  // the setting is off: left alone
    cat.setup.updateArchiveFlag = 1;
    put("B.TXT", textBytes(200));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(dos::getAttributes("C:\\B.TXT", &attributes), 0);
    EXPECT_EQ(attributes & dos::AttrArchive, 0);
}

TEST_F(SmallDisks, ADiskTooSmallIsRefusedAndAnotherAskedFor) {
    put("A.TXT", textBytes(100));
    log();
    bool first = true;
    beforeAnswer = [&](Box box, const std::string& text) -> int16_t {
        if (box != Box::Prompt || text.find("Blank") == std::string::npos || !first) return 1;
        first = false;
        std::string name;
        EXPECT_EQ(dos::shelfNew(DriveA, 360, &name), 0);
        std::ofstream(shelf / name / ".FILLER") << std::string(40 * 1024, 'f');  // hidden: still blank
        dos::floppyInvalidate(DriveA);
        setDisks[1] = name;
        return 0;
    };
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Disk Is Too Small. Must Be At Least 360K"});
    EXPECT_EQ(blankDisksAsked(), (std::vector<int>{1, 1}));
    EXPECT_EQ(cat.disks.diskCount, 1);
    checkDisks();
}

TEST_F(Backup, ARefreshedDiskIsWrittenAgainOnABlankDisk) {
    putSixHalfDiskFiles(*this, [this](const std::string& n, const Bytes& b) { put(n, b); });
    log();
    ASSERT_EQ(backup(), 0);
    screen.boxes.clear();
    catalog::refreshDisk(cat.files, 1);
    media::markDiskForRefresh(cat.disks, 1);
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(blankDisksAsked(), std::vector<int>{2});
    EXPECT_TRUE(askedDisks().empty());
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
    checkDisks();
}

TEST_F(Backup, AWrongDiskIsRefusedUntilTheRightOneIsIn) {
    putSixHalfDiskFiles(*this, [this](const std::string& n, const Bytes& b) { put(n, b); });
    log();
    ASSERT_EQ(backup(), 0);
    put("B.BIN", randomBytes(290 * 1024, 50));
    log();
    beforeAnswer = [&](Box box, const std::string& text) -> int16_t {
        if (box == Box::Prompt && text.find("Disk No 1") != std::string::npos) {
            insertDisk(3);
            return 0;
        }
        if (box == Box::HardwareError && text == "Incorrect Disk") {
            insertDisk(1);
            return 0;
        }
        return 1;
    };
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(screen.texts(Box::HardwareError), std::vector<std::string>{"Incorrect Disk"});
    checkDisks();
}

// Every file below a folder with its bytes, by relative path.
std::map<std::string, Bytes> folderFiles(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test_support::TempDrives::read(entry.path());
    return files;
}

// The run asks for a disk whose marker names it, but the disk in the drive is not that
// disk of this set.
class WrongDisk : public EngineTest {
protected:
    // Runs a backup that is to ask for disk `asked` and answers with the shelf's disk
    // `wrong`: it is refused as the wrong disk and not one of its files changes; the
    // right disk then finishes the run.
    void expectRefused(const std::string& wrong, int asked) {
        log();
        const std::map<std::string, Bytes> before = folderFiles(shelf / wrong);
        screen.boxes.clear();
        beforeAnswer = [&](Box box, const std::string& text) -> int16_t {
            if (box == Box::Prompt && text.find("Disk No " + std::to_string(asked) + " ") != std::string::npos) {
                EXPECT_EQ(dos::shelfInsert(DriveA, wrong), 0);
                return 0;
            }
            if (box == Box::HardwareError && text == "Incorrect Disk") {
                insertDisk(asked);
                return 0;
            }
            return 1;
        };
        ASSERT_EQ(backup(), 0);
        beforeAnswer = nullptr;
        EXPECT_EQ(screen.texts(Box::HardwareError), std::vector<std::string>{"Incorrect Disk"});
        EXPECT_EQ(folderFiles(shelf / wrong), before);
        EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
        checkDisks();
    }
};

// Two computers, or two users, that keep the default catalog name write the same
// markers.
TEST_F(WrongDisk, AnotherSetsDiskUnderTheSameCatalogName) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    std::string other;
    ASSERT_EQ(dos::shelfNew(DriveA, 720, &other), 0);
    media::DiskTable otherSet;
    ASSERT_EQ(media::prepareNewDisk(otherSet, 0, DriveA, "TARNWICK"), 0);
    std::ofstream(shelf / other / "0" / "0") << "a block of the other set";
    put("B.TXT", textBytes(200));
    expectRefused(other, 1);
}

TEST_F(WrongDisk, ThisSetsOwnDiskFromBeforeAbandonBackup) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    const std::string old = diskName(1);
    engine::abandonBackupSet(cat, screen);
    ASSERT_EQ(backup(), 0);  // onto a new disk 1
    ASSERT_NE(diskName(1), old);
    put("B.TXT", textBytes(200));
    expectRefused(old, 1);
}

TEST_F(WrongDisk, ADiskCompactBackupDropped) {
    putSixHalfDiskFiles(*this, [this](const std::string& n, const Bytes& b) { put(n, b); });
    log();
    ASSERT_EQ(backup(), 0);
    remove("F.BIN");
    log();
    catalog::tagFileForDeletion(cat.files, firstRow("C:\\F.BIN"));
    const std::string dropped = diskName(3);
    engine::compactBackup(cat, screen);
    ASSERT_EQ(backup(), 0);  // E.BIN onto a new disk 3
    ASSERT_NE(diskName(3), dropped);
    put("E.BIN", randomBytes(290 * 1024, 60));
    expectRefused(dropped, 3);
}

// A catalog that keeps no identity for a disk (one saved before disks had identities,
// or without its host record) takes the disk by its marker's name alone: the run writes
// it, but leaves the files the catalog does not name.
TEST_F(Backup, ADiskKnownByNameOnlyKeepsTheFilesTheCatalogDoesNotName) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    cat.disks.identity.fill(media::NoIdentity);
    const fs::path disk = shelf / diskName(1);
    std::ofstream(disk / "0" / "77") << "not named by this catalog";
    put("B.TXT", textBytes(200));
    log();
    ASSERT_EQ(backup(), 0);
    EXPECT_TRUE(fs::exists(disk / "0" / "77"));
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
}

// Files on a disk that no block of the catalog names (a run that was killed before its
// catalog was saved leaves them) are removed when the disk is next updated.
TEST_F(Backup, StrayFilesAreRemovedFromAnUpdatedDisk) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    const fs::path disk = shelf / diskName(1);
    std::ofstream(disk / "0" / "77") << "stray";
    std::ofstream(disk / "1" / "JUNK") << "junk";
    std::ofstream(disk / "1" / "07") << "not a serial";
    put("B.TXT", textBytes(200));
    log();
    ASSERT_EQ(backup(), 0);
    for (const char* stray : {"0/77", "1/JUNK", "1/07"}) EXPECT_FALSE(fs::exists(disk / stray)) << stray;
    checkDisks();
}

// ---- Failures ------------------------------------------------------------------------

// A source that vanished after logging is not written, is not tried on any other disk,
// and is named at the end.
TEST_F(Backup, ASourceGoneSinceLoggingIsLeftForTheNextRun) {
    put("GONE.TXT", textBytes(5000));
    put("KEPT.TXT", textBytes(5000, 1));
    log();
    remove("GONE.TXT");
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(statesOf("C:\\GONE.TXT"), (std::vector<uint16_t>{ToAdd | Compressible}));
    EXPECT_EQ(cat.files.diskIndex[firstRow("C:\\GONE.TXT")], -1);
    EXPECT_EQ(statesOf("C:\\KEPT.TXT"), (std::vector<uint16_t>{BackedUp | Compressible}));
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Some Files Could Not Be Backed Up"});
    EXPECT_NE(std::find(screen.messages.begin(), screen.messages.end(), "|C:\\GONE.TXT"), screen.messages.end());
    EXPECT_EQ(blankDisksAsked(), std::vector<int>{1});
    // The progress row counts what was written: 5K of the 10K.
    EXPECT_EQ(screen.progress.doneK, 5);
    EXPECT_EQ(screen.progress.totalK, 10);
    checkDisks();
}

// The old copy of a changed file is the only copy once the file is gone: it stays on
// its disk, and the row keeps its place and BackedUp.
TEST_F(Backup, TheOnlyCopySurvivesWhenTheChangedSourceIsGone) {
    put("DATA.TXT", textBytes(5000));
    log();
    ASSERT_EQ(backup(), 0);
    const Bytes old = textBytes(5000);
    put("DATA.TXT", textBytes(6000, 9));
    log();
    remove("DATA.TXT");
    ASSERT_EQ(backup(), 0);
    const int16_t row = firstRow("C:\\DATA.TXT");
    EXPECT_EQ(cat.files.state[row], BackedUp | Compressible | ToAdd);
    EXPECT_EQ(cat.files.diskIndex[row], 0);
    checkDisks();
    EXPECT_EQ(restoreWithTool()["DATA.TXT"], old);
}

// A file changed between logging and the run is not written under the logged stamp:
// blocks of two versions would pass for one.
TEST_F(Backup, AFileChangedSinceLoggingIsNotWritten) {
    put("LIVE.DB", textBytes(400 * 1024));
    log();
    put("LIVE.DB", textBytes(400 * 1024, 2));
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(catalog::countBlocks(cat.files, BackedUp), 0);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Some Files Could Not Be Backed Up"});
    screen.boxes.clear();
    log();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
    checkDisks();
}

// A write that fails (here its block file cannot be made: the disk lost the
// sub-directory) is not tried again on this disk or any other in the same run.
TEST_F(Backup, AFailedWriteIsNotRetried) {
    put("A.BIN", randomBytes(200 * 1024, 1));
    log();
    ASSERT_EQ(backup(), 0);
    put("B.BIN", randomBytes(290 * 1024, 2));
    log();
    fs::remove_all(shelf / diskName(1) / "0");
    std::ofstream(shelf / diskName(1) / "0") << "not a folder";  // where the folder was
    dos::floppyInvalidate(DriveA);
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), std::vector<int>{1});
    EXPECT_TRUE(blankDisksAsked().empty());
    const int16_t row = firstRow("C:\\B.BIN");
    EXPECT_EQ(cat.files.state[row], ToAdd | Compressible);
    EXPECT_EQ(cat.files.diskIndex[row], -1);
    EXPECT_EQ(cat.disks.subdirSlots[0][0], 29);  // A.BIN's; the slot B.BIN took was given back
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Some Files Could Not Be Backed Up"});
}

// A disk fuller than the catalog knows (the new copy of a changed file grew, or files
// were put on it) gives the blocks that no longer fit to the next disk, unwritten.
TEST_F(Backup, ADiskFullerThanTheCatalogKnowsPassesBlocksOn) {
    put("A.BIN", randomBytes(200 * 1024, 1));
    log();
    ASSERT_EQ(backup(), 0);
    put("B.BIN", randomBytes(290 * 1024, 2));
    log();
    std::ofstream(shelf / diskName(1) / ".FILLER") << std::string(400 * 1024, 'f');
    dos::floppyInvalidate(DriveA);
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), std::vector<int>{1});
    EXPECT_EQ(blankDisksAsked(), std::vector<int>{2});
    EXPECT_EQ(cat.files.diskIndex[firstRow("C:\\B.BIN")], 1);
    EXPECT_TRUE(screen.texts(Box::Error).empty());
    checkDisks();

    // A smaller block still goes onto the disk that had no room for a larger one: the
    // catalog gives disk 1 both, the disk takes only the smaller.
    const int catalogFreeK = cat.disks.diskFreeK[0];
    ASSERT_GT(catalogFreeK, 80);
    std::ofstream(shelf / diskName(1) / ".FILLER2") << std::string(static_cast<size_t>(catalogFreeK - 60) * 1024, 'f');
    dos::floppyInvalidate(DriveA);
    put("C.BIN", randomBytes(static_cast<size_t>(catalogFreeK - 21) * 1024, 3));
    put("D.BIN", randomBytes(9 * 1024, 4));
    log();
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(blankDisksAsked().empty());
    EXPECT_EQ(cat.files.diskIndex[firstRow("C:\\D.BIN")], 0);
    EXPECT_EQ(cat.files.diskIndex[firstRow("C:\\C.BIN")], 1);
    checkDisks();
}

// A device error answered with Escape ends the run at once instead of failing every
// block that follows.
TEST_F(Backup, AnAbortedDeviceErrorEndsTheRun) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    for (int i = 0; i < 5; ++i) put("N" + std::to_string(i) + ".TXT", textBytes(100, static_cast<unsigned>(i)));
    log();
    ASSERT_EQ(dos::shelfProtect(DriveA, diskName(1), true), 0);
    int asked = 0;
    dos::setCriticalErrorHandler([&](int code, int) {
        EXPECT_EQ(code, dos::CritWriteProtect);
        ++asked;
        screen.hardwareAbortFlag = 1;
        return dos::CriticalAnswer::Fail;
    });
    EXPECT_EQ(backup(), -1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 5);
    dos::setCriticalErrorHandler(nullptr);
    ASSERT_EQ(dos::shelfProtect(DriveA, diskName(1), false), 0);
    checkDisks();
}

// A disk whose sub-directories have no room left takes no more blocks in this run; the
// block goes to the next disk, and 40 is never stored as a sub-directory.
TEST_F(Backup, ADiskWithoutSubdirectoryRoomPassesItsBlocksOn) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    cat.disks.subdirSlots[0].fill(0);
    put("B.TXT", textBytes(100, 1));
    log();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(askedDisks(), std::vector<int>{1});
    EXPECT_EQ(blankDisksAsked(), (std::vector<int>{1, 2}));
    const int16_t row = firstRow("C:\\B.TXT");
    EXPECT_EQ(cat.files.diskIndex[row], 1);
    for (int16_t i = 0; i < cat.files.count; ++i) EXPECT_LT(cat.files.diskSubdir[i], media::MaxSubdirs);
}

TEST_F(Backup, UnansweredQueriesAskFirst) {
    put("A.TXT", textBytes(100));
    log();
    ASSERT_EQ(backup(), 0);
    remove("A.TXT");
    put("B.TXT", textBytes(100));
    log();
    beforeAnswer = [](Box box, const std::string&) -> int16_t { return box == Box::Confirm ? -1 : 1; };
    EXPECT_EQ(backup(), -1);
    EXPECT_EQ(screen.texts(Box::Confirm), std::vector<std::string>{"There Are Still Unanswered Queries"});
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 1);
    beforeAnswer = nullptr;
    EXPECT_EQ(backup(), 0);
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
}

}  // namespace
}  // namespace engine_test
