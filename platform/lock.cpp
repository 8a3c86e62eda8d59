// lock.cpp - run locks: one program at a time writes a catalog.
//
// A run lock is flock(LOCK_EX | LOCK_NB) on an open lock file. flock, not a classic
// fcntl record lock: a record lock belongs to the process, goes as soon as the process
// closes any descriptor of the file and never conflicts within one process, whereas a
// flock lock belongs to the open file description. It conflicts with every other open of
// the file, in another process or in this one, and goes when the last descriptor of that
// open closes: at releaseRunLock, at the end of the process, on SIGKILL too. An open file
// description lock (F_OFD_SETLK) would behave alike; flock needs no byte range and is
// found on every Linux (on NFS the kernel carries it as a byte-range lock). Every program
// that takes the lock runs this code, so the two kinds never need to meet. The descriptor
// is close-on-exec: a program started from this one never holds the lock.
//
// The holder's text is written once the lock is taken, after the file was cut to nothing,
// so a program that finds the file locked reads the holder's whole line or nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {
namespace {

// The most of a holder's text that is read back.
constexpr size_t HeldTextMax = 256;

// The tail of a failure: lastError set to code, and the result.
int fail(int code, int result = -1) {
    setLastError(code);
    return result;
}

// Opens the lock file a resolved path names for reading and writing, making it as a
// normal file when it is missing: the descriptor, or -1 with lastError set.
int openLockFile(const Resolved& where) {
    const bool readOnly = (where.info.st_mode & S_IWUSR) == 0;
    if (where.isRoot || (where.exists && (!S_ISREG(where.info.st_mode) || readOnly)))
        return fail(ErrAccessDenied);
    const int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    if (!where.exists && isFloppyDrive(drive) &&
        floppyRoomForEntry(drive, where.hostDir, false) != 0)
        return fail(ErrAccessDenied);
    // O_NONBLOCK: never waits on a device put in the file's place meanwhile.
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd =
        retryCritical(drive, [&] { return host::openat(where.folder->fd, where.hostName.c_str(), flags, 0666); });
    const int err = errno;
    if (fd < 0) {
        noteDriveChanged(drive);
        return fail(dosErrorOf(err));
    }
    if (!where.exists) {
        noteNewEntry(*where.folder, where.hostName);
        if (isFloppyDrive(drive)) floppyNoteEntry(drive, where.root, where.hostDir, true, 0);
    }
    struct stat info;
    if (host::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        host::close(fd);
        return fail(ErrAccessDenied);
    }
    // Hidden and system for DOS: no listing shows it, so a backup of the folder the
    // catalog lives in never takes the lock file for a file to add. (Where the file
    // system keeps no record of it, the file shows as a normal one.)
    setHostAttributes(entryPath(*where.folder, where.hostName), info, AttrHidden | AttrSystem, AttrHidden | AttrSystem);
    return fd;
}

// What the holder of a locked file wrote, trimmed; "another program" when nothing.
std::string heldText(int fd) {
    char text[HeldTextMax];
    const ssize_t got = host::pread(fd, text, sizeof text, 0);
    const std::string line(text, got > 0 ? static_cast<size_t>(got) : 0);
    const char* blanks = " \t\r\n";
    const size_t begin = line.find_first_not_of(blanks);
    if (begin == std::string::npos) return "another program";
    return line.substr(begin, line.find_last_not_of(blanks) - begin + 1);
}

// Replaces the file's text by the line. 0, or -1 with errno set (ENOSPC for a short write).
int writeHolder(int fd, const std::string& line) {
    if (host::ftruncate(fd, 0) != 0) return -1;
    const ssize_t written = host::pwrite(fd, line.data(), line.size(), 0);
    if (written == static_cast<ssize_t>(line.size())) return 0;
    if (written >= 0) errno = ENOSPC;
    return -1;
}

}  // namespace

int takeRunLock(const char* path, const std::string& holder, RunLock* lock, std::string* heldBy) {
    releaseRunLock(lock);
    Resolved where;
    if (resolvePath(path, false, &where) != 0) return -1;
    const int fd = openLockFile(where);
    if (fd < 0) return -1;
    if (host::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK && heldBy != nullptr) *heldBy = heldText(fd);
        host::close(fd);
        return err == EWOULDBLOCK ? fail(ErrAccessDenied, -2) : fail(dosErrorOf(err));
    }
    const std::string line = holder + "\n";
    const int written = retryCritical(where.dos.drive, [&] { return writeHolder(fd, line); });
    const int err = errno;
    noteDriveChanged(where.dos.drive);  // a floppy's free space is measured afresh
    if (written != 0) {
        host::close(fd);  // the only descriptor of this open: the lock goes with it
        return fail(dosErrorOf(err));
    }
    lock->fd = fd;
    setLastError(0);
    return 0;
}

void releaseRunLock(RunLock* lock) {
    if (lock->fd < 0) return;
    // Unlocked before it is closed: a child forked since shares the open, not the lock's end.
    host::flock(lock->fd, LOCK_UN);
    host::close(lock->fd);
    lock->fd = -1;
}

std::string runLockHolderText(const char* program) {
    const DosStamp now = nowStamp();
    char since[24];
    std::snprintf(since, sizeof since, "%04d-%02d-%02d %02d:%02d", 1980 + (now.date >> 9),
                  (now.date >> 5) & 15, now.date & 31, now.time >> 11, (now.time >> 5) & 63);
    return std::string(program) + ", process " + std::to_string(host::getpid()) + ", since " + since;
}

}  // namespace dos
