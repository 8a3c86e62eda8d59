// programscreen.cpp - the screen services on the shell's screen and boxes.
#include "shell/programscreen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "shell/application.h"
#include "shell/boxes.h"
#include "shell/screen.h"
#include "shell/dirpick.h"
#include "shell/shelfdialog.h"

namespace shell {
namespace {

// White on blue for every line written in the work area.
constexpr uint8_t WorkAttr = 0x1F;
constexpr int HeadingRow = 10, LoggingRow = 12, ItemRow = 14, ProgressRow = 17;
constexpr int ProgressCells = 30;
constexpr char DoneCell = static_cast<char>(0xDB);  // full block
constexpr char ToDoCell = static_cast<char>(0xB0);  // light shade

// Writes text centred on the work-area row, after blanking `blank` columns of it.
void workLine(int row, int blank, const char* text) {
    // Centring a run of `blank` spaces first wipes a longer earlier text. For example, the item
    // row blanks 74 columns and the logging path 63 before the new text goes on top.
    shell::showCentredLine(row, WorkAttr, std::string(static_cast<size_t>(blank), ' ').c_str());
    shell::showCentredLine(row, WorkAttr, text);
    ui::presentWhenDue();
}

}  // namespace

void ProgramScreen::showMessage(const char* first, const char* second) {
    shell::showMessage(first, second);
}
void ProgramScreen::clearMessageLine() { shell::clearMessageLine(); }
void ProgramScreen::clearWorkArea() { shell::clearWorkArea(); }

void ProgramScreen::showRunHeading(const char* text) {
    shell::showCentredLine(HeadingRow, WorkAttr, text);
    ui::presentWhenDue();
}

void ProgramScreen::showWorkItem(const char* text) { workLine(ItemRow, 74, text); }

void ProgramScreen::showLoggingDirectory(const char* path) {
    shell::showCentredLine(LoggingRow, WorkAttr, "Now Logging Directory:");
    workLine(ItemRow, 63, path);
}

// Example: doneK 150 and totalK 600 give filled = 150 * 30 / 600 = 7 (7.5 truncated), so 7 done
// cells and 23 to-do cells. A report of 700 is clamped to 600 and fills all 30 cells. totalK <= 0
// returns early, which avoids dividing by zero. The 64-bit product keeps done * 30 from
// overflowing for large totals.
void ProgramScreen::showProgress(int32_t doneK, int32_t totalK, const char* verb) {
    if (totalK <= 0) return;
    const int32_t done = std::clamp<int32_t>(doneK, 0, totalK);
    char figures[64];
    std::snprintf(figures, sizeof figures, "%ldK Of %ldK %s  ", static_cast<long>(done), static_cast<long>(totalK),
                  verb);
    const int filled = static_cast<int>(static_cast<int64_t>(done) * ProgressCells / totalK);
    std::string line = figures;
    line.append(static_cast<size_t>(filled), DoneCell);
    line.append(static_cast<size_t>(ProgressCells - filled), ToDoCell);
    // A shorter line must leave no trace of a longer earlier one.
    workLine(ProgressRow, 78, line.c_str());
}

void ProgramScreen::refreshStatusPanel() {
    shell::refreshStatusPanel(catalog_);
    ui::presentWhenDue();
}

void ProgramScreen::errorBox(const char* message) { shell::errorBox(message); }
void ProgramScreen::warningBox(const char* message) { shell::warningBox(message); }
int16_t ProgramScreen::confirmBox(const char* message) { return shell::confirmBox(message); }
int16_t ProgramScreen::hardwareErrorBox(const char* message) {
    return shell::hardwareErrorBox(message);
}
int16_t ProgramScreen::promptBox(const char* message, int16_t beepFirst) {
    return shell::promptBox(message, beepFirst);
}
void ProgramScreen::noticeBox(const char* message) { shell::noticeBox(message); }
void ProgramScreen::closeBox() { shell::closeBox(); }
// disk counts from 0 but is shown from 1, so disk 0 asks for "Disk No 1". The prompt beeps first.
int16_t ProgramScreen::askForDisk(int16_t disk) {
    const std::string prompt = "Please Insert Disk No " + std::to_string(disk + 1) + " And Press <ENTER>";
    return shell::promptBox(prompt.c_str(), 1);
}

int16_t ProgramScreen::askForBlankDisk(int16_t disk) {
    const std::string prompt = "Please Insert Blank Disk (No " + std::to_string(disk + 1) + ") And Press <ENTER>";
    return shell::promptBox(prompt.c_str(), 1);
}

// The picker is given the catalog's host record with the table.
int16_t ProgramScreen::pickDirectory(catalog::DirectoryTable& table) { return selectDirectory(table, &catalog_.host); }

int16_t ProgramScreen::askTargetDirectory(const std::string& initial, int backupDrive, std::string* directory) {
    return shell::askTargetDirectory(initial, backupDrive, directory);
}

int16_t ProgramScreen::answerQuery(catalog::QueryKind kind, const std::string& path) {
    return queries_.ask(kind, path);
}

void ProgramScreen::queriesDone() { queries_.close(); }

// True only when the key that pollKey returns is Escape.
bool ProgramScreen::escapePressed() { return ui::pollKey() == ui::KeyEscape; }
// The motor calls only record a flag; driveMotorHeld reports it to whoever asks.
void ProgramScreen::holdDriveMotor() { motorHeld_ = true; }
void ProgramScreen::releaseDriveMotor() { motorHeld_ = false; }
bool ProgramScreen::driveMotorHeld() const { return motorHeld_; }

// Allowing installs the F2 shelf hot key; forbidding clears F2 with a null action.
void ProgramScreen::allowDiskChange(bool allowed) {
    if (allowed)
        installShelfHotKey();
    else
        ui::setHotKey(ui::KeyF2, nullptr);
}

// Returns the value last stored by setHardwareAbort.
int16_t ProgramScreen::hardwareAbort() { return hardwareAbort_; }
void ProgramScreen::setHardwareAbort(int16_t value) { hardwareAbort_ = value; }
void ProgramScreen::endWithException(const char* message) { shell::exceptionBox(message); }
// Both end calls hand off to the shell's exception box and exitProgram.
void ProgramScreen::endProgram(int code) { shell::exitProgram(code); }

}  // namespace shell
