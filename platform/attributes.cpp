// attributes.cpp - DOS attributes and time stamps of host entries.
//
// hidden: the host name begins with '.'; system: anything but a regular file or a
// directory, and every symbolic link; read-only: the owner may not write; directory:
// a real directory. archive: a regular file is "archived" while the user extended
// attribute user.morvanta.archived holds its current modification time and size (the
// record written when the bit was cleared); a missing or stale record reads as set.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/internal.h"

namespace dos {
namespace {

constexpr const char* archiveKey = "user.morvanta.archived";

// The archive record of a file's current state.
std::string archiveRecord(const struct stat& info) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%09ld %lld",
                  static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
                  static_cast<long long>(info.st_size));
    return text;
}

bool archiveBitSet(const std::string& hostPath, const struct stat& info) {
    char stored[64];
    ssize_t length = lgetxattr(hostPath.c_str(), archiveKey, stored, sizeof stored - 1);
    if (length < 0) {
        // No record: set; a file system without extended attributes: clear.
        return !(errno == ENOTSUP);
    }
    stored[length] = 0;
    return archiveRecord(info) != stored;
}

// A regular file that the drive holds, for changes: 0 and *where set, or -1.
int resolveExisting(const char* path, Resolved* where) {
    if (resolvePath(path, false, where) != 0) return -1;
    if (!where->exists) {
        setLastError(ErrFileNotFound);
        return -1;
    }
    return 0;
}

}  // namespace

uint8_t attributesOf(const std::string& hostName, const std::string& hostPath,
                     const struct stat& info) {
    uint8_t attributes = 0;
    if (!hostName.empty() && hostName[0] == '.') attributes |= AttrHidden;
    if (S_ISDIR(info.st_mode)) {
        attributes |= AttrDirectory;
    } else if (S_ISREG(info.st_mode)) {
        if (archiveBitSet(hostPath, info)) attributes |= AttrArchive;
    } else {
        attributes |= AttrSystem;  // symbolic links, devices, FIFOs, sockets
    }
    if ((info.st_mode & S_IWUSR) == 0 && !S_ISLNK(info.st_mode)) attributes |= AttrReadOnly;
    return attributes;
}

void forgetArchiveRecord(int fd) { fremovexattr(fd, archiveKey); }

int getAttributes(const char* path, uint8_t* attributes) {
    Resolved where;
    if (resolveExisting(path, &where) != 0) return -1;
    *attributes = where.isRoot ? AttrDirectory
                               : attributesOf(where.hostName, where.hostPath, where.info);
    setLastError(0);
    return 0;
}

int setAttributes(const char* path, uint8_t attributes) {
    Resolved where;
    if (resolveExisting(path, &where) != 0) return -1;
    if (where.isRoot || (attributes & AttrVolume) != 0 || S_ISLNK(where.info.st_mode) ||
        (!S_ISREG(where.info.st_mode) && !S_ISDIR(where.info.st_mode)) ||
        ((attributes & AttrDirectory) != 0 && !S_ISDIR(where.info.st_mode))) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (checkDriveWritable(where.dos.drive, where.root) != 0) return -1;
    int drive = where.dos.drive;
    if (S_ISREG(where.info.st_mode)) {
        mode_t mode = where.info.st_mode & 07777;
        mode_t wanted = (attributes & AttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                                    : (mode | S_IWUSR);
        const char* host = where.hostPath.c_str();
        // Writing or removing the record needs write permission: a read-only file is
        // opened up for the moment. Quiet where the file system cannot hold records (or
        // there is none to remove); any other failure (a read-only medium) is reported.
        if ((mode & S_IWUSR) == 0) chmod(host, mode | S_IWUSR);
        std::string record = archiveRecord(where.info);
        int recorded = retryCritical(drive, [&] {
            return (attributes & AttrArchive)
                       ? lremovexattr(host, archiveKey)
                       : lsetxattr(host, archiveKey, record.data(), record.size(), 0);
        });
        int err = errno;
        if ((mode & S_IWUSR) == 0) chmod(host, mode);
        if (recorded != 0 && err != ENOTSUP && err != ENODATA) {
            setLastError(dosErrorOf(err));
            return -1;
        }
        if (wanted != mode && retryCritical(drive, [&] { return chmod(host, wanted); }) != 0) {
            setLastError(dosErrorOf(errno));
            return -1;
        }
    }
    noteDriveChanged(drive);
    setLastError(0);
    return 0;
}

int setFileStamp(const char* path, DosStamp stamp) {
    Resolved where;
    if (resolveExisting(path, &where) != 0) return -1;
    if (where.isRoot || S_ISLNK(where.info.st_mode)) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (checkDriveWritable(where.dos.drive, where.root) != 0) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(hostTimeFromStamp(stamp));
    times[1].tv_nsec = 0;
    if (retryCritical(where.dos.drive, [&] {
            return utimensat(AT_FDCWD, where.hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    noteDriveChanged(where.dos.drive);
    setLastError(0);
    return 0;
}

}  // namespace dos
