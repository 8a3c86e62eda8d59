// files_test.cpp - handles, deleting, renaming, directories, deleteAllFiles.
#include <sys/stat.h>

#include <climits>
#include <set>

#include "tests/platform/platform_fixture.h"

namespace {

// Every test starts with drive C mapped to the host folder top/c and with C:\WORK as the current
// directory. So relative DOS names such as "SUB" or "H.BIN" resolve inside top/c/WORK.
class FileTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The folder is made before load, so SUB already exists when the drive is mapped and lists
        // as an ordinary subdirectory.
        folder("c/WORK/SUB");
        load("C=" + top + "/c", top + "/c/WORK");
    }
};

TEST_F(FileTest, DeleteAllFilesTakesOnlyOrdinaryFilesOfTheCurrentDirectory) {
    // Lower-case and long host names are here too, so deleteAllFiles must reach files by their
    // host entries and not only by names that are already 8.3 upper case.
    for (const char* name : {"A.TXT", "b.dat", "Long Name.text", "KEEP.RO", ".hidden"})
        file(std::string("c/WORK/") + name);
    file("c/WORK/SUB/INNER.TXT");
    file("c/OTHER.TXT");
    // Removing every write bit makes KEEP.RO read-only as DOS sees it, and deleteAllFiles has to
    // leave read-only files alone.
    chmod((top + "/c/WORK/KEEP.RO").c_str(), 0444);
    ASSERT_EQ(mkfifo((top + "/c/WORK/FIFO").c_str(), 0644), 0);
    // The link points at a file in the parent folder; neither the link nor its target may be
    // deleted.
    fs::create_symlink(top + "/c/OTHER.TXT", top + "/c/WORK/LINK");
    // The count is 3: A.TXT, b.dat and Long Name.text. KEEP.RO is read-only and .hidden is hidden;
    // FIFO and LINK are not ordinary files; SUB is a directory. INNER.TXT and OTHER.TXT lie
    // outside the current directory.
    EXPECT_EQ(dos::deleteAllFiles(), 3);
    std::set<std::string> left;
    for (auto& entry : fs::directory_iterator(top + "/c/WORK")) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"KEEP.RO", ".hidden", "FIFO", "LINK", "SUB"}));
    EXPECT_TRUE(fs::exists(top + "/c/WORK/SUB/INNER.TXT"));
    EXPECT_TRUE(fs::exists(top + "/c/OTHER.TXT"));
    // A second call with nothing left to take returns 0 rather than an error.
    EXPECT_EQ(dos::deleteAllFiles(), 0);
}

TEST_F(FileTest, HandlesReadWriteSeekAndTruncate) {
    dos::Handle h;
    ASSERT_EQ(dos::createHandle("H.BIN", 0, &h), 0);
    // DOS keeps handles 0 to 4 for its standard devices, so the first file handle is expected at 5
    // or above.
    EXPECT_GE(h, 5);
    EXPECT_EQ(dos::writeHandle(h, "0123456789", 10), 10);
    EXPECT_EQ(dos::handleLength(h), 10);
    // Truncating at position 4 cuts the ten bytes down to "0123", which the length and the host
    // read both confirm.
    EXPECT_EQ(dos::seekHandle(h, 4, dos::SeekSet), 4);
    EXPECT_EQ(dos::truncateHandle(h), 0);
    EXPECT_EQ(dos::handleLength(h), 4);
    // From the end of the 4-byte file, -2 gives absolute position 2.
    EXPECT_EQ(dos::seekHandle(h, -2, dos::SeekEnd), 2);
    char two[3] = {};
    EXPECT_EQ(dos::readHandle(h, two, 2), 2);
    EXPECT_STREQ(two, "23");
    // The previous read left the position at the end, so this read returns 0 bytes and not -1.
    EXPECT_EQ(dos::readHandle(h, two, 2), 0);
    // A negative absolute position is refused.
    EXPECT_EQ(dos::seekHandle(h, -1, dos::SeekSet), -1);
    EXPECT_EQ(dos::commitHandle(h), 0);
    EXPECT_EQ(dos::closeHandle(h), 0);
    // Once closed, the handle number is invalid, and a second close fails with ErrInvalidHandle.
    EXPECT_EQ(dos::closeHandle(h), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrInvalidHandle);
    EXPECT_EQ(dos::readHandle(99, two, 1), -1);
    EXPECT_EQ(read("c/WORK/H.BIN"), "0123");

    ASSERT_EQ(dos::openHandle("H.BIN", dos::OpenRead, &h), 0);
    // A handle opened only for reading refuses writes.
    EXPECT_EQ(dos::writeHandle(h, "x", 1), -1);  // opened for reading
    dos::closeHandle(h);
    // Creating over an existing file empties it. The read-only attribute is recorded on the file
    // without stopping the handle just returned.
    ASSERT_EQ(dos::createHandle("H.BIN", dos::AttrReadOnly, &h), 0);  // truncates
    EXPECT_EQ(dos::writeHandle(h, "ro", 2), 2);  // the new handle may still write
    dos::closeHandle(h);
    EXPECT_EQ(read("c/WORK/H.BIN"), "ro");
    uint8_t attributes;
    ASSERT_EQ(dos::getAttributes("H.BIN", &attributes), 0);
    EXPECT_TRUE(attributes & dos::AttrReadOnly);
    // Directories are not files.
    EXPECT_EQ(dos::openHandle("SUB", dos::OpenRead, &h), -1);
    // An existing directory name cannot be taken over by a created file, and neither can the root.
    EXPECT_EQ(dos::createHandle("SUB", 0, &h), -1);
    EXPECT_EQ(dos::createHandle("\\", 0, &h), -1);
}

