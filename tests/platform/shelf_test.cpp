// Virtual floppy drives: DOS free space per format, capacity on every write, the root
// entry limit, write protection, no disk, and the shelf's own commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/temp_drives.h"

namespace fs = std::filesystem;

namespace {

constexpr int DriveA = 0;

class ShelfTest : public ::testing::Test {
protected:
    // Inserts a new blank disk of the format.
    void newDisk(int formatK) {
        std::string name;
        ASSERT_EQ(dos::shelfNew(DriveA, formatK, &name), 0);
    }

    uint32_t freeK() {
        dos::DiskFree info;
        EXPECT_EQ(dos::getDiskFree(DriveA, &info), 0);
        return info.availableClusters * info.sectorsPerCluster * info.bytesPerSector / 1024;
    }

    // Writes a file of that many bytes; the bytes written.
    int32_t writeFile(const char* path, uint32_t bytes) {
        dos::Handle handle;
        if (dos::createHandle(path, dos::AttrNormal, &handle) != 0) return -1;
        std::vector<char> data(bytes, 'x');
        int32_t written = bytes == 0 ? 0 : dos::writeHandle(handle, data.data(), bytes);
        dos::closeHandle(handle);
        return written;
    }

    test_support::TempDrives drives;
    fs::path root = drives.root;
};

TEST_F(ShelfTest, BlankDisksShowTheFreeSpaceOfTheirFormat) {
    const std::pair<int, uint32_t> cases[] = {{360, 354}, {720, 713}, {1200, 1185}, {1440, 1423}, {2880, 2863}};
    for (auto [format, expected] : cases) {
        newDisk(format);
        EXPECT_EQ(freeK(), expected) << format;
        std::vector<dos::ShelfDisk> disks;
        ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
        EXPECT_EQ(disks.back().freeK, expected) << format;
        EXPECT_TRUE(disks.back().inserted);
    }
}

TEST_F(ShelfTest, FilesAndDirectoriesTakeWholeClusters) {
    newDisk(1440);  // 512-byte clusters, 2847 of them
    ASSERT_EQ(writeFile("A:\\ONE", 1), 1);
    EXPECT_EQ(freeK(), 2846u * 512 / 1024);
    ASSERT_EQ(writeFile("A:\\TWO", 513), 513);  // two clusters
    EXPECT_EQ(freeK(), 2844u * 512 / 1024);
    ASSERT_EQ(dos::makeDirectory("A:\\0"), 0);  // one cluster for "." and ".."
    EXPECT_EQ(freeK(), 2843u * 512 / 1024);
    // A 512-byte cluster holds 16 entries: "." , ".." and 14 files fill the first.
    for (int i = 0; i < 14; ++i) ASSERT_EQ(writeFile(("A:\\0\\" + std::to_string(i)).c_str(), 0), 0);
    EXPECT_EQ(freeK(), 2843u * 512 / 1024);
    ASSERT_EQ(writeFile("A:\\0\\14", 0), 0);  // the 17th entry needs a second cluster
    EXPECT_EQ(freeK(), 2842u * 512 / 1024);
}

TEST_F(ShelfTest, AWriteThatOverflowsComesBackShortAndLeavesTheDiskConsistent) {
    newDisk(360);  // 354 clusters of 1024 bytes
    dos::Handle handle;
    ASSERT_EQ(dos::createHandle("A:\\BIG", dos::AttrNormal, &handle), 0);
    std::vector<char> data(400000, 'y');
    EXPECT_EQ(dos::writeHandle(handle, data.data(), 100), 100);
    EXPECT_EQ(dos::writeHandle(handle, data.data(), 400000), 354 * 1024 - 100);
    EXPECT_EQ(dos::writeHandle(handle, data.data(), 1), 0);
    EXPECT_EQ(dos::closeHandle(handle), 0);
    EXPECT_EQ(freeK(), 0u);
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("A:\\BIG", dos::AttrNormal, &found), 0);
    EXPECT_EQ(found.size, 354u * 1024);
    // Freeing the file gives the whole disk back.
    ASSERT_EQ(dos::removeFile("A:\\BIG"), 0);
    EXPECT_EQ(freeK(), 354u);
}

