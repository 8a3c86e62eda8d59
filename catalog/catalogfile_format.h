// catalogfile_format.h - the byte layout of the catalog file <catalogName>.DAT.
//
// All integers are little-endian two's complement; 16- and 32-bit fields are signed
// unless noted. Strings are a length followed by that many bytes, no terminating
// zero. The file is the concatenation of five sections, nothing between or after:
//
//   Header
//     12 bytes   magic "TARNWICK.DAT" (whatever the catalog name is)
//     i16        format version, written as 101; 7 and above are read
//   SetupRecord
//     i16        sourceDriveCount n (0..20)
//     n x i16    sourceDrives[0..n-1]
//     i16 x 8    destDrive, updateArchiveFlag, backupHiddenFiles, maxFiles,
//                maxDirectories, soundOn, dosVerify, saveAfterEachDisk
//                (soundOn comes before dosVerify here, unlike the record in memory)
//     masklist   compressionSpecs
//   DiskTable
//     i16        diskCount d (0..200)
//     d x i16    diskFreeK of disks 0..d-1 (-1: set up afresh at next measurement)
//     d x 40 x i16  subdirSlots, disk 0's 40 counts first, sub-directory 0 first
//   DirectoryTable
//     masklist   globalSpecs
//     i16        directory count m
//     m x        { i16 path length p (0..99), p bytes path, masklist localSpecs }
//                in index order; a file row's dirIndex refers to this order
//   FileTable
//     i16        row count r: live rows that follow (dead rows are not written)
//     i32        nextSerial
//     r x        { u8 name length L (1..12), L bytes name,
//                  i16 blockOffsetK, i16 blockSizeK, i16 dirIndex, i32 blockSerial,
//                  i16 diskIndex (-1 none), u8 diskSubdir (0..39, 0xFF none),
//                  u16 state, u16 fileTime, u16 fileDate }
//                in table order (a file's blocks adjacent, first block first)
//
//   masklist = i16 entry count k (0..12), then k x { i16 text length t (written
//              1..12, read 0..19), t bytes mask text, i16 kind (1 Include, 0 Exclude) }
//
// A reader that meets a masklist count above 12 or a text length of 20 or more stops
// reading that list and goes on from where it stands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace catalog {

constexpr char CatalogMagic[] = "TARNWICK.DAT";  // the first 12 bytes, no zero
constexpr size_t CatalogMagicSize = 12;
constexpr int16_t CatalogWriteVersion = 101;
constexpr int16_t CatalogOldestVersion = 7;
constexpr int16_t CatalogMaxDisks = 200;
constexpr int16_t CatalogMaxSourceDrives = 20;
constexpr int16_t CatalogSubdirsPerDisk = 40;
constexpr int16_t CatalogMaxPathLength = 99;  // a path of 100 bytes or more is damage
constexpr int CatalogMaxNameLength = 12;
constexpr int16_t CatalogMaxSpecEntries = 12;
constexpr int16_t CatalogMaxSpecTextRead = 19;
constexpr uint8_t CatalogNoSubdir = 0xFF;

}  // namespace catalog
