// Answering queries: the directory pass and the file pass, answers that act on whole
// files, Escape, and Create Queries. (The window that asks is the shell's.)
#include <algorithm>
#include <deque>

#include "catalog/filetable.h"
#include "catalog/tagging.h"
#include "engine/queries.h"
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

constexpr int16_t R = catalog::AnswerRestore, D = catalog::AnswerDelete, S = catalog::AnswerSkip, Escape = -1;

class Queries : public EngineTest {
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
        screen.boxes.clear();
    }
    // Answers the queries with the answers given, in order.
    void answer(std::deque<int16_t> answers = {}) {
        screen.query = [answers](catalog::QueryKind, const std::string&) mutable {
            EXPECT_FALSE(answers.empty()) << "more questions than answers";
            if (answers.empty()) return Escape;
            const int16_t next = answers.front();
            answers.pop_front();
            return next;
        };
        engine::answerQueries(cat, screen);
    }
    long asked(const char* question) const {
        return std::count(screen.messages.begin(), screen.messages.end(), std::string(question));
    }
};

TEST_F(Queries, NoQueriesNoQuestion) {
    answer();
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"No Queries To Answer"});
    EXPECT_TRUE(screen.texts(Box::Prompt).empty());
    EXPECT_EQ(screen.queriesDoneCount, 0);
}

// A directory is asked about as a whole only when all its rows are queries, two at
// least; the rest file by file. An answer at any block of a file is for all of it.
TEST_F(Queries, DirectoriesThenFilesAndAnswersForWholeFiles) {
    loseFiles();
    // TWO (two query rows) is asked about first: Skip. Then the files in table order
    // (the order of the walk): MIXED\GONE1.TXT Delete, MIXED\GONE2.TXT Skip, ONE\X.TXT
    // Restore, TWO\BIG.BIN Skip, and again at its second block: Delete.
    answer({S, D, S, R, S, D});
    EXPECT_EQ(screen.texts(Box::Prompt),
              (std::vector<std::string>{"Query Directory: C:\\TWO", "Query: C:\\MIXED\\GONE1.TXT",
                                        "Query: C:\\MIXED\\GONE2.TXT", "Query: C:\\ONE\\X.TXT",
                                        "Query: C:\\TWO\\BIG.BIN", "Query: C:\\TWO\\BIG.BIN"}));
    EXPECT_EQ(asked(DirectoryQuestion), 1);
    EXPECT_EQ(asked(FileQuestion), 5);
    EXPECT_EQ(statesOf("C:\\ONE\\X.TXT"), std::vector<uint16_t>{BackedUp | Compressible | ToRestore});
    EXPECT_EQ(statesOf("C:\\TWO\\BIG.BIN"),
              std::vector<uint16_t>(2, BackedUp | Compressible | ToDelete | ReclaimSpace));
    EXPECT_EQ(statesOf("C:\\MIXED\\GONE1.TXT"), std::vector<uint16_t>{BackedUp | Compressible | ToDelete | ReclaimSpace});
    EXPECT_EQ(statesOf("C:\\MIXED\\GONE2.TXT"), std::vector<uint16_t>{BackedUp | Compressible | Query});
    EXPECT_EQ(screen.queriesDoneCount, 1);
}

TEST_F(Queries, RestoreAtALaterBlockRestoresTheWholeFile) {
    loseFiles();
    answer({S, S, S, S, S, R});
    EXPECT_EQ(statesOf("C:\\TWO\\BIG.BIN"), std::vector<uint16_t>(2, BackedUp | Compressible | ToRestore));
}

TEST_F(Queries, EscapeEndsTheQuestions) {
    loseFiles();
    answer({D, Escape});
    EXPECT_EQ(asked(FileQuestion), 1);
    EXPECT_EQ(catalog::countFiles(cat.files, Query), 3);
    // Escape at the first directory question: no file is asked about.
    catalog::recreateQueries(cat.files);
    screen.messages.clear();
    answer({Escape});
    EXPECT_EQ(asked(DirectoryQuestion), 1);
    EXPECT_EQ(asked(FileQuestion), 0);
    EXPECT_EQ(screen.queriesDoneCount, 2);
}

TEST_F(Queries, CreateQueriesTakesAnswersBack) {
    loseFiles();
    answer({R, R, Escape});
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
