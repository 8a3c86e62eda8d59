// runwindows.h - the windows in which the user answers the runs' questions: the
// directory to restore into, and what to do about each query.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/screenservices.h"
#include "platform/ui/window.h"

namespace shell {

// The target window of "Restore Directory" ("Please Enter Directory To Restore Files
// To"), its field filled with initial: 0 and *directory set to the accepted path (as the
// catalog names directories), -1 for Escape. A text that is no full path of a mapped
// drive, or a path on backupDrive (nothing is restored onto the backup disks), gets
// "Invalid Directory" and the window asks again.
int16_t askTargetDirectory(const std::string& initial, int backupDrive, std::string* directory);

// The "Answer Queries" window: opened at the first question, kept for the next ones
// until closed; the last answer is highlighted first in the next question, for the
// whole run of the program.
class QueryWindow {
public:
    // Asks about the query (a file, or a directory whose files are all queries):
    // catalog::AnswerRestore, AnswerDelete, AnswerSkip, or -1 for Escape.
    int16_t ask(catalog::QueryKind kind, const std::string& path);
    // Closes the window (nothing when it is not open).
    void close();

private:
    bool open_ = false;
    ui::Window window_{};
    int16_t lastAnswer_ = 0;
};

}  // namespace shell
