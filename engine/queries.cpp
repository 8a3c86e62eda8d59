// queries.cpp - the query window and Create Queries.
#include "engine/queries.h"

#include <string>
#include <vector>

#include "catalog/tagging.h"
#include "platform/ui/choice.h"
#include "platform/ui/window.h"

namespace engine {
namespace {

constexpr uint8_t WindowAttr = 0x30;
constexpr int AnswerRow = 5;
constexpr int16_t Restore = 0, Delete = 1;

// Shows a question (its first line and the path) and waits for the answer: 0 Restore,
// 1 Delete, 2 Skip, -1 Escape. The last answer is highlighted first and remembered.
int16_t ask(const ui::Window& w, const char* line, const std::string& path,
            const std::vector<ui::ChoiceItem>& choices, QueryMemory& memory) {
    ui::windowClear(w);
    ui::windowCentre(w, 1, WindowAttr, line);
    ui::windowCentre(w, 3, WindowAttr, path.c_str());
    const int answer = ui::choiceMenu(w, AnswerRow, choices, memory.lastAnswer, ui::ChoiceLook{});
    if (answer >= 0) memory.lastAnswer = static_cast<int16_t>(answer);
    return static_cast<int16_t>(answer);
}

// The directory pass: false when the user pressed Escape.
bool askDirectories(catalog::Catalog& cat, catalog::ScreenServices& screen, const ui::Window& w,
                    QueryMemory& memory) {
    const std::vector<ui::ChoiceItem> choices = {{"Restore All", 20, 'R'}, {"Delete All", 34, 'D'}, {"Skip", 48, 'S'}};
    for (int16_t dir = 0; dir < catalog::directoryCount(cat.dirs); ++dir) {
        if (catalog::directoryAllQueries(cat.files, dir) == 0) continue;
        screen.showMessage("Cannot Locate Any Backed Up Files In This Directory",
                           "Use 'Skip' Option To Handle Individually");
        const int16_t answer =
            ask(w, "Cannot Find Any Files In Directory", catalog::directoryPath(cat.dirs, dir), choices, memory);
        if (answer == Restore) catalog::tagDirectoryForRestore(cat.files, dir);
        if (answer == Delete) catalog::tagDirectoryForDeletion(cat.files, dir);
        screen.refreshStatusPanel();
        if (answer < 0) return false;
    }
    return true;
}

// The file pass, in table order.
void askFiles(catalog::Catalog& cat, catalog::ScreenServices& screen, const ui::Window& w, QueryMemory& memory) {
    const std::vector<ui::ChoiceItem> choices = {{"Restore", 24, 'R'}, {"Delete", 34, 'D'}, {"Skip", 44, 'S'}};
    for (int16_t row = -1; (row = catalog::findNextQuery(cat.files, static_cast<int16_t>(row + 1))) >= 0;) {
        screen.showMessage("This File Cannot Be Located. This Could Be Bacause It Has Been",
                           "Deleted Or The File Specs Have Changed To Exclude It");
        const int16_t answer = ask(w, "Cannot Find File", catalog::rowPath(cat, row), choices, memory);
        // An answer is for the whole file: a question at a later block (after Skip)
        // must not restore or delete the file without its first blocks.
        const int16_t first = catalog::firstRowOfFile(cat.files, row);
        if (answer == Restore) catalog::tagFileForRestore(cat.files, first);
        if (answer == Delete) catalog::tagFileForDeletion(cat.files, first);
        screen.refreshStatusPanel();
        if (answer < 0) return;
    }
}

}  // namespace

void answerQueries(catalog::Catalog& catalog, catalog::ScreenServices& screen, QueryMemory& memory) {
    if (catalog::countBlocks(catalog.files, catalog::Query) == 0) {
        screen.errorBox("No Queries To Answer");
        return;
    }
    ui::Window w = ui::openCentredWindow(9, 76, ui::Border::Single, WindowAttr, WindowAttr);
    ui::addShadow(w);
    ui::windowTitle(w, "Answer Queries", WindowAttr);
    if (askDirectories(catalog, screen, w, memory)) askFiles(catalog, screen, w, memory);
    ui::closeWindowsTo(w);
}

void createQueries(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    screen.showMessage("About To Recreate Any Queries Already Answered", "Press <ESCAPE> To Abort This Operation");
    if (screen.promptBox("Press <ENTER> To Create Queries", 0) != 0) return;
    catalog::recreateQueries(catalog.files);
    screen.refreshStatusPanel();
}

}  // namespace engine
