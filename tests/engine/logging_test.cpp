// Logging the drives: block geometry of logged files, changed and unchanged files, the
// archive bit, hidden and system entries, directories entered and pruned, drives
// dropped from the setup, files too large for the table, folders of other drives, and
// the working location put back.
#include <filesystem>
#include <fstream>

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "engine/logging.h"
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

using Logging = EngineTest;

// The live rows' sizes in K of the file, in order.
std::vector<int> sizesOf(const catalog::FileTable& files, int16_t first) {
    std::vector<int> sizes;
    for (int16_t i = first; i >= 0; i = catalog::nextRowOfFile(files, i)) sizes.push_back(files.blockSizeK[i]);
    return sizes;
}

TEST_F(Logging, FilesAreCutIntoBlocksOf300K) {
    struct Case {
        const char* name;
        size_t bytes;
        std::vector<int> sizes;
    };
    const Case cases[] = {{"EMPTY", 0, {1}},
                          {"SMALL.TXT", 1023, {1}},
                          {"ONEK.TXT", 1024, {2}},
                          {"EDGE.BIN", 300 * 1024, {300, 1}},
                          {"FULL.BIN", 299 * 1024, {300}},
                          {"BIG.BIN", 614400, {300, 300, 1}}};
    for (const Case& c : cases) put(c.name, Bytes(c.bytes, 'x'));
    log();
    for (const Case& c : cases) {
        const int16_t row = firstRow(dosPath(c.name));
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(sizesOf(cat.files, row), c.sizes) << c.name;
        for (uint16_t state : statesOf(dosPath(c.name))) EXPECT_EQ(state, ToAdd | Compressible) << c.name;
    }
    EXPECT_EQ(catalog::directoryPath(cat.dirs, 0), "C:\\");
    EXPECT_EQ(screen.statusRefreshes, 1);
}

TEST_F(Logging, ChangesAreSeenByStampAndByTheArchiveBitWhenAskedFor) {
    put("A.TXT", textBytes(100));
    put("BIG.BIN", Bytes(700 * 1024, 'b'));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(statesOf("C:\\A.TXT"), (std::vector<uint16_t>{BackedUp | Compressible}));

    // Same stamp, archive bit set again: changed only while the archive flag counts.
    ASSERT_EQ(dos::setAttributes("C:\\A.TXT", dos::AttrArchive), 0);
    cat.setup.updateArchiveFlag = 0;
    log();
    EXPECT_EQ(statesOf("C:\\A.TXT"), (std::vector<uint16_t>{BackedUp | Compressible}));
    cat.setup.updateArchiveFlag = 1;
    log();
    EXPECT_EQ(statesOf("C:\\A.TXT"), (std::vector<uint16_t>{BackedUp | Compressible | ToAdd}));

    // A new stamp and a shrink below 300K: the first block is re-cut, the tail ones go.
    put("BIG.BIN", Bytes(200 * 1024, 'c'));
    log();
    const int16_t row = firstRow("C:\\BIG.BIN");
    EXPECT_EQ(sizesOf(cat.files, row), (std::vector<int>{201, 300, 101}));
    EXPECT_EQ(statesOf("C:\\BIG.BIN"),
              (std::vector<uint16_t>{BackedUp | Compressible | ToAdd, BackedUp | Compressible | ToDelete,
                                     BackedUp | Compressible | ToDelete}));
    // Logged again unchanged (no backup in between): the tail keeps its removal mark.
    log();
    EXPECT_EQ(statesOf("C:\\BIG.BIN")[2], BackedUp | Compressible | ToDelete);
    checkDisks();
}

TEST_F(Logging, HiddenEntriesOnlyOnRequestAndLinksNever) {
    put("SHOWN.TXT", textBytes(10));
    put(".HIDDEN", textBytes(10));
    put(".DIR/INSIDE.TXT", textBytes(10));
    fs::create_symlink(c / "SHOWN.TXT", c / "LINK.TXT");
    fs::create_directory_symlink(c / ".DIR", c / "LINKDIR");
    log();
    // Hidden names are not 8.3 names: they show under made-up ones. Count instead.
    EXPECT_GE(firstRow("C:\\SHOWN.TXT"), 0);
    EXPECT_EQ(catalog::countBlocks(cat.files, catalog::AllFlags), 1);
    EXPECT_EQ(catalog::directoryCount(cat.dirs), 1);  // C:\ alone

    cat.setup.backupHiddenFiles = 1;
    log();
    EXPECT_EQ(catalog::countBlocks(cat.files, catalog::AllFlags), 3);  // and still no link
    EXPECT_EQ(catalog::directoryCount(cat.dirs), 2);
    EXPECT_EQ(firstRow("C:\\LINK.TXT"), -1);
}

TEST_F(Logging, DirectoriesAreEnteredAndPrunedWhenGone) {
    put("A/ONE.TXT", textBytes(10));
    fs::create_directories(c / "B" / "EMPTY");
    put("C/TWO.TXT", textBytes(10));
    log();
    for (const char* path : {"C:\\", "C:\\A", "C:\\B", "C:\\B\\EMPTY", "C:\\C"})
        EXPECT_GE(catalog::findDirectory(cat.dirs, path), 0) << path;
    const int16_t twoBefore = cat.files.dirIndex[firstRow("C:\\C\\TWO.TXT")];

    // An empty directory that is gone leaves the table; later directories move down.
    fs::remove_all(c / "B");
    log();
    EXPECT_EQ(catalog::findDirectory(cat.dirs, "C:\\B"), -1);
    EXPECT_EQ(catalog::findDirectory(cat.dirs, "C:\\B\\EMPTY"), -1);
    const int16_t two = firstRow("C:\\C\\TWO.TXT");
    ASSERT_GE(two, 0);
    EXPECT_EQ(cat.files.dirIndex[two], twoBefore - 2);
    EXPECT_EQ(catalog::directoryPath(cat.dirs, cat.files.dirIndex[two]), "C:\\C");
}

