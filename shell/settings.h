// settings.h - the setup values the shell reads and changes (sound, DOS verify, the
// catalog name) and the catalog figures of the status panel, behind small accessors.
//
// These values belong to the SetupRecord, the FileTable and the DiskTable of the
// program's catalog (program.h); the accessors keep the shell's screens and menus
// independent of how the catalog stores them.
#pragma once

#include <cstdint>

namespace shell {

// Sound effects on (beep sounds) or off. Default on.
bool soundOn();
void setSoundOn(bool on);

// The program's DOS verify setting (the value saved in the catalog). Default off.
// Setting it does not touch the DOS verify flag itself.
bool dosVerify();
void setDosVerifySetting(bool on);

// The catalog name: at most 8 characters, upper case, default "TARNWICK".
const char* catalogName();

// Takes a catalog name as given on the command line: cut at its first ".", cut to 8
// characters, upper-cased. No other check (a path is not recognised as such); a name
// that leaves nothing keeps the current one.
void setCatalogName(const char* name);

// The six figures of the status panel.
struct StatusFigures {
    int16_t backedUp = 0, toRestore = 0, disks = 0, toAdd = 0, queries = 0;
    int32_t totalK = 0;
};
StatusFigures statusFigures();

// Replaces the catalog as the source of statusFigures (tests); nullptr: the catalog's
// cached counts and disk count.
void setStatusFigureSource(StatusFigures (*source)());

// Puts sound, verify and the catalog name back to their defaults and the figures
// back to the catalog (tests).
void resetSettings();

}  // namespace shell
