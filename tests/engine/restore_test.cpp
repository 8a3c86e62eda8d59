// The restore runs: disks asked for in order and only when they hold tagged blocks,
// skipped with Escape, the wrong disk, missing and damaged blocks, files of two
// versions, the archive bit, Escape and device errors between blocks, and Restore
// Queries, Restore All and Restore Directory.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "catalog/tagging.h"
#include "engine/restore.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using catalog::BackedUp;
using catalog::Query;
using catalog::ToRestore;
using test_support::Box;

class Restore : public EngineTest {
protected:
    // The six files of backUpSixFiles, then deleted from the hard disk and logged: six
    // queries.
    void backUpAndLose() {
        backUpSixFiles();
        for (char name = 'A'; name <= 'F'; ++name) {
            saved[name] = readBack(std::string(1, name) + ".BIN");
            remove(std::string(1, name) + ".BIN");
        }
        log();
        screen.boxes.clear();
    }
    void tag(const char* path) { catalog::tagFileForRestore(cat.files, firstRow(path)); }
    Bytes readBack(const std::string& relative) { return test_support_read(c / relative); }
    static Bytes test_support_read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    int16_t run() { return engine::restoreRun(work_); }

    std::map<char, Bytes> saved;
};

TEST_F(Restore, NothingTaggedAsksForNoDisk) {
    backUpAndLose();
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Nothing To Restore"});
    EXPECT_TRUE(askedDisks().empty());
}

TEST_F(Restore, OnlyTheDisksWithTaggedBlocksAreAskedForInOrder) {
    backUpAndLose();
    tag("C:\\E.BIN");
    tag("C:\\A.BIN");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(askedDisks(), (std::vector<int>{1, 3}));
    EXPECT_EQ(readBack("A.BIN"), saved['A']);
    EXPECT_EQ(readBack("E.BIN"), saved['E']);
    EXPECT_EQ(statesOf("C:\\A.BIN"), std::vector<uint16_t>{BackedUp | catalog::Compressible});
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 4);
    EXPECT_EQ(screen.progress.verb, "Restored");
    // The file has the backup's stamp and, the setup asking for it, no archive bit.
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("C:\\A.BIN", 0, &found), 0);
    EXPECT_EQ(found.stamp.time, cat.files.fileTime[firstRow("C:\\A.BIN")]);
    EXPECT_EQ(found.stamp.date, cat.files.fileDate[firstRow("C:\\A.BIN")]);
    EXPECT_EQ(found.attributes & dos::AttrArchive, 0);
}

TEST_F(Restore, EscapeAtAPromptSkipsThatDiskOnly) {
    backUpAndLose();
    tag("C:\\C.BIN");
    tag("C:\\E.BIN");
    beforeAnswer = [](Box box, const std::string& text) -> int16_t {
        return box == Box::Prompt && text.find("Disk No 2") != std::string::npos ? -1 : 1;
    };
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(askedDisks(), (std::vector<int>{2, 3}));
    EXPECT_EQ(statesOf("C:\\C.BIN"), std::vector<uint16_t>{BackedUp | catalog::Compressible | ToRestore});
    EXPECT_EQ(catalog::countFiles(cat.files, ToRestore), 1);
    EXPECT_FALSE(fs::exists(c / "C.BIN"));
    EXPECT_EQ(readBack("E.BIN"), saved['E']);
}

TEST_F(Restore, AWrongDiskIsRefusedUntilTheRightOneIsIn) {
    backUpAndLose();
    tag("C:\\C.BIN");
    beforeAnswer = [&](Box box, const std::string& text) -> int16_t {
        if (box == Box::Prompt) {
            insertDisk(3);
            return 0;
        }
        if (box == Box::HardwareError && text == "Incorrect Disk") {
            insertDisk(2);
            return 0;
        }
        return 1;
    };
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(screen.texts(Box::HardwareError), std::vector<std::string>{"Incorrect Disk"});
    EXPECT_EQ(readBack("C.BIN"), saved['C']);
}

// A block that cannot be restored makes a query with its message; a file this run made
// that lacks a block is removed, not left half with the backup's stamp.
TEST_F(Restore, AMissingOrDamagedBlockMakesItsWholeFileAQueryAgain) {
    put("TWO.BIN", randomBytes(500 * 1024, 9));
    put("TEXT.TXT", textBytes(200 * 1024));
    catalog::appendSpec(cat.setup.compressionSpecs, "*.TXT", catalog::Include);
    log();
    ASSERT_EQ(backup(), 0);
    remove("TWO.BIN");
    remove("TEXT.TXT");
    log();
    const int16_t two = firstRow("C:\\TWO.BIN");
    const int16_t text = firstRow("C:\\TEXT.TXT");
    const fs::path disk = shelf / diskName(cat.files.diskIndex[two + 1] + 1);
    fs::remove(disk / std::to_string(cat.files.diskSubdir[two + 1]) / std::to_string(cat.files.blockSerial[two + 1]));
    const fs::path textBlock = shelf / diskName(cat.files.diskIndex[text] + 1) /
                               std::to_string(cat.files.diskSubdir[text]) / std::to_string(cat.files.blockSerial[text]);
    fs::resize_file(textBlock, fs::file_size(textBlock) / 2);  // the stream ends before its end code
    tag("C:\\TWO.BIN");
    tag("C:\\TEXT.TXT");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(screen.texts(Box::Error), (std::vector<std::string>(2, "Error Restoring File: Will Convert To Query")));
    EXPECT_FALSE(fs::exists(c / "TWO.BIN"));
    EXPECT_FALSE(fs::exists(c / "TEXT.TXT"));
    EXPECT_EQ(statesOf("C:\\TWO.BIN"), (std::vector<uint16_t>(2, BackedUp | catalog::Compressible | Query)));
    EXPECT_EQ(statesOf("C:\\TEXT.TXT"), (std::vector<uint16_t>{BackedUp | catalog::Compressible | Query}));
}

