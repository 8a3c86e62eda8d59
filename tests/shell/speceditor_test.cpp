// Tests of the file-spec editor's window on the screen (window, entries' places,
// field, keys).
#include "shell/speceditor.h"

#include "catalog/specedit.h"
#include "tests/shell/editor_fixture.h"
#include "tests/support/speclists.h"

namespace shell {
namespace {

using catalog::Exclude;
using catalog::FileSpecList;
using catalog::Include;

using test_support::listOf;
using test_support::shown;

using SpecEditor = EditorTest;

// The editor's window: 9 x 45 centred, rows 8..16, columns 17..61.
constexpr int Top = 8, Left = 17, Bottom = 16, Right = 61;

// The twelve names have 12 characters each and alternate Include and Exclude. Three entries per
// row over four rows fill screen rows 10-13, and row 14 stays empty. The 13-column field sits on
// row Top + 7 = 15 from column Left + 16 = 33 in 0x1F, with 0x30 on both sides.
TEST_F(SpecEditor, WindowEntriesAndField) {
    FileSpecList list;
    for (int i = 0; i < 12; ++i) {
        appendSpec(list, "ABCDEFGH.X" + std::to_string(10 + i), i % 2 ? Exclude : Include);
    }
    std::vector<std::string> rows;
    uint8_t borderAttr = 0, entryAttr = 0, fieldAttr = 0, beforeField = 0, afterField = 0;
    int cursorRow = -1, cursorColumn = -1;
    probe([&] {
        for (int r = Top; r <= Bottom; ++r) rows.push_back(ui::textAt(r, Left, Right - Left + 1));
        borderAttr = ui::cellAt(Top, Left).attr;
        entryAttr = ui::cellAt(Top + 2, Left + 2).attr;
        fieldAttr = ui::cellAt(Top + 7, Left + 16).attr;
        beforeField = ui::cellAt(Top + 7, Left + 15).attr;
        afterField = ui::cellAt(Top + 7, Left + 29).attr;
        cursorRow = ui::cursorRow();
        cursorColumn = ui::cursorColumn();
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    editSpecList(list, "Configure Master File Specifications");
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].front(), '\xDA');
    EXPECT_EQ(rows[0].back(), '\xBF');
    EXPECT_EQ(rows[0].find("Configure Master File Specifications"), 4u);  // (45 - 36) / 2
    EXPECT_EQ(rows[1], "\xB3" + std::string(43, ' ') + "\xB3");
    // Three per row, 14 columns apart, from inner row 1, column 1; Exclude with "-".
    EXPECT_EQ(rows[2], "\xB3 ABCDEFGH.X10  ABCDEFGH.X11- ABCDEFGH.X12  \xB3");
    EXPECT_EQ(rows[5], "\xB3 ABCDEFGH.X19- ABCDEFGH.X20  ABCDEFGH.X21- \xB3");
    EXPECT_EQ(rows[6], "\xB3" + std::string(43, ' ') + "\xB3");
    EXPECT_EQ(rows[7].substr(16, 13), std::string(13, ' '));
    EXPECT_EQ(rows[8].front(), '\xC0');
    EXPECT_EQ(borderAttr, 0x30);
    EXPECT_EQ(entryAttr, 0x30);
    EXPECT_EQ(fieldAttr, 0x1F);
    EXPECT_EQ(beforeField, 0x30);
    EXPECT_EQ(afterField, 0x30);
    EXPECT_EQ(cursorRow, Top + 7);
    EXPECT_EQ(cursorColumn, Left + 16);
    // Escape closed the window and put back what it covered.
    EXPECT_EQ(ui::windowCount(), 0);
    // With the window closed, its corner cell shows the main screen's 0x17 again, and Escape left
    // all twelve entries.
    EXPECT_EQ(ui::cellAt(Top, Left).attr, 0x17);
    EXPECT_EQ(list.count, 12);
}

// A spec already in the list is removed when typed again, whatever its sign. So "*.OBJ-" is added,
// "*.OBJ" removes it, and a further "*.OBJ" adds it back as Include, with no bell. Each probe runs
// right after an Enter.
TEST_F(SpecEditor, TypingAddsRemovesAndAddsAgain) {
    FileSpecList list;
    std::vector<std::string> firstEntry, lists;
    probe([&] {
        firstEntry.push_back(ui::textAt(Top + 2, Left + 2, 13));
        lists.push_back(shown(list));
    });
    term.scriptText("*.OBJ-");
    term.script({ui::KeyEnter, ui::KeyF9});
    term.scriptText("*.OBJ");
    term.script({ui::KeyEnter, ui::KeyF9});
    term.scriptText("*.OBJ");
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeyEscape});
    editSpecList(list, "Caption");
    ASSERT_EQ(firstEntry.size(), 3u);
    EXPECT_EQ(firstEntry[0], "*.OBJ-       ");
    EXPECT_EQ(lists[0], "*.OBJ-");
    EXPECT_EQ(firstEntry[1], std::string(13, ' '));
    EXPECT_EQ(lists[1], "");
    EXPECT_EQ(firstEntry[2], "*.OBJ        ");
    EXPECT_EQ(lists[2], "*.OBJ");
    EXPECT_EQ(shown(list), "*.OBJ");
    EXPECT_EQ(term.bells(), 0);
}

