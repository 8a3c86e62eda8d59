// runwindows.cpp - the target directory window and the query window.
#include "shell/runwindows.h"

#include <vector>

#include "engine/restore.h"
#include "platform/ui/choice.h"
#include "platform/ui/form.h"
#include "shell/boxes.h"
#include "shell/screen.h"

namespace shell {
namespace {

constexpr uint8_t WindowAttr = 0x30;
constexpr uint8_t FieldAttr = 0x1F;
constexpr int AnswerRow = 5;

}  // namespace

// Acceptance of the form (0) leads to checks; any other result ends the loop and leaves result at
// -1. A refused text stays in the field, so the next pass of runForm starts from what the user
// typed.
int16_t askTargetDirectory(const std::string& initial, int backupDrive, std::string* directory) {
    constexpr int Rows = 5, Columns = 61, FieldWidth = 56;
    ui::Window w = ui::openCentredWindow(Rows, Columns, ui::Border::Single, WindowAttr, WindowAttr);
    ui::addShadow(w);
    ui::windowTitle(w, "Please Enter Directory To Restore Files To", WindowAttr);
    std::vector<ui::FormField> fields(1);
    fields[0].row = 1;
    fields[0].column = 2;
    fields[0].picture = std::string(FieldWidth, 'P');
    fields[0].text = initial;
    int16_t result = -1;
    while (ui::runForm(w, fields, FieldAttr) == 0) {
        std::string typed = fields[0].text;
        // Trailing blanks of the field are dropped before checking. An all-blank field makes
        // find_last_not_of return npos, and npos + 1 wraps to 0, so the whole text is erased.
        typed.erase(typed.find_last_not_of(' ') + 1);
        const bool valid = engine::normaliseTargetDirectory(typed, directory) == 0;
        // The drive letter of the normalised path is compared with backupDrive. For example,
        // "B:\DATA" gives 'B' - 'A' = 1, so with backupDrive 1 it is refused.
        if (valid && (*directory)[0] - 'A' != backupDrive) {
            result = 0;
            break;
        }
        // Only a valid path on the backup drive gets the extra explanation on the message line;
        // every refusal gets the "Invalid Directory" box.
        if (valid) showMessage("", "Nothing Is Restored Onto The Backup Drive");
        errorBox("Invalid Directory");
    }
    ui::closeWindowsTo(w);
    return result;
}

// The window is opened only at the first question, and open_ keeps it for later calls until
// close().
int16_t QueryWindow::ask(catalog::QueryKind kind, const std::string& path) {
    if (!open_) {
        window_ = ui::openCentredWindow(9, 76, ui::Border::Single, WindowAttr, WindowAttr);
        ui::addShadow(window_);
        ui::windowTitle(window_, "Answer Queries", WindowAttr);
        open_ = true;
    }
    const bool directory = kind == catalog::QueryKind::Directory;
    // The choice lists are built once. The value returned is the index of the chosen item, so the
    // order Restore, Delete, Skip is what the caller receives.
    static const std::vector<ui::ChoiceItem> directoryChoices = {
        {"Restore All", 20, 'R'}, {"Delete All", 34, 'D'}, {"Skip", 48, 'S'}};
    static const std::vector<ui::ChoiceItem> fileChoices = {{"Restore", 24, 'R'}, {"Delete", 34, 'D'}, {"Skip", 44, 'S'}};
    // The window is cleared on each question so that a longer path from the previous query leaves
    // no tail.
    ui::windowClear(window_);
    ui::windowCentre(window_, 1, WindowAttr, directory ? "Cannot Find Any Files In Directory" : "Cannot Find File");
    ui::windowCentre(window_, 3, WindowAttr, path.c_str());
    const int answer = ui::choiceMenu(window_, AnswerRow, directory ? directoryChoices : fileChoices, lastAnswer_,
                                      ui::ChoiceLook{});
    // Escape (-1) keeps the previous highlight. Both kinds share lastAnswer_, which is an index
    // 0-2 valid in either list.
    if (answer >= 0) lastAnswer_ = static_cast<int16_t>(answer);
    return static_cast<int16_t>(answer);
}

void QueryWindow::close() {
    if (open_) ui::closeWindowsTo(window_);
    // The flag is reset even when nothing was open, so the next ask opens a fresh window.
    open_ = false;
}

}  // namespace shell