TEST_F(Logging, ADroppedDriveLeavesQueriesOfWhatWasBackedUp) {
    put("SAVED.TXT", textBytes(10));
    log();
    ASSERT_EQ(backup(), 0);
    put("NEW.TXT", textBytes(10));
    log();
    cat.setup.sourceDriveCount = 0;
    log();
    EXPECT_EQ(statesOf("C:\\SAVED.TXT"), (std::vector<uint16_t>{BackedUp | Compressible | Query}));
    EXPECT_EQ(firstRow("C:\\NEW.TXT"), -1);
    EXPECT_GE(catalog::findDirectory(cat.dirs, "C:\\"), 0);  // it still holds a live row
}

// The destination drive is never logged, even when a catalog names it a source drive: its
// block files are no files to add.
TEST_F(Logging, TheDestinationDriveIsNeverLogged) {
    put("A.TXT", textBytes(10));
    log();
    ASSERT_EQ(backup(), 0);
    cat.setup.sourceDrives[cat.setup.sourceDriveCount++] = DriveA;
    log();
    for (int16_t i = 0; i < cat.dirs.count; ++i) EXPECT_NE(cat.dirs.paths[i][0], 'A') << cat.dirs.paths[i];
    EXPECT_EQ(catalog::countFiles(cat.files, ToAdd), 0);
}

// A file of 32,767K or more does not fit the table: what the table holds of it stays
// as it was (no query whose restore would cut the live file back), and the user is told.
TEST_F(Logging, AFileTooLargeForTheTableCountsAsSeenAndIsReported) {
    put("MAIL/INBOX", textBytes(5000));
    log();
    ASSERT_EQ(backup(), 0);
    const std::vector<uint16_t> before = statesOf("C:\\MAIL\\INBOX");
    fs::resize_file(c / "MAIL" / "INBOX", 32767ull * 1024);  // 32,768K: refused
    std::ofstream(c / "HUGE.BIN").close();
    fs::resize_file(c / "HUGE.BIN", 40ull * 1024 * 1024);
    screen.messages.clear();
    log();
    EXPECT_EQ(statesOf("C:\\MAIL\\INBOX"), before);
    EXPECT_EQ(firstRow("C:\\HUGE.BIN"), -1);
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 0);
    EXPECT_EQ(screen.texts(test_support::Box::Error), std::vector<std::string>{"File Too Large To Backup"});
    bool named = false;
    for (const std::string& message : screen.messages) named |= message == "|C:\\HUGE.BIN" || message == "|C:\\MAIL\\INBOX";
    EXPECT_TRUE(named);
}

// A shelf or another drive's folder inside the source drive is never walked: with C:
// mapped to a home folder, a backup would otherwise copy its own disks.
TEST_F(Logging, FoldersOfOtherDrivesAreNotWalked) {
    const fs::path home = root / "home";
    fs::create_directories(home / "floppies");
    fs::create_directories(home / "data");
    fs::create_directories(home / "docs");
    std::ofstream(home / "docs" / "A.TXT") << "a";
    std::ofstream(home / "data" / "B.TXT") << "b";
    const std::string drives = "A=floppy:" + (home / "floppies").string() + ":720;C=" + home.string() +
                               ";D=" + (home / "data").string();
    std::string error;
    ASSERT_EQ(dos::loadDriveTable(drives.c_str(), work.string(), &error), 0) << error;
    std::string name;
    ASSERT_EQ(dos::shelfNew(DriveA, 720, &name), 0);
    std::ofstream(home / "floppies" / name / "X.TXT") << "x";
    log();
    EXPECT_GE(firstRow("C:\\DOCS\\A.TXT"), 0);
    EXPECT_EQ(catalog::findDirectory(cat.dirs, "C:\\FLOPPIES"), -1);
    EXPECT_EQ(catalog::findDirectory(cat.dirs, "C:\\DATA"), -1);
    EXPECT_EQ(catalog::countBlocks(cat.files, catalog::AllFlags), 1);
}

// The pass leaves the working location as it found it: the current drive and every
// drive's current directory, those the pruning tested included.
TEST_F(Logging, TheWorkingLocationIsPutBack) {
    put("KEEP/X.TXT", textBytes(10));
    fs::create_directories(c / "EMPTY");
    fs::create_directories(work / "SUB");
    log();  // C:\EMPTY is in the table without files: the next pass tests it
    ASSERT_EQ(dos::changeDirectory("C:\\KEEP"), 0);
    ASSERT_EQ(dos::changeDirectory("D:\\SUB"), 0);
    log();
    std::string directory;
    EXPECT_EQ(dos::currentDrive(), DriveD);
    ASSERT_EQ(dos::getCurrentDirectory(DriveC, &directory), 0);
    EXPECT_EQ(directory, "C:\\KEEP");
    ASSERT_EQ(dos::getCurrentDirectory(DriveD, &directory), 0);
    EXPECT_EQ(directory, "D:\\SUB");
}

}  // namespace
}  // namespace engine_test
