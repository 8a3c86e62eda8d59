// files.cpp - deleting and renaming files, making and removing directories, giving
// entries their host names, making and reading symbolic links.
//
// Every change goes through resolvePath (so it stays inside its drive), refuses
// symbolic links and other system entries, checks that a virtual floppy can be
// written and, for a new entry, that its directory has room, and afterwards tells the
// floppy layer and the name cache that the drive changed. A host name is given only
// where every DOS name of the folder stays as it is; a link is made only where nothing
// of its name is, and its text is kept as given, never followed.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {
namespace {

bool readOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Whether the directory is the current directory of its drive (DOS will not remove it).
bool isCurrentDirectory(const DosPath& path) {
    return driveCurrentNames(path.drive) == path.names;
}

// Room for one more entry in a directory of a floppy drive: 0, or -1 (access denied).
int roomForEntry(int drive, const std::string& hostDir, bool isDirectory) {
    if (isFloppyDrive(drive) && floppyRoomForEntry(drive, hostDir, isDirectory) != 0) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    return 0;
}

// The end of a change on the host: 0 after a host call that succeeded, else -1 with
// the DOS error of its errno; lastError is set either way.
int finishChange(int result, int err) {
    setLastError(result == 0 ? 0 : dosErrorOf(err));
    return result == 0 ? 0 : -1;
}

// Moves the entry `from` of one folder to `to` in another (or the same), never over an
// existing entry: the host's own no-replace rename, else a hard link and the removal of
// the old name. 0, or -1 with errno set (EEXIST when `to` exists).
int hostRenameNoReplace(const Folder& fromDir, const std::string& from, const Folder& toDir, const std::string& to) {
    if (host::renameat2(fromDir.fd, from.c_str(), toDir.fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (host::linkat(fromDir.fd, from.c_str(), toDir.fd, to.c_str(), 0) != 0) return -1;
    if (host::unlinkat(fromDir.fd, from.c_str(), 0) == 0) return 0;
    const int err = errno;
    host::unlinkat(toDir.fd, to.c_str(), 0);
    errno = err;
    return -1;
}

// A name the host can give an entry of a folder: not empty, "." or "..", no '/' or NUL.
bool validHostName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Whether the host folder is, or holds, the folder of another mapped drive (a fixed
// drive's root, a floppy drive's shelf): renamed, that drive would be lost.
bool holdsOtherDrive(int drive, const std::string& hostFolder) {
    for (int other = 0; other < 26; ++other) {
        const DriveEntry* entry = driveEntry(other);
        if (entry == nullptr || other == drive) continue;
        char* real = host::realpath(entry->folder.c_str(), nullptr);
        const std::string folder = real != nullptr ? real : entry->folder;
        free(real);
        if (folder == hostFolder || folder.rfind(hostFolder + "/", 0) == 0) return true;
    }
    return false;
}

// renameFile and renameFileNoReplace: with replace false an entry of the new name is
// never replaced.
int renameEntry(const char* from, const char* to, bool replace) {
    Resolved source, target;
    if (resolvePath(from, false, &source) != 0) return -1;
    if (!source.exists) {
        setLastError(ErrFileNotFound);
        return -1;
    }
    if (!S_ISREG(source.info.st_mode)) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (resolvePath(to, false, &target) != 0) return -1;
    if (target.dos.drive != source.dos.drive) {
        setLastError(ErrNotSameDevice);
        return -1;
    }
    bool same = target.exists && target.info.st_ino == source.info.st_ino &&
                target.info.st_dev == source.info.st_dev;
    if (!replace && target.exists && !same) {
        setLastError(ErrFileExists);
        return -1;
    }
    if (target.isRoot ||
        (target.exists && !same && (!S_ISREG(target.info.st_mode) || readOnly(target.info)))) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    int drive = source.dos.drive;
    if (checkDriveWritable(drive, source.root, false) != 0) return -1;
    if (!target.exists && target.hostDir != source.hostDir &&
        roomForEntry(drive, target.hostDir, false) != 0)
        return -1;
    // Renaming a file onto its own host entry under another case: give it the new name.
    const std::string destination = same ? target.dos.names.back() : target.hostName;
    const Folder& fromDir = *source.folder;
    const Folder& toDir = *target.folder;
    int result = retryCritical(drive, [&] {
        if (replace || same) return host::renameat2(fromDir.fd, source.hostName.c_str(), toDir.fd, destination.c_str(), 0);
        return hostRenameNoReplace(fromDir, source.hostName, toDir, destination);
    });
    int err = errno;
    forgetFolderCache(source.hostDir);
    forgetFolderCache(target.hostDir);
    noteDriveChanged(drive);
    if (result != 0 && err == EEXIST && !replace) {
        setLastError(ErrFileExists);
        return -1;
    }
    return finishChange(result, err);
}

}  // namespace

int removeFile(const char* path) {
    Resolved where;
    if (resolvePath(path, false, &where) != 0) return -1;
    if (!where.exists) {
        setLastError(ErrFileNotFound);
        return -1;
    }
    if (!S_ISREG(where.info.st_mode) || readOnly(where.info)) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (checkDriveWritable(where.dos.drive, where.root, false) != 0) return -1;
    int result = retryCritical(where.dos.drive,
                               [&] { return host::unlinkat(where.folder->fd, where.hostName.c_str(), 0); });
    int err = errno;
    forgetFolderCache(where.hostDir);
    if (result == 0 && isFloppyDrive(where.dos.drive))
        floppyNoteEntry(where.dos.drive, where.root, where.hostDir, false,
                        static_cast<uint64_t>(where.info.st_size));
    else
        noteDriveChanged(where.dos.drive);
    return finishChange(result, err);
}

int renameFile(const char* from, const char* to) { return renameEntry(from, to, true); }

int renameFileNoReplace(const char* from, const char* to) { return renameEntry(from, to, false); }

int giveHostName(const char* dosPath, const std::string& hostName) {
    if (!validHostName(hostName)) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    Resolved where;
    if (resolvePath(dosPath, false, &where) != 0) return -1;
    if (!where.exists) {
        setLastError(ErrFileNotFound);
        return -1;
    }
    const bool folder = S_ISDIR(where.info.st_mode);
    if (where.isRoot || (!S_ISREG(where.info.st_mode) && !folder) ||
        (folder && holdsOtherDrive(where.dos.drive, where.hostPath))) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (where.hostName == hostName) {
        setLastError(0);
        return 0;
    }
    const int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    const int keeps = renameKeepsNames(*where.folder, where.hostName, hostName);
    if (keeps != 0) {
        setLastError(keeps == -2 ? dosErrorOf(errno) : ErrFileExists);
        return -1;
    }
    const Folder& here = *where.folder;
    int result = retryCritical(drive, [&] { return hostRenameNoReplace(here, where.hostName, here, hostName); });
    int err = errno;
    if (result == 0)
        noteRenamedEntry(here, where.hostName, hostName);
    else
        forgetFolderCache(where.hostDir);
    if (folder) forgetFolderCache(where.hostPath);
    noteDriveChanged(drive);
    return finishChange(result, err);
}

int makeLink(const char* dosDirectory, const std::string& hostName, const std::string& target) {
    if (!validHostName(hostName) || target.empty() || target.find('\0') != std::string::npos) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    Resolved where;
    if (resolveDirectory(dosDirectory, &where) != 0) return -1;
    const int drive = where.dos.drive;
    if (isFloppyDrive(drive)) {
        setLastError(ErrAccessDenied);  // a DOS disk holds no links
        return -1;
    }
    int result = retryCritical(drive, [&] { return host::symlinkat(target.c_str(), where.folder->fd, hostName.c_str()); });
    int err = errno;
    forgetFolderCache(where.hostPath);  // a new host name may take another entry's DOS name
    noteDriveChanged(drive);
    return finishChange(result, err);
}

int readLinkTarget(const char* dosPath, std::string* target) {
    Resolved where;
    if (resolvePath(dosPath, false, &where) != 0) return -1;
    if (!where.exists || !S_ISLNK(where.info.st_mode)) {
        setLastError(where.exists ? ErrAccessDenied : ErrFileNotFound);
        return -1;
    }
    // The text's length as lstat gave it, read again larger while it fills the buffer.
    std::string text(static_cast<size_t>(where.info.st_size) + 64, '\0');
    for (;;) {
        const ssize_t length = host::readlinkat(where.folder->fd, where.hostName.c_str(), text.data(), text.size());
        if (length < 0) {
            setLastError(dosErrorOf(errno));
            return -1;
        }
        if (static_cast<size_t>(length) < text.size()) {
            text.resize(static_cast<size_t>(length));
            break;
        }
        text.resize(text.size() * 2);
    }
    *target = text;
    setLastError(0);
    return 0;
}

int makeDirectory(const char* path) {
    Resolved where;
    if (resolvePath(path, false, &where) != 0) return -1;
    if (where.exists || where.isRoot) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    if (roomForEntry(drive, where.hostDir, true) != 0) return -1;
    int result = retryCritical(drive, [&] { return host::mkdirat(where.folder->fd, where.hostName.c_str(), 0777); });
    int err = errno;
    if (result == 0) {
        noteNewEntry(*where.folder, where.hostName);
        if (isFloppyDrive(drive)) floppyNoteEntry(drive, where.root, where.hostDir, true, 0, where.hostPath);
    } else {
        forgetFolderCache(where.hostDir);
        noteDriveChanged(drive);
    }
    return finishChange(result, err);
}

int removeDirectory(const char* path) {
    Resolved where;
    if (resolvePath(path, false, &where) != 0) return -1;
    if (!where.exists) {
        setLastError(ErrPathNotFound);
        return -1;
    }
    if (where.isRoot || !S_ISDIR(where.info.st_mode) || isCurrentDirectory(where.dos)) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    int drive = where.dos.drive;
    if (checkDriveWritable(drive, where.root, false) != 0) return -1;
    int result = retryCritical(drive,
                               [&] { return host::unlinkat(where.folder->fd, where.hostName.c_str(), AT_REMOVEDIR); });
    int err = errno;
    forgetFolderCache(where.hostDir);
    forgetFolderCache(where.hostPath);
    noteDriveChanged(drive);
    return finishChange(result, err);
}

int deleteAllFiles() {
    int drive = currentDrive();
    Resolved here;
    std::string dirPath = std::string(1, static_cast<char>('A' + drive)) + ":.";
    if (resolveDirectory(dirPath.c_str(), &here) != 0) return -1;
    const Folder& folder = *here.folder;
    std::vector<FolderEntry> entries;
    if (listFolder(folder, &entries) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    if (checkDriveWritable(drive, here.root, false) != 0) return -1;
    size_t prefix = dosPathText(here.dos).size() + (here.isRoot ? 0 : 1);
    int deleted = 0;
    for (const FolderEntry& entry : entries) {
        if (prefix + entry.dos.size() > static_cast<size_t>(MaxPath)) continue;  // not shown
        const char* name = entry.host.c_str();
        struct stat info;
        if (host::fstatat(folder.fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if ((attributesOf(folder, entry.host, info) &
             (AttrHidden | AttrSystem | AttrReadOnly | AttrDirectory)) != 0)
            continue;
        if (retryCritical(drive, [&] { return host::unlinkat(folder.fd, name, 0); }) == 0) ++deleted;
    }
    forgetFolderCache(here.hostPath);
    noteDriveChanged(drive);
    setLastError(0);
    return deleted;
}

}  // namespace dos
