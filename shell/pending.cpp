// pending.cpp - stand-ins for the main routine's steps whose components come later.
#include "shell/pending.h"

#include "shell/screen.h"

namespace shell::pending {

void runAlarmCheck(int16_t) {}                                // wired later: backup alarm
void setCompressionCutoff() {}                                // wired later: block files
void openManual(const char*) {}                               // wired later: manual viewer
void backupCatalogFile() {}                                   // wired later: catalog file
void loadCatalog(int16_t, int16_t) {}                         // wired later: catalog file
void saveCatalog() {}                                         // wired later: catalog file
void copyCatalogToMaster() {}                                 // wired later: catalog file
void relogAllDrives() { refreshStatusPanel(); }               // wired later: logging

}  // namespace shell::pending