TEST_F(FileTest, RenameReplacesAndStaysOnItsDrive) {
    folder("d");
    // Drive D is mapped to a second host folder so that a rename across drives can be tried. The
    // current directory stays C:\WORK.
    load("C=" + top + "/c;D=" + top + "/d", top + "/c/WORK");
    // The host file is lower case, but DOS reaches it as OLD.TXT.
    file("c/WORK/old.txt", "old");
    file("c/WORK/TARGET.TXT", "target");
    // Renaming onto an existing file replaces it: TARGET.TXT now holds the contents of old.txt.
    ASSERT_EQ(dos::renameFile("OLD.TXT", "TARGET.TXT"), 0);
    EXPECT_EQ(read("c/WORK/TARGET.TXT"), "old");
    EXPECT_FALSE(fs::exists(top + "/c/WORK/old.txt"));
    // A rename may move a file into another directory on the same drive.
    ASSERT_EQ(dos::renameFile("TARGET.TXT", "SUB\\MOVED.TXT"), 0);
    EXPECT_EQ(read("c/WORK/SUB/MOVED.TXT"), "old");
    // Moving to another drive is refused.
    EXPECT_EQ(dos::renameFile("SUB\\MOVED.TXT", "D:\\MOVED.TXT"), -1);
    EXPECT_EQ(dos::renameFile("NONE.TXT", "X.TXT"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
    // A directory as the target is never replaced.
    EXPECT_EQ(dos::renameFile("SUB\\MOVED.TXT", "SUB"), -1);  // onto a directory
    // A lower-case host file renamed to its own DOS name gets that name.
    file("c/WORK/case.txt", "case");
    ASSERT_EQ(dos::renameFile("CASE.TXT", "CASE.TXT"), 0);
    // After the rename, the host entry carries the upper-case DOS spelling.
    EXPECT_TRUE(fs::exists(top + "/c/WORK/CASE.TXT"));
    EXPECT_FALSE(fs::exists(top + "/c/WORK/case.txt"));
}

// The rename a file written beside its final name takes when it must never replace
// anything there: an existing entry of the name, in any case on the host, is kept
// whole, and so is the file being renamed.
TEST_F(FileTest, RenameWithoutReplacingKeepsWhatIsThere) {
    file("c/WORK/NEW.$$$", "new");
    // The existing entry is lower case on the host, so the clash with CAT.DAT is found without
    // regard to case.
    file("c/WORK/cat.dat", "old catalog");
    // The refusal reports ErrFileExists, and neither file's contents change.
    EXPECT_EQ(dos::renameFileNoReplace("NEW.$$$", "CAT.DAT"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileExists);
    EXPECT_EQ(read("c/WORK/cat.dat"), "old catalog");
    EXPECT_EQ(read("c/WORK/NEW.$$$"), "new");
    // A directory in the way counts as an existing entry just as a file does.
    EXPECT_EQ(dos::renameFileNoReplace("NEW.$$$", "SUB"), -1);  // a directory is there
    EXPECT_EQ(dos::lastError(), dos::ErrFileExists);
    EXPECT_EQ(dos::renameFileNoReplace("NONE.TXT", "X.TXT"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);

    // With a free target the file moves, and its old name is gone.
    ASSERT_EQ(dos::renameFileNoReplace("NEW.$$$", "OTHER.DAT"), 0);
    EXPECT_EQ(read("c/WORK/OTHER.DAT"), "new");
    EXPECT_FALSE(fs::exists(top + "/c/WORK/NEW.$$$"));
    // Its own name in another case is no other entry.
    file("c/WORK/case.txt", "case");
    // Unlike the clash with cat.dat above, the host entry found here is the file being renamed
    // itself, so the rename succeeds.
    ASSERT_EQ(dos::renameFileNoReplace("CASE.TXT", "CASE.TXT"), 0);
    EXPECT_TRUE(fs::exists(top + "/c/WORK/CASE.TXT"));
}

TEST_F(FileTest, DirectoriesAreMadeAndRemovedAsOnDos) {
    ASSERT_EQ(dos::makeDirectory("NEW"), 0);
    // DOS reports an existing name as access denied, not as "file exists".
    EXPECT_EQ(dos::makeDirectory("NEW"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrAccessDenied);
    // A missing parent gives ErrPathNotFound rather than access denied.
    EXPECT_EQ(dos::makeDirectory("MISSING\\NEW"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrPathNotFound);
    // A hidden host file still makes the directory non-empty.
    file("c/WORK/NEW/.hidden");
    EXPECT_EQ(dos::removeDirectory("NEW"), -1);  // not empty
    fs::remove(top + "/c/WORK/NEW/.hidden");
    ASSERT_EQ(dos::changeDirectory("NEW"), 0);
    // The current directory cannot be removed, even when it is named by a full path instead of a
    // relative one.
    EXPECT_EQ(dos::removeDirectory("C:\\WORK\\NEW"), -1);  // the current directory
    ASSERT_EQ(dos::changeDirectory(".."), 0);
    EXPECT_EQ(dos::removeDirectory("NEW"), 0);
    EXPECT_FALSE(fs::exists(top + "/c/WORK/NEW"));
    // The root is never removable.
    EXPECT_EQ(dos::removeDirectory("\\"), -1);
    file("c/WORK/F.TXT");
    // removeDirectory refuses files and removeFile refuses directories, so each call works on one
    // kind of entry only.
    EXPECT_EQ(dos::removeDirectory("F.TXT"), -1);
    EXPECT_EQ(dos::removeFile("SUB"), -1);
    EXPECT_EQ(dos::removeFile("F.TXT"), 0);
    // The file is already gone, so the second removal reports ErrFileNotFound.
    EXPECT_EQ(dos::removeFile("F.TXT"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
}

}  // namespace

namespace {

TEST_F(FileTest, ASeekOutOfRangeLeavesThePositionWhereItWas) {
    dos::Handle h;
    ASSERT_EQ(dos::createHandle("S.BIN", 0, &h), 0);
    ASSERT_EQ(dos::writeHandle(h, "abcdef", 6), 6);
    ASSERT_EQ(dos::seekHandle(h, 3, dos::SeekSet), 3);
    // Position 3 plus INT32_MAX lies beyond a signed 32-bit offset, so the seek is refused.
    EXPECT_EQ(dos::seekHandle(h, INT32_MAX, dos::SeekCur), -1);  // beyond what DOS can name
    // Six plus INT32_MAX overflows in the same way.
    EXPECT_EQ(dos::seekHandle(h, INT32_MAX, dos::SeekEnd), -1);
    // 3 - 10 = -7, which is before the start.
    EXPECT_EQ(dos::seekHandle(h, -10, dos::SeekCur), -1);
    // A relative seek of 0 reports the position, which is still 3 after all three refusals.
    EXPECT_EQ(dos::seekHandle(h, 0, dos::SeekCur), 3);
    // The byte 'd' at offset 3 is overwritten, giving "abcXef".
    ASSERT_EQ(dos::writeHandle(h, "X", 1), 1);  // lands where the position was
    dos::closeHandle(h);
    EXPECT_EQ(read("c/WORK/S.BIN"), "abcXef");
}

}  // namespace
