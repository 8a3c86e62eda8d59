// internal.h - what the platform's own files share; not for code above platform/.
//
// Data model. The drive table (drives.cpp) maps letters to host folders and keeps the
// current drive and, per drive, the current directory as a list of DOS names. A DOS
// path is parsed into a drive and a normalised list of DOS names (paths.cpp) and then
// resolved on the host to the folder that holds its last name, opened one listed entry
// at a time from the drive's root folder, never through a symbolic link (so no resolved
// host path leaves the drive's folder), and kept open, checked at every use (paths.cpp).
// Host names are shown as 8.3 DOS names by the folder listing of names.cpp. Every host
// call goes through host.h, which counts it. Device problems go to the critical-error
// handler (critical.cpp).
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos {

// DOS error codes that dos.h does not name.
constexpr int ErrNotSameDevice = 17;

// Records the DOS error code that lastError() reports (0 clears it).
void setLastError(int code);

// ---- Drive table (drives.cpp) ----------------------------------------------------

// One entry of the drive table.
struct DriveEntry {
    bool floppy = false;  // a virtual floppy drive
    std::string folder;   // fixed drive: its root folder (canonical); floppy: its shelf
    int formatK = 1440;   // floppy: the format of new blank disks
};

// The entry of a mapped drive (0 = A:), or nullptr.
const DriveEntry* driveEntry(int drive);

// The current directory of a mapped drive as DOS names from the root (empty: the
// root). For a floppy drive whose disk changed since the directory was set, the root.
std::vector<std::string> driveCurrentNames(int drive);

// Sets the current directory of a mapped drive (DOS names from the root).
void setDriveCurrentNames(int drive, const std::vector<std::string>& names);

// The host working directory the program started in (canonical): the folder of the
// default printer file.
const std::string& startHostDirectory();

// The host folder of a drive's root, ready for use: asks the critical-error handler
// with CritNotReady while the drive's folder is missing or no disk is in (an unmapped
// drive is asked once). 0 and *root set, or -1 with lastError ErrNotReady.
int readyDriveRoot(int drive, std::string* root);

// ---- Virtual floppy hooks (shelf.cpp) -----------------------------------------------

// The host folder of the disk in a virtual floppy drive, or empty when no disk is in.
std::string floppyDiskRoot(int drive);

// Free space of the disk in a virtual floppy drive as DOS shows it for its format.
// 0, or -1 when no disk is in.
int floppyDiskFree(int drive, DiskFree* info);

// A file on the disk whose host folder is diskRoot grew or shrank through the platform
// from oldSize to newSize bytes: the kept measure of the drive's disk follows.
void floppyNoteResize(int drive, const std::string& diskRoot, uint64_t oldSize, uint64_t newSize);

// A file was created (added) in, or deleted (removedSize bytes) from, the host folder
// hostDir of the disk whose host folder is diskRoot, or a directory was made there
// (added, newDirectory its host path): the kept measure follows.
void floppyNoteEntry(int drive, const std::string& diskRoot, const std::string& hostDir, bool added,
                     uint64_t removedSize, const std::string& newDirectory = std::string());

// ---- Other programs (process.cpp) ---------------------------------------------------

// Runs a program, looked up on this process's PATH, with the arguments (argv[0] its
// name; no shell) and exactly the environment given (NAME=VALUE entries), standard input
// from /dev/null; its standard output and standard error are taken in full. Its exit
// code, -1 when it could not be started, or -2 when it did not end by exiting.
int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               std::string* output, std::string* errors);

// ---- The disk shelf (shelf.cpp) -------------------------------------------------------

// A disk on the shelf of a floppy drive: its host folder, format and label. 0, or -1
// when the drive is no floppy drive or has no disk of that name.
int shelfDisk(int drive, const std::string& name, std::string* root, int* formatK, std::string* label);

// Makes an empty hidden folder on the shelf of a floppy drive (so on its file system),
// to build a disk in before shelfAdd puts it there. wanted, unless empty, is the name the
// disk is to have: it must be a valid disk name that nothing on the shelf has. 0 and
// *folder set; -1 the folder cannot be made; -2 wanted is no valid name or is taken.
int shelfWorkFolder(int drive, const std::string& wanted, std::string* folder);

