// Tests of the file picker on a drive mapped to a temporary folder.
#include <filesystem>
#include <fstream>
#include <random>

#include "kit_fixture.h"
#include "platform/dos.h"
#include "platform/ui/filepick.h"

namespace fs = std::filesystem;

namespace {

class KitFilePick : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // A random number in the folder name keeps separate runs from sharing one tree, and
        // TearDown removes the whole tree again.
        top = fs::temp_directory_path() / ("filepick-" + std::to_string(std::random_device{}()));
        fs::create_directories(top / "sub");
        fs::create_directories(top / "empty");
        for (const char* name : {"sub/a.txt", "b.doc", "c.exe", ".hidden"})
            std::ofstream(top / name) << "x";
        std::string error;
        // The table maps drive C to the tree; a nonzero result stops the test at once and prints
        // the error text.
        ASSERT_EQ(dos::loadDriveTable(("C=" + top.string()).c_str(), top.string(), &error), 0)
            << error;
        // The box spans rows 6 to 18 and columns 18 to 62, so its inner area is rows 7 to 17 and
        // the 43 columns from column 19, which is what listOnNextKey reads.
        look.top = 6;
        look.left = 18;
        look.bottom = 18;
        look.right = 62;
    }
    void TearDown() override {
        fs::remove_all(top);
        KitTest::TearDown();
    }
    // The texts of the list rows (inner rows) while the next key is awaited.
    void listOnNextKey(std::vector<std::string>* rows) {
        // Each F9 press replaces the rows with a fresh snapshot, so a later press overwrites an
        // earlier one.
        ui::setHotKey(ui::KeyF9, [this, rows] {
            rows->clear();
            for (int r = 7; r < 18; ++r) {
                std::string text = ui::textAt(r, 19, 43);
                // A blank row has no non-space character, so npos plus one wraps to zero and the
                // erase empties the text, which is then skipped.
                text.erase(text.find_last_not_of(' ') + 1);
                if (!text.empty()) rows->push_back(text);
            }
        });
    }
    fs::path top;
    ui::PickListLook look;
};

TEST_F(KitFilePick, EntersSubDirectoriesAndChoosesAFile) {
    std::vector<std::string> shown, root, sub;
    // F9 is pressed again inside SUB, so F10 keeps a copy of the root snapshot before it is
    // overwritten.
    ui::setHotKey(ui::KeyF10, [&] { root = shown; });
    listOnNextKey(&shown);
    term.script({ui::KeyF9, ui::KeyF10, ui::KeyDown, ui::KeyEnter, ui::KeyF9, ui::KeyDown,
                 ui::KeyEnter});
    std::string chosen;
    EXPECT_EQ(ui::pickFile("C:\\*.*", look, &chosen), 0);
    EXPECT_EQ(chosen, "C:\\SUB\\A.TXT");
    EXPECT_EQ(root, (std::vector<std::string>{"EMPTY\\", "SUB\\", "B.DOC", "C.EXE"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"<parent>\\", "A.TXT"}));
    // No window may be left open once the picker returns.
    EXPECT_EQ(ui::windowCount(), 0);
}

TEST_F(KitFilePick, ParentGoesUpAndEscapeGivesNothing) {
    std::vector<std::string> again;
    term.script({ui::KeyDown, ui::KeyEnter, ui::KeyEnter});  // SUB\, then <parent>\ .
    std::string chosen = "unchanged";
    listOnNextKey(&again);
    term.script({ui::KeyF9, ui::KeyEscape});
    EXPECT_EQ(ui::pickFile("C:\\*.*", look, &chosen), -1);
    EXPECT_EQ(chosen, "unchanged");
    EXPECT_EQ(again, (std::vector<std::string>{"EMPTY\\", "SUB\\", "B.DOC", "C.EXE"}));
}

TEST_F(KitFilePick, MaskAndNothingToList) {
    std::vector<std::string> rows;
    listOnNextKey(&rows);
    term.script({ui::KeyF9, ui::KeyEscape});
    std::string chosen;
    EXPECT_EQ(ui::pickFile("C:\\*.DOC", look, &chosen), -1);
    EXPECT_EQ(rows, (std::vector<std::string>{"EMPTY\\", "SUB\\", "B.DOC"}));
    // An empty folder, a missing folder and an unmapped drive all give -2.
    EXPECT_EQ(ui::pickFile("C:\\EMPTY\\*.*", look, &chosen), -2);
    EXPECT_EQ(ui::pickFile("C:\\NOSUCH\\*.*", look, &chosen), -2);
    EXPECT_EQ(ui::pickFile("Q:\\*.*", look, &chosen), -2);
}

}  // namespace