TEST_F(Restore, AStoredBlockCutShortIsNoRestore) {
    put("DATA.BIN", randomBytes(100 * 1024, 3));
    log();
    ASSERT_EQ(backup(), 0);
    remove("DATA.BIN");
    log();
    const int16_t row = firstRow("C:\\DATA.BIN");
    const fs::path block = shelf / diskName(1) / std::to_string(cat.files.diskSubdir[row]) /
                           std::to_string(cat.files.blockSerial[row]);
    fs::resize_file(block, fs::file_size(block) - 2048);
    tag("C:\\DATA.BIN");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Error Restoring File: Will Convert To Query"});
    EXPECT_FALSE(fs::exists(c / "DATA.BIN"));
}

// The blocks of one file on the disks can be of two versions (a backup ended with
// Escape after the first block of a changed file): the file is restored as one version
// or not at all.
TEST_F(Restore, AFileIsRestoredAsOneVersionOrNotAtAll) {
    put("MIX.BIN", randomBytes(500 * 1024, 1));
    log();
    ASSERT_EQ(backup(), 0);
    put("MIX.BIN", randomBytes(500 * 1024, 2));
    log();
    int polls = 0;
    screen.onPoll = [&] {
        if (++polls == 2) screen.keys.push_back(test_support::RecordingScreen::EscapeKey);
    };
    EXPECT_EQ(backup(), -1);  // the first block is new, the second old
    screen.onPoll = nullptr;
    remove("MIX.BIN");
    log();
    screen.boxes.clear();
    tag("C:\\MIX.BIN");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Error Restoring File: Will Convert To Query"});
    EXPECT_FALSE(fs::exists(c / "MIX.BIN"));
    for (uint16_t state : statesOf("C:\\MIX.BIN")) EXPECT_NE(state & Query, 0);
}

TEST_F(Restore, EscapeBetweenBlocksEndsTheRun) {
    backUpAndLose();
    catalog::tagAllForRestore(cat.files);
    int polls = 0;
    screen.onPoll = [&] {
        if (++polls == 2) screen.keys.push_back(test_support::RecordingScreen::EscapeKey);
    };
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(catalog::countFiles(cat.files, ToRestore), 5);
    EXPECT_EQ(readBack("A.BIN"), saved['A']);
}

// The disk taken out between blocks and the device error answered with Escape: the run
// ends as with Escape, and the block that met the error (its copy is not known to be
// bad) and the blocks after it stay tagged instead of becoming queries. (Blocks are read
// up to four ahead of the one written: those read before the disk went out come back.)
TEST_F(Restore, AnAbortedDeviceErrorEndsTheRun) {
    for (int i = 0; i < 12; ++i) put("F" + std::to_string(i) + ".TXT", textBytes(20000, static_cast<unsigned>(i)));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(cat.disks.diskCount, 1);
    for (int i = 0; i < 12; ++i) remove("F" + std::to_string(i) + ".TXT");
    log();
    screen.boxes.clear();
    catalog::tagAllForRestore(cat.files);
    int asked = 0;
    dos::setCriticalErrorHandler([&](int code, int) {
        EXPECT_EQ(code, dos::CritNotReady);
        ++asked;
        screen.hardwareAbortFlag = 1;
        return dos::CriticalAnswer::Fail;
    });
    int polls = 0;
    screen.onPoll = [&] {
        if (++polls == 2) dos::shelfEject(DriveA);
    };
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(catalog::countFiles(cat.files, ToRestore), 12 - 5);
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 0);
    EXPECT_TRUE(screen.texts(Box::Error).empty());
}

