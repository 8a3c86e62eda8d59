// setup.h - the setup record: the general settings of tarnwick for the whole run.
//
// One instance lives for the whole program. Its stored fields are the first section
// of the catalog file; dosVerifyAtStart and catalogName are not stored. All integers
// are signed 16-bit; booleans are 0 or 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "catalog/filespecs.h"

namespace catalog {

// The most source drives the record holds.
constexpr int16_t MaxSourceDrives = 20;

struct SetupRecord {
    std::array<int16_t, MaxSourceDrives> sourceDrives{2};  // drive numbers, 0 = A:
    int16_t sourceDriveCount = 1;   // used entries of sourceDrives, 0..20
    int16_t destDrive = 0;          // the backup floppy drive (and the master disk's)
    int16_t updateArchiveFlag = 1;  // the archive attribute marks changed files
    int16_t backupHiddenFiles = 0;  // the scan also returns hidden files
    int16_t maxFiles = 4000;        // file table capacity (rows) at the next load
    int16_t maxDirectories = 300;   // directory table capacity at the next load
    int16_t dosVerify = 0;          // the DOS verify flag the program runs with
    int16_t dosVerifyAtStart = 0;   // the flag found at start; put back at the end
    int16_t soundOn = 1;            // sound effects on
    int16_t saveAfterEachDisk = 0;  // the backup run saves the catalog after each disk
    FileSpecList compressionSpecs;  // files whose blocks are compressed; empty
    std::string catalogName = "TARNWICK";  // base name of the catalog file, 1..8 chars
};

// The start of the record's life: reads the DOS verify flag into dosVerifyAtStart and
// sets the flag to dosVerify. Called once when the program creates its record.
void takeOverDosVerify(SetupRecord& setup);

// The end of the record's life: sets the DOS verify flag back to dosVerifyAtStart,
// whatever dosVerify holds.
void putBackDosVerify(const SetupRecord& setup);

// Sets dosVerify (nonzero is taken as 1) and the DOS verify flag at once.
void setDosVerify(SetupRecord& setup, int16_t on);

// Sets soundOn (nonzero is taken as 1).
void setSoundOn(SetupRecord& setup, int16_t on);

// catalogName from a command-line argument: everything from the first "." on is
// dropped, the rest cut to 8 characters and put in upper case. A drive or path in the
// argument is not treated specially. An argument that leaves nothing (empty, or
// starting with ".") keeps the current name and returns -1; otherwise 0.
int16_t setCatalogName(SetupRecord& setup, const std::string& argument);

}  // namespace catalog