// Puts a complete disk folder of the shelf's file system on the shelf, in one rename and
// never over anything, as disk `wanted` (empty: the first free DISKnn) of the format and
// label, unprotected and not inserted. 0 and *name set; -1 failed; -2 wanted is no valid
// name or is taken. On failure the folder stays where it was.
int shelfAdd(int drive, const std::string& folder, const std::string& wanted, int formatK,
             const std::string& label, std::string* name);

// Whether a disk folder's contents fit a format as DOS counts them: the clusters of its
// files and sub-directories, and its root entries with the label's.
bool diskFits(const std::string& root, int formatK, bool labelled);

// ---- Critical errors (critical.cpp) -------------------------------------------------

// Puts a critical error (CritNotReady, ...) for a drive (-1: a device) to the
// installed handler: true when it answered Retry.
bool askCriticalHandler(int code, int drive);

// The critical-error code of a host errno (EROFS: CritWriteProtect, EIO:
// CritGeneralFailure), or -1 when the failure is an ordinary one.
int criticalCodeOf(int hostErrno);

// The DOS error code that stands for a host errno.
int dosErrorOf(int hostErrno);

// Runs a host call until it succeeds (a result >= 0), fails in an ordinary way, or
// fails critically and the handler answers Fail. Returns the last result; errno is
// that of the last failure.
template <typename Call>
auto retryCritical(int drive, Call call) -> decltype(call()) {
    for (;;) {
        auto result = call();
        if (result >= 0) return result;
        int err = errno;
        int code = criticalCodeOf(err);
        if (code < 0 || !askCriticalHandler(code, drive)) {
            errno = err;
            return result;
        }
    }
}

// Before a change on a drive, resolved (or opened) on the disk whose host folder is
// diskRoot: for a virtual floppy, waits until that disk is in the drive (none or
// another disk: CritNotReady) and can be written (CritWriteProtect), through the
// handler, so that a change is never made on, or checked against, a disk that was
// swapped meanwhile. look: the shelf's record is looked at now (a change through an open
// file); without, the record the path's resolution just looked at serves (again looked at
// after the handler answered Retry). 0, or -1 with lastError ErrNotReady /
// ErrWriteProtect. Fixed drives: 0.
int checkDriveWritable(int drive, const std::string& diskRoot, bool look);

// After a change on a drive: forgets cached figures of a virtual floppy drive (the
// caller tells the name cache about changed folder entries itself).
void noteDriveChanged(int drive);

// ---- Handles and streams (handles.cpp, streams.cpp) ---------------------------------

// Takes an open host descriptor of a file that lies on no drive (one of the programs'
// own files, opened for reading) as a DOS handle; closeHandle closes it.
Handle adoptHostFile(int fd);

// Makes *stream a reading stream over an open handle, on the stream's own buffer.
void streamOnHandle(Stream* stream, Handle handle);

// ---- Kept folders (paths.cpp) -------------------------------------------------------

// A host folder that a DOS path resolved to, kept open: the platform's host calls in it
// go through this descriptor (openat, fstatat, unlinkat, ...) instead of walking its host
// path again, so a link planted on the way later is never followed. Every use first
// checks that the folder is still where it was resolved (folderInPlace).
struct Folder {
    std::string path;  // its host path when resolved: real folders all the way, in its drive
    int fd = -1;       // an O_PATH | O_DIRECTORY descriptor of it, closed with the record
    Folder(std::string hostPath, int descriptor) : path(std::move(hostPath)), fd(descriptor) {}
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};
using FolderRef = std::shared_ptr<const Folder>;

// Opens the host folder at a host path as a Folder (never through a link at its end),
// for the few callers that hold a host path, not a DOS one; nullptr with errno set.
FolderRef openHostFolder(const std::string& hostPath);

// The path by which host calls reach the entry `name` of a folder through its descriptor
// ("/proc/self/fd/N/NAME"), or by its host path where /proc is not mounted.
std::string entryPath(const Folder& folder, const std::string& name);

// Forgets every kept folder (after a new drive table).
void forgetKeptFolders();

// ---- Names (names.cpp) --------------------------------------------------------------

