// catalogcodec.h - the catalog file's bytes to and from a Catalog (layout in
// catalogfile_format.h). No file I/O here: the caller reads or writes the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

// Results of decodeCatalog.
constexpr int16_t DecodeOk = 0;
constexpr int16_t DecodeNotCatalog = -1;        // the magic is wrong
constexpr int16_t DecodeOutOfDate = -2;         // version below 7
constexpr int16_t DecodeEndsEarly = -3;         // damage: the bytes end inside a field
constexpr int16_t DecodeBadDiskCount = -4;      // damage: diskCount outside 0..200
constexpr int16_t DecodeBadDriveCount = -5;     // damage: sourceDriveCount outside 0..20
constexpr int16_t DecodeBadName = -6;           // damage: name length 0 or above 12, or a zero byte
constexpr int16_t DecodeBadPath = -7;           // damage: path length outside 0..99, or a zero byte
constexpr int16_t DecodeBadDirIndex = -8;       // damage: dirIndex outside the directories
constexpr int16_t DecodeBadDiskIndex = -9;      // damage: diskIndex outside the set, not -1
constexpr int16_t DecodeBadSubdir = -10;        // damage: diskSubdir above 39, not 0xFF
constexpr int16_t DecodeBadCount = -11;         // damage: a negative directory or row count
constexpr int16_t DecodeBadCapacity = -12;      // damage: negative maxFiles or maxDirectories
constexpr int16_t DecodeTooManyDirectories = -13;  // more directories than the capacity
constexpr int16_t DecodeTooManyRows = -14;         // more rows than the capacity
constexpr int16_t DecodeHostDamaged = -15;   // damage: the host record beside it is damaged
constexpr int16_t DecodeHostMismatch = -16;  // damage: the bytes are not those its host record names

// The texts a caller shows for a decode result. For the damage codes the title is
// "Data File Is Damaged" and second names the damage; for the two capacity codes the
// title is the fatal message ("Not Enough Memory To Load Directory Data" / "... File
// Data"). Empty strings where there is nothing to show. Never null.
struct DecodeMessage {
    const char* title;
    const char* first;   // first row of the message line
    const char* second;  // second row of the message line
};
DecodeMessage decodeMessage(int16_t result);

// Appends the catalog file's bytes for the catalog to *out: version 101, every
// section in order, only the live rows of the file table.
void encodeCatalog(const Catalog& catalog, std::vector<uint8_t>* out);

// Reads a catalog file's bytes. The directory and file tables are created with the
// capacities dirsOverride and filesOverride when nonzero, else with the loaded
// maxDirectories and maxFiles. On DecodeOk the setup record's stored fields, the disk
// table, the directory table (marked for sorting) and the file table (counters stale)
// of *out are replaced; catalogName, dosVerifyAtStart, the remembered pick
// position are kept, and the DOS verify flag is not touched
// (the loader sets it). On any other result *out is left exactly as it was. Bytes
// after the file table are ignored. Every decoded row's dirIndex is below the
// directory count, its diskIndex -1 or below diskCount, its diskSubdir -1 or 0..39,
// its name 1..12 characters.
int16_t decodeCatalog(std::span<const uint8_t> bytes, int16_t filesOverride,
                      int16_t dirsOverride, Catalog* out);

}  // namespace catalog
