// Tests of the Setup menu's file-spec items as the program binds them: each reaches its
// editor on the program's catalog, and the pull-down opens again on the item with the
// cursor hidden.
#include "shell_fixture.h"

#include "catalog/catalog.h"
#include "shell/operations.h"
#include "shell/program.h"

namespace {

// A program of the test's own, its operations in the menu.
class SpecMenu : public ShellTest {
protected:
    // Points the shell's setup record at the program's own catalog before the operations are
    // built, so the edits each test checks land in program.catalog and not in some other record.
    void SetUp() override {
        ShellTest::SetUp();
        shell::useSetupRecord(&program.catalog.setup);
        ops = shell::programOperations(program);
    }
    // What the editor window shows: its top border and first entry row.
    static std::string editorTop() { return ui::textAt(8, 17, 45); }
    static std::string editorEntries() { return ui::textAt(10, 18, 43); }
    shell::Program program;
};

// The probe fires twice: first while the editor is open, then when the pull-down is back. The
// typed "*.OBJ-" ends in '-', and the last checks read that entry back as an Exclude. It becomes
// entry 2 after the two entries already shown, so the count is 3.
TEST_F(SpecMenu, GlobalFileSpecsEditsTheGlobalList) {
    std::string top, entries;
    bool reopenedOnItem = false, cursorHidden = false;
    int probes = 0;
    probe([&] {
        if (probes++ == 0) {  // the editor
            top = editorTop();
            entries = editorEntries();
        } else {  // the pull-down again
            // The reopened pull-down shows with the item's cell at row 2 carrying attribute 0x03
            // and exactly two windows open.
            reopenedOnItem = ui::cellAt(2, 31).attr == 0x03 && ui::windowCount() == 2;
            cursorHidden = ui::cursorShape() == ui::CursorShape::Hidden;
        }
    });
    term.script({ui::altKey('S'), ui::KeyEnter, ui::KeyF9});
    term.scriptText("*.OBJ-");
    term.script({ui::KeyEnter, ui::KeyEscape, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    // The trailing Escape keys close the pull-down and then the menu bar, and runMenuBar must then
    // return nonzero.
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_NE(top.find("Configure Master File Specifications"), std::string::npos);
    // The first row of the global editor already holds the two entries "*.*" and "*.BAK-" before
    // anything is typed.
    EXPECT_EQ(entries.substr(0, 22), " *.*           *.BAK- ");
    EXPECT_TRUE(reopenedOnItem);
    EXPECT_TRUE(cursorHidden);
    const catalog::FileSpecList& global = program.catalog.dirs.globalSpecs;
    ASSERT_EQ(global.count, 3);
    EXPECT_EQ(global.specs[2], "*.OBJ");
    EXPECT_EQ(global.kinds[2], catalog::Exclude);
}

// The letter 'c' picks the compression item. That list starts empty, so the new entry is entry 0
// and an Include. The global list still holding 2 entries shows the edit went to the compression
// list only.
TEST_F(SpecMenu, CompFileSpecsEditsTheCompressionList) {
    std::string top;
    bool reopened = false;
    int probes = 0;
    probe([&] {
        if (probes++ == 0)
            top = editorTop();
        else
            reopened = ui::cellAt(4, 31).attr == 0x03 &&
                       ui::cursorShape() == ui::CursorShape::Hidden;
    });
    term.script({ui::altKey('S'), ui::charKey('c'), ui::KeyF9});
    term.scriptText("*.DOC");
    term.script({ui::KeyEnter, ui::KeyEscape, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_NE(top.find("Configure Compression File Specifications"), std::string::npos);
    EXPECT_TRUE(reopened);
    const catalog::FileSpecList& comp = program.catalog.setup.compressionSpecs;
    ASSERT_EQ(comp.count, 1);
    EXPECT_EQ(comp.specs[0], "*.DOC");
    EXPECT_EQ(comp.kinds[0], catalog::Include);
    EXPECT_EQ(program.catalog.dirs.globalSpecs.count, 2);
}

// The probe records three screens in order: the picker's top, the editor's top (index 1) and the
// picker again. C:\UTIL is added first, so it is table index 0, yet it sorts after "C:\" in the
// pick list. That is why one KeyDown reaches it.
TEST_F(SpecMenu, LocalFileSpecsPicksADirectoryThenEditsItsList) {
    catalog::DirectoryTable& dirs = program.catalog.dirs;
    catalog::createDirectoryTable(dirs, 10);
    catalog::addDirectory(dirs, "C:\\UTIL");
    catalog::addDirectory(dirs, "C:\\");
    std::vector<std::string> seen;
    bool reopened = false;
    probe([&] {
        if (seen.size() < 3)
            seen.push_back(seen.size() == 1 ? editorTop() : ui::textAt(6, 2, 18));
        else
            reopened = ui::cellAt(3, 31).attr == 0x03 &&
                       ui::cursorShape() == ui::CursorShape::Hidden;
    });
    // Setup, "Local File Specs", the pick list; C:\UTIL is second in byte order.
    term.script({ui::altKey('S'), ui::KeyDown, ui::KeyEnter, ui::KeyF9, ui::KeyDown,
                 ui::KeyEnter, ui::KeyF9});
    term.scriptText("*.TMP-");
    term.script({ui::KeyEnter, ui::KeyEscape, ui::KeyF9, ui::KeyEscape, ui::KeyF9,
                 ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    ASSERT_EQ(seen.size(), 3u);
    // The picker's top border row as captured by textAt, both times it shows.
    EXPECT_EQ(seen[0], "\xDASelect Directory\xBF");
    EXPECT_NE(seen[1].find("Directory: C:\\UTIL"), std::string::npos);
    EXPECT_EQ(seen[2], "\xDASelect Directory\xBF");  // again, until Escape
    EXPECT_TRUE(reopened);
    // Index 0 is C:\UTIL, the directory picked, and index 1 ("C:\") stays empty.
    ASSERT_EQ(catalog::localSpecsOf(dirs, 0).count, 1);
    EXPECT_EQ(catalog::localSpecsOf(dirs, 0).specs[0], "*.TMP");
    EXPECT_EQ(catalog::localSpecsOf(dirs, 0).kinds[0], catalog::Exclude);
    EXPECT_EQ(catalog::localSpecsOf(dirs, 1).count, 0);
}

// An empty directory table makes the Local item show an error instead of the picker, and ring the
// bell exactly once.
TEST_F(SpecMenu, LocalFileSpecsWithoutDirectoriesSaysSo) {
    catalog::createDirectoryTable(program.catalog.dirs, 10);
    std::string error;
    probe([&] { error = ui::textAt(12, 16, 48); });
    term.script({ui::altKey('S'), ui::KeyDown, ui::KeyEnter, ui::KeyF9, ui::KeySpace,
                 ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_NE(error.find("No Directories To Select"), std::string::npos);
    EXPECT_EQ(term.bells(), 1);
}

}  // namespace