// The free space is kept between questions and followed through the platform's own
// changes: after any mix of creations, writes, cuts, deletions and new directories it
// equals a fresh measure of the disk (one asked for after floppyInvalidate).
TEST_F(ShelfTest, KeptFreeSpaceFollowsEveryChangeAsAFreshMeasureWould) {
    for (int formatK : {720, 1440}) {
        newDisk(formatK);
        std::mt19937 random(static_cast<unsigned>(formatK));
        ASSERT_EQ(dos::makeDirectory("A:\\0"), 0);
        for (int step = 0; step < 400; ++step) {
            const std::string path = std::string(random() % 3 == 0 ? "A:\\" : "A:\\0\\") + "F" +
                                     std::to_string(random() % 40);
            switch (random() % 5) {
                case 0: writeFile(path.c_str(), static_cast<uint32_t>(random() % 9000)); break;
                case 1: dos::removeFile(path.c_str()); break;
                case 2: {  // grow or cut an existing file through a handle
                    dos::Handle handle;
                    if (dos::openHandle(path.c_str(), dos::OpenReadWrite, &handle) != 0) break;
                    dos::seekHandle(handle, static_cast<int32_t>(random() % 6000), dos::SeekSet);
                    if (random() % 2) {
                        dos::truncateHandle(handle);
                    } else {
                        std::vector<char> data(random() % 3000, 'y');
                        dos::writeHandle(handle, data.data(), static_cast<uint32_t>(data.size()));
                    }
                    dos::closeHandle(handle);
                    break;
                }
                case 3: dos::makeDirectory(("A:\\D" + std::to_string(random() % 8)).c_str()); break;
                default: writeFile(("A:\\0\\N" + std::to_string(step)).c_str(), 100); break;
            }
            const uint32_t kept = freeK();
            dos::floppyInvalidate(DriveA);
            ASSERT_EQ(kept, freeK()) << "format " << formatK << ", step " << step << ": " << path;
        }
    }
}

TEST_F(ShelfTest, TheRootDirectoryHoldsAFixedNumberOfEntries) {
    newDisk(720);  // 112 root entries
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    ASSERT_EQ(dos::shelfLabel(DriveA, disks[0].name, "backup"), 0);  // takes one entry
    for (int i = 0; i < 111; ++i) ASSERT_EQ(writeFile(("A:\\F" + std::to_string(i)).c_str(), 0), 0) << i;
    EXPECT_EQ(writeFile("A:\\ONEMORE", 0), -1);
    EXPECT_EQ(dos::makeDirectory("A:\\DIR"), -1);
    EXPECT_EQ(dos::floppyLabel(DriveA), "BACKUP");
}

TEST_F(ShelfTest, WriteProtectionReachesTheHandlerAsCodeZero) {
    newDisk(1440);
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    ASSERT_EQ(dos::shelfProtect(DriveA, disks[0].name, true), 0);
    std::vector<int> codes;
    dos::setCriticalErrorHandler([&](int code, int drive) {
        codes.push_back(code);
        EXPECT_EQ(drive, DriveA);
        return dos::CriticalAnswer::Fail;
    });
    EXPECT_EQ(writeFile("A:\\X", 10), -1);
    EXPECT_EQ(dos::makeDirectory("A:\\D"), -1);
    EXPECT_EQ(codes, (std::vector<int>{dos::CritWriteProtect, dos::CritWriteProtect}));
    // Retry after the tab is moved: the call goes through.
    std::string name = disks[0].name;
    dos::setCriticalErrorHandler([&](int, int) {
        dos::shelfProtect(DriveA, name, false);
        return dos::CriticalAnswer::Retry;
    });
    EXPECT_EQ(writeFile("A:\\X", 10), 10);
}

