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
//
// The records are read once per file: what they said is kept with the file's inode and
// change time. Writing or removing a record (or anything else about the file: its data,
// mode, times, links) gives it a new change time, so while an lstat the caller made
// anyway shows the same inode and change time, the kept records are the file's. The
// platform's own changes of a record are kept with the change time read right after them.
// (As with folder listings, a change by another program in the same tick of the clock as
// the platform's own is not seen.) A file read afresh costs one llistxattr, and one
// lgetxattr per record it has.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <string>

#include "platform/host.h"
#include "platform/internal.h"

namespace dos {
namespace {

constexpr const char* archiveKey = "user.morvanta.archived";
constexpr const char* flagsKey = "user.morvanta.attributes";

// The archive record of a file of this modification time and size.
std::string archiveRecord(const struct timespec& modified, off_t size) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%09ld %lld", static_cast<long long>(modified.tv_sec), modified.tv_nsec,
                  static_cast<long long>(size));
    return text;
}

// The archive record of a file's current state.
std::string archiveRecord(const struct stat& info) { return archiveRecord(info.st_mtim, info.st_size); }

// What the records of a file said, and its change time then.
struct Records {
    struct timespec changed = {};
    bool supported = true;  // the file system keeps records
    uint8_t flags = 0;      // hidden and system, from user.morvanta.attributes
    bool archived = false;  // a user.morvanta.archived record is there,
    std::string record;     // holding this text
};

// A file by its device and inode.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// Spreads a file's inode and device over the hash table.
struct FileIdHash {
    size_t operator()(const FileId& id) const { return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device); }
};

// The records kept, by file (dropped all at once when there are too many).
constexpr size_t KeptRecords = 65536;
std::unordered_map<FileId, Records, FileIdHash> keptRecords;

// Whether two times are the same to the nanosecond.
bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Keeps what a file's records say as of its change time in info.
void keepRecords(const struct stat& info, Records records) {
    if (keptRecords.size() >= KeptRecords) keptRecords.clear();
    records.changed = info.st_ctim;
    keptRecords[{info.st_dev, info.st_ino}] = std::move(records);
}

// Reads one record (at most `size` bytes) into *text. Whether it is there.
bool readRecord(const std::string& hostPath, const char* key, size_t size, std::string* text) {
    text->assign(size, '\0');
    const ssize_t length = host::lgetxattr(hostPath.c_str(), key, text->data(), size);
    text->resize(length < 0 ? 0 : static_cast<size_t>(length));
    return length >= 0;
}

// The kept records of the entry whose lstat is info, while its change time is the same;
// else nullptr.
Records* keptFor(const struct stat& info) {
    const auto kept = keptRecords.find({info.st_dev, info.st_ino});
    return kept != keptRecords.end() && sameTime(kept->second.changed, info.st_ctim) ? &kept->second : nullptr;
}

// Reads and keeps the records of the entry at hostPath whose lstat is info: which records
// it has (llistxattr), then each one it has.
const Records& readRecords(const std::string& hostPath, const struct stat& info) {
    Records records;
    char names[1024];
    const ssize_t listed = host::llistxattr(hostPath.c_str(), names, sizeof names);
    records.supported = !(listed < 0 && errno == ENOTSUP);
    // A list too long for the buffer: each record is asked for.
    const auto has = [&](const char* key) {
        if (listed < 0) return errno == ERANGE;
        for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
            if (std::strcmp(names + at, key) == 0) return true;
        return false;
    };
    std::string text;
    const bool withFlags = has(flagsKey), withArchive = has(archiveKey);
    if (withFlags && readRecord(hostPath, flagsKey, 8, &text))
        for (char c : text) records.flags |= c == 'H' ? AttrHidden : c == 'S' ? AttrSystem : 0;
    records.archived = withArchive && readRecord(hostPath, archiveKey, 63, &records.record);
    keepRecords(info, std::move(records));
    return keptRecords[{info.st_dev, info.st_ino}];
}

// After a change of the entry at hostPath that leaves its records as they are (its time
// set), keeps them with its new change time, when they were known (before: its lstat).
void followRecords(const std::string& hostPath, const struct stat& before) {
    Records* known = keptFor(before);
    struct stat after;
    if (known == nullptr || host::lstat(hostPath.c_str(), &after) != 0 || after.st_ino != before.st_ino ||
        after.st_dev != before.st_dev)
        return;
    known->changed = after.st_ctim;
}