// The field is blank after an entry is taken. End and then '-' put the sign after "*.TMP", making
// it an Exclude added behind "*.*".
TEST_F(SpecEditor, TheFieldStartsEmptyEachTimeAndTakesTheSignAtTheEnd) {
    FileSpecList list = listOf({{"*.*", Include}});
    std::string field;
    probe([&] { field = ui::textAt(Top + 7, Left + 16, 13); });
    term.scriptText("*.TMP");
    term.script({ui::KeyEnd, ui::charKey('-'), ui::KeyEnter, ui::KeyF9, ui::KeyEscape});
    editSpecList(list, "Caption");
    EXPECT_EQ(field, std::string(13, ' '));
    EXPECT_EQ(shown(list), "*.*|*.TMP-");
}

// Each of the three refused characters rings the bell and is dropped, so "A [+?*" is stored as
// "A?*".
TEST_F(SpecEditor, RefusedCharactersBeepAndAreNotStored) {
    FileSpecList list;
    // A blank, "[" and "+" are refused in a name; "?" and "*" are wildcards.
    term.scriptText("A [+?*");
    term.script({ui::KeyEnter, ui::KeyEscape});
    editSpecList(list, "Caption");
    EXPECT_EQ(shown(list), "A?*");
    EXPECT_EQ(term.bells(), 3);
}

// Enter on an empty field, on "-" alone and on "-*.*" each leaves both entries as they were.
// "*.NEW" typed and then Escaped is discarded.
TEST_F(SpecEditor, NothingChangesForEmptyOrMinusTextOrEscape) {
    FileSpecList list = listOf({{"*.*", Include}, {"*.BAK", Exclude}});
    term.script({ui::KeyEnter, ui::charKey('-'), ui::KeyEnter});
    term.scriptText("-*.*");
    term.script({ui::KeyEnter});
    term.scriptText("*.NEW");
    term.script({ui::KeyEscape});  // typed, then Escape: not taken
    editSpecList(list, "Caption");
    EXPECT_EQ(shown(list), "*.*|*.BAK-");
    EXPECT_EQ(ui::windowCount(), 0);
}

// Twelve entries is the limit. Enter on a thirteenth changes neither the count nor the last entry
// and rings no bell. Inner row 4 still ends with *.X9, *.X10 and *.X11 in their 14-column slots.
TEST_F(SpecEditor, AThirteenthEntryIsSilentlyNotAdded) {
    FileSpecList list;
    for (int i = 0; i < 12; ++i) appendSpec(list, "*.X" + std::to_string(i), Include);
    std::string lastRow;
    probe([&] { lastRow = ui::textAt(Top + 5, Left + 1, 43); });
    term.scriptText("*.NEW");
    term.script({ui::KeyEnter, ui::KeyF9, ui::KeyEscape});
    editSpecList(list, "Caption");
    EXPECT_EQ(list.count, 12);
    EXPECT_EQ(list.specs[11], "*.X11");
    EXPECT_EQ(lastRow, " *.X9          *.X10         *.X11         ");
    EXPECT_EQ(term.bells(), 0);
}

// A caption wider than the 43 inner columns starts right after the corner and is cut, so both
// corners at columns 17 and 61 stay.
TEST_F(SpecEditor, ALongCaptionIsCutInsideTheBorder) {
    FileSpecList list;
    std::string top;
    probe([&] { top = ui::textAt(Top, Left, 45); });
    term.script({ui::KeyF9, ui::KeyEscape});
    editSpecList(list, "Directory: C:\\A VERY LONG PATH\\WITH\\MANY\\LEVELS\\BELOW");
    EXPECT_EQ(top.front(), '\xDA');
    EXPECT_EQ(top.back(), '\xBF');
    EXPECT_EQ(top.substr(1, 11), "Directory: ");
}

}  // namespace
}  // namespace shell
