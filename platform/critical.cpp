// critical.cpp - the critical-error handler and the mapping of host errors to DOS.
//
// A device problem (a missing drive folder, no disk, a read-only medium, an I/O error,
// a stopped printer) is put to the installed handler, which answers Retry or Fail.
// Every other host failure becomes an ordinary DOS error code.
#include <cerrno>
#include <utility>

#include "platform/dos.h"
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {
namespace {
CriticalHandler installedHandler;
}  // namespace

void setCriticalErrorHandler(CriticalHandler handler) { installedHandler = std::move(handler); }

bool askCriticalHandler(int code, int drive) {
    if (!installedHandler) return false;
    return installedHandler(code, drive) == CriticalAnswer::Retry;
}

int criticalCodeOf(int hostErrno) {
    switch (hostErrno) {
        case EROFS: return CritWriteProtect;
        case EIO: return CritGeneralFailure;
        default: return -1;
    }
}

int dosErrorOf(int hostErrno) {
    switch (hostErrno) {
        case ENOENT: return ErrFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return ErrPathNotFound;
        case EBADF: return ErrInvalidHandle;
        case EEXIST: return ErrFileExists;
        case EXDEV: return ErrNotSameDevice;
        case EROFS: return ErrWriteProtect;
        case EIO: return ErrGeneralFailure;
        default: return ErrAccessDenied;  // EACCES, EPERM, EISDIR, ELOOP, ENOTEMPTY, ENOSPC
    }
}

int checkDriveWritable(int drive, const std::string& diskRoot, bool look) {
    if (!isFloppyDrive(drive)) return 0;
    for (;;) {
        const int state = floppyWritable(drive, diskRoot, look);
        if (state == 0) return 0;
        look = true;  // the handler may have changed disks, here or in another program
        const int code = state == -2 ? CritWriteProtect : CritNotReady;
        if (!askCriticalHandler(code, drive)) {
            setLastError(code == CritWriteProtect ? ErrWriteProtect : ErrNotReady);
            return -1;
        }
    }
}

void noteDriveChanged(int drive) {
    if (isFloppyDrive(drive)) floppyInvalidate(drive);
}

}  // namespace dos
