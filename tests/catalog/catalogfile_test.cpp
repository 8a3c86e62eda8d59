// The catalog file on the disk: a missing file, save then load, a save that cannot be
// finished (full disk, or the program ending in the middle) leaving the old catalog
// whole, the .BAK copy, and the copy to the master disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "catalog/catalogcodec.h"
#include "catalog/catalogfile.h"
#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/catalog/sample_catalog.h"
#include "tests/support/recording_screen.h"
#include "tests/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using test_support::Box;
using Texts = std::vector<std::string>;

constexpr int DriveA = 0;
constexpr int DriveC = 2;

class CatalogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string disk;
        ASSERT_EQ(dos::shelfNew(DriveA, 360, &disk), 0);
    }

    // A catalog of `files` rows in one directory (tables of 50 directories).
    static void fill(catalog::Catalog& cat, int files) { test_support::fillCatalog(cat, files, 50); }
    static std::vector<uint8_t> fileBytes(const fs::path& path) { return test_support::TempDrives::read(path); }
    int16_t save(const catalog::Catalog& cat, int drive, const char* directory) {
        return catalog::saveCatalog(cat, drive, directory, screen, buffer, sizeof buffer);
    }

    test_support::TempDrives drives;
    fs::path root = drives.root;
    test_support::RecordingScreen screen;
    uint8_t buffer[16384];
};

TEST_F(CatalogFileTest, WithoutAFileTheTablesGetTheRunsCapacities) {
    for (auto [files, dirs, expectFiles, expectDirs] :
         {std::tuple{0, 0, 4000, 300}, {5000, 0, 5000, 300}, {0, 50, 4000, 50}}) {
        catalog::Catalog cat;
        EXPECT_EQ(catalog::loadCatalog(cat, static_cast<int16_t>(files), static_cast<int16_t>(dirs), screen, buffer,
                                       sizeof buffer),
                  -1);
        EXPECT_EQ(cat.files.capacity, expectFiles);
        EXPECT_EQ(cat.dirs.capacity, expectDirs);
        EXPECT_EQ(cat.setup.maxFiles, 4000);  // the run's capacity is not stored
    }
    catalog::Catalog cat;
    catalog::backupCatalogFile(cat, screen, buffer, sizeof buffer);
    EXPECT_FALSE(fs::exists(root / "c" / "TARNWICK.BAK"));
}

TEST_F(CatalogFileTest, SaveThenLoadGivesBackTheSameCatalogInTheStartDirectory) {
    catalog::Catalog saved;
    fill(saved, 40);
    saved.setup.soundOn = 0;
    fs::create_directories(root / "c" / "WORK");
    ASSERT_EQ(dos::changeDirectory("C:\\"), 0);
    // Other work moved the current drive and directory; the save goes back first.
    ASSERT_EQ(dos::setCurrentDrive(DriveA), 0);
    ASSERT_EQ(save(saved, DriveC, "C:\\WORK"), 0);
    EXPECT_EQ(fileBytes(root / "c" / "WORK" / "TARNWICK.DAT"), test_support::catalogBytes(saved));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "c" / "WORK")) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"TARNWICK.DAT", "TARNWICK.HST"}));  // no temporary file left
    catalog::Catalog loaded;
    ASSERT_EQ(catalog::loadCatalog(loaded, 0, 0, screen, buffer, sizeof buffer), 0);
    EXPECT_EQ(test_support::catalogBytes(loaded), test_support::catalogBytes(saved));
    EXPECT_EQ(loaded.files.capacity, saved.setup.maxFiles);
    // The .BAK copy of a good file is made whole, and its record beside it.
    catalog::backupCatalogFile(loaded, screen, buffer, sizeof buffer);
    EXPECT_EQ(fileBytes(root / "c" / "WORK" / "TARNWICK.BAK"), test_support::catalogBytes(saved));
    EXPECT_EQ(fileBytes(root / "c" / "WORK" / "TARNWICK.HBK"), fileBytes(root / "c" / "WORK" / "TARNWICK.HST"));
}

