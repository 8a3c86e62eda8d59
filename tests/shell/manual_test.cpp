// Tests of the manual viewer: the line index (short, long and cut lines, CR LF, a last
// line without its end, more than 1000 lines), the window and its keys, the top line
// kept between openings, F1 inside the viewer and inside the critical-error box, and
// where the manual is found.
#include <fstream>
#include <iterator>

#include "shell/manual.h"
#include "shell_fixture.h"
#include "tests/temp_drives.h"

namespace {

class ManualTest : public ShellTest {
protected:
    // Writes the bytes as TARNWICK.DOC in the start folder and opens the manual.
    int16_t openWith(const std::string& bytes) {
        std::ofstream(drives.c() / "TARNWICK.DOC", std::ios::binary) << bytes;
        return shell::openManual(manual, "TARNWICK.DOC");
    }
    // "Line 0\n" ... for count lines.
    static std::string numbered(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "Line " + std::to_string(i) + "\n";
        return text;
    }
    // The 18 rows of the viewer's inside (screen rows 3-20, columns 5-74).
    static std::vector<std::string> page() {
        std::vector<std::string> rows;
        for (int r = 0; r < 18; ++r) rows.push_back(ui::textAt(3 + r, 5, 70));
        return rows;
    }
    static std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // Shows the manual with the keys (Escape added), keeping the page after each key.
    std::vector<std::vector<std::string>> pagesAfter(std::initializer_list<uint16_t> keys) {
        std::vector<std::vector<std::string>> pages;
        probe([&] { pages.push_back(page()); });
        term.script({ui::KeyF9});
        for (uint16_t key : keys) term.script({key, ui::KeyF9});
        term.script({ui::KeyEscape});
        shell::showManual(manual);
        return pages;
    }
    void TearDown() override {
        shell::closeManual(manual);
        ShellTest::TearDown();
    }
    test_support::TempDrives drives;
    shell::Manual manual;
};

TEST_F(ManualTest, TenLinesAllShowAndNoKeyMovesThem) {
    ASSERT_EQ(openWith(numbered(10)), 0);
    EXPECT_EQ(shell::manualLineCount(manual), 10);
    auto pages = pagesAfter({ui::KeyDown, ui::KeyPgDn, ui::KeyEnd, ui::KeyUp, ui::KeyPgUp});
    ASSERT_EQ(pages.size(), 6u);
    for (const auto& shown : pages) {
        for (int r = 0; r < 10; ++r) EXPECT_EQ(trimmed(shown[r]), "Line " + std::to_string(r));
        for (int r = 10; r < 18; ++r) EXPECT_EQ(trimmed(shown[r]), "");
    }
    EXPECT_EQ(manual.topLine, 0);
}

TEST_F(ManualTest, WindowLooksAndWhatItCoveredComesBack) {
    ASSERT_EQ(openWith(numbered(3)), 0);
    const ui::Cell* cells = ui::screenCells();
    std::vector<ui::Cell> before(cells, cells + ui::ScreenRows * ui::ScreenColumns);
    std::string title, bottom;
    uint8_t inside = 0, shadow = 0;
    probe([&] {
        title = ui::textAt(2, 4, 72);
        bottom = ui::textAt(21, 4, 72);
        inside = ui::cellAt(3, 5).attr;
        shadow = ui::cellAt(22, 40).attr;
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    shell::showManual(manual);
    EXPECT_EQ(title.find("View MORVANTA Plus Manual"), 23u);
    EXPECT_EQ(title[0], '\xDA');
    EXPECT_EQ(bottom[71], '\xD9');
    EXPECT_EQ(inside, 0x30);
    EXPECT_EQ(shadow, 0x08);
    const ui::Cell* after = ui::screenCells();
    EXPECT_EQ(std::vector<ui::Cell>(after, after + ui::ScreenRows * ui::ScreenColumns), before);
    EXPECT_FALSE(manual.showing);
}

TEST_F(ManualTest, ThousandLinesAndMore) {
    for (int lines : {1000, 1250}) {
        ASSERT_EQ(openWith(numbered(lines)), 0);
        EXPECT_EQ(shell::manualLineCount(manual), 1000) << lines;
        auto pages = pagesAfter({ui::KeyEnd, ui::KeyDown, ui::KeyPgUp, ui::KeyUp, ui::KeyHome,
                                 ui::KeyPgDn, ui::KeyPgDn});
        ASSERT_EQ(pages.size(), 8u);
        EXPECT_EQ(trimmed(pages[1][0]), "Line 982") << lines;   // End
        EXPECT_EQ(trimmed(pages[1][17]), "Line 999") << lines;  // the last line indexed
        EXPECT_EQ(trimmed(pages[2][0]), "Line 982") << lines;   // Down at the end
        EXPECT_EQ(trimmed(pages[3][0]), "Line 964") << lines;   // PgUp
        EXPECT_EQ(trimmed(pages[4][0]), "Line 963") << lines;   // Up
        EXPECT_EQ(trimmed(pages[5][0]), "Line 0") << lines;     // Home
        EXPECT_EQ(trimmed(pages[7][0]), "Line 36") << lines;    // PgDn twice
        manual.topLine = 0;
    }
}

TEST_F(ManualTest, LinesAreCutAndPiecedAsTheyShould) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('0' + i % 10));
    const std::string exact(511, 'e'), longer(600, 'l');
    std::string text = hundred + "\r\n" + exact + "\n" + longer + "\r\nafter\n\nlast without end";
    ASSERT_EQ(openWith(text), 0);
    // 100, 511 (one line, its end does not make another), 511 + 89, "after", "", the
    // last line.
    EXPECT_EQ(shell::manualLineCount(manual), 7);
    auto pages = pagesAfter({});
    const auto& shown = pages[0];
    EXPECT_EQ(shown[0], hundred.substr(0, 70));  // cut at 70, no CR shown
    EXPECT_EQ(shown[1], exact.substr(0, 70));
    EXPECT_EQ(shown[2], longer.substr(0, 70));
    EXPECT_EQ(shown[3], std::string(70, 'l'));  // the rest: 89 characters
    EXPECT_EQ(trimmed(shown[4]), "after");
    EXPECT_EQ(trimmed(shown[5]), "");
    EXPECT_EQ(trimmed(shown[6]), "last without end");
    EXPECT_EQ(trimmed(shown[7]), "");
}

TEST_F(ManualTest, AnEmptyManualShowsAnEmptyPage) {
    ASSERT_EQ(openWith(""), 0);
    EXPECT_EQ(shell::manualLineCount(manual), 0);
    auto pages = pagesAfter({ui::KeyEnd, ui::KeyPgDn, ui::KeyDown});
    for (const auto& shown : pages)
        for (const std::string& row : shown) EXPECT_EQ(trimmed(row), "");
    EXPECT_EQ(manual.topLine, 0);
}

TEST_F(ManualTest, TopLineAfterEachKey) {
    struct Case { int16_t top, lines; uint16_t key; int16_t expected; };
    const Case cases[] = {
        {0, 100, ui::KeyDown, 1},    {82, 100, ui::KeyDown, 82},  {5, 100, ui::KeyUp, 4},
        {0, 100, ui::KeyUp, 0},      {10, 100, ui::KeyPgUp, 0},   {30, 100, ui::KeyPgUp, 12},
        {70, 100, ui::KeyPgDn, 82},  {10, 100, ui::KeyPgDn, 28},  {40, 100, ui::KeyHome, 0},
        {0, 100, ui::KeyEnd, 82},    {7, 100, ui::charKey('x'), 7}, {0, 17, ui::KeyEnd, 0},
        {0, 18, ui::KeyDown, 0},     {0, 19, ui::KeyPgDn, 1},     {0, 0, ui::KeyEnd, 0},
        {90, 100, ui::charKey('x'), 82}};  // a top beyond the end is brought back
    for (const Case& c : cases)
        EXPECT_EQ(shell::manualTopAfterKey(c.top, c.lines, c.key), c.expected)
            << c.top << " " << c.lines << " " << std::hex << c.key;
}

TEST_F(ManualTest, ReopensOnTheSamePageAndF1InsideDoesNothing) {
    ASSERT_EQ(openWith(numbered(100)), 0);
    int windows = 0;
    std::string first;
    probe([&] {
        windows = ui::windowCount();
        first = trimmed(ui::textAt(3, 5, 70));
    });
    // F1 from a key wait opens the viewer; PgDn; F1 inside it: still one window; Escape.
    term.script({ui::KeyF1, ui::KeyPgDn, ui::KeyF1, ui::KeyF9, ui::KeyEscape, ui::charKey('z')});
    EXPECT_EQ(ui::getKey(), ui::charKey('z'));  // the wait goes on after the viewer
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(first, "Line 18");
    // Opened again: the same page.
    term.script({ui::KeyF1, ui::KeyF9, ui::KeyEscape, ui::charKey('z')});
    EXPECT_EQ(ui::getKey(), ui::charKey('z'));
    EXPECT_EQ(first, "Line 18");
    // The viewer's own mark keeps a second viewer out, whatever the key wait.
    manual.showing = true;
    shell::showManual(manual);
    EXPECT_EQ(ui::windowCount(), 0);
    manual.showing = false;
}

TEST_F(ManualTest, F1InBoxesFormsAndMenus) {
    ASSERT_EQ(openWith("The Manual\n"), 0);
    std::vector<std::string> seen;
    probe([&] { seen.push_back(trimmed(ui::textAt(3, 5, 70))); });
    // In an error box, in a prompt box, in the menus.
    term.script({ui::KeyF1, ui::KeyF9, ui::KeyEscape, ui::KeySpace});
    shell::errorBox("Something");
    term.script({ui::KeyF1, ui::KeyF9, ui::KeyEscape, ui::KeyEnter});
    EXPECT_EQ(shell::promptBox("Insert Disk 1", 0), 0);
    term.script({ui::KeyEnter, ui::KeyF1, ui::KeyF9, ui::KeyEscape, ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"The Manual", "The Manual", "The Manual"}));
}

