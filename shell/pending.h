// pending.h - start-up and shutdown steps of the main routine whose components are
// not in the program yet. Each is a clearly marked stand-in that does nothing (or the
// least the screen needs); wiring a component in means calling it instead of the
// stand-in and deleting the stand-in here.
#pragma once

#include <cstdint>

namespace shell::pending {

// The backup alarm check: returns when the run goes on, or ends the program.
void runAlarmCheck(int16_t days);

// The manual viewer: F1 hot key, the manual file opened ("TARNWICK.DOC").
void openManual(const char* fileName);

}  // namespace shell::pending