TEST_F(ShelfTest, AnEmptyDriveIsNotReady) {
    newDisk(1440);
    ASSERT_EQ(dos::shelfEject(DriveA), 0);
    int seen = -1;
    dos::setCriticalErrorHandler([&](int code, int) {
        seen = code;
        return dos::CriticalAnswer::Fail;
    });
    dos::FindData found;
    EXPECT_EQ(dos::findFirst("A:\\*.*", dos::AttrDirectory, &found), -2);
    EXPECT_EQ(seen, dos::CritNotReady);
    dos::DiskFree info;
    EXPECT_EQ(dos::getDiskFree(DriveA, &info), -1);
}

TEST_F(ShelfTest, DisksCanBeSwappedAndKeepTheirFiles) {
    std::string first, second;
    ASSERT_EQ(dos::shelfNew(DriveA, 720, &first), 0);
    ASSERT_EQ(writeFile("A:\\TARNWICK.1", 0), 0);
    ASSERT_EQ(dos::shelfNew(DriveA, 1440, &second), 0);
    EXPECT_NE(first, second);
    dos::FindData found;
    EXPECT_EQ(dos::findFirst("A:\\*.*", dos::AttrDirectory, &found), -1);
    ASSERT_EQ(dos::shelfInsert(DriveA, first), 0);
    ASSERT_EQ(dos::findFirst("A:\\*.*", dos::AttrDirectory, &found), 0);
    EXPECT_STREQ(found.name, "TARNWICK.1");
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].marker, "TARNWICK.1");
    EXPECT_EQ(disks[0].formatK, 720);
    EXPECT_TRUE(disks[0].inserted);
    EXPECT_FALSE(disks[1].inserted);
    EXPECT_EQ(dos::shelfInsert(DriveA, "NOSUCH"), -1);
    EXPECT_EQ(dos::shelfInsert(DriveA, "../c"), -1);
}

TEST_F(ShelfTest, AnInsertedNameThatIsNoDiskOfTheShelfLeavesTheDriveEmpty) {
    newDisk(1440);
    std::ofstream(drives.root / "c" / "OUTSIDE.TXT") << "x";
    // A damaged or hand-edited record must not make a folder outside the shelf a disk.
    for (const char* inserted : {"..", ".", "../c", "DISK01/..", ".hidden"}) {
        std::ofstream(drives.shelf() / ".shelf", std::ios::trunc) << "inserted " << inserted << "\n";
        fs::create_directories(drives.shelf() / ".hidden");
        EXPECT_EQ(dos::driveHostRoot(DriveA), "") << inserted;
        dos::FindData found;
        EXPECT_EQ(dos::findFirst("A:\\*.*", dos::AttrDirectory, &found), -2) << inserted;
        dos::Handle handle;
        EXPECT_EQ(dos::createHandle("A:\\NEW.TXT", dos::AttrNormal, &handle), -1) << inserted;
    }
    EXPECT_FALSE(fs::exists(drives.root / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(drives.shelf() / "NEW.TXT"));
}

// Links planted in the shelf folder are never written through: every command that
// changes the record leaves the files they point to alone, creates none, and leaves
// the record a file of its own.
TEST_F(ShelfTest, TheRecordIsNeverWrittenThroughALink) {
    std::string name;
    ASSERT_EQ(dos::shelfNew(DriveA, 720, &name), 0);
    const fs::path victim = root / "victim.txt", created = root / "created.txt";
    const std::vector<std::function<int()>> commands = {
        [&] { return dos::shelfNew(DriveA, 720, &name); },
        [&] { return dos::shelfInsert(DriveA, "DISK01"); },
        [&] { return dos::shelfProtect(DriveA, "DISK01", true); },
        [&] { return dos::shelfLabel(DriveA, "DISK01", "BACKUP"); },
        [&] { return dos::shelfEject(DriveA); },
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        std::ofstream(victim, std::ios::trunc) << "victim";
        for (const char* planted : {".shelf.new", ".shelf.tmp"}) {
            fs::remove(drives.shelf() / planted);
            fs::create_symlink(victim, drives.shelf() / planted);
        }
        fs::remove(drives.shelf() / ".shelf.old");
        fs::create_symlink(created, drives.shelf() / ".shelf.old");
        EXPECT_EQ(commands[i](), 0) << "command " << i;
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "victim") << "command " << i;
        EXPECT_FALSE(fs::exists(created)) << "command " << i;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(drives.shelf() / ".shelf"))) << "command " << i;
        // The record itself planted as a link: replaced, not followed.
        fs::remove(drives.shelf() / ".shelf");
        fs::create_symlink(victim, drives.shelf() / ".shelf");
    }
}

