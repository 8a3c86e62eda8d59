// boxes.h - the message boxes every operation of tarnwick uses, the beep and the key
// wait. Boxes are modal and restore what they covered when they close; a box never
// takes a key typed before it was shown.
#pragma once

#include <cstdint>

#include "catalog/screenservices.h"
#include "platform/ui/window.h"

namespace shell {

// Opens a red box (50 columns, rows tall, centred, single border and inside in 0x4F,
// shadow): the title centred in the top border, the message (cut to 48 characters)
// centred on inner row 2 and, when given, the hint in the bottom border from offset
// columns right of the left border. It stays open until closeBox.
ui::Window openRedBox(int rows, const char* title, const char* message, int offset,
                      const char* hint);

// Red boxes (50 x 7, centred, messages of at most 48 characters; a longer one is cut):
// show the message, beep, wait for any key, close.
void errorBox(const char* message);
void warningBox(const char* message);

// Red box asking Enter or Escape; other keys beep and are ignored.
// 0 for Enter, -1 for Escape.
int16_t confirmBox(const char* message);

// Red "HARDWARE ERROR" box: 0 for Enter (retry), -1 for Escape (abort).
int16_t hardwareErrorBox(const char* message);

// Red "E X C E P T I O N" box: beep, wait for a key, put the start-up screen back,
// write the usage text on standard error and end the process with code 1 (a condition
// the program cannot survive is a failure).
[[noreturn]] void exceptionBox(const char* message);

// Cyan one-line box asking for Enter: beeps first when beepFirst is nonzero; other
// keys beep. 0 for Enter, -1 for Escape.
int16_t promptBox(const char* message, int16_t beepFirst);

// Cyan one-line box that stays on the screen until closeBox.
void noticeBox(const char* message);

// Closes the most recently opened box or window and restores what it covered.
void closeBox();

// Sounds the bell and waits a quarter of a second when sound is on; nothing otherwise.
void beep();

// Discards keys already typed, then waits for the next key: its BIOS code.
uint16_t waitKey();

// The text shown for a DOS critical-error code (its low byte): "Disk Is Write
// Protected" (0) ... "Invalid Disk Change" (15); "Unknown Device Error" above 15.
const char* criticalErrorText(int code);

// The critical-error box (red, 8 rows, "Hardware Error"): the text of the code and
// "Press Any Key To Retry Or <ESCAPE> To Abort", a beep, a fresh key. 0 for any key
// but Escape (retry); -1 for Escape (fail), which also sets the screen's hardware abort
// flag to 1 (cleared by callers).
// F1 does nothing while it waits: the box runs inside a failing file call, and the
// manual viewer would start file work of its own there. The platform's critical-error
// callback answers with it.
int16_t criticalErrorBox(int code, catalog::ScreenServices& screen);

}  // namespace shell