TEST_F(Restore, QueriesAndAllAreTaggedAfterAPrompt) {
    backUpAndLose();
    beforeAnswer = [](Box box, const std::string&) -> int16_t { return box == Box::Prompt ? -1 : 1; };
    EXPECT_EQ(engine::restoreQueries(work_), -1);  // Escape at the prompt: nothing tagged
    EXPECT_EQ(catalog::countFiles(cat.files, ToRestore), 0);
    beforeAnswer = nullptr;
    ASSERT_EQ(engine::restoreQueries(work_), 0);
    EXPECT_EQ(screen.texts(Box::Prompt)[0], "About To Restore All Queries. Press <ENTER> To Continue");
    for (char name = 'A'; name <= 'F'; ++name) EXPECT_EQ(readBack(std::string(1, name) + ".BIN"), saved[name]);
    EXPECT_EQ(engine::restoreQueries(work_), -1);
    EXPECT_EQ(screen.texts(Box::Error).back(), "No Queries To Restore");

    for (char name = 'A'; name <= 'F'; ++name) remove(std::string(1, name) + ".BIN");
    screen.boxes.clear();
    ASSERT_EQ(engine::restoreAll(work_), 0);
    EXPECT_EQ(screen.texts(Box::Prompt)[0], "About To Restore All Files. Press <ENTER> To Continue");
    EXPECT_EQ(askedDisks(), (std::vector<int>{1, 2, 3}));
    for (char name = 'A'; name <= 'F'; ++name) EXPECT_EQ(readBack(std::string(1, name) + ".BIN"), saved[name]);
}

// The typed target of Restore Directory is taken as DOS names it: a full path of a
// mapped drive, upper case, no trailing backslash but at a root.
TEST_F(Restore, TargetDirectoriesAreFullPathsNamedAsDosNamesThem) {
    struct Case {
        const char* typed;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {{"C:\\work\\new\\", "C:\\WORK\\NEW"}, {"c:\\", "C:\\"}, {"D:\\Keep", "D:\\KEEP"},
                          {"work", nullptr},    {"C:work", nullptr},       {"Q:\\X", nullptr},
                          {"C:", nullptr},      {"", nullptr}};
    for (const Case& c : cases) {
        std::string path = "unchanged";
        const int16_t result = engine::normaliseTargetDirectory(c.typed, &path);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, -1) << c.typed;
            EXPECT_EQ(path, "unchanged") << c.typed;
        } else {
            EXPECT_EQ(result, 0) << c.typed;
            EXPECT_EQ(path, c.expected) << c.typed;
        }
    }
}

// A row whose path names the backup drive (a catalog made from disks that held such a
// block, or a directory restored there) is never written onto the backup disk.
TEST_F(Restore, NothingIsRestoredOntoTheBackupDrive) {
    put("DOCS/A.TXT", textBytes(1000, 1));
    log();
    ASSERT_EQ(backup(), 0);
    catalog::redirectDirectoryRestore(cat.files, catalog::findDirectory(cat.dirs, "C:\\DOCS"),
                                      catalog::addDirectory(cat.dirs, "A:\\DOCS"));
    screen.boxes.clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Error Restoring File: Will Convert To Query"});
    EXPECT_FALSE(fs::exists(shelf / diskName(1) / "DOCS"));
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 1);
}

TEST_F(Restore, ADirectoryIsRestoredIntoANewPathThatTheCatalogKeeps) {
    put("DOCS/A.TXT", textBytes(1000, 1));
    put("DOCS/B.TXT", textBytes(2000, 2));
    put("OTHER/B.TXT", textBytes(3000, 3));
    log();
    ASSERT_EQ(backup(), 0);
    // C:\DOCS picked, restored into C:\SAVED\DOCS (the question starts on its own path).
    std::string picked, into = "C:\\SAVED\\DOCS";
    screen.pick = [&](catalog::DirectoryTable& dirs) { return catalog::findDirectory(dirs, picked); };
    screen.target = [&](const std::string&, std::string* directory) {
        *directory = into;
        return int16_t{0};
    };
    picked = "C:\\DOCS";
    ASSERT_EQ(engine::restoreDirectory(work_), 0);
    const std::vector<std::string> asked = screen.texts(Box::Prompt);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Restore Into C:\\DOCS"), asked.end());
    EXPECT_EQ(readBack("SAVED/DOCS/A.TXT"), textBytes(1000, 1));
    EXPECT_EQ(readBack("SAVED/DOCS/B.TXT"), textBytes(2000, 2));
    EXPECT_GE(firstRow("C:\\SAVED\\DOCS\\A.TXT"), 0);
    EXPECT_EQ(firstRow("C:\\DOCS\\A.TXT"), -1);

    // Into a directory that holds a backed-up file of the same name: that one comes
    // back, the source's stays where it is.
    remove("OTHER/B.TXT");
    picked = "C:\\SAVED\\DOCS";
    into = "C:\\OTHER";
    ASSERT_EQ(engine::restoreDirectory(work_), 0);
    EXPECT_EQ(readBack("OTHER/B.TXT"), textBytes(3000, 3));
    EXPECT_GE(firstRow("C:\\SAVED\\DOCS\\B.TXT"), 0);

    // Escape at the pick list, or at the target question: nothing happens.
    screen.pick = nullptr;
    EXPECT_EQ(engine::restoreDirectory(work_), -1);
}

}  // namespace
}  // namespace engine_test
