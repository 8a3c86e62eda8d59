// handles.cpp - DOS file handles over host file descriptors.
//
// A handle is an index into the table of open files (plus 5, since DOS keeps 0-4 for
// its standard devices). Each open file remembers its drive, so that a write on a
// virtual floppy is held to the room the disk has left and a device error goes to
// the critical-error handler with the right drive, and whether it was written, so
// that closing it flushes it to the medium while verify is on. The file position is
// the platform's own: reads and writes name their place (pread, pwrite), so moving the
// position costs no host call, and only a move from the end asks the host for the size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {
namespace {

constexpr int firstHandle = 5;

struct OpenFile {
    int fd = -1;
    int drive = -1;
    bool canWrite = false;
    bool written = false;
    bool fresh = false;     // made new by createHandle: no record to forget
    int64_t position = 0;   // the DOS file position
    int64_t size = 0;       // the file's size, as the platform saw it and changed it
    mode_t hostMode = 0;    // its permission bits, as the platform saw or made them
    bool seen = false;      // the file was looked at through the handle (handleLengthAndStamp):
    struct stat info = {};  // what it was then
    std::string disk;       // virtual floppy: the host folder of the disk the file is on
};

// Slots are never freed, only emptied, so a pointer to one stays valid while a
// critical-error handler runs (and may open files of its own).
std::vector<std::unique_ptr<OpenFile>> openFiles;

OpenFile* fileOf(Handle handle) {
    size_t index = static_cast<size_t>(handle - firstHandle);
    if (handle < firstHandle || index >= openFiles.size() || openFiles[index]->fd < 0) {
        setLastError(ErrInvalidHandle);
        return nullptr;
    }
    return openFiles[index].get();
}

Handle addHandle(const OpenFile& file) {
    for (size_t i = 0; i < openFiles.size(); ++i) {
        if (openFiles[i]->fd < 0) {
            *openFiles[i] = file;
            return static_cast<Handle>(i) + firstHandle;
        }
    }
    openFiles.push_back(std::make_unique<OpenFile>(file));
    return static_cast<Handle>(openFiles.size() - 1) + firstHandle;
}

// The tails of every call: the DOS error set, and -1 for a failure or 0.
int fail(int code) {
    setLastError(code);
    return -1;
}

int succeed() {
    setLastError(0);
    return 0;
}

// Marks the file written: its archive bit reads set from now on (a new file has no
// record to forget).
void markWritten(OpenFile* file) {
    if (!file->written && !file->fresh) forgetArchiveRecord(file->fd);
    file->written = true;
}

// Before a change through an open file: on a virtual floppy drive, waits until the
// disk the file is on is in the drive again and can be written; with `look`, the drive is
// looked at (else what the platform saw of it moments ago serves). 0 or -1.
int checkFileWritable(const OpenFile* file, bool look = true) {
    return checkDriveWritable(file->drive, file->disk, look);
}

// Opens the entry a resolved path names in its kept folder, through the critical-error
// handler: never through a link at its end, and a FIFO or device put in its place since
// it was looked up does not hold the call up (O_NONBLOCK, which changes nothing for a
// regular file). The descriptor, or -1 with errno set.
int openHost(const Resolved& where, int flags, mode_t mode) {
    return retryCritical(where.dos.drive, [&] {
        int fd;
        do {
            fd = host::openat(where.folder->fd, where.hostName.c_str(),
                              flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    });
}

// The process's file-creation mask, read once (the platform never changes it for good).
mode_t creationMask() {
    static const mode_t mask = [] {
        const mode_t kept = host::umask(0);
        host::umask(kept);
        return kept;
    }();
    return mask;
}

// Whether an existing entry may be written as a file: a regular file the owner may write.
bool writableFile(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0; }

// Opens an existing regular file of a path resolved and looked up, as openHandle does.
int openResolved(const Resolved& where, OpenMode mode, Handle* handle) {
    bool write = mode == OpenWrite || mode == OpenReadWrite;
    // Looked up as a regular file just now: opened without asking again.
    if (!S_ISREG(where.info.st_mode) || (write && !writableFile(where.info))) return fail(ErrAccessDenied);
    int flags = mode == OpenRead ? O_RDONLY : mode == OpenWrite ? O_WRONLY : O_RDWR;
    int fd = openHost(where, flags, 0);
    if (fd < 0) return fail(dosErrorOf(errno));
    OpenFile file;
    file.fd = fd;
    file.drive = where.dos.drive;
    file.canWrite = write;
    file.size = where.info.st_size;
    file.hostMode = where.info.st_mode & 07777;
    if (isFloppyDrive(file.drive)) file.disk = where.root;
    *handle = addHandle(file);
    return succeed();
}

// Creates (or truncates) the file of a path resolved as createHandle does; `looked`: its
// last name was looked up already.
int createResolved(Resolved& where, bool looked, uint8_t attributes, Handle* handle) {
    if (where.isRoot) return fail(ErrAccessDenied);
    const int drive = where.dos.drive;
    const bool floppy = isFloppyDrive(drive);
    // A name that only its own host name can show is made at once on a drive that takes
    // changes: an entry of that name is looked up only when the making finds it there.
    if (!looked) {
        looked = !shownOnlyByItself(where.hostName) || (floppy && floppyWritable(drive, where.root, false) != 0);
        if (looked && lookupLast(&where) != 0) return -1;
    }
    const mode_t mode = (attributes & AttrReadOnly) ? 0444 : 0666;
    int fd = -1;
    for (;;) {
        if (where.exists && !writableFile(where.info)) return fail(ErrAccessDenied);
        if (checkDriveWritable(drive, where.root, false) != 0) return -1;
        const bool room = where.exists || !floppy || floppyRoomForEntry(drive, where.hostDir, false) == 0;
        if (!room && looked) return fail(ErrAccessDenied);
        if (room) {
            fd = openHost(where, O_RDWR | (where.exists ? O_TRUNC : O_CREAT | O_EXCL), mode);
            if (fd >= 0 || looked || errno != EEXIST) break;
        }
        // Not looked up, and no room for it new or already there: looked up now, and again.
        looked = true;
        if (lookupLast(&where) != 0) return -1;
    }
    if (fd < 0) {
        const int err = errno;
        noteDriveChanged(drive);
        return fail(dosErrorOf(err));
    }
    if (floppy) {
        if (where.exists)
            floppyNoteResize(drive, where.root, static_cast<uint64_t>(where.info.st_size), 0);
        else
            floppyNoteEntry(drive, where.root, where.hostDir, true, 0);
    }
    if (!where.exists) noteNewEntry(*where.folder, where.hostName);
    OpenFile file;
    file.hostMode = where.exists ? where.info.st_mode & 07777 : mode & ~creationMask();
    if (where.exists && (attributes & AttrReadOnly)) {
        // Created over an existing file: it takes the attributes given, as on DOS.
        file.hostMode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
        host::fchmod(fd, file.hostMode);
    }
    file.fd = fd;
    file.drive = drive;
    file.canWrite = true;
    file.fresh = !where.exists;
    if (floppy) file.disk = where.root;
    markWritten(&file);
    *handle = addHandle(file);
    return succeed();
}

}  // namespace

int openHandle(const char* path, OpenMode mode, Handle* handle) {
    Resolved where;
    if (resolvePath(path, false, &where) != 0) return -1;
    if (!where.exists) return fail(ErrFileNotFound);
    return openResolved(where, mode, handle);
}

int createHandle(const char* path, uint8_t attributes, Handle* handle) {
    Resolved where;
    if (resolveFolder(path, false, &where) != 0) return -1;
    return createResolved(where, false, attributes, handle);
}

int openOrCreateHandle(const char* path, Handle* handle, bool* created) {
    Resolved where;
    if (resolvePath(path, false, &where) != 0) return -1;
    *created = !where.exists;
    return where.exists ? openResolved(where, OpenReadWrite, handle) : createResolved(where, true, AttrNormal, handle);
}

int32_t readHandle(Handle handle, void* buffer, uint32_t count) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    if (count > INT32_MAX) count = INT32_MAX;
    ssize_t got = retryCritical(file->drive, [&] {
        ssize_t n;
        do {
            n = host::readData(file->fd, buffer, count, file->position);
        } while (n < 0 && errno == EINTR);
        return n;
    });
    if (got < 0) return fail(dosErrorOf(errno));
    file->position += got;
    setLastError(0);
    return static_cast<int32_t>(got);
}

namespace {

// writeHandle's work; with `look` false, the drive was looked at as the file was opened,
// moments ago.
int32_t writeOpenFile(OpenFile* file, const void* buffer, uint32_t count, bool look) {
    if (!file->canWrite) return fail(ErrAccessDenied);
    if (count > INT32_MAX) count = INT32_MAX;
    if (count == 0) return succeed();
    if (checkFileWritable(file, look) != 0) return -1;
    uint64_t allowed = count;
    const bool floppy = isFloppyDrive(file->drive);
    const uint64_t pos = static_cast<uint64_t>(file->position);
    const uint64_t size = static_cast<uint64_t>(file->size);
    if (floppy && pos + count > size) {
        // A floppy takes only what its clusters have room for: a full disk writes short.
        uint64_t limit = size + floppyRoomToGrow(file->drive, size);
        allowed = limit > pos ? std::min<uint64_t>(count, limit - pos) : 0;
    }
    const char* bytes = static_cast<const char*>(buffer);
    uint64_t done = 0;
    while (done < allowed) {
        ssize_t n = retryCritical(file->drive, [&] {
            ssize_t w;
            do {
                w = host::writeData(file->fd, bytes + done, allowed - done, file->position);
            } while (w < 0 && errno == EINTR);
            return w;
        });
        if (n < 0) {
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // a full disk
            if (done == 0) {
                setLastError(dosErrorOf(errno));
                if (floppy) noteDriveChanged(file->drive);
                return -1;
            }
            break;
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
        file->position += n;
    }
    if (done > 0) markWritten(file);
    if (pos + done > size) {
        if (floppy) floppyNoteResize(file->drive, file->disk, size, pos + done);
        file->size = static_cast<int64_t>(pos + done);
    }
    setLastError(0);
    return static_cast<int32_t>(done);
}

}  // namespace

int32_t writeHandle(Handle handle, const void* buffer, uint32_t count) {
    OpenFile* file = fileOf(handle);
    return file == nullptr ? -1 : writeOpenFile(file, buffer, count, true);
}

int writeNewFile(const char* path, const void* bytes, uint32_t count) {
    Handle handle;
    if (createHandle(path, AttrNormal, &handle) != 0) return -1;
    const bool whole = writeOpenFile(fileOf(handle), bytes, count, false) == static_cast<int32_t>(count);
    const int error = lastError();  // 0 for a full disk
    const bool closed = closeHandle(handle) == 0;
    if (whole && closed) return 0;
    if (!whole) setLastError(error);
    return -2;
}

int32_t seekHandle(Handle handle, int32_t offset, SeekFrom from) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    int64_t base = from == SeekSet ? 0 : file->position;
    if (from == SeekEnd) {
        base = host::lseek(file->fd, 0, SEEK_END);
        if (base < 0) return fail(dosErrorOf(errno));
    }
    // A position DOS cannot name is refused: the file stays where it was.
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return fail(ErrAccessDenied);
    file->position = target;
    setLastError(0);
    return static_cast<int32_t>(target);
}

int32_t handleLength(Handle handle) {
    DosStamp stamp;
    return handleLengthAndStamp(handle, &stamp);
}

int32_t handleLengthAndStamp(Handle handle, DosStamp* stamp) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    struct stat info;
    if (host::fstat(file->fd, &info) != 0 || info.st_size > INT32_MAX) return fail(ErrAccessDenied);
    file->seen = true;
    file->info = info;
    *stamp = stampFromHostTime(info.st_mtim.tv_sec);
    setLastError(0);
    return static_cast<int32_t>(info.st_size);
}

