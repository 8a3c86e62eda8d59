// boxes.cpp - the red and cyan boxes, the beep, the key wait and the critical-error
// box.
#include "shell/boxes.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/terminal.h"
#include "platform/ui/window.h"
#include "shell/application.h"
#include "shell/settings.h"

namespace shell {

namespace {

constexpr uint8_t RedAttr = 0x4F;
constexpr uint8_t CyanAttr = 0x30;
// The 50-column width leaves 48 columns between the borders, which is why messages are cut to
// RedMessageWidth.
constexpr int RedWidth = 50;
constexpr int RedMessageWidth = 48;

// Indexed by the low byte of a DOS critical-error code; entries 13 and 14 are the reserved codes.
constexpr const char* CriticalTexts[16] = {
    "Disk Is Write Protected", "Unknown Unit",     "Drive Not Ready",    "Unknown Command",
    "Data Error (CRC)",        "Bad Request",      "Seek Error",         "Unknown Media Type",
    "Sector Not Found",        "Printer Out Of Paper", "Write Fault",    "Read Fault",
    "General Failure",         "Reserved",         "Reserved",           "Invalid Disk Change"};

// Makes a hot key do nothing for the life of the object (the key is used up and the
// wait goes on), then puts its action back.
class HotKeySilenced {
public:
    // The current action is saved before the no-op is installed, and the destructor puts it back
    // on any way out of the scope; copying is deleted so that the restore happens exactly once.
    explicit HotKeySilenced(uint16_t key) : key_(key), saved_(ui::hotKeyAction(key)) {
        ui::setHotKey(key_, [] {});
    }
    ~HotKeySilenced() { ui::setHotKey(key_, saved_); }
    HotKeySilenced(const HotKeySilenced&) = delete;
    HotKeySilenced& operator=(const HotKeySilenced&) = delete;

private:
    uint16_t key_;
    std::function<void()> saved_;
};

ui::Window openCyanBox(const char* message) {
    int length = static_cast<int>(std::strlen(message));
    // Width is the length plus 4 for the two borders and a blank column on each side: "Insert
    // Disk" (11) gives a 15-column box, and the 74-character cap keeps it at most 78 columns.
    if (length > 74) length = 74;
    ui::Window w = ui::openCentredWindow(3, length + 4, ui::Border::Single, CyanAttr, CyanAttr);
    ui::addShadow(w);
    ui::putTextN(ui::screenRow(w, 0), ui::screenColumn(w, 1), CyanAttr, message, length);
    return w;
}

// Beeps and waits until Enter (0) or Escape (-1); other keys start over.
int16_t enterOrEscape(bool beepFirst) {
    if (beepFirst) beep();
    // Only Enter or Escape leaves the loop; every other key beeps and the wait starts again.
    for (;;) {
        uint16_t key = waitKey();
        if (key == ui::KeyEnter) return 0;
        if (key == ui::KeyEscape) return -1;
        beep();
    }
}

// A red box that takes Enter (0) or Escape (-1) after its beep.
int16_t enterOrEscapeBox(const char* title, const char* message, const char* hint) {
    // The hint starts 3 columns right of the left border, so the longer Enter/Escape hint fits in
    // the bottom border.
    openRedBox(7, title, message, 3, hint);
    const int16_t result = enterOrEscape(true);
    closeBox();
    return result;
}

void anyKeyBox(const char* title, const char* message) {
    openRedBox(7, title, message, 13, "Press Any Key To Continue");
    beep();
    waitKey();
    closeBox();
}

}  // namespace

ui::Window openRedBox(int rows, const char* title, const char* message, int offset,
                      const char* hint) {
    ui::Window w = ui::openCentredWindow(rows, RedWidth, ui::Border::Single, RedAttr, RedAttr);
    ui::addShadow(w);
    ui::windowTitle(w, title, RedAttr);
    // A null message is shown as an empty line rather than dereferenced.
    std::string text(message ? message : "");
    if (static_cast<int>(text.size()) > RedMessageWidth) text.resize(RedMessageWidth);
    ui::windowCentre(w, 2, RedAttr, text.c_str());
    // A null hint leaves the bottom border plain, as criticalErrorBox needs.
    if (hint) ui::windowBottomText(w, offset, hint, RedAttr);
    return w;
}

void errorBox(const char* message) { anyKeyBox("E R R O R", message); }

void warningBox(const char* message) { anyKeyBox("W A R N I N G", message); }

int16_t confirmBox(const char* message) {
    return enterOrEscapeBox("W A R N I N G", message, "Press <ENTER> To Continue Or <ESCAPE> To Abort");
}

int16_t hardwareErrorBox(const char* message) {
    return enterOrEscapeBox("HARDWARE ERROR", message, "Press <ENTER> To Retry Or <ESCAPE> To Abort");
}

void exceptionBox(const char* message) {
    openRedBox(7, "E X C E P T I O N", message, 8, "Press Any Key To Abort MORVANTA Plus");
    beep();
    waitKey();
    closeBox();
    // The console is stopped before the usage text, so that text goes to standard error with the
    // start-up screen back in place.
    ui::stopConsole();
    printUsage();
    exitProgram(1);
}

int16_t promptBox(const char* message, int16_t beepFirst) {
    openCyanBox(message);
    int16_t result = enterOrEscape(beepFirst != 0);
    closeBox();
    return result;
}

void noticeBox(const char* message) {
    openCyanBox(message);
    // No key wait follows, so the screen is presented here for the box to be seen while the caller
    // works.
    ui::present();
}

void closeBox() { ui::closeWindow(); }

void beep() {
    // With sound off there is neither bell nor pause, so the box appears without the
    // quarter-second delay.
    if (!soundOn()) return;
    ui::bell();
    ui::pause(250);
}

uint16_t waitKey() { return ui::waitFreshKey(); }

const char* criticalErrorText(int code) {
    // Only the low byte counts: a code of 0x0102 shows "Drive Not Ready", and 0x0110 shows
    // "Unknown Device Error".
    int low = code & 0xFF;
    return low < 16 ? CriticalTexts[low] : "Unknown Device Error";
}

int16_t criticalErrorBox(int code, catalog::ScreenServices& screen) {
    // Eight rows leave room for the retry line on inner row 4 below the message on row 2, so no
    // bottom-border hint is given.
    ui::Window w = openRedBox(8, "Hardware Error", criticalErrorText(code), 0, nullptr);
    ui::windowCentre(w, 4, RedAttr, "Press Any Key To Retry Or <ESCAPE> To Abort");
    // F1 stays silenced until the function returns, after the box is closed.
    HotKeySilenced noManual(ui::KeyF1);
    beep();
    uint16_t key = waitKey();
    closeBox();
    // Any key but Escape means retry and leaves the abort flag alone.
    if (key != ui::KeyEscape) return 0;
    // The flag is set before -1 is returned, so the caller of the failing file call can see that
    // the user gave up.
    screen.setHardwareAbort(1);
    return -1;
}

}  // namespace shell
