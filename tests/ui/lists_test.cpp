// Tests of pick lists and the horizontal choice menu.
#include "kit_fixture.h"
#include "platform/ui/choice.h"
#include "platform/ui/picklist.h"

namespace {

using KitList = KitTest;

// Each list spans columns 2 to 21 and only the rows vary; with look(6, 11) the frame leaves rows 7
// to 10, the four item rows that the scroll test's End and PgUp counts rely on.
ui::PickListLook look(int top, int bottom) {
    ui::PickListLook l;
    l.top = top;
    l.left = 2;
    l.bottom = bottom;
    l.right = 21;
    l.title = "Select Directory";
    return l;
}

TEST_F(KitList, PickListShowsTitleBarAndReturnsThePosition) {
    std::vector<std::string> items = {"C:\\", "C:\\AB", "C:\\A\\B", "C:\\DOS", "C:\\UTIL"};
    std::string title, second;
    uint8_t barAttr = 0, plainAttr = 0;
    // F9 reads the screen while the list waits for a key, so the readings show position 1
    // highlighted, before Down moves the bar to 2.
    ui::setHotKey(ui::KeyF9, [&] {
        title = ui::textAt(6, 2, 20);
        second = ui::textAt(8, 3, 8);
        barAttr = ui::cellAt(8, 20).attr;
        plainAttr = ui::cellAt(7, 3).attr;
    });
    term.script({ui::KeyF9, ui::KeyDown, ui::KeyEnter});
    // The result is the position in items, counted from 0: starting on 1, Down then Enter gives 2.
    EXPECT_EQ(ui::pickList(items, look(6, 19), 1), 2);
    EXPECT_EQ(title.substr(0, 1), "\xDA");
    EXPECT_NE(title.find("Select Directory"), std::string::npos);
    EXPECT_EQ(second, "C:\\AB   ");
    // Row 8 holds the second item, the highlighted one, so column 20, the last inside the frame,
    // shows that the bar's attribute spans the full width.
    EXPECT_EQ(barAttr, 0x03);
    EXPECT_EQ(plainAttr, 0x30);
    // Closing the list removes its window and puts back the cells it covered.
    EXPECT_EQ(ui::windowCount(), 0);
    EXPECT_EQ(ui::cellAt(6, 2).attr, 0x17);  // what it covered is back
}

TEST_F(KitList, PickListScrollsClampsAndLeavesWithEscape) {
    std::vector<std::string> items;
    for (int i = 0; i < 30; ++i) items.push_back("ITEM" + std::to_string(i));
    std::string top;
    ui::setHotKey(ui::KeyF9, [&] { top = ui::textAt(7, 3, 6); });
    // End selects 29 and scrolls so that rows 7 to 10 show items 26 to 29; Down on the last item
    // stays on 29, and PgUp moves back one page of four rows to 25.
    term.script({ui::KeyEnd, ui::KeyF9, ui::KeyDown, ui::KeyPgUp, ui::KeyEnter});
    EXPECT_EQ(ui::pickList(items, look(6, 11), 0), 25);  // 4 rows: End 29, PgUp 25
    EXPECT_EQ(top, "ITEM26");
    term.script({ui::charKey('i'), ui::KeyEscape});
    // A start position past the end (99) does not stop the list from running, and Escape gives -1.
    EXPECT_EQ(ui::pickList(items, look(6, 11), 99), -1);
    // An empty list returns -2 without reading a key, which the fixture's check on the exhausted
    // script confirms.
    EXPECT_EQ(ui::pickList({}, look(6, 11), 0), -2);
}

TEST_F(KitList, ChoiceMenuKeysAndLook) {
    ui::Window w = ui::openCentredWindow(9, 76, ui::Border::Single, 0x30, 0x30);
    std::vector<ui::ChoiceItem> items = {{"Restore", 24, 'R'}, {"Delete", 34, 'D'},
                                         {"Skip", 44, 'S'}};
    uint8_t lit = 0, letter = 0;
    ui::setHotKey(ui::KeyF9, [&] {
        // Item rows and columns are relative to the window, so screenRow and screenColumn convert
        // them before cells are read.
        lit = ui::cellAt(ui::screenRow(w, 5), ui::screenColumn(w, 34)).attr;
        letter = ui::cellAt(ui::screenRow(w, 5), ui::screenColumn(w, 24)).attr;
    });
    term.script({ui::KeyF9, ui::KeyEnter});
    EXPECT_EQ(ui::choiceMenu(w, 5, items, 1, {}), 1);
    EXPECT_EQ(lit, 0x03);
    EXPECT_EQ(letter, 0x34);
    term.script({ui::KeyRight, ui::KeyRight, ui::KeyEnter});  // wraps: 2 -> 0 -> ... 1
    EXPECT_EQ(ui::choiceMenu(w, 5, items, 2, {}), 1);
    // A letter chooses its item at once, without Enter, and the match ignores case: 's' finds the
    // item lettered 'S'.
    term.script({ui::charKey('s')});
    EXPECT_EQ(ui::choiceMenu(w, 5, items, 0, {}), 2);
    term.script({ui::KeyLeft, ui::KeyEscape});
    EXPECT_EQ(ui::choiceMenu(w, 5, items, 0, {}), -1);
    // After Escape the items are still drawn in the window.
    EXPECT_EQ(ui::textAt(ui::screenRow(w, 5), ui::screenColumn(w, 44), 4), "Skip");
}

}  // namespace
