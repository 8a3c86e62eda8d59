// settings.h - the setup values the shell's screens, boxes and menus read and change
// (sound, DOS verify, the catalog name, the backup drive), behind small accessors.
//
// They belong to the SetupRecord of the run's catalog, which the program binds once at
// start (useSetupRecord). Until then, and after resetSettings, the accessors work on a
// record of the shell's own with the defaults (tests of single screens and boxes).
#pragma once

#include "catalog/setup.h"

namespace shell {

// Makes the record the one the accessors read and change (nullptr: the shell's own).
// The record must outlive its use.
void useSetupRecord(catalog::SetupRecord* setup);

// The record the accessors work on.
catalog::SetupRecord& setupRecord();

// Sound effects on (beep sounds) or off. Default on.
bool soundOn();
void setSoundOn(bool on);

// The program's DOS verify setting (saved in the catalog). Default off. Setting it
// sets the DOS verify flag too.
bool dosVerify();
void setDosVerify(bool on);

// The catalog name: at most 8 characters, upper case, default "TARNWICK".
const char* catalogName();

// Takes a catalog name as given on the command line: cut at its first ".", cut to 8
// characters, upper-cased. No other check (a path is not recognised as such); a name
// that leaves nothing keeps the current one.
void setCatalogName(const char* name);

// The drive that takes the backup disks (0 = A:).
int destDrive();

// Unbinds the record and puts the shell's own back to the defaults (tests).
void resetSettings();

}  // namespace shell
