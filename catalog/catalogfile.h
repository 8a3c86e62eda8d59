// catalogfile.h - the catalog file on the disk: the safety copy made at start, loading,
// saving, and the copy on the master disk. The bytes are catalogcodec's; the file is
// <catalogName>.DAT in the directory that was current when the program started.
// Messages, boxes and the ways out go through the screen services given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/catalog.h"

namespace catalog {

// "<catalogName><extension>", e.g. "TARNWICK.DAT" for ".DAT".
std::string catalogFileName(const SetupRecord& setup, const char* extension);

// The catalog file <catalogName>.DAT has a companion, its host record
// <catalogName>.HST (hostrecord.h): the two are written together and read together.

// Copies <catalogName>.DAT to <catalogName>.BAK, and its host record to
// <catalogName>.HBK, when the catalog file exists and would load: a file the loader
// would refuse (a damaged one, or one its record's checksum does not match) never
// replaces the last good copy. Called after the catalog was loaded. Each copy is
// written under a temporary name and then takes the old one's place. A copy that cannot
// be made ends the program through the exception box.
void backupCatalogFile(const Catalog& catalog, ScreenServices& screen, uint8_t* buffer,
                       size_t bufferSize);

// Completes or drops a save that was cut short (a power cut between the writes): a
// catalog file and host record left whole under their temporary names take their
// places when they belong together; every other leftover is removed.
void recoverInterruptedSave(const SetupRecord& setup, uint8_t* buffer, size_t bufferSize);

// Loads <catalogName>.DAT into the catalog, sizing the tables with the overrides when
// nonzero, else with the loaded (or default) maxFiles and maxDirectories, and sets the
// DOS verify flag to the loaded setting; the disk identities come from the host record
// (none without one). A save cut short is completed first. 0 when a file was read; -1
// when there was none (the catalog keeps its defaults, with empty tables). A file that
// is there but cannot be opened or read (drive not ready, no access), or is foreign, too
// old or damaged (its host record damaged, or the record's checksum not matching), is
// refused with an error box and ends the program (exit code 0, nothing saved); more
// directories or rows than the capacities end it through the exception box.
int16_t loadCatalog(Catalog& catalog, int16_t filesOverride, int16_t dirsOverride,
                    ScreenServices& screen, uint8_t* buffer, size_t bufferSize);

// Writes the whole catalog to <catalogName>.DAT in the start directory (made current
// first), as writeCatalogFile does, replacing the old file. 0, or -1 when it could not
// be written (the old file stays) or the start directory cannot be made current again
// (nothing is written); *why, when given, then receives the DOS error of the step that
// failed.
int16_t saveCatalog(const Catalog& catalog, int startDrive, const std::string& startDirectory,
                    ScreenServices& screen, uint8_t* buffer, size_t bufferSize, int* why = nullptr);

// Saves as saveCatalog does until it succeeds or the user gives up: after a failure the
// message line says why and the hardware error box "Unable To Save Data File" offers
// Enter to try again and Escape to give up. 0 saved, -1 given up (the old file stays).
int16_t saveCatalogOrAsk(const Catalog& catalog, int startDrive, const std::string& startDirectory,
                         ScreenServices& screen, uint8_t* buffer, size_t bufferSize);

// writeCatalogFile's result when it must not replace a catalog file and one is there.
constexpr int16_t CatalogFileExists = -2;

// Writes the whole catalog to <catalogName>.DAT, and its host record to .HST, in the
// current directory of the current drive: each under a temporary name beside it
// (<catalogName>.$$$ and .$HS), flushed to the medium, and only then renamed to its own
// name, so an interruption at any moment leaves the old or the new pair whole (or one
// that loading completes). With replace false an existing <catalogName>.DAT is never
// replaced, not even one that appears while the files are written. 0; -1 when it could
// not be written (no temporary file is left; an old catalog file stays as it was);
// CatalogFileExists when replace is false and the file is there. *why, when given,
// receives the DOS error of the step that failed.
int16_t writeCatalogFile(const Catalog& catalog, bool replace, uint8_t* buffer, size_t bufferSize,
                         int* why = nullptr);

// Offers to copy <catalogName>.DAT and its host record to the root of the master disk
// in the destination drive; Escape skips it. The copies are written under temporary
// names and then take the old ones' places, so a copy that fails leaves the previous
// master copy whole. Every failure shows its message and ends only the copy.
void copyCatalogToMaster(const Catalog& catalog, ScreenServices& screen, uint8_t* buffer,
                         size_t bufferSize);

}  // namespace catalog