// True for a valid DOS 8.3 name in any case: a stem of 1-8 and an optional extension
// of 1-3 allowed characters, one dot at most, not a device name.
bool validShortName(const std::string& name);

// True when a DOS name's stem names a device (CON, PRN, AUX, NUL, COM1-4, LPT1-3).
bool isDeviceName(const std::string& upperName);


// The character is allowed in DOS names (letters in either case).
bool validNameChar(unsigned char c);

// True when no host name but the very same one can show this upper-case DOS name: it
// has no letter (so no case of it) and no '~' (so no mangled or numbered form is it).
bool shownOnlyByItself(const std::string& dosName);

// The mangled 8.3 name of a host name (salt 0 the first choice, 1, 2, ... the
// re-hashes on a collision): up to 4 stem characters, '~', 3 hash characters, and
// the first three valid characters of the last extension.
std::string mangledName(const std::string& hostName, unsigned salt);

// The numbered 8.3 name of a host name, taken when its hashed forms are all in use: its
// first stem character, '~', the number in six base-36 digits, and the extension.
std::string numberedName(const std::string& hostName, uint32_t number);

// One entry of a host folder with the DOS name it shows.
struct FolderEntry {
    std::string host;
    std::string dos;
};

// The names in the host folder at path (relative to the folder open as dir, or
// AT_FDCWD), "." and ".." left out, sorted bytewise. 0, or -1 with errno set.
int readFolderNames(int dir, const char* path, std::vector<std::string>* names);

// Every entry of a folder ("." and ".." left out) with its DOS name, sorted by host name
// bytes, from its kept listing while the folder's fstat (*folderInfo, when given) says it
// is current. 0, or -1 with errno set.
int listFolder(const Folder& folder, std::vector<FolderEntry>* entries, struct stat* folderInfo = nullptr);

// The host name in a folder that shows the given upper-case DOS name, and its lstat: 0
// found, -1 none does, -2 the folder cannot be read (errno set). A name that is its own
// host name is found by that one fstatat; the folder's listing is asked (and checked by
// one fstat of the folder) only when the kept listing knows another host name for it, or
// knows none while other host names could show it.
int lookupName(const Folder& folder, const std::string& dosName, std::string* hostName,
               struct stat* entryInfo);

// The DOS name the entry of that host name in a folder shows (bytes compared): 0 found,
// -1 no such entry, -2 the folder cannot be read (errno set).
int shownName(const Folder& folder, const std::string& hostName, std::string* dosName);

// Whether renaming the entry `from` of a folder to `to` would show `to` under the very DOS
// name `from` shows now and leave every other entry's DOS name as it is, just as the
// folder would then be listed afresh, collisions included: 0 yes; -1 no, or `from` is
// missing or an entry `to` is there; -2 the folder cannot be read (errno set).
int renameKeepsNames(const Folder& folder, const std::string& from, const std::string& to);

// Records that the platform renamed the entry `from` of a folder to `to`, a rename
// renameKeepsNames allowed (so every DOS name stays).
void noteRenamedEntry(const Folder& folder, const std::string& from, const std::string& to);

// Forgets every kept folder listing, or the one of a host folder (after the platform
// removed or renamed an entry in it: two changes may fall within the folder's time
// stamp resolution).
void forgetFolderCache();
void forgetFolderCache(const std::string& hostDir);

// Forgets the kept listings of a host folder and of every folder below it.
void forgetFolderCachesBelow(const std::string& hostDir);

// Records an entry the platform just made in a folder under its own DOS name, a name that
// no entry of the folder showed (so no other entry's DOS name changes).
void noteNewEntry(const Folder& folder, const std::string& name);

// ---- Paths (paths.cpp) --------------------------------------------------------------

// A DOS path parsed: the drive and the DOS names from its root, normalised.
struct DosPath {
    int drive = -1;
    std::vector<std::string> names;
};

// Parses a DOS path against the current drive and directory. With wildLast the last
// name may hold '*' and '?'. 0, -1 malformed or too long (lastError set), -2 the drive
// is not mapped (lastError ErrNotReady).
int parseDosPath(const char* path, bool wildLast, DosPath* out);