TEST_F(ManualTest, F1DoesNothingWhileTheCriticalErrorBoxWaits) {
    ASSERT_EQ(openWith("The Manual\n"), 0);
    int windows = -1;
    probe([&] { windows = ui::windowCount(); });
    // F1 neither opens the viewer nor answers the box; Escape does.
    term.script({ui::KeyF1, ui::KeyF9, ui::KeyEscape});
    EXPECT_EQ(shell::criticalErrorBox(2, screen), -1);
    EXPECT_EQ(windows, 1);  // the box alone
    // Afterwards F1 opens the viewer again.
    std::string shown;
    probe([&] { shown = trimmed(ui::textAt(3, 5, 70)); });
    term.script({ui::KeyF1, ui::KeyF9, ui::KeyEscape, ui::KeyEnter});
    EXPECT_EQ(ui::getKey(), ui::KeyEnter);
    EXPECT_EQ(shown, "The Manual");
}

TEST_F(ManualTest, WithoutAManualF1SaysSo) {
    EXPECT_EQ(shell::openManual(manual, "NOMANUAL.DOC"), -1);
    std::string box;
    probe([&] { box = ui::textAt(12, 16, 48); });
    term.script({ui::KeyF1, ui::KeyF9, ui::KeySpace, ui::charKey('z')});
    EXPECT_EQ(ui::getKey(), ui::charKey('z'));
    EXPECT_NE(box.find("Unable To Locate TARNWICK.DOC"), std::string::npos) << box;
    EXPECT_EQ(term.bells(), 1);
}

TEST_F(ManualTest, TheStartFoldersCopyFirstThenTheOneThatCameWithTheProgram) {
    ASSERT_EQ(openWith("A Manual Of My Own\n"), 0);
    EXPECT_EQ(trimmed(pagesAfter({})[0][0]), "A Manual Of My Own");
    std::filesystem::remove(drives.c() / "TARNWICK.DOC");
    ASSERT_EQ(shell::openManual(manual, "TARNWICK.DOC"), 0);
    std::string here = __FILE__;
    std::ifstream source(here.substr(0, here.rfind("/tests/")) + "/docs/TARNWICK.DOC");
    std::string firstLine;
    std::getline(source, firstLine);
    EXPECT_EQ(trimmed(pagesAfter({})[0][0]), trimmed(firstLine.substr(0, 70)));
    EXPECT_GT(shell::manualLineCount(manual), 100);
}

}  // namespace
