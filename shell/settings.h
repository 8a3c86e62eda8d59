// settings.h - the setup values the shell reads and changes (sound, DOS verify, the
// catalog name) and the catalog figures of the status panel, behind small accessors.
//
// These values belong to the SetupRecord, the FileTable and the DiskTable of the
// catalog. Until those objects are in the program, settings.cpp keeps a private
// stand-in with the SetupRecord's defaults and zero figures; the accessors are the one
// place to rewire.
#pragma once

#include <cstdint>

namespace shell {

// Sound effects on (beep sounds) or off. Default on.
bool soundOn();
void setSoundOn(bool on);

// The program's DOS verify setting (the value saved in the catalog). Default off.
// Setting it does not touch the DOS verify flag itself; the menu toggle does both.
bool dosVerify();
void setDosVerifySetting(bool on);

// The catalog name: at most 8 characters, upper case, default "TARNWICK".
const char* catalogName();

// Takes a catalog name as given on the command line: cut at its first ".", cut to 8
// characters, upper-cased. No other check (a path is not recognised as such).
void setCatalogName(const char* name);

// The six figures of the status panel.
struct StatusFigures {
    int16_t backedUp = 0, toRestore = 0, disks = 0, toAdd = 0, queries = 0;
    int32_t totalK = 0;
};
StatusFigures statusFigures();

// Where statusFigures comes from: the catalog's counts once wired (and tests); nullptr
// gives the stand-in, all zero.
void setStatusFigureSource(StatusFigures (*source)());

// Restores the stand-in defaults and the zero figures (tests).
void resetSettings();

}  // namespace shell
