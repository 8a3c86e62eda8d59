// Tests of the menu bar of tarnwick: entries, pull-down places, keys, frames around
// the operations, reopening, toggles, descriptions.
#include "shell_fixture.h"

#include "platform/dos.h"

namespace {

using MenuBar = ShellTest;

// Column 23 holds the lit "Backup" entry. Column 31 holds the 'S' of the unlit "Setup", the letter
// that opens it. A non-zero result means the bar closed without ending the program.
TEST_F(MenuBar, BarEntriesAndEscapeStartsOver) {
    std::string bar;
    uint8_t lit = 0, letter = 0;
    probe([&] {
        bar = ui::textAt(0, 22, 49);
        lit = ui::cellAt(0, 23).attr;
        letter = ui::cellAt(0, 31).attr;
    });
    term.script({ui::KeyF9, ui::KeyRight, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(bar, " Backup  Setup  Utilities  Reports  DOS          ");
    EXPECT_EQ(lit, 0x03);
    EXPECT_EQ(letter, 0x34);
    // The next call starts on "Backup" again: Enter opens its pull-down.
    std::string firstItem;
    probe([&] { firstItem = ui::textAt(2, 24, 12); });
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(firstItem, "Start Backup");
    // The text at row 15 shows that the screen beneath the menus is drawn again after they close.
    EXPECT_EQ(ui::textAt(15, 34, 12), "Version 1.01");
}

// Alt-X returns 0 at once. Alt-U opens nothing, while Alt-Q opens the Utilities pull-down, whose
// top frame spans columns 37 to 54 on row 1. The probe keeps the values from the last F9, taken
// after Alt-Q.
TEST_F(MenuBar, AltXEndsAndAltUDoesNothingButAltQOpensUtilities) {
    term.script({ui::altKey('X')});
    EXPECT_EQ(shell::runMenuBar(ops, screen), 0);
    std::string corner, description;
    int windows = 0;
    probe([&] {
        windows = ui::windowCount();
        corner = ui::textAt(1, 37, 18);
        description = ui::textAt(23, 1, 78);
    });
    term.script({ui::altKey('U'), ui::KeyF9, ui::altKey('Q'), ui::KeyF9, ui::KeyEscape,
                 ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(windows, 2);  // bar and the Utilities pull-down
    EXPECT_EQ(corner, "\xDA" + std::string(16, '\xC4') + "\xBF");
    EXPECT_NE(description.find("Re-Log Hard Disk Drive(s)"), std::string::npos);
}

// Each place gives a pull-down's frame corners in bar order. Each check also looks at the
// attribute one row below and two columns right of the bottom corner, and at the bar across the
// first item row. term.reset clears the keys left over from the previous round.
TEST_F(MenuBar, PullDownPlaces) {
    struct Place { int top, left, bottom, right; };
    const Place places[] = {{1, 22, 8, 42}, {1, 30, 8, 50}, {1, 37, 9, 54}, {1, 48, 4, 63},
                            {1, 57, 5, 72}};
    for (int i = 0; i < 5; ++i) {
        const Place& p = places[i];
        bool ok = false;
        probe([&] {
            ok = ui::cellAt(p.top, p.left).ch == 0xDA && ui::cellAt(p.bottom, p.right).ch == 0xD9 &&
                 ui::cellAt(p.bottom + 1, p.right + 2).attr == 0x08 &&
                 ui::cellAt(p.top + 1, p.left + 1).attr == 0x03 &&
                 ui::cellAt(p.top + 1, p.right - 1).attr == 0x03;
        });
        term.reset();
        for (int r = 0; r < i; ++r) term.script({ui::KeyRight});
        term.script({ui::KeyDown, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
        EXPECT_NE(shell::runMenuBar(ops, screen), 0);
        EXPECT_TRUE(ok) << i;
    }
}

// This is a global because the operation's lambda captures only this. It is reset first because it
// outlives each test. -1 means the operation did not run, 1 that it ran with the motor held.
int16_t ranWithMotor = -1;

// The drive motor is held only while the operation runs. The pull-down then reopens with its first
// item lit, and the "Working" line is drawn over.
TEST_F(MenuBar, CloseItemRunsInItsFrameAndReopensOnTheItem) {
    ranWithMotor = -1;
    ops.startBackup = [this] {
        ranWithMotor = screen.driveMotorHeld() ? 1 : 0;
        shell::showCentredLine(12, 0x1F, "Working");
    };
    bool reopened = false;
    probe([&] { reopened = ui::cellAt(2, 23).attr == 0x03 && ui::windowCount() == 2; });
    term.script({ui::KeyEnter, ui::KeyEnter, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(ranWithMotor, 1);
    EXPECT_FALSE(screen.driveMotorHeld());
    EXPECT_TRUE(reopened);
    EXPECT_EQ(ui::textAt(12, 37, 7).find("Working"), std::string::npos);  // banner back
}

// Answer Queries has no operation set, so choosing it gives a box and one bell. Space closes the
// box and two Escapes leave.
TEST_F(MenuBar, ItemsNotInTheProgramYetSayNotAvailable) {
    std::string error;
    probe([&] { error = ui::textAt(12, 16, 48); });
    // "Answer Queries" (Q from the bar opens nothing: letters of the bar are B S U R D).
    term.script({ui::KeyEnter, ui::charKey('q'), ui::KeyF9, ui::KeySpace, ui::KeyEscape,
                 ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_NE(error.find("Not Available Yet"), std::string::npos);
    EXPECT_EQ(term.bells(), 1);
}

// After q runs Answer Queries, the pull-down reopens on it, so Q, in either case, moves on to the
// next item starting with that letter.
TEST_F(MenuBar, LetterQChoosesTheNextQueryItem) {
    int answered = 0, restored = 0;
    ops.answerQueries = [&] { ++answered; };
    ops.restoreQueries = [&] { ++restored; };
    // Start on "Start Backup": q -> "Answer Queries"; it reopens there: q -> "Restore Queries".
    term.script({ui::KeyEnter, ui::charKey('q'), ui::charKey('Q'), ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(restored, 1);
}

// The labels keep their width: "Sound On " has a trailing blank. Reopening lands on the item just
// toggled, so Up moves from Sound to Verify.
TEST_F(MenuBar, TogglesKeepTheirWidth) {
    std::vector<std::string> shown;
    probe([&] { shown.push_back(ui::textAt(6, 32, 17) + "|" + ui::textAt(7, 32, 9)); });
    term.script({ui::altKey('S'), ui::KeyF9, ui::KeyUp, ui::KeyEnter, ui::KeyF9, ui::KeyUp,
                 ui::KeyEnter, ui::KeyF9, ui::KeyEnter, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "Verify Flag Off  |Sound On ");
    EXPECT_EQ(shown[1], "Verify Flag Off  |Sound Off");
    EXPECT_EQ(shown[2], "Verify Flag On   |Sound Off");
    EXPECT_EQ(shown[3], "Verify Flag Off  |Sound Off");
    // The toggles reach both the shell's flags and the DOS verify flag.
    EXPECT_FALSE(shell::soundOn());
    EXPECT_FALSE(shell::dosVerify());
    EXPECT_FALSE(dos::getVerify());
    // Sound off: the next menu shows "Sound Off"; choosing it gives "Sound On " back.
    shown.clear();
    term.script({ui::altKey('S'), ui::KeyUp, ui::KeyEnter, ui::KeyF9, ui::KeyEscape,
                 ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(shown[0], "Verify Flag Off  |Sound On ");
    // Column 40 is the label's ninth column, blank when the label reads "On ".
    EXPECT_EQ(ui::cellAt(7, 40).ch, ' ');
}

// The pull-down reopens on Inspect Disk, so two Downs reach Exit, and runMenuBar returns 0 with no
// window left.
TEST_F(MenuBar, DosItemsShowTheirNoticeAndExitEnds) {
    std::string notice;
    ops.inspectDisk = [&] { notice = ui::textAt(12, 26, 28); };
    term.script({ui::altKey('D'), ui::KeyEnter, ui::KeyDown, ui::KeyDown, ui::KeyEnter});
    EXPECT_EQ(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(notice, "Please Wait: Inspecting Disk");
    EXPECT_EQ(ui::windowCount(), 0);
}

}  // namespace
