// Asking for a blank disk: Escape, a blank disk prepared, a disk that is not blank asked
// for again until a blank one is in, a write-protected disk failing quietly.
#include <filesystem>
#include <fstream>

#include "media/disklayout.h"
#include "engine/newdisk.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "shell_fixture.h"
#include "tests/temp_drives.h"

namespace {

namespace fs = std::filesystem;

constexpr int DriveA = 0;

class NewDiskTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(dos::shelfNew(DriveA, 1440, &first), 0);
    }
    int16_t request() { return engine::requestNewDisk(table, 0, DriveA, "TARNWICK", screen); }

    test_support::TempDrives drives;
    fs::path root = drives.root;
    std::string first;
    media::DiskTable table;
};

TEST_F(NewDiskTest, EscapeAtThePromptPreparesNothing) {
    term.script({ui::KeyEscape});
    EXPECT_EQ(request(), -1);
    EXPECT_EQ(table.diskCount, 0);
    EXPECT_EQ(media::isDiskBlank(DriveA), 0);
    EXPECT_EQ(ui::windowCount(), 0);
}

TEST_F(NewDiskTest, ABlankDiskIsPreparedAsTheAskedNumber) {
    bool asked = false;
    probe([&] { asked = ui::rowText(12).find("Please Insert Blank Disk (No 1) And Press <ENTER>") != std::string::npos; });
    term.script({ui::KeyF9, ui::KeyEnter});
    EXPECT_EQ(request(), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(table.diskCount, 1);
    EXPECT_EQ(media::identifyDisk(table, 0, DriveA, "TARNWICK"), 0);
    EXPECT_NE(ui::rowText(22).find("A New Disk Is Required"), std::string::npos);
    EXPECT_EQ(ui::windowCount(), 0);
    EXPECT_GE(term.bells(), 1);  // the prompt beeps first
}

TEST_F(NewDiskTest, ADiskThatIsNotBlankIsAskedForAgain) {
    std::ofstream(root / "shelf" / first / "OLD.TXT") << "not blank";
    std::string blank;
    // Enter at the prompt; the "not blank" box: a blank disk goes in (F9), then Enter.
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeyEnter});
    bool refused = false;
    probe([&] {
        refused = ui::rowText(9).find("HARDWARE ERROR") != std::string::npos &&
                  ui::rowText(12).find("Disk Is Not Blank: Please Insert Blank Disk") != std::string::npos;
        dos::shelfNew(DriveA, 720, &blank);
    });
    EXPECT_EQ(request(), 0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(table.diskCount, 1);
    EXPECT_EQ(table.subdirSlots[0][19], 9999);  // a 720K disk: 20 sub-directories
    EXPECT_EQ(ui::windowCount(), 0);
    // Escape in the "not blank" box gives up.
    ASSERT_EQ(dos::shelfInsert(DriveA, first), 0);
    term.script({ui::KeyEnter, ui::KeyEscape});
    EXPECT_EQ(engine::requestNewDisk(table, 1, DriveA, "TARNWICK", screen), -1);
    EXPECT_EQ(table.diskCount, 1);
    EXPECT_EQ(ui::windowCount(), 0);
}

TEST_F(NewDiskTest, AWriteProtectedDiskFailsWithoutAskingAgain) {
    ASSERT_EQ(dos::shelfProtect(DriveA, first, true), 0);
    // Enter at the prompt, then Escape in the critical-error box for the marker file, a
    // key for the box that says the disk could not be prepared.
    term.script({ui::KeyEnter, ui::KeyEscape, ui::KeySpace});
    EXPECT_EQ(request(), -1);
    EXPECT_EQ(table.diskCount, 0);
    EXPECT_NE(ui::rowText(23).find("Blank Disk No 1 Could Not Be Prepared"), std::string::npos);
    EXPECT_EQ(ui::windowCount(), 0);
}

}  // namespace
