// Tests of the F2 disk shelf: the lines, the window, inserting, a new blank disk,
// ejecting, Escape, no re-entry, and a backup drive that is no virtual floppy.
#include <filesystem>
#include <fstream>

#include "platform/dos.h"
#include "platform/shelf.h"
#include "shell/program.h"
#include "shell/shelfdialog.h"
#include "shell_fixture.h"
#include "tests/temp_drives.h"

namespace fs = std::filesystem;

namespace {

// Drives are numbered from 0 for A:, so destDrive 2 below is reported as "Drive C:".
constexpr int DriveA = 0;

// A shelf of 720K disks on A: with DISK01 (marker TARNWICK.1) and DISK02 (blank,
// inserted), C: a plain folder, the backup drive A: and F2 installed.
class ShelfDialog : public ShellTest {
protected:
    // shelfNew returns each new disk's folder name in `name`. The marker file is written into the
    // first disk's folder under root/shelf. The tests expect the second disk, DISK02, to be the
    // inserted one.
    void SetUp() override {
        ShellTest::SetUp();
        std::string name;
        ASSERT_EQ(dos::shelfNew(DriveA, 0, &name), 0);
        std::ofstream(root / "shelf" / name / "TARNWICK.1") << "marker";
        ASSERT_EQ(dos::shelfNew(DriveA, 0, &name), 0);
        shell::setupRecord().destDrive = DriveA;
        shell::installShelfHotKey();
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::vector<dos::ShelfDisk> disks() {
        std::vector<dos::ShelfDisk> list;
        EXPECT_EQ(dos::shelfList(DriveA, &list), 0);
        return list;
    }
    // Returns the inserted disk's name, or "" when none is inserted, as after Eject.
    std::string inserted() {
        for (const dos::ShelfDisk& disk : disks())
            if (disk.inserted) return disk.name;
        return "";
    }

    // The temporary drives are built for 720K disks. root is declared after drives, so it is
    // initialised from drives that are already constructed.
    test_support::TempDrives drives{720};
    fs::path root = drives.root;
};

std::vector<std::string> screenRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < ui::ScreenRows; ++r) rows.push_back(ui::textAt(r, 0, ui::ScreenColumns));
    return rows;
}

// Copies all ScreenRows × ScreenColumns cells, so later drawing cannot alter a saved look and two
// looks can be compared with ==.
std::vector<ui::Cell> snapshot() {
    const ui::Cell* cells = ui::screenCells();
    return std::vector<ui::Cell>(cells, cells + ui::ScreenRows * ui::ScreenColumns);
}

