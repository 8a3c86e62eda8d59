// programscreen.cpp - the screen services on the shell's screen and boxes.
#include "shell/programscreen.h"

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "shell/application.h"
#include "shell/boxes.h"
#include "shell/screen.h"
#include "shell/shelfdialog.h"

namespace shell {

void ProgramScreen::showMessage(const char* first, const char* second) {
    shell::showMessage(first, second);
}
void ProgramScreen::clearMessageLine() { shell::clearMessageLine(); }
void ProgramScreen::clearWorkArea() { shell::clearWorkArea(); }

void ProgramScreen::showCentredLine(int row, uint8_t attribute, const char* text) {
    shell::showCentredLine(row, attribute, text);
    ui::presentWhenDue();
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
uint16_t ProgramScreen::pollKey() { return ui::pollKey(); }
void ProgramScreen::holdDriveMotor() { shell::holdDriveMotor(); }
void ProgramScreen::releaseDriveMotor() { shell::releaseDriveMotor(); }

void ProgramScreen::allowDiskChange(bool allowed) {
    if (allowed)
        installShelfHotKey();
    else
        ui::setHotKey(ui::KeyF2, nullptr);
}

int16_t ProgramScreen::hardwareAbort() { return HardwareAbortFlag; }
void ProgramScreen::setHardwareAbort(int16_t value) { HardwareAbortFlag = value; }
void ProgramScreen::endWithException(const char* message) { shell::exceptionBox(message); }
void ProgramScreen::endProgram(int code) { shell::exitProgram(code); }

}  // namespace shell