int clearHandleArchive(Handle handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    if (!file->seen) return fail(ErrAccessDenied);
    if (checkFileWritable(file, false) != 0) return -1;
    if (retryCritical(file->drive, [&] { return clearArchiveOn(file->fd, file->info); }) != 0)
        return fail(dosErrorOf(errno));
    noteDriveChanged(file->drive);
    return succeed();
}

int truncateHandle(Handle handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    if (!file->canWrite) return fail(ErrAccessDenied);
    if (checkFileWritable(file) != 0) return -1;
    const bool floppy = isFloppyDrive(file->drive);
    const int64_t position = file->position;
    if (floppy && position > file->size &&
        static_cast<uint64_t>(position - file->size) > floppyRoomToGrow(file->drive, static_cast<uint64_t>(file->size)))
        return fail(ErrAccessDenied);
    if (retryCritical(file->drive, [&] { return host::ftruncate(file->fd, position); }) != 0)
        return fail(dosErrorOf(errno));
    markWritten(file);
    if (floppy)
        floppyNoteResize(file->drive, file->disk, static_cast<uint64_t>(file->size), static_cast<uint64_t>(position));
    file->size = position;
    return succeed();
}

int commitHandle(Handle handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    if (retryCritical(file->drive, [&] { return host::fsync(file->fd); }) != 0)
        return fail(dosErrorOf(errno));
    return succeed();
}

