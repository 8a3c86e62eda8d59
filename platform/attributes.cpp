// attributes.cpp - DOS attributes and time stamps of host entries, and their host
// permission bits and exact modification times.
//
// hidden: the host name begins with '.'; system: anything but a regular file or a
// directory, and every symbolic link; read-only: the owner may not write; directory:
// a real directory. archive: a regular file is "archived" while the user extended
// attribute user.morvanta.archived holds its current modification time and size (the
// record written when the bit was cleared); a missing or stale record reads as set.
// A regular file or directory that came from a DOS disk image may also be hidden or
// system by its record user.morvanta.attributes ("H", "S" or "HS").
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/internal.h"

namespace dos {
namespace {

constexpr const char* archiveKey = "user.morvanta.archived";
constexpr const char* flagsKey = "user.morvanta.attributes";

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
    ssize_t length = host::lgetxattr(hostPath.c_str(), archiveKey, stored, sizeof stored - 1);
    if (length < 0) {
        // No record: set; a file system without extended attributes: clear.
        return !(errno == ENOTSUP);
    }
    stored[length] = 0;
    return archiveRecord(info) != stored;
}

// The hidden and system bits an entry's record holds (0 without one).
uint8_t recordedFlags(const std::string& hostPath) {
    char stored[8];
    const ssize_t length = host::lgetxattr(hostPath.c_str(), flagsKey, stored, sizeof stored);
    uint8_t flags = 0;
    for (ssize_t i = 0; i < length; ++i)
        flags |= stored[i] == 'H' ? AttrHidden : stored[i] == 'S' ? AttrSystem : 0;
    return flags;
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
        attributes |= AttrDirectory | recordedFlags(hostPath);
    } else if (S_ISREG(info.st_mode)) {
        attributes |= recordedFlags(hostPath);
        if (archiveBitSet(hostPath, info)) attributes |= AttrArchive;
    } else {
        attributes |= AttrSystem;  // symbolic links, devices, FIFOs, sockets
    }
    if ((info.st_mode & S_IWUSR) == 0 && !S_ISLNK(info.st_mode)) attributes |= AttrReadOnly;
    return attributes;
}

void forgetArchiveRecord(int fd) { host::fremovexattr(fd, archiveKey); }

int setHostAttributes(const std::string& hostPath, const struct stat& info, uint8_t attributes,
                      uint8_t which) {
    const char* path = hostPath.c_str();
    const mode_t mode = info.st_mode & 07777;
    int failure = 0;
    // Quiet where the file system cannot hold records (or there is none to remove); any
    // other failure (a read-only medium) is reported.
    auto record = [&failure](int result) {
        if (result != 0 && errno != ENOTSUP && errno != ENODATA && failure == 0) failure = errno;
    };
    // Writing or removing a record needs write permission: a read-only entry is opened
    // up for the moment.
    if ((mode & S_IWUSR) == 0) host::chmod(path, mode | S_IWUSR);
    if ((which & AttrArchive) != 0 && S_ISREG(info.st_mode)) {
        const std::string text = archiveRecord(info);
        record((attributes & AttrArchive) ? host::lremovexattr(path, archiveKey)
                                          : host::lsetxattr(path, archiveKey, text.data(), text.size(), 0));
    }
    if ((which & (AttrHidden | AttrSystem)) != 0) {
        // Recorded is only what the name does not show.
        const bool dotName = hostPath.compare(hostPath.rfind('/') + 1, 1, ".") == 0;
        std::string flags;
        if ((attributes & AttrHidden) != 0 && !dotName) flags += 'H';
        if ((attributes & AttrSystem) != 0) flags += 'S';
        record(flags.empty() ? host::lremovexattr(path, flagsKey)
                             : host::lsetxattr(path, flagsKey, flags.data(), flags.size(), 0));
    }
    mode_t wanted = mode;
    if ((which & AttrReadOnly) != 0)
        wanted = (attributes & AttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if ((wanted != mode || (mode & S_IWUSR) == 0) && host::chmod(path, wanted) != 0 && failure == 0) failure = errno;
    errno = failure;
    return failure == 0 ? 0 : -1;
}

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
    if (checkDriveWritable(where.dos.drive, where.root, false) != 0) return -1;
    int drive = where.dos.drive;
    if (S_ISREG(where.info.st_mode) && retryCritical(drive, [&] {
            return setHostAttributes(where.hostPath, where.info, attributes, AttrReadOnly | AttrArchive);
        }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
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
    if (checkDriveWritable(where.dos.drive, where.root, false) != 0) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(hostTimeFromStamp(stamp));
    times[1].tv_nsec = 0;
    if (retryCritical(where.dos.drive, [&] {
            return host::utimensat(AT_FDCWD, where.hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    noteDriveChanged(where.dos.drive);
    setLastError(0);
    return 0;
}

namespace {

// chmod that never follows a link: the host's own no-follow call (fchmodat2), or where
// the host has none the C library's, or where that has none (no /proc for it to go
// through) the plain call on an entry just seen to be no link. 0, or -1 with errno.
int chmodNoFollow(const char* hostPath, mode_t mode) {
    if (host::fchmodat2(AT_FDCWD, hostPath, mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    if (errno != ENOSYS) return -1;
    if (host::fchmodat(AT_FDCWD, hostPath, mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    struct stat info;
    if (errno != ENOTSUP || host::lstat(hostPath, &info) != 0) return -1;
    if (S_ISLNK(info.st_mode)) {
        errno = EACCES;
        return -1;
    }
    return host::fchmodat(AT_FDCWD, hostPath, mode, 0);
}

}  // namespace

int setHostMode(const char* dosPath, uint32_t mode) {
    Resolved where;
    if (resolveExisting(dosPath, &where) != 0) return -1;
    if (where.isRoot || (!S_ISREG(where.info.st_mode) && !S_ISDIR(where.info.st_mode))) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    const int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    if ((where.info.st_mode & 07777) == (mode & 07777)) {
        setLastError(0);  // already so
        return 0;
    }
    if (retryCritical(drive, [&] { return chmodNoFollow(where.hostPath.c_str(), mode & 07777); }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    noteDriveChanged(drive);
    setLastError(0);
    return 0;
}

int setHostTime(const char* dosPath, int64_t seconds, int32_t nanoseconds) {
    Resolved where;
    if (resolveExisting(dosPath, &where) != 0) return -1;
    if (where.isRoot || nanoseconds < 0 || nanoseconds > 999999999) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    const int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanoseconds;
    if (retryCritical(drive, [&] {
            return host::utimensat(AT_FDCWD, where.hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    // A folder's kept listing is known by its modification time: one set back may match it.
    if (S_ISDIR(where.info.st_mode)) forgetFolderCache(where.hostPath);
    noteDriveChanged(drive);
    setLastError(0);
    return 0;
}

}  // namespace dos