TEST_F(ShelfTest, AFileOpenOnADiskThatWasSwappedOutWaitsForItsDisk) {
    std::string first, second;
    ASSERT_EQ(dos::shelfNew(DriveA, 360, &first), 0);  // 354 clusters of 1024 bytes
    dos::Handle handle;
    ASSERT_EQ(dos::createHandle("A:\\BIG", dos::AttrNormal, &handle), 0);
    std::vector<char> data(354 * 1024, 'y');
    ASSERT_EQ(dos::writeHandle(handle, data.data(), 354 * 1024), 354 * 1024);  // full
    ASSERT_EQ(dos::shelfNew(DriveA, 360, &second), 0);  // a blank disk goes in
    std::vector<std::pair<int, int>> asked;
    dos::setCriticalErrorHandler([&](int code, int drive) {
        asked.emplace_back(code, drive);
        return dos::CriticalAnswer::Fail;
    });
    // The blank disk's room is not the full disk's: the change waits for its own disk.
    EXPECT_EQ(dos::writeHandle(handle, data.data(), 1000), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrNotReady);
    EXPECT_EQ(dos::seekHandle(handle, 0, dos::SeekEnd), 354 * 1024);
    EXPECT_EQ(dos::seekHandle(handle, 5000, dos::SeekCur), 354 * 1024 + 5000);
    EXPECT_EQ(dos::truncateHandle(handle), -1);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>(2, {dos::CritNotReady, DriveA})));
    // Retry once the file's disk is back: the write meets its full disk and comes back short.
    dos::setCriticalErrorHandler([&](int, int) {
        dos::shelfInsert(DriveA, first);
        return dos::CriticalAnswer::Retry;
    });
    EXPECT_EQ(dos::writeHandle(handle, data.data(), 1000), 0);
    EXPECT_EQ(dos::closeHandle(handle), 0);
    EXPECT_EQ(fs::file_size(drives.shelf() / first / "BIG"), 354u * 1024);
    EXPECT_EQ(freeK(), 0u);
}

