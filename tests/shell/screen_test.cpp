// Tests of the main screen, the status panel, the banner and the message line.
#include "shell_fixture.h"

namespace {

using MainScreen = ShellTest;

// Compares the text from column `from` with `text`, then checks every one of those cells for
// `attr`. Each failure message names the row and column, so a mismatch points at a single cell.
void expectRow(int row, int from, const std::string& text, uint8_t attr) {
    EXPECT_EQ(ui::textAt(row, from, static_cast<int>(text.size())), text) << row << "," << from;
    for (int c = from; c < from + static_cast<int>(text.size()); ++c)
        EXPECT_EQ(ui::cellAt(row, c).attr, attr) << row << "," << c;
}

// Pins the main screen as the fixture draws it. Row 0 is split 22 + 50 + 8 = 80 columns. The
// corners and sides of the three boxes (rows 1-4, 5-20 and 21-24) are all in 0x17. The six status
// labels are on rows 2-3, inner row 12 is blank and the cursor is hidden.
TEST_F(MainScreen, LayoutCellForCell) {
    expectRow(0, 0, " MORVANTA Plus V 1.01 ", 0x47);
    expectRow(0, 22, std::string(50, ' '), 0x30);
    expectRow(0, 72, "TARNWICK", 0x47);
    struct Corner { int row, column; uint8_t ch; };
    const Corner corners[] = {{1, 0, 0xDA}, {1, 79, 0xBF}, {4, 0, 0xC0}, {4, 79, 0xD9},
                              {5, 0, 0xC9}, {5, 79, 0xBB}, {20, 0, 0xC8}, {20, 79, 0xBC},
                              {21, 0, 0xDA}, {24, 79, 0xD9}, {2, 0, 0xB3}, {12, 79, 0xBA},
                              {1, 40, 0xC4}, {20, 40, 0xCD}};
    for (const Corner& c : corners) {
        EXPECT_EQ(ui::cellAt(c.row, c.column).ch, c.ch) << c.row << "," << c.column;
        EXPECT_EQ(ui::cellAt(c.row, c.column).attr, 0x17) << c.row << "," << c.column;
    }
    expectRow(2, 3, "Backed Up:", 0x1E);
    expectRow(2, 26, "To Restore:", 0x1E);
    expectRow(2, 60, "No Disks:", 0x1E);
    expectRow(3, 6, "To Add:", 0x1E);
    expectRow(3, 29, "Queries:", 0x1E);
    expectRow(3, 61, "Total K:", 0x1E);
    expectRow(12, 1, std::string(78, ' '), 0x17);
    EXPECT_EQ(ui::cursorShape(), ui::CursorShape::Hidden);
}

// The name is upper-cased, cut to eight characters and right-aligned so that it ends in column 79.
// "accounts1990" starts at 72 as ACCOUNTS, and "my.dat" starts at 78 (80 - 2) as MY, without the
// part after the dot.
TEST_F(MainScreen, CatalogNameEndsInTheLastColumn) {
    shell::setCatalogName("accounts1990");
    shell::drawMainScreen();
    expectRow(0, 72, "ACCOUNTS", 0x47);
    shell::setCatalogName("my.dat");
    shell::drawMainScreen();
    expectRow(0, 78, "MY", 0x47);
    // Columns 70-77 must be 0x30 blanks of the bar again, so the longer name drawn before leaves
    // nothing behind.
    expectRow(0, 70, "        ", 0x30);
}


// Each figure is written with blanks after it, so a shorter value wipes the digits of a longer one
// drawn earlier. "Total K:" owns columns 70-78 on row 3.
TEST_F(MainScreen, ShrinkingFiguresLeaveNoTrace) {
    shell::StatusFigures figures;
    figures = {32767, 1234, 200, 999, 45, 123456};
    shell::showStatusFigures(figures);
    expectRow(2, 14, "32767   ", 0x1E);
    expectRow(2, 38, "1234   ", 0x1E);
    expectRow(2, 70, "200   ", 0x1E);
    expectRow(3, 70, "123456   ", 0x1E);
    figures = {32, 1, 200, 999, 45, 123};  // "Total K:" from six characters to three
    shell::showStatusFigures(figures);
    expectRow(2, 14, "32      ", 0x1E);
    expectRow(2, 38, "1      ", 0x1E);
    expectRow(3, 70, "123      ", 0x1E);  // and the old tail is gone
    figures.totalK = 5;
    figures.toRestore = 0;
    shell::showStatusFigures(figures);
    expectRow(3, 70, "5        ", 0x1E);
    EXPECT_EQ(ui::cellAt(3, 79).ch, 0xB3);  // the box is untouched
    figures.totalK = 12345678;  // too wide for the panel: the box still stays whole
    shell::showStatusFigures(figures);
    // 70 + 9 = 79. The eight digits and one blank fill columns 70-78, so the box's side in column
    // 79 keeps its character and 0x17.
    expectRow(3, 70, "12345678 ", 0x1E);
    EXPECT_EQ(ui::cellAt(3, 79).ch, 0xB3);
    EXPECT_EQ(ui::cellAt(3, 79).attr, 0x17);
    // Negative figures keep their minus sign and get the same trailing blanks.
    figures = {-5, 0, 0, 0, 0, -1};
    shell::showStatusFigures(figures);
    expectRow(2, 14, "-5   ", 0x1E);
    expectRow(3, 70, "-1     ", 0x1E);
}

// The stray line on row 9 makes the banner prove that it overwrites what was there. Each inner
// column of rows 8-12 must be a blank or a 0xFE cell in 0x1F. The first mark may be no earlier
// than column 5, and a row's span may be no wider than 70.
TEST_F(MainScreen, BannerAndVersion) {
    shell::showCentredLine(9, 0x1F, "left over");
    shell::showProductBanner();
    for (int row = 8; row <= 12; ++row) {
        int first = -1, last = -1;
        for (int c = 1; c <= 78; ++c) {
            ui::Cell cell = ui::cellAt(row, c);
            if (cell.ch == ' ') continue;
            EXPECT_EQ(cell.ch, 0xFE) << row << "," << c;
            EXPECT_EQ(cell.attr, 0x1F) << row << "," << c;
            if (first < 0) first = c;
            last = c;
        }
        EXPECT_GE(first, 5) << row;
        EXPECT_LE(last - first + 1, 70) << row;
    }
    // "Version 1.01" has 12 characters and starts at column 34. Row 14 between the banner and the
    // version stays blank.
    expectRow(15, 34, "Version 1.01", 0x1F);
    expectRow(14, 1, std::string(78, ' '), 0x17);
}

// Every start column here fits (81 - length) / 2. "First Line" (10) starts at 35 and "Second" (6)
// at 37. The 45-character hint starts at 18, so an odd spare column goes on the left.
TEST_F(MainScreen, MessageLineAndCentredLines) {
    shell::showMessage("First Line", "Second");
    expectRow(22, 35, "First Line", 0x1E);
    expectRow(23, 37, "Second", 0x1E);
    // An empty first text blanks inner row 22 in the box colour 0x17 rather than leaving the old
    // message.
    shell::showMessage("", "Press <F1> At Any Time To View On-Disk Manual");
    expectRow(22, 1, std::string(78, ' '), 0x17);
    expectRow(23, 18, "Press <F1> At Any Time To View On-Disk Manual", 0x1E);
    shell::showCentredLine(10, 0x1F, "Processing Data File");  // 20: from column 30
    expectRow(10, 30, "Processing Data File", 0x1F);
    // Clearing the work area blanks its inner columns but keeps the box side in column 0.
    shell::clearWorkArea();
    expectRow(10, 1, std::string(78, ' '), 0x17);
    EXPECT_EQ(ui::cellAt(10, 0).ch, 0xBA);
}

TEST_F(MainScreen, TooLongLinesStayInsideTheBoxes) {
    // A message of 79 or 200 characters (a long path in it) keeps the boxes whole: it is
    // cut to the 78 inner columns.
    const std::string path = "C:\\" + std::string(196, 'D');
    // The path has 3 + 196 = 199 characters. Both texts are longer than the 78 inner columns, so
    // rows 22-23 show only their first 78 characters, and columns 0 and 79 keep the side character
    // with 0x17.
    for (const std::string& text : {std::string(79, 'y'), path}) {
        shell::drawMainScreen();
        shell::showMessage(text.c_str(), text.c_str());
        for (int row : {22, 23}) {
            EXPECT_EQ(ui::cellAt(row, 0).ch, 0xB3) << text.size();
            EXPECT_EQ(ui::cellAt(row, 79).ch, 0xB3) << text.size();
            EXPECT_EQ(ui::cellAt(row, 79).attr, 0x17) << text.size();
            expectRow(row, 1, text.substr(0, 78), 0x1E);
        }
        // For the centred line, only the survival of both sides of row 12 is checked.
        shell::showCentredLine(12, 0x1F, text.c_str());
        EXPECT_EQ(ui::cellAt(12, 0).ch, 0xBA);
        EXPECT_EQ(ui::cellAt(12, 79).ch, 0xBA);
    }
}

}  // namespace
