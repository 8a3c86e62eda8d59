// disklayout.cpp - block file paths, marker files, blank disks and their preparation.
#include "media/disklayout.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/dos.h"

namespace media {
namespace {

// A fresh identity: 64 random bits, never NoIdentity.
DiskIdentity newIdentity() {
    std::random_device random;
    DiskIdentity identity = NoIdentity;
    while (identity == NoIdentity) identity = (DiskIdentity{random()} << 32) ^ random();
    return identity;
}

// The marker file's line for disk index `disk`: "DISK 3 ID 0123456789ABCDEF" and CR LF.
std::string markerText(int16_t disk, DiskIdentity identity) {
    char text[48];
    // The disk index is written one-based: index 2 gives "DISK 3".
    std::snprintf(text, sizeof text, "DISK %d ID %016llX\r\n", disk + 1, static_cast<unsigned long long>(identity));
    return text;
}

}  // namespace

// Drive 0 is 'A', 1 is 'B', and so on.
std::string driveRoot(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":\\"; }

std::string blockFilePath(int drive, int subdir, int32_t serial) {
    return driveRoot(drive) + std::to_string(subdir) + "\\" + std::to_string(serial);
}

std::string markerFilePath(int drive, const char* catalogName, int16_t disk) {
    return driveRoot(drive) + catalogName + "." + std::to_string(disk + 1);
}

int16_t isDiskBlank(int drive) {
    dos::FindData found;
    int result = dos::findFirst((driveRoot(drive) + "*.*").c_str(), dos::AttrDirectory, &found);
    // Any match, ordinary file or sub-directory, means not blank; findFirst's -1 (nothing found)
    // means blank, and any other failure gives -2.
    if (result == 0) return -1;
    return result == -1 ? 0 : -2;
}

int16_t prepareNewDisk(DiskTable& table, int16_t disk, int drive, const char* catalogName) {
    int16_t blank = isDiskBlank(drive);
    if (blank != 0) return blank;
    const std::string markerPath = markerFilePath(drive, catalogName, disk);
    dos::Handle marker;
    // The marker is created empty before measuring, so measureDisk sees the disk as a blank one
    // holding only that marker.
    if (dos::createHandle(markerPath.c_str(), dos::AttrNormal, &marker) != 0) return -2;
    if (dos::closeHandle(marker) != 0) return -2;
    // Measured as a blank disk with an empty marker: the size thresholds are those of a
    // blank disk.
    int16_t subdirs = measureDisk(table, disk, static_cast<int16_t>(drive));
    for (int subdir = 0; subdir < subdirs; ++subdir)
        if (dos::makeDirectory((driveRoot(drive) + std::to_string(subdir)).c_str()) != 0) return -2;
    if (subdirs == 0) return 0;
    const DiskIdentity identity = newIdentity();
    const std::string text = markerText(disk, identity);
    if (dos::openHandle(markerPath.c_str(), dos::OpenWrite, &marker) != 0) return -2;
    bool written = dos::writeHandle(marker, text.data(), static_cast<uint32_t>(text.size())) ==
                   static_cast<int32_t>(text.size());
    if (dos::closeHandle(marker) != 0 || !written) return -2;
    // The table keeps the identity only once the marker holding it has been written and closed.
    table.identity[disk] = identity;
    return 0;
}

DiskIdentity readMarkerIdentity(const std::string& path) {
    dos::Handle marker;
    if (dos::openHandle(path.c_str(), dos::OpenRead, &marker) != 0) return NoIdentity;
    char text[64];
    // A read error gives a negative length, an empty line and so NoIdentity.
    const int32_t length = dos::readHandle(marker, text, sizeof text);
    dos::closeHandle(marker);
    const std::string line(text, static_cast<size_t>(length > 0 ? length : 0));
    const size_t at = line.find(" ID ");
    if (line.rfind("DISK ", 0) != 0 || at == std::string::npos) return NoIdentity;
    const std::string hex = line.substr(at + 4, 16);
    // Exactly 16 upper-case hex digits must follow " ID "; lower case or a short value gives
    // NoIdentity.
    if (hex.size() != 16 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return NoIdentity;
    return std::strtoull(hex.c_str(), nullptr, 16);
}

int16_t identifyDisk(const DiskTable& table, int16_t disk, int drive, const char* catalogName) {
    const std::string markerPath = markerFilePath(drive, catalogName, disk);
    dos::FindData found;
    const int result = dos::findFirst(markerPath.c_str(), dos::AttrNormal, &found);
    // No marker found gives -1; any other search failure gives -2.
    if (result != 0) return result == -1 ? -1 : -2;
    // A disk index outside the table has no identity to compare, so it is known by name only.
    const DiskIdentity expected = disk >= 0 && disk < MaxDisks ? table.identity[disk] : NoIdentity;
    if (expected == NoIdentity) return DiskKnownByNameOnly;
    // With an identity in the table, a marker that holds none or cannot be read gives -1.
    return readMarkerIdentity(markerPath) == expected ? 0 : -1;
}

int32_t serialOfBlockName(const char* name) {
    // An empty name is refused, as is a leading zero unless the name is "0" alone.
    if (name[0] == '\0' || (name[0] == '0' && name[1] != '\0')) return -1;
    int64_t value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so "2147483648" gives -1 and the 64-bit value never overflows.
        if (value > INT32_MAX) return -1;
    }
    return static_cast<int32_t>(value);
}

int forEachBlockFile(const std::string& drive, const std::function<void(const std::string& path)>& visit) {
    for (int subdir = 0; subdir < MaxSubdirs; ++subdir) {
        std::string folder = drive + "\\" + std::to_string(subdir) + "\\";
        dos::FindData found;
        for (int more = dos::findFirst((folder + "*.*").c_str(), dos::AttrNormal, &found); more == 0;
             more = dos::findNext(&found))
            visit(folder + found.name);
        // Once the listing ends, not-found and no-more-files errors are normal ends; any other
        // error stops the walk with -1.
        const int error = dos::lastError();
        if (error != dos::ErrFileNotFound && error != dos::ErrPathNotFound && error != dos::ErrNoMoreFiles) return -1;
    }
    return 0;
}

}  // namespace media