// Whether a regular file's archive bit reads set: no record (or none that matches its
// time and size); on a file system without records, clear.
bool archiveBitSet(const Records& records, const struct stat& info) {
    if (!records.supported) return false;
    return !records.archived || archiveRecord(info) != records.record;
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

namespace {

// The DOS attribute byte of an entry given its host name and lstat: its records are the
// kept ones, or read through the path pathOf() gives.
template <typename PathOf>
uint8_t attributesWith(const std::string& hostName, const struct stat& info, PathOf pathOf) {
    const auto records = [&]() -> const Records& {
        const Records* kept = keptFor(info);
        return kept != nullptr ? *kept : readRecords(pathOf(), info);
    };
    uint8_t attributes = 0;
    if (!hostName.empty() && hostName[0] == '.') attributes |= AttrHidden;
    if (S_ISDIR(info.st_mode)) {
        attributes |= AttrDirectory | records().flags;
    } else if (S_ISREG(info.st_mode)) {
        const Records& known = records();
        attributes |= known.flags;
        if (archiveBitSet(known, info)) attributes |= AttrArchive;
    } else {
        attributes |= AttrSystem;  // symbolic links, devices, FIFOs, sockets
    }
    if ((info.st_mode & S_IWUSR) == 0 && !S_ISLNK(info.st_mode)) attributes |= AttrReadOnly;
    return attributes;
}

}  // namespace

uint8_t attributesOf(const std::string& hostName, const std::string& hostPath, const struct stat& info) {
    return attributesWith(hostName, info, [&] { return hostPath; });
}

uint8_t attributesOf(const Folder& folder, const std::string& hostName, const struct stat& info) {
    return attributesWith(hostName, info, [&] { return entryPath(folder, hostName); });
}

void forgetArchiveRecord(int fd) { host::fremovexattr(fd, archiveKey); }

int writeArchiveRecord(int fd, const struct timespec& modified, off_t size) {
    const std::string text = archiveRecord(modified, size);
    if (host::fsetxattr(fd, archiveKey, text.data(), text.size(), 0) == 0 || errno == ENOTSUP) return 0;
    return -1;
}

int clearArchiveOn(int fd, const struct stat& info) {
    const Records* known = keptFor(info);
    if (!S_ISREG(info.st_mode) || (known != nullptr && !archiveBitSet(*known, info))) return 0;
    const mode_t mode = info.st_mode & 07777;
    const bool readOnly = (mode & S_IWUSR) == 0;
    if (readOnly) host::fchmod(fd, mode | S_IWUSR);
    const int result = writeArchiveRecord(fd, info.st_mtim, info.st_size);
    const int error = errno;
    if (readOnly) host::fchmod(fd, mode);
    struct stat after;
    if (result == 0 && known != nullptr && host::fstat(fd, &after) == 0) {
        Records records = *known;
        records.archived = true;
        records.record = archiveRecord(info);
        keepRecords(after, std::move(records));
    }
    errno = error;
    return result;
}

int setHostAttributes(const std::string& hostPath, const struct stat& info, uint8_t attributes,
                      uint8_t which) {
    const char* path = hostPath.c_str();
    const mode_t mode = info.st_mode & 07777;
    int failure = 0;
    bool recorded = true;  // every record written or removed as asked
    // Quiet where the file system cannot hold records (or there is none to remove); any
    // other failure (a read-only medium) is reported.
    auto record = [&failure, &recorded](int result) {
        if (result == 0 || errno == ENODATA) return;
        recorded = false;
        if (errno != ENOTSUP && failure == 0) failure = errno;
    };
    // Writing or removing a record needs write permission: a read-only entry is opened
    // up for the moment.
    if ((mode & S_IWUSR) == 0) host::chmod(path, mode | S_IWUSR);
    // The records as they will be, when those before are known.
    const Records* before = keptFor(info);
    const bool known = before != nullptr;
    Records after = known ? *before : Records();
    if ((which & AttrArchive) != 0 && S_ISREG(info.st_mode)) {
        const std::string text = archiveRecord(info);
        after.archived = (attributes & AttrArchive) == 0;
        after.record = after.archived ? text : std::string();
        record(after.archived ? host::lsetxattr(path, archiveKey, text.data(), text.size(), 0)
                              : host::lremovexattr(path, archiveKey));
    }
    if ((which & (AttrHidden | AttrSystem)) != 0) {
        // Recorded is only what the name does not show.
        const bool dotName = hostPath.compare(hostPath.rfind('/') + 1, 1, ".") == 0;
        std::string flags;
        if ((attributes & AttrHidden) != 0 && !dotName) flags += 'H';
        if ((attributes & AttrSystem) != 0) flags += 'S';
        after.flags = static_cast<uint8_t>(attributes & (AttrHidden | AttrSystem) & (dotName ? AttrSystem : 0xFF));
        record(flags.empty() ? host::lremovexattr(path, flagsKey)
                             : host::lsetxattr(path, flagsKey, flags.data(), flags.size(), 0));
    }
    mode_t wanted = mode;
    if ((which & AttrReadOnly) != 0)
        wanted = (attributes & AttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if ((wanted != mode || (mode & S_IWUSR) == 0) && host::chmod(path, wanted) != 0 && failure == 0) failure = errno;
    // Kept with the change time they gave the file, so that the next look needs no reading.
    struct stat changed;
    if (known && recorded && failure == 0 && host::lstat(path, &changed) == 0 && changed.st_ino == info.st_ino &&
        changed.st_dev == info.st_dev)
        keepRecords(changed, std::move(after));
    errno = failure;
    return failure == 0 ? 0 : -1;
}

int getAttributes(const char* path, uint8_t* attributes) {
    Resolved where;
    if (resolveExisting(path, &where) != 0) return -1;
    *attributes = where.isRoot ? AttrDirectory
                               : attributesOf(*where.folder, where.hostName, where.info);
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
            return setHostAttributes(entryPath(*where.folder, where.hostName), where.info, attributes,
                                     AttrReadOnly | AttrArchive);
        }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    noteDriveChanged(drive);
    setLastError(0);
    return 0;
}

int clearArchive(const char* path) {
    Resolved where;
    if (resolveExisting(path, &where) != 0) return -1;
    const Records* known = where.isRoot ? nullptr : keptFor(where.info);
    if (where.isRoot || !S_ISREG(where.info.st_mode) || (known != nullptr && !archiveBitSet(*known, where.info))) {
        setLastError(0);
        return 0;
    }
    const int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    if (retryCritical(drive, [&] {
            return setHostAttributes(entryPath(*where.folder, where.hostName), where.info, 0, AttrArchive);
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
            return host::utimensat(where.folder->fd, where.hostName.c_str(), times, AT_SYMLINK_NOFOLLOW);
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
int chmodNoFollow(const Folder& folder, const char* name, mode_t mode) {
    if (host::fchmodat2(folder.fd, name, mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    if (errno != ENOSYS) return -1;
    if (host::fchmodat(folder.fd, name, mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    struct stat info;
    if (errno != ENOTSUP || host::fstatat(folder.fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISLNK(info.st_mode)) {
        errno = EACCES;
        return -1;
    }
    return host::fchmodat(folder.fd, name, mode, 0);
}

// The permission bits of a regular file or directory looked up: where->info follows. 0, or
// -1 with the DOS error set.
int setModeOf(Resolved* where, uint32_t mode) {
    if (where->isRoot || (!S_ISREG(where->info.st_mode) && !S_ISDIR(where->info.st_mode))) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    const int drive = where->dos.drive;
    if (checkDriveWritable(drive, where->root, false) != 0) return -1;
    if ((where->info.st_mode & 07777) == (mode & 07777)) {
        setLastError(0);  // already so
        return 0;
    }
    if (retryCritical(drive, [&] { return chmodNoFollow(*where->folder, where->hostName.c_str(), mode & 07777); }) !=
        0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    where->info.st_mode = (where->info.st_mode & ~mode_t{07777}) | (mode & 07777);
    noteDriveChanged(drive);
    setLastError(0);
    return 0;
}

// The exact modification time of an entry looked up, its archive bit kept. 0, or -1 with
// the DOS error set.
int setTimeOf(const Resolved& where, int64_t seconds, int32_t nanoseconds) {
    if (where.isRoot || nanoseconds < 0 || nanoseconds > 999999999) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    const int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    // A regular file's archive bit, as it reads before the change.
    const bool archived = S_ISREG(where.info.st_mode) &&
                          (attributesOf(*where.folder, where.hostName, where.info) & AttrArchive) == 0;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanoseconds;
    if (retryCritical(drive, [&] {
            return host::utimensat(where.folder->fd, where.hostName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    // A folder's kept listing is known by its modification time: one set back may match it.
    if (S_ISDIR(where.info.st_mode)) forgetFolderCache(where.hostPath);
    const std::string hostPath = entryPath(*where.folder, where.hostName);
    if (archived) {
        // Cleared before, so cleared now: the record follows the new time.
        struct stat changed = where.info;
        changed.st_mtim = times[1];
        setHostAttributes(hostPath, changed, 0, AttrArchive);
    } else {
        followRecords(hostPath, where.info);
    }
    noteDriveChanged(drive);
    setLastError(0);
    return 0;
}

}  // namespace

int setHostMode(const char* dosPath, uint32_t mode) {
    Resolved where;
    if (resolveExisting(dosPath, &where) != 0) return -1;
    return setModeOf(&where, mode);
}

int setHostTime(const char* dosPath, int64_t seconds, int32_t nanoseconds) {
    Resolved where;
    if (resolveExisting(dosPath, &where) != 0) return -1;
    return setTimeOf(where, seconds, nanoseconds);
}

int setHostModeAndTime(const char* dosPath, uint32_t mode, int64_t seconds, int32_t nanoseconds) {
    Resolved where;
    if (resolveExisting(dosPath, &where) != 0) return -1;
    const int moded = setModeOf(&where, mode);
    const int error = lastError();
    if (setTimeOf(where, seconds, nanoseconds) != 0) return -1;
    setLastError(error);
    return moded;
}

}  // namespace dos
