// Tests of the "Select Directory" pick list and the local file-spec editor.
#include "shell/dirpick.h"

#include "tests/shell/editor_fixture.h"

namespace shell {

using namespace catalog;
namespace {

using DirPick = EditorTest;

// The list's window: rows 6..19 from column 2; inner rows 7..18 from column 3.
constexpr int Top = 6, Left = 2, Bottom = 19, FirstRow = 7, Column = 3;

// Creates the table with room for 20 directories, then adds the paths in the order given, so a
// path's index is its place in the list. For example, "C:\A\B" third in the first test comes back
// as index 2.
DirectoryTable tableOf(std::initializer_list<const char*> paths) {
    DirectoryTable t;
    createDirectoryTable(t, 20);
    for (const char* p : paths) addDirectory(t, p);
    return t;
}

// The row of the highlight bar (attribute 0x03 in the first inner column), or -1.
int litRow() {
    // Only the inner rows are scanned, 7 through 18, because Bottom is the frame row. If no cell
    // in the first inner column has the bar's attribute, the result is -1, as when no list is
    // drawn.
    for (int r = FirstRow; r < Bottom; ++r) {
        if (ui::cellAt(r, Column).attr == 0x03) return r;
    }
    return -1;
}

// The probe runs when the scripted F9 is read, before Down Down Enter, so it captures the list as
// first drawn. Paths are ordered by bytes: "C:\AB" comes before "C:\A\B" because 'B' (0x42) is
// less than '\' (0x5C). Two Downs from "C:\" therefore land on "C:\A\B".
TEST_F(DirPick, ShowsThePathsInByteOrderAndReturnsTheirIndexes) {
    DirectoryTable t = tableOf({"C:\\UTIL", "C:\\DOS", "C:\\A\\B", "C:\\", "C:\\AB"});
    std::vector<std::string> shown;
    std::string top;
    int corner = 0;
    probe([&] {
        // Six rows are read for five entries, so the sixth must be blank. Each row is padded to 16
        // columns.
        for (int r = FirstRow; r < FirstRow + 6; ++r) shown.push_back(ui::textAt(r, Column, 16));
        top = ui::textAt(Top, Left, 18);
        corner = ui::cellAt(Bottom, 19).ch;
    });
    term.script({ui::KeyF9, ui::KeyDown, ui::KeyDown, ui::KeyEnter});
    EXPECT_EQ(selectDirectory(t), 2);  // C:\A\B, added third
    const std::vector<std::string> order = {"C:\\",    "C:\\AB",   "C:\\A\\B",
                                            "C:\\DOS", "C:\\UTIL", ""};
    ASSERT_EQ(shown.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(shown[i], order[i] + std::string(16 - order[i].size(), ' ')) << i;
    }
    // The title needs 16 columns: the window is widened from w + 3 = 10 to 19.
    EXPECT_EQ(top, "\xDASelect Directory\xBF");
    EXPECT_EQ(corner, 0xD9);
    // The fixture's 0x17 attribute at the window's top-left corner shows that what the window
    // covered has been put back.
    EXPECT_EQ(ui::windowCount(), 0);
    EXPECT_EQ(ui::cellAt(Top, Left).attr, 0x17);
    // pickPosition keeps the chosen entry, 2, and the next call starts there.
    EXPECT_EQ(t.pickPosition, 2);
}

// The longest path here is 30 characters, so the right frame column is 33. Reading 32 columns from
// column 2 covers the top frame, and the 16-character title sits at offset (32 - 16) / 2 = 8. The
// bar spans the whole inner width, from column 3 to column 32.
TEST_F(DirPick, WindowLooks) {
    const std::string longest = "C:\\" + std::string(27, 'P');  // w = 30
    DirectoryTable t = tableOf({"C:\\", longest.c_str()});
    uint8_t border = 0, plain = 0, bar = 0, barEnd = 0;
    int corner = 0, title = -1;
    probe([&] {
        border = ui::cellAt(Top, Left).attr;
        corner = ui::cellAt(Bottom, 33).ch;
        title = static_cast<int>(ui::textAt(Top, Left, 32).find("Select Directory"));
        bar = ui::cellAt(FirstRow, Column).attr;
        barEnd = ui::cellAt(FirstRow, 32).attr;
        plain = ui::cellAt(FirstRow + 1, Column).attr;
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    EXPECT_EQ(selectDirectory(t), -1);
    EXPECT_EQ(border, 0x30);
    EXPECT_EQ(corner, 0xD9);  // right column w + 3
    EXPECT_EQ(title, 8);      // centred in 32 columns
    EXPECT_EQ(bar, 0x03);
    EXPECT_EQ(barEnd, 0x03);
    EXPECT_EQ(plain, 0x30);
}

// The first call has no F9, so it records no row. The later calls start on rows 9 and 8 in turn.
// Escape sets pickPosition to -1, so the fourth call starts on row 7.
TEST_F(DirPick, RemembersThePositionAndStartsOverAfterEscape) {
    DirectoryTable t = tableOf({"C:\\", "C:\\DOS", "C:\\UTIL"});
    std::vector<int> lit;
    probe([&] { lit.push_back(litRow()); });
    term.script({ui::KeyEnd, ui::KeyEnter});
    EXPECT_EQ(selectDirectory(t), 2);
    term.script({ui::KeyF9, ui::KeyUp, ui::KeyEnter});  // starts on C:\UTIL
    EXPECT_EQ(selectDirectory(t), 1);
    term.script({ui::KeyF9, ui::KeyEscape});  // starts on C:\DOS
    EXPECT_EQ(selectDirectory(t), -1);
    EXPECT_EQ(t.pickPosition, -1);
    term.script({ui::KeyF9, ui::KeyEnter});  // starts on the first entry again
    EXPECT_EQ(selectDirectory(t), 0);
    EXPECT_EQ(lit, (std::vector<int>{FirstRow + 2, FirstRow + 1, FirstRow}));
}

// 3 is one past the last index for three entries, and 200 and -5 are also out of range. Each opens
// on the first row, and Enter returns 0.
TEST_F(DirPick, APositionOutsideTheTableStartsOnTheFirstEntry) {
    DirectoryTable t = tableOf({"C:\\", "C:\\DOS", "C:\\UTIL"});
    for (int16_t remembered : {int16_t{3}, int16_t{200}, int16_t{-5}}) {
        t.pickPosition = remembered;
        int lit = -1;
        probe([&] { lit = litRow(); });
        term.script({ui::KeyF9, ui::KeyEnter});
        EXPECT_EQ(selectDirectory(t), 0) << remembered;
        EXPECT_EQ(lit, FirstRow) << remembered;
    }
}

// With no keys, Enter picks the first entry shown, which is C:\A at index 4, because the list is
// sorted by path.
TEST_F(DirPick, IndexesFollowTheDirectoriesAfterRemoves) {
    DirectoryTable t = tableOf({"C:\\E", "C:\\D", "C:\\C", "C:\\B", "C:\\A"});
    term.script({ui::KeyEnter});
    EXPECT_EQ(selectDirectory(t), 4);  // C:\A first
    removeDirectory(t, 4);
    removeDirectory(t, 1);  // C:\D: now C:\E 0, C:\C 1, C:\B 2
    const struct { int downs; int16_t index; const char* path; } cases[] = {
        {0, 2, "C:\\B"}, {1, 1, "C:\\C"}, {2, 0, "C:\\E"}};
    for (const auto& c : cases) {
        // Home moves the bar to the top whatever pickPosition holds, so the Downs are counted from
        // C:\B.
        t.pickPosition = 0;
        term.script({ui::KeyHome});
        for (int i = 0; i < c.downs; ++i) term.script({ui::KeyDown});
        term.script({ui::KeyEnter});
        const int16_t index = selectDirectory(t);
        EXPECT_EQ(index, c.index) << c.downs;
        EXPECT_EQ(directoryPath(t, index), c.path);
    }
}

// Space dismisses the message box. The table created with capacity 10 and the one never created
// both give -1 and leave no window.
TEST_F(DirPick, AnEmptyTableSaysSoAndReturnsNoIndex) {
    DirectoryTable t;
    createDirectoryTable(t, 10);
    std::vector<std::string> said;
    probe([&] { said.push_back(ui::textAt(12, 16, 48)); });
    term.script({ui::KeyF9, ui::KeySpace});
    EXPECT_EQ(selectDirectory(t), -1);
    EXPECT_EQ(ui::windowCount(), 0);
    DirectoryTable uncreated;  // capacity 0 before the catalog is loaded
    term.script({ui::KeyF9, ui::KeySpace});
    EXPECT_EQ(selectDirectory(uncreated), -1);
    ASSERT_EQ(said.size(), 2u);
    for (const std::string& box : said) EXPECT_NE(box.find("No Directories To Select"), std::string::npos) << box;
}

// By the w + 3 rule, a 93-character path would put the right column at 96. Instead the window
// stops at column 79, the path is cut at column 78, and the side frame sits in column 79.
TEST_F(DirPick, AVeryLongPathStaysOnTheScreen) {
    DirectoryTable t = tableOf({"C:\\", ("C:\\" + std::string(90, 'X')).c_str()});
    int corner = 0;
    std::string second;
    probe([&] {
        corner = ui::cellAt(Bottom, 79).ch;
        second = ui::textAt(FirstRow + 1, 75, 5);
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    EXPECT_EQ(selectDirectory(t), -1);
    EXPECT_EQ(corner, 0xD9);
    EXPECT_EQ(second, "XXXX\xB3");
}

TEST_F(DirPick, EditLocalSpecsPicksEditsAndPicksAgainUntilEscape) {
    Catalog cat;
    createDirectoryTable(cat.dirs, 10);
    addDirectory(cat.dirs, "C:\\UTIL");
    addDirectory(cat.dirs, "C:\\");
    std::vector<std::string> seen;
    probe([&] {
        seen.push_back(ui::textAt(8, 17, 45) + "|" + std::to_string(litRow()));
    });
    term.script({ui::KeyDown, ui::KeyEnter, ui::KeyF9});  // C:\UTIL
    term.scriptText("*.TMP-");
    term.script({ui::KeyEnter, ui::KeyEscape, ui::KeyF9, ui::KeyEscape});
    editLocalSpecs(cat);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("Directory: C:\\UTIL"), std::string::npos);
    EXPECT_EQ(seen[1].substr(seen[1].find('|')), "|" + std::to_string(FirstRow + 1));
    // C:\UTIL is index 0 because it was added first, even though it is shown second. The trailing
    // '-' typed earlier is stored as the Exclude kind, not as part of the spec.
    const FileSpecList& util = localSpecsOf(cat.dirs, 0);
    ASSERT_EQ(util.count, 1);
    EXPECT_EQ(util.specs[0], "*.TMP");
    EXPECT_EQ(util.kinds[0], Exclude);
    EXPECT_EQ(localSpecsOf(cat.dirs, 1).count, 0);
    // The global list keeps its two entries, so a local edit changes only the picked directory's
    // list.
    EXPECT_EQ(cat.dirs.globalSpecs.count, 2);
    EXPECT_EQ(ui::windowCount(), 0);
}

}  // namespace
}  // namespace shell
