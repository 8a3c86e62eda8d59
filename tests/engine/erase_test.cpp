// Erase Disk: erasing a floppy that holds a hidden file, a disk of the set (warned,
// refused while it has queries, afterwards written again from scratch), an erase that
// leaves anything in the root, refusals for a drive that is not A: or B: or not a
// floppy, with nothing deleted.
#include <filesystem>
#include <functional>
#include <fstream>

#include "catalog/filetable.h"
#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "engine/erase.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using catalog::ToAdd;
using test_support::Box;

class EraseDisk : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(dos::setCurrentDrive(DriveD), 0);
    }
    // Writes a file through the DOS layer.
    static void dosFile(const char* path) {
        dos::Handle handle;
        ASSERT_EQ(dos::createHandle(path, dos::AttrNormal, &handle), 0) << path;
        ASSERT_EQ(dos::writeHandle(handle, "data", 4), 4);
        ASSERT_EQ(dos::closeHandle(handle), 0);
    }
    static bool exists(const char* path) {
        uint8_t attributes;
        return dos::getAttributes(path, &attributes) == 0;
    }
    // A new floppy in drive A:; its host folder.
    fs::path newFloppy() {
        std::string name;
        EXPECT_EQ(dos::shelfNew(DriveA, formatK_, &name), 0);
        dos::floppyInvalidate(DriveA);
        return shelf / name;
    }
    int16_t erase() { return engine::eraseDisk(cat, screen); }
    // The marker file of disk N of the set, in drive A:.
    std::string marker(int number) const {
        return media::markerFilePath(DriveA, cat.setup.catalogName.c_str(), static_cast<int16_t>(number - 1));
    }
};

// The hidden file keeps its sub-directory: everything else there and in the root goes,
// the erase stops with "Disk Erase Failed", and the current drive is the one before.
TEST_F(EraseDisk, AHiddenFileInASubDirectoryFailsTheEraseAfterTheRestIsDeleted) {
    const fs::path disk = newFloppy();
    ASSERT_EQ(dos::makeDirectory("A:\\SUB"), 0);
    dosFile("A:\\ROOT.TXT");
    dosFile("A:\\SUB\\GONE.TXT");
    std::ofstream(disk / "SUB" / ".hidden") << "kept";
    dos::floppyInvalidate(DriveA);
    EXPECT_EQ(erase(), -1);
    EXPECT_EQ(screen.texts(Box::Prompt), std::vector<std::string>{"Please Insert Disk To Be Erased"});
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Disk Erase Failed"});
    EXPECT_FALSE(exists("A:\\ROOT.TXT"));
    EXPECT_FALSE(exists("A:\\SUB\\GONE.TXT"));
    EXPECT_TRUE(fs::exists(disk / "SUB" / ".hidden"));
    EXPECT_EQ(dos::currentDrive(), DriveD);
}

