// disklayout.cpp - block file paths, marker files, blank disks and their preparation.
#include "media/disklayout.h"

#include "platform/dos.h"

namespace media {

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
    if (result == 0) return -1;
    return result == -1 ? 0 : -2;
}

int16_t prepareNewDisk(DiskTable& table, int16_t disk, int drive, const char* catalogName) {
    int16_t blank = isDiskBlank(drive);
    if (blank != 0) return blank;
    dos::Handle marker;
    if (dos::createHandle(markerFilePath(drive, catalogName, disk).c_str(), dos::AttrNormal, &marker) != 0)
        return -2;
    if (dos::closeHandle(marker) != 0) return -2;
    int16_t subdirs = measureDisk(table, disk, drive);
    for (int subdir = 0; subdir < subdirs; ++subdir)
        if (dos::makeDirectory((driveRoot(drive) + std::to_string(subdir)).c_str()) != 0) return -2;
    return 0;
}

int16_t identifyDisk(int16_t disk, int drive, const char* catalogName) {
    dos::FindData found;
    int result = dos::findFirst(markerFilePath(drive, catalogName, disk).c_str(), dos::AttrNormal, &found);
    if (result == 0) return 0;
    return result == -1 ? -1 : -2;
}

int32_t serialOfBlockName(const char* name) {
    if (name[0] == '\0' || (name[0] == '0' && name[1] != '\0')) return -1;
    int64_t value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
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
        const int error = dos::lastError();
        if (error != dos::ErrFileNotFound && error != dos::ErrPathNotFound && error != dos::ErrNoMoreFiles) return -1;
    }
    return 0;
}

}  // namespace media
