// Answering queries: the directory pass and the file pass, answers that act on whole
// files, the remembered last answer, Escape, and Create Queries.
#include <filesystem>

#include "catalog/filetable.h"
#include "catalog/tagging.h"
#include "engine/queries.h"
#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using catalog::BackedUp;
using catalog::Compressible;
using catalog::Query;
using catalog::ReclaimSpace;
using catalog::ToDelete;
using catalog::ToRestore;
using test_support::Box;

constexpr char FileQuestion[] = "This File Cannot Be Located. This Could Be Bacause It Has Been|"
                                "Deleted Or The File Specs Have Changed To Exclude It";
constexpr char DirectoryQuestion[] = "Cannot Locate Any Backed Up Files In This Directory|"
                                     "Use 'Skip' Option To Handle Individually";

class Queries : public EngineScreenTest {
protected:

    // ONE\X.TXT (one block) and TWO\BIG.BIN (two blocks) vanish; MIXED keeps KEPT.TXT
    // and loses GONE1 and GONE2.
    void loseFiles() {
        put("ONE/X.TXT", textBytes(100));
        put("TWO/BIG.BIN", randomBytes(400 * 1024, 2));
        put("MIXED/KEPT.TXT", textBytes(100, 1));
        put("MIXED/GONE1.TXT", textBytes(100, 2));
        put("MIXED/GONE2.TXT", textBytes(100, 3));
        log();
        ASSERT_EQ(backup(), 0);
        for (const char* file : {"ONE/X.TXT", "TWO/BIG.BIN", "MIXED/GONE1.TXT", "MIXED/GONE2.TXT"}) remove(file);
        log();
        screen.messages.clear();
    }
    void answer() { engine::answerQueries(cat, screen, memory); }
    long asked(const char* question) const {
        return std::count(screen.messages.begin(), screen.messages.end(), std::string(question));
    }

    engine::QueryMemory memory;
};

TEST_F(Queries, NoQueriesNoWindow) {
    answer();
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"No Queries To Answer"});
    EXPECT_EQ(ui::windowCount(), 0);
}

// A directory is asked about as a whole only when all its rows are queries, two at
// least; the rest file by file. An answer at any block of a file is for all of it.
TEST_F(Queries, DirectoriesThenFilesAndAnswersForWholeFiles) {
    loseFiles();
    // TWO (two query rows) is asked about first: Skip. Then the files in table order
    // (the order of the walk): MIXED\GONE1.TXT Delete, MIXED\GONE2.TXT Skip, ONE\X.TXT
    // Restore, TWO\BIG.BIN Skip, and again at its second block: Delete.
    term.script({ui::charKey('s'), ui::charKey('d'), ui::charKey('s'), ui::charKey('r'), ui::charKey('s'),
                 ui::charKey('d')});
    answer();
    EXPECT_EQ(asked(DirectoryQuestion), 1);
    EXPECT_EQ(asked(FileQuestion), 5);
    EXPECT_EQ(statesOf("C:\\ONE\\X.TXT"), std::vector<uint16_t>{BackedUp | Compressible | ToRestore});
    EXPECT_EQ(statesOf("C:\\TWO\\BIG.BIN"),
              std::vector<uint16_t>(2, BackedUp | Compressible | ToDelete | ReclaimSpace));
    EXPECT_EQ(statesOf("C:\\MIXED\\GONE1.TXT"), std::vector<uint16_t>{BackedUp | Compressible | ToDelete | ReclaimSpace});
    EXPECT_EQ(statesOf("C:\\MIXED\\GONE2.TXT"), std::vector<uint16_t>{BackedUp | Compressible | Query});
    EXPECT_EQ(memory.lastAnswer, 1);
    EXPECT_EQ(ui::windowCount(), 0);
}

TEST_F(Queries, RestoreAtALaterBlockRestoresTheWholeFile) {
    loseFiles();
    term.script({ui::charKey('s'), ui::charKey('s'), ui::charKey('s'), ui::charKey('s'), ui::charKey('s'),
                 ui::charKey('r')});
    answer();
    EXPECT_EQ(statesOf("C:\\TWO\\BIG.BIN"), std::vector<uint16_t>(2, BackedUp | Compressible | ToRestore));
}

TEST_F(Queries, TheLastAnswerIsHighlightedFirstAndEscapeEnds) {
    loseFiles();
    // Delete for TWO as a whole; the first file question then starts on Delete (window
    // of 76 columns centred: inner row 5 is screen row 14, inner column 34 column 37).
    bool deleteHighlighted = false;
    ui::setHotKey(ui::KeyF9, [&] { deleteHighlighted = ui::cellAt(14, 37).attr == 0x03 && ui::textAt(14, 37, 6) == "Delete"; });
    term.script({ui::charKey('d'), ui::KeyF9, ui::KeyEscape});
    answer();
    EXPECT_TRUE(deleteHighlighted);
    EXPECT_EQ(asked(FileQuestion), 1);
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 3);

    // Escape at the first directory question: no file is asked about.
    catalog::recreateQueries(cat.files);
    screen.messages.clear();
    term.script({ui::KeyEscape});
    answer();
    EXPECT_EQ(asked(DirectoryQuestion), 1);
    EXPECT_EQ(asked(FileQuestion), 0);
    EXPECT_EQ(memory.lastAnswer, 1);  // Escape is no answer
}

TEST_F(Queries, CreateQueriesTakesAnswersBack) {
    loseFiles();
    term.script({ui::charKey('r'), ui::charKey('r'), ui::KeyEscape});
    answer();
    ASSERT_EQ(catalog::countFiles(cat.files, ToRestore), 2);
    beforeAnswer = [](Box, const std::string&) -> int16_t { return -1; };
    engine::createQueries(cat, screen);  // Escape at the prompt: nothing changes
    EXPECT_EQ(catalog::countFiles(cat.files, ToRestore), 2);
    beforeAnswer = nullptr;
    engine::createQueries(cat, screen);
    EXPECT_EQ(screen.texts(Box::Prompt).back(), "Press <ENTER> To Create Queries");
    EXPECT_EQ(catalog::countFiles(cat.files, ToRestore), 0);
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 4);
}

}  // namespace
}  // namespace engine_test