TEST_F(ShelfTest, AStreamWriteCutShortByAFullDiskCountsWhatReachedTheDisk) {
    // {clusters already used, first piece, second piece} on a 360 K disk (354 clusters
    // of 1024 bytes), through a 16,384-byte buffer: the second piece meets the full disk
    // written directly or in a buffer flushed half-way.
    const uint32_t cases[][3] = {{0, 0, 400000}, {0, 1000, 399000}, {352, 1000, 20000},
                                 {353, 100, 16384}, {300, 16384, 60000}};
    std::vector<char> data(400000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 >> 3);
    std::vector<uint8_t> buffer(16384);
    for (const auto& c : cases) {
        newDisk(360);
        if (c[0] > 0) {
            ASSERT_EQ(writeFile("A:\\FILLER", c[0] * 1024), static_cast<int32_t>(c[0] * 1024));
        }
        dos::Stream s;
        ASSERT_EQ(dos::streamOpen(&s, "A:\\F.BIN", "wb"), 0);
        dos::streamSetBuffer(&s, buffer.data(), buffer.size());
        EXPECT_EQ(dos::streamWrite(&s, data.data(), c[1]), c[1]);
        size_t second = dos::streamWrite(&s, data.data() + c[1], c[2]);
        EXPECT_TRUE(dos::streamError(&s));
        dos::streamClose(&s);
        size_t room = (354 - c[0]) * 1024;
        EXPECT_EQ(fs::file_size(dos::driveHostRoot(DriveA) + "/F.BIN"), room) << c[0];
        EXPECT_EQ(c[1] + second, room) << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST_F(ShelfTest, ADiskSwappedInDuringAWriteProtectErrorIsNotChangedByTheOldPath) {
    // Each change meets the protected disk; the handler swaps in a blank disk and
    // answers Retry. The change was resolved on the protected disk: it must touch
    // neither disk (the drive is then not ready for it), nor run unchecked on the old one.
    using Change = std::function<int()>;
    const std::pair<const char*, Change> changes[] = {
        {"create", [] { dos::Handle h; return dos::createHandle("A:\\NEW.TXT", 0, &h); }},
        {"truncate over", [] { dos::Handle h; return dos::createHandle("A:\\X.TXT", 0, &h); }},
        {"mkdir", [] { return dos::makeDirectory("A:\\NEWDIR"); }},
        {"rmdir", [] { return dos::removeDirectory("A:\\DIR"); }},
        {"delete", [] { return dos::removeFile("A:\\X.TXT"); }},
        {"rename", [] { return dos::renameFile("A:\\X.TXT", "A:\\Y.TXT"); }},
        {"attributes", [] { return dos::setAttributes("A:\\X.TXT", dos::AttrReadOnly); }},
        {"stamp", [] { return dos::setFileStamp("A:\\X.TXT", dos::packStamp(1999, 1, 2, 3, 4, 6)); }},
    };
    for (const auto& [what, change] : changes) {
        std::string old, blank;
        ASSERT_EQ(dos::shelfNew(DriveA, 1440, &old), 0);
        ASSERT_EQ(writeFile("A:\\X.TXT", 10), 10);
        ASSERT_EQ(dos::makeDirectory("A:\\DIR"), 0);
        ASSERT_EQ(dos::shelfProtect(DriveA, old, true), 0);
        ASSERT_EQ(dos::shelfNew(DriveA, 1440, &blank), 0);
        ASSERT_EQ(dos::shelfInsert(DriveA, old), 0);
        fs::path oldRoot = drives.shelf() / old;
        auto before = fs::last_write_time(oldRoot / "X.TXT");
        std::vector<int> codes;
        dos::setCriticalErrorHandler([&](int code, int) {
            codes.push_back(code);
            if (code != dos::CritWriteProtect) return dos::CriticalAnswer::Fail;
            dos::shelfInsert(DriveA, blank);
            return dos::CriticalAnswer::Retry;
        });
        EXPECT_EQ(change(), -1) << what;
        dos::setCriticalErrorHandler(nullptr);
        EXPECT_EQ(codes, (std::vector<int>{dos::CritWriteProtect, dos::CritNotReady})) << what;
        std::set<std::string> left;
        for (auto& entry : fs::directory_iterator(oldRoot)) left.insert(entry.path().filename());
        EXPECT_EQ(left, (std::set<std::string>{"X.TXT", "DIR"})) << what;
        EXPECT_EQ(fs::file_size(oldRoot / "X.TXT"), 10u) << what;
        EXPECT_EQ(fs::last_write_time(oldRoot / "X.TXT"), before) << what;
        EXPECT_EQ(fs::status(oldRoot / "X.TXT").permissions() & fs::perms::owner_write,
                  fs::perms::owner_write) << what;
        EXPECT_TRUE(fs::is_empty(drives.shelf() / blank)) << what;
    }
}

}  // namespace
