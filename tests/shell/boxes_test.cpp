// Tests of the box family, the beep and the critical-error box.
#include <filesystem>
#include <random>

#include "platform/dos.h"
#include "shell/application.h"
#include "shell_fixture.h"

namespace {

using Boxes = ShellTest;

// Copies every cell of the text screen, character and attribute, so a test can compare the whole
// screen before and after a box.
std::vector<ui::Cell> snapshot() {
    const ui::Cell* cells = ui::screenCells();
    return std::vector<ui::Cell>(cells, cells + ui::ScreenRows * ui::ScreenColumns);
}

TEST_F(Boxes, ErrorBoxLooksAndRestoresTheScreen) {
    std::vector<ui::Cell> before = snapshot();
    std::string title, message, hint;
    uint8_t inside = 0, shadow = 0;
    probe([&] {
        title = ui::textAt(9, 15, 50);
        message = ui::textAt(12, 16, 48);
        hint = ui::textAt(15, 28, 25);
        inside = ui::cellAt(12, 30).attr;
        shadow = ui::cellAt(16, 40).attr;
    });
    term.script({ui::KeyF9, ui::KeySpace});
    shell::errorBox("No Queries To Answer");
    EXPECT_NE(title.find("E R R O R"), std::string::npos);
    // "E R R O R" is 9 characters, and (50 - 9) / 2 rounds down to 20.
    EXPECT_EQ(title.find("E R R O R"), 20u);  // centred in 50 columns
    // The 20-character text starts at (48 - 20) / 2 = 14 within the message row.
    EXPECT_EQ(message.substr(14, 20), "No Queries To Answer");
    EXPECT_EQ(hint, "Press Any Key To Continue");
    EXPECT_EQ(inside, 0x4F);
    // 0x08 is the dark grey on black of the shadow cast below the box.
    EXPECT_EQ(shadow, 0x08);
    EXPECT_EQ(term.bells(), 1);
    // The beep is one bell followed by a 250 ms pause.
    EXPECT_EQ(term.pausedMs(), 250);
    // Closing the box puts back every cell it covered.
    EXPECT_EQ(snapshot(), before);
}

// Keys waiting before a box opens are thrown away: a pending Enter does not confirm and a pending
// Escape does not abort.
TEST_F(Boxes, KeysTypedBeforeABoxDoNotAnswerIt) {
    term.typeAhead({ui::KeyEnter});
    term.script({ui::KeyEscape});
    EXPECT_EQ(shell::confirmBox("Unanswered Queries"), -1);
    term.typeAhead({ui::KeyEscape});
    term.script({ui::KeyEnter});
    EXPECT_EQ(shell::promptBox("Insert Disk 1", 0), 0);
}

// firstBeeps is the beep a box gives on opening: prompt with 0 gives none, the others give one.
// Each of the three Spaces is a wrong key and adds one more.
TEST_F(Boxes, EachWrongKeyBeepsOnce) {
    struct Case { const char* name; std::function<int16_t()> box; int firstBeeps; };
    const Case cases[] = {
        {"confirm", [] { return shell::confirmBox("x"); }, 1},
        {"hardware", [] { return shell::hardwareErrorBox("x"); }, 1},
        {"prompt", [] { return shell::promptBox("x", 0); }, 0},
        {"prompt beeping", [] { return shell::promptBox("x", 1); }, 1}};
    for (const Case& c : cases) {
        // Clears the bell count so each case counts only its own beeps.
        term.reset();
        term.script({ui::KeySpace, ui::KeySpace, ui::KeySpace, ui::KeyEscape});
        EXPECT_EQ(c.box(), -1) << c.name;
        EXPECT_EQ(term.bells(), c.firstBeeps + 3) << c.name;
        // 'x' is another wrong key; Enter then answers with 0.
        term.script({ui::charKey('x'), ui::KeyEnter});
        EXPECT_EQ(c.box(), 0) << c.name;
    }
}

// With sound off, neither the wrong-key beeps nor the boxes' own beeps ring, and no pause is
// taken. The second Enter closes the warning box.
TEST_F(Boxes, SoundOffIsSilent) {
    shell::setSoundOn(false);
    term.script({ui::KeySpace, ui::KeySpace, ui::KeyEnter, ui::KeyEnter});
    EXPECT_EQ(shell::hardwareErrorBox("Disk Is Not Blank"), 0);
    shell::warningBox("Wrong Master Disk");
    shell::beep();
    EXPECT_EQ(term.bells(), 0);
    EXPECT_EQ(term.pausedMs(), 0);
}

TEST_F(Boxes, RedBoxHintsAndCyanBoxPlace) {
    std::string confirmHint, hardwareTitle, prompt;
    uint8_t cyan = 0;
    probe([&] {
        // The probe fires once per box; an empty hint means it is still on the first, the confirm
        // box.
        if (confirmHint.empty()) {
            confirmHint = ui::textAt(15, 18, 46);
            hardwareTitle = ui::textAt(9, 15, 50);
        } else {
            prompt = ui::textAt(12, 31, 18);
            cyan = ui::cellAt(12, 33).attr;
        }
    });
    term.script({ui::KeyF9, ui::KeyEnter, ui::KeyF9, ui::KeyEnter});
    shell::confirmBox("x");
    EXPECT_EQ(confirmHint, "Press <ENTER> To Continue Or <ESCAPE> To Abort");
    // "Insert Disk 12" (14): box columns 31-48, rows 11-13, text from column 33.
    shell::promptBox("Insert Disk 12", 0);
    // 14 characters plus a space and a border on each side make the 18 columns 31 to 48.
    EXPECT_EQ(prompt, "\xB3 Insert Disk 12 \xB3");
    // 0x30 is black on cyan.
    EXPECT_EQ(cyan, 0x30);
}

// noticeBox returns at once and keeps its window open until closeBox removes it.
TEST_F(Boxes, NoticeBoxStaysUntilClosed) {
    std::vector<ui::Cell> before = snapshot();
    shell::noticeBox("Please Wait: Inspecting Disk");
    EXPECT_EQ(ui::windowCount(), 1);
    EXPECT_EQ(ui::textAt(12, 26, 28), "Please Wait: Inspecting Disk");
    shell::closeBox();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Boxes, CriticalErrorBoxRetriesOrFails) {
    std::string text, hint, title;
    probe([&] {
        title = ui::textAt(8, 15, 50);
        text = ui::textAt(11, 16, 48);
        hint = ui::textAt(13, 16, 48);
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    // Escape fails the call with -1 and raises the hardware-abort flag; code 9 is shown as the
    // printer being out of paper.
    EXPECT_EQ(shell::criticalErrorBox(9, screen), -1);
    EXPECT_EQ(screen.hardwareAbort(), 1);
    EXPECT_NE(title.find("Hardware Error"), std::string::npos);
    EXPECT_NE(text.find("Printer Out Of Paper"), std::string::npos);
    EXPECT_NE(hint.find("Press Any Key To Retry Or <ESCAPE> To Abort"), std::string::npos);
    // Cleared so the next call can show that a retry leaves the flag at 0.
    screen.setHardwareAbort(0);
    term.script({ui::KeySpace});
    EXPECT_EQ(shell::criticalErrorBox(2, screen), 0);
    EXPECT_EQ(screen.hardwareAbort(), 0);
    EXPECT_STREQ(shell::criticalErrorText(0), "Disk Is Write Protected");
    EXPECT_STREQ(shell::criticalErrorText(0x010F), "Invalid Disk Change");
    // 16 has no text of its own and falls back to the unknown-device message.
    EXPECT_STREQ(shell::criticalErrorText(16), "Unknown Device Error");
}

TEST_F(Boxes, MotorFlag) {
    EXPECT_FALSE(screen.driveMotorHeld());
    screen.holdDriveMotor();
    EXPECT_TRUE(screen.driveMotorHeld());
    screen.releaseDriveMotor();
    EXPECT_FALSE(screen.driveMotorHeld());
}

TEST_F(Boxes, ExceptionBoxEndsWithUsageAndCodeOne) {
    // The threadsafe style starts the test again in the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    term.script({ui::KeySpace});
    // The expected output is a regular expression, so the parentheses of "(TM)" are escaped.
    EXPECT_EXIT(shell::exceptionBox("Out Of Directory Space"), ::testing::ExitedWithCode(1),
                "MORVANTA Plus\\(TM\\) Version 1.01");
}

TEST_F(Boxes, ADriveNotReadyAsksThroughTheCriticalErrorBox) {
    const std::filesystem::path top = std::filesystem::temp_directory_path() /
                                      ("boxes-drives-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(top / "c");
    std::string error;
    // Drive A is a floppy whose shelf folder holds no disk; C is a plain folder.
    ASSERT_EQ(dos::loadDriveTable(("A=floppy:" + (top / "shelf").string() + ";C=" + (top / "c").string()).c_str(),
                                  (top / "c").string(), &error),
              0)
        << error;
    // Routes the drive layer's critical errors to the critical-error box.
    shell::installHandlers(screen);
    std::string text;
    probe([&] { text = ui::textAt(11, 16, 48); });
    // No disk in A: the box asks twice (a key retries), then Escape fails the call.
    term.script({ui::KeyF9, ui::KeySpace, ui::KeyEscape});
    dos::DiskFree free;
    // Drive 0 is A: Space retries once, and Escape then makes the call fail with -1. Each showing
    // of the box rings once, which gives 2 bells.
    EXPECT_EQ(dos::getDiskFree(0, &free), -1);
    EXPECT_NE(text.find("Drive Not Ready"), std::string::npos);
    EXPECT_EQ(screen.hardwareAbort(), 1);
    EXPECT_EQ(term.bells(), 2);
    // Removes the handler so later tests do not reach this test's screen.
    dos::setCriticalErrorHandler(nullptr);
    std::filesystem::remove_all(top);
}

TEST_F(Boxes, RunningOutOfMemoryEndsThroughTheExceptionBox) {
#if defined(__SANITIZE_ADDRESS__)
    // Under a sanitizer, the allocation would end the process instead of failing, so the exit path
    // below could not be reached.
    GTEST_SKIP() << "the address sanitizer ends a process at a huge allocation instead of failing it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "the sanitizer ends a process at a huge allocation instead of failing it";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    term.script({ui::KeySpace});
    // A request for 2^62 bytes cannot be met; the installed handlers turn the failure into the
    // exception box, which prints the usage text and exits with 1.
    EXPECT_EXIT(
        {
            shell::installHandlers(screen);
            size_t huge = size_t{1} << 62;
            volatile char* p = new char[huge];
            p[0] = 1;
        },
        ::testing::ExitedWithCode(1), "Usage:");
}

}  // namespace