// The DOS text of a parsed path ("C:\UTIL\X.COM", "C:\").
std::string dosPathText(const DosPath& path);

// A DOS path resolved on the host.
struct Resolved {
    DosPath dos;
    std::string root;        // host folder of the drive's root
    FolderRef folder;        // the kept folder that holds the last name (the root for the root)
    std::string hostDir;     // its host path
    std::string hostName;    // host name of the last name (the DOS name when it is new)
    std::string hostPath;    // hostDir + "/" + hostName, or root for the root
    bool isRoot = false;
    bool exists = false;     // the last name exists (lstat) on the host
    struct stat info = {};   // its lstat when it exists
};

// Parses and resolves a DOS path down to the kept folder that holds its last name, every
// directory on the way a real directory (a symbolic link fails as a missing path), the
// folder checked in place: the last name is not looked up (hostName is the DOS name,
// exists false). With wildLast the last name is a pattern. 0, or -1 with lastError set
// (critical errors already put to the handler).
int resolveFolder(const char* path, bool wildLast, Resolved* out);

// Looks up the last name of a path resolveFolder resolved, in its folder: hostName,
// hostPath, exists and info (the root: its folder's fstat). 0, or -1 with lastError set
// (the folder cannot be read).
int lookupLast(Resolved* where);

// resolveFolder, then lookupLast unless the last name is a pattern.
int resolvePath(const char* path, bool wildLast, Resolved* out);

// Parses and resolves a DOS path that names a directory to that directory's own kept
// folder (out->folder, checked in place; out->hostPath its host path; exists true, info
// not taken). 0, or -1 with lastError set (ErrPathNotFound when it is missing or no real
// directory).
int resolveDirectory(const char* path, Resolved* out);

// Joins a host folder and a name.
std::string joinHost(const std::string& dir, const std::string& name);

// ---- Attributes (attributes.cpp) ----------------------------------------------------

// The DOS attribute byte of a host entry given its name and lstat (and the path its
// records are read by, when they are not kept).
uint8_t attributesOf(const std::string& hostName, const std::string& hostPath,
                     const struct stat& info);

// The DOS attribute byte of the entry hostName of a folder given its lstat (its records
// read through the folder, when they are not kept).
uint8_t attributesOf(const Folder& folder, const std::string& hostName, const struct stat& info);

// Forgets the archive record of an open file (it was written). Quietly.
void forgetArchiveRecord(int fd);

// Writes the archive record of an open regular file whose modification time and size
// are these: its archive bit reads clear while they stay so. 0, or -1 with errno (quiet,
// 0, where the file system keeps no records).
int writeArchiveRecord(int fd, const struct timespec& modified, off_t size);

// Clears the archive bit of an open regular file as it was when info was taken (its
// fstat): nothing when the records kept show it clear already; a read-only file is made
// writable for the moment; the records are kept with the change time the record gives
// the file. 0, or -1 with errno.
int clearArchiveOn(int fd, const struct stat& info);

// Gives a host entry (info its lstat, taken before) the attribute bits of `which` as
// `attributes` has them: read-only (the owner's write bit), archive (regular files: the
// record), hidden and system (regular files and directories: recorded where the name
// does not show them). Bits outside `which` are left as they are. 0, or -1 with errno.
int setHostAttributes(const std::string& hostPath, const struct stat& info, uint8_t attributes,
                      uint8_t which);

}  // namespace dos

namespace dos {

// ---- The printer (printer.cpp) --------------------------------------------------------

// Opens the printer device PRN: MORVANTA_PRINTER "|command" (the text goes to the
// command's standard input when the stream is closed) or a file appended to; unset,
// "lp" when it is on the PATH, else PRN.TXT in the start location. 0 and *device set,
// or -1 with lastError set (no such command, a file that cannot be written).
int printerOpen(std::shared_ptr<void>* device);

// Sends bytes to the printer. 0, or -1 when the printer stopped (critical code 9) and
// the handler answered Fail.
int printerWrite(void* device, const uint8_t* data, size_t count);

// Ends the print job (runs the command of a command printer). 0 or -1 as printerWrite.
int printerClose(void* device);

}  // namespace dos
