// hostnames.h - what DOS names and stamps cannot hold of the host's files: the host name
// of each file and folder (bytes as they are, UTF-8 or not), its permission bits and
// exact modification time, symbolic links with their target text, and empty folders.
// The catalog keeps them in its host record; each backup disk carries those of the
// files whose blocks it holds in its host-names file <catalogName>.HNS, so that a
// restore from the disks alone gives files back under their own names too. See
// docs/host-names.md.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "media/blockformat.h"
#include "platform/dos.h"

namespace media {

// What an entry is on the host.
enum class HostKind : uint8_t { File = 0, Folder = 1, Link = 2 };
// Flags of an entry.
constexpr uint8_t HostEmptyFolder = 0x01;  // a folder the walk found empty: made again on restore

// One file, folder or link, under its full DOS path ("C:\MYDO~3Q1\NOTES.TXT").
struct HostEntry {
    HostKind kind = HostKind::File;
    uint8_t flags = 0;
    std::string hostName;  // its own host name; empty when that is exactly its DOS name
    uint32_t mode = 0;     // permission bits (07777)
    int64_t seconds = 0;   // modification time
    int32_t nanoseconds = 0;
    uint64_t size = 0;     // bytes (files)
    std::string target;    // a link's target text
};

// Every entry, by its full DOS path.
using HostNames = std::map<std::string, HostEntry>;

// The CRC-32 (the polynomial of zip and PNG) of the bytes.
uint32_t crc32Of(std::span<const uint8_t> bytes);

// Appends the entries' bytes to *out (layout in docs/host-names.md).
void encodeHostNames(const HostNames& names, std::vector<uint8_t>* out);

// Reads entries' bytes into *out (replacing what it held): 0, or -1 when the bytes are
// cut short or hold an entry no writer makes (*out then unchanged).
int16_t decodeHostNames(std::span<const uint8_t> bytes, HostNames* out);

// The host-names file of a backup disk: "A:\TARNWICK.HNS" for the catalog TARNWICK.
std::string hostNamesFilePath(int drive, const std::string& catalogName);

// Writes the disk's host-names file (magic, version, the entries, a CRC-32), replacing
// an old one: 0, -1 when it cannot be created, -2 when it cannot be written whole (no
// part of it is left then).
int16_t writeHostNamesFile(const std::string& path, const HostNames& names);

// Reads a host-names file written by writeHostNamesFile: 0; -1 when there is none;
// -2 when it is there but damaged or unreadable (*out then unchanged).
int16_t readHostNamesFile(const std::string& path, HostNames* out);

// Reads every host-names file in the root of the drive (the disks of one set carry one,
// named by the set's catalog), merging their entries into *out. 0, -1 when the root
// cannot be searched. Damaged files are passed over; *damaged, when given, counts them.
int16_t readDiskHostNames(int drive, HostNames* out, int* damaged = nullptr);

// The path of a DOS path as the user knows it on the host, for showing it: each folder
// and the file under the host name the entries record for it ("C:\My Documents\x.txt"),
// as code page 437 text like every DOS path; parts without an entry keep their DOS names.
std::string hostPathOf(const HostNames& names, const std::string& dosPath);

// The entries that describe the file at the DOS path and the folders on its way (what
// a disk holding the file's blocks carries for it), added to *out.
void addEntriesOfPath(const HostNames& names, const std::string& dosPath, HostNames* out);

// The links and empty folders of the entries, with the folders on their way, added to
// *out.
void addLinksAndEmptyFolders(const HostNames& names, HostNames* out);

// What a restore gives the file at dosPath as it writes the block whose header this is,
// into *out: when the entry describes the file as that block holds it whole (a file of
// the version's stamp whose size is the block's length, from offset 0), its mode and
// exact time, and the archive bit cleared with clearArchive. False, *out untouched, when
// it does not.
bool finishOfEntry(const HostNames& names, const std::string& dosPath, const BlockHeader& header, bool clearArchive,
                   dos::HandleFinish* out);

// A file a restore wrote whole: its DOS path and the stamp of the version it holds.
struct RestoredFile {
    std::string dosPath;
    uint16_t fileTime = 0, fileDate = 0;
    bool finished = false;  // it took its mode and exact time as it was written
};

// Gives restored files back what DOS names cannot hold, by the entries: each file, then
// each folder on its way (deepest last), takes its host name, its mode and, when the
// entry describes the version restored (same DOS stamp), its exact time (a file
// finished as it was written, only its name); with
// linksAndEmptyFolders, the links and empty folders recorded are made last, each only
// where nothing of its name exists. An entry that cannot take its host name (another
// entry of the folder competes for its DOS name) keeps its DOS name; a link or folder
// that cannot be made is left out. Each such is added to *problems ("<path>: why").
void giveBackHostNames(const HostNames& names, const std::vector<RestoredFile>& files, bool linksAndEmptyFolders,
                       std::vector<std::string>* problems);

}  // namespace media
