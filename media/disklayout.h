// disklayout.h - what a backup disk looks like and how tarnwick prepares and
// recognises one.
//
// Layout of a backup disk (the root of the destination drive):
//   marker file   <catalogName>.<N>, normal attributes: the disk is disk N (disk index
//                 + 1) of the set that belongs to the catalog <catalogName>. It holds
//                 one line, "DISK <N> ID <16 hex digits>", the disk's identity: a
//                 random number drawn each time a disk is prepared, which the catalog
//                 keeps so that only this set's disk N is taken as disk N. A marker
//                 without it (an older disk) is known by its name alone.
//   0 ... n-1     numbered sub-directories (n = 12, 20 or 40 by the free space of the
//                 blank disk) holding the block files
//   <s>\<serial>  a block file: sub-directory s, named by the block's serial number, both
//                 in decimal without leading zeros and without extension (A:\3\417)
// See docs/backup-disk.md.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "media/disktable.h"

namespace media {

// The root of a drive: "A:\\" for drive 0.
std::string driveRoot(int drive);

// The path of a block file: "A:\3\417" for drive 0, sub-directory 3, serial 417.
std::string blockFilePath(int drive, int subdir, int32_t serial);

// The path of the marker file of disk index `disk` in the root of the drive:
// "A:\TARNWICK.3" for disk index 2 of the catalog TARNWICK.
std::string markerFilePath(int drive, const char* catalogName, int16_t disk);

// Whether the disk in the drive is blank: no ordinary file and no sub-directory in its
// root (hidden and system files and the volume label do not count).
// 0 blank, -1 not blank, -2 the drive could not be searched.
int16_t isDiskBlank(int drive);

// Prepares the blank disk in the drive as disk index `disk` of the set: its marker
// file, then (when the disk has at least 322K free, measured with the marker still
// empty) the table entry, the numbered sub-directories and a new identity, written into
// the marker and kept in the table. 0 prepared (also when too small: the table then has
// no entry for it), -1 not blank, -2 a file or directory could not be created or
// written.
int16_t prepareNewDisk(DiskTable& table, int16_t disk, int drive, const char* catalogName);

// The identity the marker file at path holds; NoIdentity when it holds none (empty, or
// a text that is not a marker line) or cannot be read.
DiskIdentity readMarkerIdentity(const std::string& path);

// identifyDisk's answer for a disk taken by its marker file's name alone: the catalog
// keeps no identity for the disk, or the marker holds none. Such a disk is disk N, but
// nothing the catalog does not name may be removed from it.
constexpr int16_t DiskKnownByNameOnly = 1;

// Whether the disk in the drive is disk index `disk` of the catalog's set. 0 it is: its
// marker file is there and holds the identity the table keeps for the disk;
// DiskKnownByNameOnly when the marker is there and there is no identity to compare;
// -1 it is not (no marker, or the marker names another disk: another set's, or an
// older disk of this set); -2 the drive could not be searched.
int16_t identifyDisk(const DiskTable& table, int16_t disk, int drive, const char* catalogName);

// The serial a block file's name stands for: its decimal digits, without a leading zero
// (but "0"), within 31 bits; -1 for any other name ("17.OLD", "0017", "A").
int32_t serialOfBlockName(const char* name);

// Calls visit with the DOS path of every ordinary file in the numbered sub-directories
// 0 to 39 of the disk in the drive given as text ("B:"), sub-directories in numeric
// order and files in directory order; missing sub-directories are passed over. This is
// how the command-line tools read a disk without the catalog. 0 when every
// sub-directory could be listed; -1 (lastError set) when a listing failed otherwise (a
// device error, the disk taken out), the walk ending there.
int forEachBlockFile(const std::string& drive, const std::function<void(const std::string& path)>& visit);

}  // namespace media