// The host record keeps the disks' identities and a checksum of the catalog file: a
// catalog changed outside the program (one flipped bit) or a damaged record is refused
// as damage, and the safety copy of the last good catalog stays as it was. Without a
// record the catalog loads as before, knowing no identities.
TEST_F(CatalogFileTest, ACatalogItsRecordDoesNotVouchForIsRefusedAndTheSafetyCopyKept) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    catalog::Catalog saved;
    fill(saved, 40);
    saved.disks.diskCount = 2;
    saved.disks.identity[0] = 0x1122334455667788u;
    saved.disks.identity[1] = 0x99AABBCCDDEEFF00u;
    ASSERT_EQ(save(saved, DriveC, "C:\\"), 0);
    catalog::Catalog loaded;
    ASSERT_EQ(catalog::loadCatalog(loaded, 0, 0, screen, buffer, sizeof buffer), 0);
    EXPECT_EQ(loaded.disks.identity, saved.disks.identity);
    catalog::backupCatalogFile(loaded, screen, buffer, sizeof buffer);
    const std::vector<uint8_t> good = fileBytes(root / "c" / "TARNWICK.DAT");
    const std::vector<uint8_t> record = fileBytes(root / "c" / "TARNWICK.HST");

    const auto put = [&](const char* name, std::vector<uint8_t> bytes) {
        std::ofstream(root / "c" / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    struct Case {
        const char* what;
        size_t datBit;  // a bit of the catalog file to flip (npos: none)
        size_t hstBit;  // a bit of the record to flip
        const char* second;
    };
    const size_t none = std::string::npos;
    for (const Case c : {Case{"a bit of a row", good.size() * 8 - 30 * 8 + 3, none,
                              "The Data File Has Changed Since It Was Saved: Its Checksum Fails"},
                         Case{"a bit of maxFiles", 14 * 8 + 2 * 8 + 9 * 8, none,
                              "The Data File Has Changed Since It Was Saved: Its Checksum Fails"},
                         Case{"a bit of an identity", none, (record.size() - 20) * 8,
                              "The Host Record Beside The Data File Is Damaged"}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> dat = good, hst = record;
        if (c.datBit != none) dat[c.datBit / 8] ^= static_cast<uint8_t>(1u << (c.datBit % 8));
        if (c.hstBit != none) hst[c.hstBit / 8] ^= static_cast<uint8_t>(1u << (c.hstBit % 8));
        put("TARNWICK.DAT", dat);
        put("TARNWICK.HST", hst);
        EXPECT_EXIT(
            {
                catalog::Catalog cat;
                catalog::loadCatalog(cat, 0, 0, screen, buffer, sizeof buffer);
                catalog::backupCatalogFile(cat, screen, buffer, sizeof buffer);
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(0), "EXIT: 0");
        // Refused, and told why; a copy made of it would not replace the good one.
        catalog::Catalog cat;
        catalog::backupCatalogFile(cat, screen, buffer, sizeof buffer);
        EXPECT_EQ(fileBytes(root / "c" / "TARNWICK.BAK"), good);
        EXPECT_EQ(catalog::decodeMessage(c.datBit != none ? catalog::DecodeHostMismatch : catalog::DecodeHostDamaged)
                      .second,
                  std::string(c.second));
    }
    // Without its record the catalog file loads as it did before records were kept.
    put("TARNWICK.DAT", good);
    fs::remove(root / "c" / "TARNWICK.HST");
    catalog::Catalog bare;
    ASSERT_EQ(catalog::loadCatalog(bare, 0, 0, screen, buffer, sizeof buffer), 0);
    EXPECT_EQ(test_support::catalogBytes(bare), good);
    EXPECT_EQ(bare.disks.identity[0], media::NoIdentity);
}

// A save cut short between its steps (a power cut) is completed or dropped at the next
// load, in whichever order its files reached the disk: the pair that loads is always
// one the program wrote.
TEST_F(CatalogFileTest, ASaveCutShortBetweenItsTwoFilesIsCompletedAtTheNextLoad) {
    catalog::Catalog old, next;
    fill(old, 5);
    fill(next, 9);
    next.disks.diskCount = 1;
    next.disks.identity[0] = 42;
    const fs::path c = root / "c";
    const auto saveBoth = [&](const catalog::Catalog& cat, const char* dat, const char* hst) {
        ASSERT_EQ(save(cat, DriveC, "C:\\"), 0);
        fs::rename(c / "TARNWICK.DAT", c / dat);
        fs::rename(c / "TARNWICK.HST", c / hst);
    };
    struct Case {
        const char* state;
        const char* dat;  // where the new pair's files stand
        const char* hst;
        bool newPair;  // the pair that loads is the new one
    };
    for (const Case k : {Case{"neither renamed", "TARNWICK.$$$", "TARNWICK.$HS", true},
                         Case{"the catalog file renamed", "TARNWICK.DAT", "TARNWICK.$HS", true},
                         Case{"the record renamed", "TARNWICK.$$$", "TARNWICK.HST", true},
                         Case{"the record half written", "TARNWICK.$$$", "TARNWICK.$HS", false}}) {
        SCOPED_TRACE(k.state);
        for (const auto& entry : fs::directory_iterator(c)) fs::remove_all(entry.path());
        saveBoth(old, "TARNWICK.DAT", "TARNWICK.HST");
        fs::create_directories(c / "NEW");
        ASSERT_EQ(save(next, DriveC, "C:\\NEW"), 0);
        fs::rename(c / "NEW" / "TARNWICK.DAT", c / k.dat);
        fs::rename(c / "NEW" / "TARNWICK.HST", c / k.hst);
        if (!k.newPair) fs::resize_file(c / k.hst, 10);
        ASSERT_EQ(dos::changeDirectory("C:\\"), 0);
        catalog::Catalog loaded;
        ASSERT_EQ(catalog::loadCatalog(loaded, 0, 0, screen, buffer, sizeof buffer), 0);
        EXPECT_EQ(test_support::catalogBytes(loaded), test_support::catalogBytes(k.newPair ? next : old));
        EXPECT_EQ(loaded.disks.identity[0], k.newPair ? 42u : 0u);
        EXPECT_FALSE(fs::exists(c / "TARNWICK.$$$"));
        EXPECT_FALSE(fs::exists(c / "TARNWICK.$HS"));
    }
}

// The catalog belongs in the start directory: when that cannot be made current again
// the save fails instead of writing the catalog wherever the run left the drive.
TEST_F(CatalogFileTest, ASaveThatCannotReturnToTheStartDirectoryFails) {
    catalog::Catalog cat;
    fill(cat, 5);
    fs::create_directories(root / "c" / "WORK");
    fs::create_directories(root / "c" / "ELSE");
    ASSERT_EQ(dos::changeDirectory("C:\\ELSE"), 0);
    fs::remove_all(root / "c" / "WORK");
    EXPECT_EQ(save(cat, DriveC, "C:\\WORK"), -1);
    EXPECT_FALSE(fs::exists(root / "c" / "ELSE" / "TARNWICK.DAT"));
    EXPECT_TRUE(fs::is_empty(root / "c" / "ELSE"));
}

TEST_F(CatalogFileTest, ASaveThatDoesNotFitLeavesTheOldCatalogWhole) {
    // The catalog lives on a small virtual floppy; a bigger catalog no longer fits.
    catalog::Catalog small;
    fill(small, 10);
    ASSERT_EQ(save(small, DriveA, "A:\\"), 0);
    std::vector<uint8_t> before = fileBytes(root / "shelf" / "DISK01" / "TARNWICK.DAT");
    {
        std::ofstream filler(root / "shelf" / "DISK01" / "FILLER", std::ios::binary);
        filler << std::string(340 * 1024, 'x');
    }
    catalog::Catalog big;
    fill(big, 2000);
    EXPECT_EQ(save(big, DriveA, "A:\\"), -1);
    EXPECT_EQ(fileBytes(root / "shelf" / "DISK01" / "TARNWICK.DAT"), before);
    EXPECT_FALSE(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.$$$"));
}

TEST_F(CatalogFileTest, AProgramEndingDuringASaveLeavesACatalogThatLoads) {
    catalog::Catalog old;
    fill(old, 10);
    ASSERT_EQ(save(old, DriveA, "A:\\"), 0);
    std::vector<uint8_t> before = fileBytes(root / "shelf" / "DISK01" / "TARNWICK.DAT");
    // The program ends at the first device problem of the save (here: the disk is
    // write-protected under it), as a power cut would end it.
    EXPECT_EXIT(
        {
            dos::shelfProtect(DriveA, "DISK01", true);
            dos::setCriticalErrorHandler([](int, int) -> dos::CriticalAnswer { std::_Exit(9); });
            catalog::Catalog next;
            fill(next, 500);
            save(next, DriveA, "A:\\");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    dos::shelfProtect(DriveA, "DISK01", false);
    EXPECT_EQ(fileBytes(root / "shelf" / "DISK01" / "TARNWICK.DAT"), before);
    catalog::Catalog loaded;
    ASSERT_EQ(dos::setCurrentDrive(DriveA), 0);
    EXPECT_EQ(catalog::loadCatalog(loaded, 0, 0, screen, buffer, sizeof buffer), 0);
    // Ended after the new file was written but before it replaced the old one: the
    // old catalog still loads and the next save replaces the leftover.
    std::ofstream(root / "shelf" / "DISK01" / "TARNWICK.$$$") << "half a catalog";
    catalog::Catalog again;
    EXPECT_EQ(catalog::loadCatalog(again, 0, 0, screen, buffer, sizeof buffer), 0);
    EXPECT_EQ(test_support::catalogBytes(again), test_support::catalogBytes(old));
    ASSERT_EQ(save(again, DriveA, "A:\\"), 0);
    EXPECT_FALSE(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.$$$"));
}

// A catalog written where one must never be replaced: whatever is there under the name
// (in any case on the host, or a directory) stays as it was and no temporary file is
// left; with nothing there the catalog is written whole.
TEST_F(CatalogFileTest, AWriteThatMustNotReplaceLeavesWhatIsThereAlone) {
    catalog::Catalog cat;
    fill(cat, 20);
    fs::create_directories(root / "c" / "WORK");
    ASSERT_EQ(dos::setCurrentDrive(DriveC), 0);
    ASSERT_EQ(dos::changeDirectory("C:\\WORK"), 0);
    const fs::path work = root / "c" / "WORK";
    for (const char* there : {"TARNWICK.DAT", "tarnwick.dat", "TARNWICK.DAT/"}) {
        SCOPED_TRACE(there);
        const std::string name = there;
        if (name.back() == '/')
            fs::create_directory(work / name.substr(0, name.size() - 1));
        else
            std::ofstream(work / name) << "the old catalog";
        EXPECT_EQ(catalog::writeCatalogFile(cat, false, buffer, sizeof buffer), catalog::CatalogFileExists);
        int entries = 0;
        for (const auto& entry : fs::directory_iterator(work)) {
            ++entries;
            if (entry.is_regular_file()) {
                EXPECT_EQ(fileBytes(entry.path()).size(), 15u);
            }
        }
        EXPECT_EQ(entries, 1);
        fs::remove_all(work / name);
    }
    ASSERT_EQ(catalog::writeCatalogFile(cat, false, buffer, sizeof buffer), 0);
    EXPECT_EQ(fileBytes(work / "TARNWICK.DAT"), test_support::catalogBytes(cat));
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2);  // and its record
    // A catalog that does not fit its disk leaves nothing behind.
    catalog::Catalog big;
    fill(big, 2000);
    ASSERT_EQ(dos::setCurrentDrive(DriveA), 0);
    {
        std::ofstream filler(root / "shelf" / "DISK01" / "FILLER", std::ios::binary);
        filler << std::string(340 * 1024, 'x');
    }
    EXPECT_EQ(catalog::writeCatalogFile(big, false, buffer, sizeof buffer), -1);
    EXPECT_FALSE(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.DAT"));
    EXPECT_FALSE(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.$$$"));
}

// A catalog file that is there but cannot be read (here the drive is not ready) is no
// missing catalog: starting empty would save an empty catalog over it at exit.
TEST_F(CatalogFileTest, ACatalogFileThatCannotBeReadEndsTheProgramInsteadOfStartingEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    catalog::Catalog saved;
    fill(saved, 10);
    ASSERT_EQ(save(saved, DriveA, "A:\\"), 0);
    ASSERT_EQ(dos::shelfEject(DriveA), 0);
    EXPECT_EXIT(
        {
            catalog::Catalog cat;
            catalog::loadCatalog(cat, 0, 0, screen, buffer, sizeof buffer);
            std::_Exit(7);  // went on with an empty catalog
        },
        ::testing::ExitedWithCode(0), "EXIT: 0");
    // Nothing was made of it: with the disk back the catalog loads as it was.
    ASSERT_EQ(dos::shelfInsert(DriveA, "DISK01"), 0);
    catalog::Catalog loaded;
    ASSERT_EQ(catalog::loadCatalog(loaded, 0, 0, screen, buffer, sizeof buffer), 0);
    EXPECT_EQ(test_support::catalogBytes(loaded), test_support::catalogBytes(saved));
}

TEST_F(CatalogFileTest, TheMasterCopyIsOfferedAndEscapeLeavesTheDiskUntouched) {
    catalog::Catalog cat;
    fill(cat, 5);
    ASSERT_EQ(save(cat, DriveC, "C:\\"), 0);
    screen.answer = [](Box, const std::string&) { return int16_t{-1}; };
    catalog::copyCatalogToMaster(cat, screen, buffer, sizeof buffer);
    EXPECT_EQ(screen.texts(Box::Prompt), (Texts{"Please Insert Master Disk And Press <ENTER>"}));
    EXPECT_EQ(screen.texts(Box::Warning), Texts{});
    EXPECT_FALSE(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.DAT"));
    // A disk without an earlier copy gets the warning, then the copy.
    screen.answer = nullptr;
    screen.boxes.clear();
    catalog::copyCatalogToMaster(cat, screen, buffer, sizeof buffer);
    EXPECT_EQ(screen.texts(Box::Warning), (Texts{"Make Sure You Have Inserted The Correct Disk"}));
    EXPECT_EQ(fileBytes(root / "shelf" / "DISK01" / "TARNWICK.DAT"), test_support::catalogBytes(cat));
    // With the copy there, no warning: Enter alone copies again.
    screen.boxes.clear();
    catalog::copyCatalogToMaster(cat, screen, buffer, sizeof buffer);
    EXPECT_EQ(screen.texts(Box::Prompt), (Texts{"Please Insert Master Disk And Press <ENTER>"}));
    EXPECT_EQ(screen.texts(Box::Warning), Texts{});
    EXPECT_EQ(screen.texts(Box::Error), Texts{});
}

TEST_F(CatalogFileTest, AWriteProtectedMasterDiskShowsItsMessage) {
    catalog::Catalog cat;
    fill(cat, 5);
    ASSERT_EQ(save(cat, DriveC, "C:\\"), 0);
    ASSERT_EQ(dos::shelfProtect(DriveA, "DISK01", true), 0);
    // Enter at the prompt; the critical error of the write answered as Escape answers it.
    dos::setCriticalErrorHandler([](int, int) { return dos::CriticalAnswer::Fail; });
    catalog::copyCatalogToMaster(cat, screen, buffer, sizeof buffer);
    ASSERT_FALSE(screen.messages.empty());
    EXPECT_EQ(screen.messages.back(), "There Is Either No Room On The Master Disk Or It Is Write-Protected|"
                                      "Please Check And Rectify The Problem");
    EXPECT_EQ(screen.texts(Box::Error), (Texts{"Unable To Create Data File On Master Disk"}));
    EXPECT_FALSE(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.DAT"));
}

// A copy that does not fit the master disk leaves the copy already there whole (it was
// never truncated first), and says so.
TEST_F(CatalogFileTest, AFailedMasterCopyLeavesThePreviousCopyWhole) {
    catalog::Catalog small, big;
    fill(small, 5);
    fill(big, 3000);
    ASSERT_EQ(save(small, DriveC, "C:\\"), 0);
    catalog::copyCatalogToMaster(small, screen, buffer, sizeof buffer);
    const fs::path disk = root / "shelf" / "DISK01";
    ASSERT_EQ(fileBytes(disk / "TARNWICK.DAT"), test_support::catalogBytes(small));
    ASSERT_EQ(fileBytes(disk / "TARNWICK.HST"), fileBytes(root / "c" / "TARNWICK.HST"));
    const std::vector<uint8_t> masterRecord = fileBytes(disk / "TARNWICK.HST");
    std::ofstream(disk / "FILLER", std::ios::binary) << std::string(300 * 1024, 'x');
    ASSERT_EQ(save(big, DriveC, "C:\\"), 0);
    screen.boxes.clear();
    catalog::copyCatalogToMaster(big, screen, buffer, sizeof buffer);
    ASSERT_FALSE(screen.messages.empty());
    EXPECT_EQ(screen.messages.back(), "The Copy Already On The Master Disk Was Left As It Was|"
                                      "Check That There Is Enough Space On The Master Disk");
    EXPECT_EQ(screen.texts(Box::Error), (Texts{"Error Copying Data File"}));
    EXPECT_EQ(fileBytes(disk / "TARNWICK.DAT"), test_support::catalogBytes(small));
    EXPECT_EQ(fileBytes(disk / "TARNWICK.HST"), masterRecord);
    EXPECT_FALSE(fs::exists(disk / "TARNWICK.$$$"));
    EXPECT_FALSE(fs::exists(disk / "TARNWICK.$HS"));
}

}  // namespace
