// The windows of the runs' questions and of the disk menu items: the target directory
// (refusals and the accepted path), the query window (its answers, the last answer
// highlighted first, Escape), the disk usage window, Inspect Disk's drive letter, the
// blank-disk question.
#include "shell/runwindows.h"

#include <fstream>
#include <string>
#include <vector>

#include "catalog/filetable.h"
#include "platform/shelf.h"
#include "shell/diskwindows.h"
#include "shell_fixture.h"
#include "tests/temp_drives.h"

namespace {

constexpr int DriveA = 0;

class RunWindows : public ShellTest {
protected:
    test_support::TempDrives drives;
    // The texts of the error boxes seen, read while each waited.
    std::vector<std::string> errors;
    // Reads the error box on the screen when F9 comes.
    void readErrorBoxes() {
        probe([this] { errors.push_back(ui::textAt(12, 16, 48)); });
    }
};

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A text that is no full path of a mapped drive, and a path on the backup drive, are
// refused with "Invalid Directory"; the field keeps the text; a good path is named as
// the catalog names directories.
TEST_F(RunWindows, TheTargetDirectoryIsAFullPathOffTheBackupDrive) {
    readErrorBoxes();
    // "work\new" over the start of "C:\DOCS", refused; then "a:\x", refused (the backup
    // drive); then "c:\saved\docs", accepted.
    term.script({ui::KeyHome});
    term.scriptText("work\\new");
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeySpace, ui::KeyHome});
    term.scriptText("a:\\x" + std::string(8, ' '));
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeySpace, ui::KeyHome});
    term.scriptText("c:\\saved\\docs");
    term.script({ui::KeyEnter});
    std::string directory;
    EXPECT_EQ(shell::askTargetDirectory("C:\\DOCS", DriveA, &directory), 0);
    EXPECT_EQ(directory, "C:\\SAVED\\DOCS");
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& box : errors) EXPECT_EQ(trimmed(box), "Invalid Directory");
    EXPECT_EQ(ui::windowCount(), 0);
    term.script({ui::KeyEscape});
    EXPECT_EQ(shell::askTargetDirectory("C:\\DOCS", DriveA, &directory), -1);
}

// The query window asks with its choices, keeps the last answer highlighted first for
// the next question, and Escape is no answer.
TEST_F(RunWindows, TheQueryWindowRemembersTheLastAnswer) {
    shell::QueryWindow window;
    bool deleteHighlighted = false;
    std::string path;
    // Delete for a directory; the next file question then starts on Delete (window of 76
    // columns centred: inner row 5 is screen row 14, inner column 34 column 37).
    term.script({ui::charKey('d')});
    EXPECT_EQ(window.ask(catalog::QueryKind::Directory, "C:\\TWO"), catalog::AnswerDelete);
    probe([&] {
        deleteHighlighted = ui::cellAt(14, 37).attr == 0x03 && ui::textAt(14, 37, 6) == "Delete";
        path = trimmed(ui::textAt(12, 3, 74));
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    EXPECT_EQ(window.ask(catalog::QueryKind::File, "C:\\TWO\\BIG.BIN"), -1);
    EXPECT_TRUE(deleteHighlighted);
    EXPECT_EQ(path, "C:\\TWO\\BIG.BIN");
    term.script({ui::KeyEnter});  // Escape was no answer: Delete is still first
    EXPECT_EQ(window.ask(catalog::QueryKind::File, "C:\\X"), catalog::AnswerDelete);
    EXPECT_EQ(ui::windowCount(), 1);
    window.close();
    EXPECT_EQ(ui::windowCount(), 0);
}

TEST_F(RunWindows, DiskUsageShowsEachSize) {
    catalog::Catalog cat;
    catalog::createFileTable(cat.files, 10);
    catalog::recordLoggedFile(cat.files, "X", 0, 349 * 1024, false, 1, 1);  // 350K
    std::vector<std::string> shown;
    probe([&] {
        for (int row = 10; row <= 13; ++row) shown.push_back(trimmed(ui::textAt(row, 30, 20)));
    });
    term.script({ui::KeyF9, ui::KeySpace});
    shell::showDiskUsage(cat);
    EXPECT_EQ(shown, (std::vector<std::string>{"2 x 360K Disks", "1 x 720K Disks", "1 x 1.2M Disks", "1 x 1.44M Disks"}));
    EXPECT_EQ(ui::windowCount(), 0);
}

// The letter typed: a blank is refused, Escape says nothing, an empty floppy is blank,
// and a small c shows drive C:, whose first file Enter picks.
TEST_F(RunWindows, InspectTakesALetterAndShowsThatDrive) {
    std::string disk;
    ASSERT_EQ(dos::shelfNew(DriveA, 720, &disk), 0);
    catalog::Catalog cat;
    readErrorBoxes();
    term.script({ui::KeyEscape});
    shell::inspectDisk(cat);
    term.script({ui::KeyBackspace, ' ', ui::KeyEnter, ui::KeyF9, ui::KeySpace});
    shell::inspectDisk(cat);
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeySpace});
    shell::inspectDisk(cat);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(trimmed(errors[0]), "Invalid Disk Drive");
    EXPECT_EQ(trimmed(errors[1]), "Disk Is Blank");

    std::ofstream(drives.c() / "FIRST.TXT") << "first";
    term.scriptText("c");
    term.script({ui::KeyEnter, ui::KeyEnter});
    shell::inspectDisk(cat);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(ui::windowCount(), 0);
}

// The blank-disk question of a backup run is a prompt box naming the disk, beeping first.
TEST_F(RunWindows, TheBlankDiskQuestionNamesTheDiskAndBeepsFirst) {
    bool asked = false;
    probe([&] { asked = ui::rowText(12).find("Please Insert Blank Disk (No 1) And Press <ENTER>") != std::string::npos; });
    term.script({ui::KeyF9, ui::KeyEnter});
    EXPECT_EQ(screen.askForBlankDisk(0), 0);
    EXPECT_TRUE(asked);
    EXPECT_GE(term.bells(), 1);
    EXPECT_EQ(ui::windowCount(), 0);
}

}  // namespace
