// pending.cpp - stand-ins for the main routine's steps whose components come later.
#include "shell/pending.h"

namespace shell::pending {

void runAlarmCheck(int16_t) {}                                // wired later: backup alarm
void openManual(const char*) {}                               // wired later: manual viewer

}  // namespace shell::pending