int getHandleStamp(Handle handle, DosStamp* stamp) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    struct stat info;
    if (host::fstat(file->fd, &info) != 0) return fail(dosErrorOf(errno));
    *stamp = stampFromHostTime(info.st_mtim.tv_sec);
    return succeed();
}

int setHandleStamp(Handle handle, DosStamp stamp) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    if (checkFileWritable(file) != 0) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(hostTimeFromStamp(stamp));
    times[1].tv_nsec = 0;
    if (retryCritical(file->drive, [&] { return host::futimens(file->fd, times); }) != 0)
        return fail(dosErrorOf(errno));
    return succeed();
}

int finishHandle(Handle handle, const HandleFinish& finish) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    if (!file->canWrite || finish.nanoseconds < 0 || finish.nanoseconds > 999999999) return fail(ErrAccessDenied);
    if (checkFileWritable(file) != 0) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(finish.seconds);
    times[1].tv_nsec = finish.nanoseconds;
    const mode_t mode = finish.mode & 07777;
    // The record first: the mode may take the owner's write away, and with it the right
    // to write records.
    if (retryCritical(file->drive, [&] { return host::futimens(file->fd, times); }) != 0 ||
        (finish.clearArchive &&
         retryCritical(file->drive, [&] { return writeArchiveRecord(file->fd, times[1], file->size); }) != 0) ||
        (mode != file->hostMode && retryCritical(file->drive, [&] { return host::fchmod(file->fd, mode); }) != 0))
        return fail(dosErrorOf(errno));
    file->hostMode = mode;
    return succeed();
}

Handle adoptHostFile(int fd) {
    OpenFile file;
    file.fd = fd;
    return addHandle(file);
}

int closeHandle(Handle handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return -1;
    int result = 0;
    int err = 0;
    if (file->written && getVerify() &&
        retryCritical(file->drive, [&] { return host::fsync(file->fd); }) != 0) {
        result = -1;
        err = errno;
    }
    if (host::close(file->fd) != 0 && result == 0 && errno != EINTR) {
        result = -1;
        err = errno;
    }
    *file = OpenFile();
    setLastError(result == 0 ? 0 : dosErrorOf(err));
    return result;
}

}  // namespace dos