// A line is "*" or a blank for the inserted mark, then the name padded or cut to `width`. The
// format and the free space follow, each right-aligned in four digits with K, then "Free" and the
// marker, or "Blank" when the marker is empty. Width 8 cuts "VERYLONGNAME" to "VERYLONG".
TEST(ShelfLine, MarkNameFormatFreeAndMarker) {
    struct Case { dos::ShelfDisk disk; int width; const char* line; };
    auto disk = [](const char* name, int formatK, uint32_t freeK, const char* marker, bool in) {
        dos::ShelfDisk d;
        d.name = name; d.formatK = formatK; d.freeK = freeK; d.marker = marker; d.inserted = in;
        return d;
    };
    const Case cases[] = {
        {disk("DISK01", 1440, 1423, "TARNWICK.1", true), 6, "* DISK01  1440K  1423K Free  TARNWICK.1"},
        {disk("DISK02", 360, 354, "", false), 6, "  DISK02   360K   354K Free  Blank"},
        {disk("OLD", 2880, 2863, "", false), 6, "  OLD     2880K  2863K Free  Blank"},
        {disk("VERYLONGNAME", 720, 0, "X", false), 8, "  VERYLONG   720K     0K Free  X"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::shelfLine(c.disk, c.width), c.line);
}

// The shelf window over the prompt box makes two windows. The second F2 is taken by the shelf as
// an ordinary key. Up moves the bar from DISK02 to DISK01, Enter inserts it, and the last Enter is
// the prompt's own, so it returns 0.
TEST_F(ShelfDialog, ChoosingAnotherDiskInsertsItAndThePromptGoesOn) {
    std::vector<std::string> rows;
    std::vector<ui::Cell> inPrompt;
    uint8_t lit = 0, plain = 0, shadow = 0;
    int windows = 0;
    probe([&] {
        rows = screenRows();
        windows = ui::windowCount();
        for (int r = 0; r < ui::ScreenRows; ++r) {
            size_t at = rows[r].find("DISK02");
            if (at != std::string::npos) lit = ui::cellAt(r, static_cast<int>(at)).attr;
            at = rows[r].find("DISK01");
            if (at != std::string::npos) plain = ui::cellAt(r, static_cast<int>(at)).attr;
            at = rows[r].find("Eject");
            // Two rows below "Eject", past the window's bottom border, lies its shadow.
            if (at != std::string::npos) shadow = ui::cellAt(r + 2, static_cast<int>(at)).attr;
        }
    });
    // F2 opens the shelf, F2 again inside it is an ordinary key (no second window),
    // F9 looks, Up and Enter choose DISK01; the prompt then takes its own Enter.
    term.script({ui::KeyF2, ui::KeyF2, ui::KeyF9, ui::KeyUp, ui::KeyEnter, ui::KeyEnter});
    EXPECT_EQ(shell::promptBox("Insert Backup Disk 1", 0), 0);
    EXPECT_EQ(inserted(), "DISK01");
    EXPECT_EQ(windows, 2);
    std::string all;
    for (const std::string& row : rows) all += row + "\n";
    EXPECT_NE(all.find("Disk Shelf Of Drive A:"), std::string::npos) << all;
    // The six-byte marker costs DISK01 one K: 712K free against the blank disk's 713K.
    EXPECT_NE(all.find("\xB3   DISK01   720K   712K Free  TARNWICK.1"), std::string::npos) << all;
    EXPECT_NE(all.find("\xB3 * DISK02   720K   713K Free  Blank"), std::string::npos) << all;
    EXPECT_NE(all.find("\xB3   New Blank Disk "), std::string::npos) << all;
    EXPECT_NE(all.find("\xB3   Eject "), std::string::npos) << all;
    EXPECT_EQ(lit, 0x03);    // the bar starts on the inserted disk
    EXPECT_EQ(plain, 0x30);
    EXPECT_EQ(shadow, 0x08);
    EXPECT_EQ(fs::exists(root / "shelf" / "DISK01" / "TARNWICK.1"), true);
}

// Down from DISK02 reaches "New Blank Disk". Enter adds DISK03 in the drives' 720K format and
// inserts it, after which getDiskFree on A: succeeds.
TEST_F(ShelfDialog, NewBlankDiskAddsAndInsertsADiskOfTheDefaultFormat) {
    term.script({ui::KeyF2, ui::KeyDown, ui::KeyEnter, ui::KeyEnter});
    EXPECT_EQ(shell::promptBox("Insert Backup Disk 1", 0), 0);
    std::vector<dos::ShelfDisk> list = disks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].name, "DISK03");
    EXPECT_TRUE(list[2].inserted);
    EXPECT_EQ(list[2].formatK, 720);
    EXPECT_EQ(list[2].freeK, 713u);
    dos::DiskFree free;
    EXPECT_EQ(dos::getDiskFree(DriveA, &free), 0);
}

// End jumps to Eject, the last line. The drive is left with no inserted disk and no host folder,
// while the shelf still lists both disks.
TEST_F(ShelfDialog, EjectLeavesTheDriveEmpty) {
    term.script({ui::KeyF2, ui::KeyEnd, ui::KeyEnter, ui::KeyEnter});
    EXPECT_EQ(shell::promptBox("Insert Backup Disk 1", 0), 0);
    EXPECT_EQ(inserted(), "");
    EXPECT_EQ(dos::driveHostRoot(DriveA), "");
    EXPECT_EQ(disks().size(), 2u);
}

// The first F9 captures the screen before F2 and the second after Escape closed the shelf. Equal
// looks mean the shelf put back everything it covered. The Up moved only the bar, and the last
// Escape is the prompt's, giving -1.
TEST_F(ShelfDialog, EscapeChangesNothingAndRestoresTheScreen) {
    std::vector<std::vector<ui::Cell>> looks;
    probe([&] { looks.push_back(snapshot()); });
    term.script({ui::KeyF9, ui::KeyF2, ui::KeyUp, ui::KeyEscape, ui::KeyF9, ui::KeyEscape});
    EXPECT_EQ(shell::promptBox("Insert Backup Disk 1", 0), -1);
    EXPECT_EQ(inserted(), "DISK02");
    EXPECT_EQ(disks().size(), 2u);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0], looks[1]);
    // Called directly, Escape reports no change.
    term.script({ui::KeyEscape});
    EXPECT_EQ(shell::shelfDialog(DriveA), -1);
}

// Drive C: is a plain folder, so F2 opens an error box instead of the shelf, making two windows
// with the prompt. Space closes it and Enter answers the prompt. Called directly, the shelf
// reports -2 for that drive.
TEST_F(ShelfDialog, ABackupDriveThatIsNoFloppyShowsTheErrorBox) {
    shell::setupRecord().destDrive = 2;
    std::string message;
    int windows = 0;
    probe([&] {
        message = ui::textAt(12, 16, 48);
        windows = ui::windowCount();
    });
    term.script({ui::KeyF2, ui::KeyF9, ui::KeySpace, ui::KeyEnter});
    EXPECT_EQ(shell::promptBox("Insert Backup Disk 1", 0), 0);
    EXPECT_NE(message.find("Drive C: Is Not A Virtual Floppy Drive"), std::string::npos) << message;
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(inserted(), "DISK02");
    EXPECT_EQ(shell::shelfDialog(2), -2);
}

}  // namespace