// What the erase cannot delete in the root (a read-only, hidden or system file), or a
// write-protected disk given up with Escape, fails the erase: it never ends in silence.
TEST_F(EraseDisk, AnEraseThatLeavesAnythingInTheRootFails) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& disk)> make;
    };
    const Case cases[] = {
        {"a read-only file",
         [](const fs::path&) {
             dosFile("A:\\KEEP.TXT");
             ASSERT_EQ(dos::setAttributes("A:\\KEEP.TXT", dos::AttrReadOnly), 0);
         }},
        {"a hidden file", [](const fs::path& disk) { std::ofstream(disk / ".hidden") << "kept"; }},
        {"a write-protected disk",
         [](const fs::path& disk) {
             dosFile("A:\\TOP.TXT");
             ASSERT_EQ(dos::shelfProtect(DriveA, disk.filename().string(), true), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path disk = newFloppy();
        c.make(disk);
        dos::floppyInvalidate(DriveA);
        dos::setCriticalErrorHandler([](int, int) { return dos::CriticalAnswer::Fail; });
        screen.boxes.clear();
        EXPECT_EQ(erase(), -1);
        EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Disk Erase Failed"});
        EXPECT_EQ(dos::currentDrive(), DriveD);
    }
}

TEST_F(EraseDisk, AnOrdinaryFloppyIsEmptiedToTheRoot) {
    newFloppy();
    ASSERT_EQ(dos::makeDirectory("A:\\ONE"), 0);
    ASSERT_EQ(dos::makeDirectory("A:\\ONE\\TWO"), 0);
    dosFile("A:\\ONE\\TWO\\DEEP.TXT");
    dosFile("A:\\TOP.TXT");
    EXPECT_EQ(erase(), 0);
    EXPECT_TRUE(screen.texts(Box::Error).empty());
    EXPECT_FALSE(exists("A:\\ONE"));
    EXPECT_FALSE(exists("A:\\TOP.TXT"));
    EXPECT_EQ(dos::currentDrive(), DriveD);
}

// A disk of the set: a warning first; refused while it holds queries; once erased, the
// catalog has its blocks to add again and the next run takes the erased disk as blank.
TEST_F(EraseDisk, ErasingADiskOfTheSetTellsTheCatalog) {
    // Two files of 290K to a disk: A and B on disk 1, C and D on disk 2.
    for (char name = 'A'; name <= 'D'; ++name)
        put(std::string(1, name) + ".BIN", randomBytes(290 * 1024, static_cast<unsigned>(name)));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(cat.disks.diskCount, 2);

    remove("D.BIN");
    log();
    insertDisk(2);
    screen.boxes.clear();
    EXPECT_EQ(erase(), -1);
    EXPECT_EQ(screen.texts(Box::Confirm), std::vector<std::string>{"Disk Belongs To The Backup Set"});
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Disk Contains Unanswered Queries"});
    EXPECT_TRUE(exists(marker(2).c_str()));

    insertDisk(1);
    screen.boxes.clear();
    beforeAnswer = [](Box box, const std::string&) { return box == Box::Confirm ? int16_t{-1} : int16_t{1}; };
    EXPECT_EQ(erase(), -1);
    EXPECT_TRUE(exists(marker(1).c_str())) << "Escape at the warning erases nothing";

    beforeAnswer = nullptr;
    EXPECT_EQ(erase(), 0);
    EXPECT_FALSE(exists(marker(1).c_str()));
    EXPECT_EQ(cat.disks.diskFreeK[0], -1);
    EXPECT_EQ(statesOf("C:\\A.BIN")[0] & ToAdd, ToAdd);
    EXPECT_EQ(dos::currentDrive(), DriveD);

    // The next run asks for disk 1 as a blank disk and takes the erased one.
    beforeAnswer = [this](Box box, const std::string& text) {
        if (box != Box::Prompt || text.rfind("Please Insert Blank Disk (No 1)", 0) != 0) return int16_t{1};
        insertDisk(1);
        return int16_t{0};
    };
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(blankDisksAsked(), std::vector<int>{1});
    checkDisks();
}

TEST_F(EraseDisk, OnlyAFloppyInAOrBIsErased) {
    // A drive other than A: or B:, before any prompt.
    cat.setup.destDrive = DriveC;
    put("KEEP.TXT", textBytes(100));
    EXPECT_EQ(erase(), -1);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Destination Drive Is Not A: Or B:"});
    EXPECT_TRUE(screen.texts(Box::Prompt).empty());

    // A: mapped to a folder of the hard disk.
    const fs::path folder = root / "fixed";
    fs::create_directories(folder / "SUB");
    std::ofstream(folder / "FILE.TXT") << "kept";
    std::ofstream(folder / "SUB" / "INNER.TXT") << "kept";
    const std::string drives = "A=" + folder.string() + ";C=" + c.string() + ";D=" + work.string();
    std::string error;
    ASSERT_EQ(dos::loadDriveTable(drives.c_str(), work.string(), &error), 0) << error;
    ASSERT_EQ(dos::setCurrentDrive(DriveD), 0);
    cat.setup.destDrive = DriveA;
    screen.boxes.clear();
    EXPECT_EQ(erase(), -1);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"Destination Drive Is Not A Floppy Drive"});
    EXPECT_TRUE(screen.texts(Box::Prompt).empty());
    EXPECT_TRUE(fs::exists(folder / "FILE.TXT"));
    EXPECT_TRUE(fs::exists(folder / "SUB" / "INNER.TXT"));
    EXPECT_TRUE(fs::exists(c / "KEEP.TXT"));
    EXPECT_EQ(dos::currentDrive(), DriveD);
}

}  // namespace
}  // namespace engine_test
