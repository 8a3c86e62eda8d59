// queries.cpp - Answer Queries and Create Queries.
#include "engine/queries.h"

#include "catalog/tagging.h"

namespace engine {
namespace {

// The directory pass: false when the user pressed Escape.
bool askDirectories(catalog::Catalog& cat, catalog::ScreenServices& screen) {
    for (int16_t dir = 0; dir < catalog::directoryCount(cat.dirs); ++dir) {
        if (catalog::directoryAllQueries(cat.files, dir) == 0) continue;
        screen.showMessage("Cannot Locate Any Backed Up Files In This Directory",
                           "Use 'Skip' Option To Handle Individually");
        const int16_t answer = screen.answerQuery(catalog::QueryKind::Directory,
                                                  media::hostPathOf(cat.host, catalog::directoryPath(cat.dirs, dir)));
        if (answer == catalog::AnswerRestore) catalog::tagDirectoryForRestore(cat.files, dir);
        if (answer == catalog::AnswerDelete) catalog::tagDirectoryForDeletion(cat.files, dir);
        screen.refreshStatusPanel();
        if (answer < 0) return false;
    }
    return true;
}

// The file pass, in table order.
void askFiles(catalog::Catalog& cat, catalog::ScreenServices& screen) {
    for (int16_t row = -1; (row = catalog::findNextQuery(cat.files, static_cast<int16_t>(row + 1))) >= 0;) {
        screen.showMessage("This File Cannot Be Located. This Could Be Bacause It Has Been",
                           "Deleted Or The File Specs Have Changed To Exclude It");
        const int16_t answer =
            screen.answerQuery(catalog::QueryKind::File, media::hostPathOf(cat.host, catalog::rowPath(cat, row)));
        // An answer is for the whole file: a question at a later block (after Skip)
        // must not restore or delete the file without its first blocks.
        const int16_t first = catalog::firstRowOfFile(cat.files, row);
        if (answer == catalog::AnswerRestore) catalog::tagFileForRestore(cat.files, first);
        if (answer == catalog::AnswerDelete) catalog::tagFileForDeletion(cat.files, first);
        screen.refreshStatusPanel();
        if (answer < 0) return;
    }
}

}  // namespace

void answerQueries(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    if (catalog::countBlocks(catalog.files, catalog::Query) == 0) {
        screen.errorBox("No Queries To Answer");
        return;
    }
    if (askDirectories(catalog, screen)) askFiles(catalog, screen);
    screen.queriesDone();
}

void createQueries(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    screen.showMessage("About To Recreate Any Queries Already Answered", "Press <ESCAPE> To Abort This Operation");
    if (screen.promptBox("Press <ENTER> To Create Queries", 0) != 0) return;
    catalog::recreateQueries(catalog.files);
    screen.refreshStatusPanel();
}

}  // namespace engine
