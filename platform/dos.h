// dos.h - the DOS services the program uses, on a Linux host.
//
// Everything above platform/ speaks DOS: drive numbers (0 = A:), DOS paths
// ("C:\UTIL\EDIT.COM", "\UTIL", "X.COM", "A:3\417"), 8.3 names in upper case, DOS
// attribute bytes and packed DOS times. This header declares those services; the
// mapping onto the host (drive table, name mangling, archive emulation, virtual
// floppies) is described in docs/host-platform.md.
//
// Result codes: 0 success, -1 failure (the DOS error code is then in lastError()),
// other small negative values where a declaration says so. No call throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dos {

// ---- Constants -------------------------------------------------------------------

// DOS attribute bits.
constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrVolume = 0x08;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;
constexpr uint8_t AttrNormal = 0x00;

// The longest full DOS path the program handles, drive included ("C:\...").
constexpr int MaxPath = 99;

// DOS error codes reported by lastError().
constexpr int ErrFileNotFound = 2;
constexpr int ErrPathNotFound = 3;
constexpr int ErrAccessDenied = 5;
constexpr int ErrInvalidHandle = 6;
constexpr int ErrInvalidDrive = 15;
constexpr int ErrNoMoreFiles = 18;
constexpr int ErrWriteProtect = 19;
constexpr int ErrNotReady = 21;
constexpr int ErrGeneralFailure = 31;
constexpr int ErrFileExists = 80;

// Critical-error codes passed to the critical-error handler.
constexpr int CritWriteProtect = 0;
constexpr int CritNotReady = 2;
constexpr int CritPrinterOutOfPaper = 9;
constexpr int CritGeneralFailure = 12;

// The DOS error code of the last failed call (0 after a call that succeeded).
int lastError();

// A short text for a DOS error code, for messages ("Access Denied", "Drive Not
// Ready"); "Device Error" for a code without a text of its own.
const char* errorText(int code);

// The text with a-z turned into A-Z, as DOS upper-cases names (other bytes unchanged).
std::string upperText(const std::string& text);

// What the platform asked of the host since the program started: every host call it
// made, and among them the reads and writes through handles that moved file data.
struct HostCalls {
    uint64_t all = 0;
    uint64_t data = 0;
};

// The host calls made so far (a running count; take the difference around a piece of work).
HostCalls hostCalls();

// ---- Packed times ------------------------------------------------------------------

// A DOS packed date and time (local time, 2-second resolution).
struct DosStamp {
    uint16_t time = 0;  // hours * 2048 + minutes * 32 + seconds / 2
    uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
};

// Packs a local calendar time; years outside 1980..2107 clamp to the edges
// (1980-01-01 00:00:00 and 2107-12-31 23:59:58), odd seconds round down.
DosStamp packStamp(int year, int month, int day, int hour, int minute, int second);

// The DOS stamp of a host time (seconds since the epoch), in local time, clamped.
DosStamp stampFromHostTime(int64_t seconds);

// The host time (seconds since the epoch) of a DOS stamp read as local time.
int64_t hostTimeFromStamp(DosStamp stamp);

// Today's local date as a DOS stamp (time of day included).
DosStamp nowStamp();

// ---- Drives --------------------------------------------------------------------------

// Reads the drive table from the text of MORVANTA_DRIVES (nullptr: unset, so the
// defaults apply) and the host working directory at start, and makes the drive that
// holds the working directory current (mapping the working directory as a drive of
// its own when it lies in none). Returns 0, or -1 with *error set to one line that
// names the bad entry. Nothing is created or written on failure.
int loadDriveTable(const char* drivesText, const std::string& hostWorkingDir,
                   std::string* error);

// The start-up step of every program: loadDriveTable from the environment and the
// host working directory. On failure prints "<program>: <error>" on standard error
// and returns -1; the caller then exits non-zero before drawing or writing anything.
int startPlatform(const char* programName);

// True when the drive (0 = A:) is in the drive table.
bool driveMapped(int drive);

// True when the drive is in the drive table because MORVANTA_DRIVES (or, unset, the
// default table) names it; false for the drive the working directory was given as a
// drive of its own, and for an unmapped drive.
bool driveNamedByUser(int drive);

// True when the drive is a virtual floppy drive.
bool isFloppyDrive(int drive);

// True when the existing directory the DOS path names is, on the host, the folder of
// another mapped drive: the root folder of a fixed drive or the shelf of a virtual
// floppy drive. A walk of one drive passes such a folder over, so that it never copies
// another drive, or the backup disks themselves, through it.
bool isOtherDriveFolder(const char* path);

// The host folder of a drive's root (for a floppy: the inserted disk's folder, empty
// when no disk is in). Empty for an unmapped drive. For messages and tests only.
std::string driveHostRoot(int drive);

// The current drive (0 = A:).
int currentDrive();

// Makes a mapped drive current: 0, or -1 for an unmapped drive.
int setCurrentDrive(int drive);

// The current directory of a drive (0 = A:) as a full path with drive letter
// ("C:\" or "C:\UTIL\SUB"), at most MaxPath characters. 0, or -1 (unmapped drive).
int getCurrentDirectory(int drive, std::string* path);

// Changes the current directory of the drive the path names (the current drive when
// it names none), as DOS CHDIR does; the current drive does not change. 0 or -1.
int changeDirectory(const char* path);

// The full, normalised DOS form of a path ("C:\UTIL\X.COM"): drive and current
// directory applied, "." and ".." resolved ("C:\.." is "C:\"), names upper-cased.
// 0, or -1 when the path is malformed, names an unmapped drive or is too long.
int fullPath(const char* path, std::string* full);

// A file's path read from outside (a backup disk): 0 when it is an absolute DOS path
// with a drive letter of a mapped drive, backslashes only, at most MaxPath characters,
// every name a valid DOS name, no ".." that would climb above the root, and a file name
// at its end (not a root alone, no trailing backslash); -1 otherwise.
int checkStoredPath(const char* path);

// The DOS path of an entry of a directory: the directory, a backslash unless it ends in
// one (a root), and the name ("C:\" and "X.TXT" give "C:\X.TXT").
std::string childPath(const std::string& directory, const std::string& name);

// A full DOS path judged by its text alone, whatever the drive table holds: 0 when it
// is a drive letter, ":\" and one or more names joined by single backslashes, each a
// valid 8.3 name in any case (no "." or "..", no device name), at most MaxPath
// characters; -1 otherwise.
int checkPathText(const char* path);

// Free space of a drive, as DOS reports it (function 36h).
struct DiskFree {
    uint32_t availableClusters = 0;
    uint32_t totalClusters = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
};

// 0, or -1 (drive unmapped or not ready after the critical-error handler failed it).
// A fixed drive reports its host free space in K, capped at 32767 K; a virtual floppy
// what DOS shows for its format.
int getDiskFree(int drive, DiskFree* info);

// ---- Flags and handlers --------------------------------------------------------------

// The DOS verify flag: while on, every file written is flushed to the medium before
// it is closed.
bool getVerify();
void setVerify(bool on);

// The DOS break-checking flag (kept; the host has no break checking to change).
bool getBreakCheck();

// Whether standard output is a terminal (a person watching) rather than a file or pipe.
bool outputIsTerminal();
void setBreakCheck(bool on);

// The answer of a critical-error handler.
enum class CriticalAnswer { Retry, Fail };

// A critical-error handler: given the DOS critical-error code (CritNotReady, ...) and
// the drive (0 = A:, -1 for a device such as the printer), answers Retry (the host
// call is made again) or Fail (the call returns its ordinary failure).
using CriticalHandler = std::function<CriticalAnswer(int code, int drive)>;

// Installs the handler; an empty handler answers Fail to everything (the default).
void setCriticalErrorHandler(CriticalHandler handler);

// ---- Handles (unbuffered) ------------------------------------------------------------

// A DOS file handle; -1 is no handle.
using Handle = int;

enum OpenMode { OpenRead = 0, OpenWrite = 1, OpenReadWrite = 2 };
enum SeekFrom { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

// Opens an existing file without truncating it. 0 and *handle set, or -1.
int openHandle(const char* path, OpenMode mode, Handle* handle);

// Creates a file, or truncates an existing one, for reading and writing, with the
// given attributes (AttrNormal, AttrHidden, ...). 0 and *handle set, or -1.
int createHandle(const char* path, uint8_t attributes, Handle* handle);

// Opens an existing regular file for reading and writing as openHandle does, or, where
// the path names nothing, creates it as createHandle does (AttrNormal), from one look at
// the path; *created says which. 0 and *handle set, or -1.
int openOrCreateHandle(const char* path, Handle* handle, bool* created);

// Creates (or truncates) a file, writes the bytes into it and closes it, looking at the
// drive once, as the file is made. 0; -1 when it could not be made; -2 when it was made
// but not written whole (lastError 0 for a full disk) or could not be closed.
int writeNewFile(const char* path, const void* bytes, uint32_t count);

// Reads up to count bytes: the number read (0 at the end of the file), or -1.
int32_t readHandle(Handle handle, void* buffer, uint32_t count);

// Writes count bytes: the number written, short when the disk is full, or -1.
int32_t writeHandle(Handle handle, const void* buffer, uint32_t count);

// Moves the file position: the new position, or -1.
int32_t seekHandle(Handle handle, int32_t offset, SeekFrom from);

// The length of the open file in bytes, or -1.
int32_t handleLength(Handle handle);

// The length of the open file in bytes, as handleLength, and its modification stamp into
// *stamp, from one look at the file; or -1.
int32_t handleLengthAndStamp(Handle handle, DosStamp* stamp);

// Cuts or extends the file to the current position (DOS: a write of 0 bytes). 0 or -1.
int truncateHandle(Handle handle);

// Flushes the file to the medium (DOS commit). 0 or -1.
int commitHandle(Handle handle);

// Reads or sets the modification stamp of an open file. 0 or -1.
int getHandleStamp(Handle handle, DosStamp* stamp);
int setHandleStamp(Handle handle, DosStamp stamp);

// What a restore gives a file it wrote whole, on its open handle.
struct HandleFinish {
    uint32_t mode = 0;          // host permission bits (mode & 07777)
    int64_t seconds = 0;        // exact modification time: seconds since the epoch
    int32_t nanoseconds = 0;    // and 0-999999999 nanoseconds
    bool clearArchive = false;  // the archive bit cleared as well
};

// Gives the file open for writing its exact modification time, its permission bits and,
// with clearArchive, a cleared archive bit (recorded for that time and the size the file
// has as the handle wrote it), without a look at any path; nothing more is to be written
// through the handle. 0, or -1 with the DOS error set (ErrAccessDenied for a handle open
// for reading only or nanoseconds out of range).
int finishHandle(Handle handle, const HandleFinish& finish);

// Closes the handle (flushing it to the medium first when verify is on). 0 or -1.
int closeHandle(Handle handle);

// ---- Files and directories -----------------------------------------------------------

// Reads a file's or directory's attributes. 0 or -1.
int getAttributes(const char* path, uint8_t* attributes);

// Sets attributes: read-only maps to the host write bit; clearing the archive bit
// records the file as archived; setting it forgets that record. Hidden and system
// cannot be changed on the host and are ignored. 0 or -1.
int setAttributes(const char* path, uint8_t attributes);

// Clears the archive bit of the regular file open through the handle as the file was
// when handleLengthAndStamp last looked at it: its record holds that time and size, so a
// change made since still reads as set. On the handle, without a look at any path. 0, or
// -1 with the DOS error set (ErrAccessDenied when the handle never looked at the file).
int clearHandleArchive(Handle handle);

// Clears a regular file's archive bit as setAttributes does, leaving its other attributes,
// with one look at the path: the record is written for the file as it is now, unless the
// bit is known to read clear already. Anything but a regular file has no archive bit:
// nothing to do. 0, or -1 with the DOS error set.
int clearArchive(const char* path);

// Sets a file's modification stamp by name. 0 or -1.
int setFileStamp(const char* path, DosStamp stamp);

// Deletes a file (not a directory). 0 or -1.
int removeFile(const char* path);

// Renames a file within its drive, replacing an existing file of the new name. 0 or -1.
int renameFile(const char* from, const char* to);

// Renames a file within its drive as DOS itself does, never replacing anything: 0, or
// -1 with lastError ErrFileExists when an entry of the new name exists (also when one
// appears while the file is being renamed), other errors as renameFile.
int renameFileNoReplace(const char* from, const char* to);

// Makes or removes one directory (removal only when empty). 0 or -1.
int makeDirectory(const char* path);
int removeDirectory(const char* path);

// Deletes every ordinary file (not hidden, system, read-only or a directory) of the
// current directory of the current drive, as the file-control-block delete with an
// all-wild name does. The number deleted, or -1 when the directory cannot be searched.
int deleteAllFiles();

// ---- Host names, modes, exact times and links ----------------------------------------

// Gives the file or directory the DOS path names the host name hostName (bytes as they
// are) in its host folder, by a rename that never replaces anything, and only when, so
// named, it shows as the very DOS name the path names and every other entry of the
// folder keeps the DOS name it shows now. 0 renamed, or already so named. -1, nothing
// changed: ErrFileExists when an entry of that host name is there or the rename would
// change a DOS name (its own or another entry's); ErrAccessDenied for a host name that is
// empty, "." or "..", or holds '/' or NUL, for the root, a link or special entry, and for
// a directory that is or holds another drive's folder; ErrFileNotFound, ErrNotReady,
// ErrWriteProtect as usual. Virtual floppies too: their folders hold host names already
// (an imported image's long names), a rename takes no room, an image stores the DOS name.
int giveHostName(const char* dosPath, const std::string& hostName);

// Sets the host permission bits (mode & 07777) of the file or directory the DOS path
// names, never through a link. 0, or -1: ErrAccessDenied for the root, a link or special
// entry, or when the host refuses (not the owner); ErrFileNotFound and the usual codes.
int setHostMode(const char* dosPath, uint32_t mode);

// Sets the exact host modification time (seconds since the epoch and 0-999999999
// nanoseconds) of the entry the DOS path names, a link itself included (never what it
// points to); the access time stays, and so does a regular file's archive bit (cleared,
// its record is written again for the new time). 0, or -1: ErrAccessDenied for the root or
// nanoseconds out of range; ErrFileNotFound and the usual codes.
int setHostTime(const char* dosPath, int64_t seconds, int32_t nanoseconds);

// setHostMode, then setHostTime, of a regular file or directory, from one look at the
// path; each is tried whether the other failed or not. 0, or -1 with the error of the
// last that failed.
int setHostModeAndTime(const char* dosPath, uint32_t mode, int64_t seconds, int32_t nanoseconds);

// Makes in the DOS directory a symbolic link of host name hostName holding target (any
// text, kept as it is, never followed or checked), only where nothing of that name is.
// A new host name may take another entry's DOS name, as any new host entry can. 0, or
// -1: ErrFileExists when something of that name is there; ErrAccessDenied for a bad name
// (as giveHostName), an empty target or one holding NUL, and on a virtual floppy (a DOS
// disk holds no links); ErrPathNotFound for a missing directory; the usual codes.
int makeLink(const char* dosDirectory, const std::string& hostName, const std::string& target);

// The target text of the symbolic link the DOS path names (the link itself, found as
// findFirst finds it, never followed). 0 and *target set, or -1: ErrFileNotFound when
// nothing is there, ErrAccessDenied when it is no link; the usual codes.
int readLinkTarget(const char* dosPath, std::string* target);

// ---- Directory search ----------------------------------------------------------------

struct SearchState;

// One directory entry as find first / find next return it.
struct FindData {
    char name[13] = {};      // 8.3 name in upper case, zero-terminated
    uint8_t attributes = 0;  // DOS attribute bits
    DosStamp stamp;          // modification time and date
    uint32_t size = 0;       // bytes (0 for directories)
    // What the host knows of the entry, from the same lstat ("." and ".." from their stat):
    std::string hostName;         // its host name, bytes as they are ("." and ".." themselves)
    uint32_t hostMode = 0;        // its permission bits (st_mode & 07777)
    int64_t hostSeconds = 0;      // its exact modification time: seconds since the epoch,
    int32_t hostNanoseconds = 0;  //   and nanoseconds
    uint64_t hostSize = 0;        // a regular file's size in bytes, not capped (0 for the rest)
    bool isLink = false;          // a symbolic link (listed only as a system entry)
    std::shared_ptr<SearchState> state;  // the search's entries, shared by copies; the platform's
    size_t next = 0;                     // the platform's: this copy's place in them
};

// Starts a search: pattern is a DOS path whose last name may hold "*" and "?"
// ("A:\3\*.*"). Normal files are always found; hidden, system and directory entries
// only when attributeMask asks for them; the volume label only when the mask is
// AttrVolume alone. Sub-directories list "." and ".." when directories are asked for.
// 0 and *data set to the first entry; -1 no entry matches (lastError ErrNoMoreFiles,
// or ErrFileNotFound); -2 the directory or drive cannot be searched.
int findFirst(const char* pattern, uint8_t attributeMask, FindData* data);

// The next entry of the search: 0, or -1 when there is none left.
int findNext(FindData* data);

// The entry of the DOS directory ("C:\DOCS") whose host name is hostName, exactly (bytes
// compared), as a search lists it: its DOS name, attributes, stamp, size and host facts
// (the name is the one it shows, even where its full path is too long for a search to
// list it). 0 and *data set (no search to go on with); -1 no entry of that host name
// (ErrFileNotFound) or the directory is missing (ErrPathNotFound), drive not ready.
int readHostEntry(const char* dosDirectory, const std::string& hostName, FindData* data);

// True for the entries "." and ".." that a directory search lists below a root.
inline bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Why a directory walk with findFirst / findNext leaves a host entry out.
constexpr int LeftOutTooLong = 1;     // its full DOS path would be longer than MaxPath
constexpr int LeftOutLink = 2;        // a symbolic link (listed only as a system entry)
constexpr int LeftOutSpecial = 3;     // a device, socket or FIFO (listed only as a system entry)
constexpr int LeftOutUnreadable = 4;  // listed, but this user may not read it (or search a folder)

// A host entry of a directory that a walk leaves out, and why.
struct LeftOutEntry {
    std::string hostName;  // the entry's name on the host
    std::string dosName;   // the DOS name it shows (also when its path is too long)
    int reason = 0;        // LeftOutTooLong, LeftOutLink, ...
};

// The reason's words in Title Case ("Path Too Long For DOS", "Symbolic Link", "Not A
// File Or Folder", "Cannot Be Read"); "Left Out" for a value that is none of them.
const char* leftOutText(int reason);

// Every entry of the DOS directory ("C:\DOCS") that findFirst(directory\*.*, attributeMask)
// does not list, or lists but cannot be read, in host-name byte order: a path too long (every
// entry when the directory's path leaves no room for "\*.*"), a link or special entry
// (whatever the mask), an unreadable file or folder. Entries the mask leaves out by choice
// (hidden, recorded system, directories) are not reported.
// 0 with *out set; -2 the directory itself cannot be listed or searched (lastError set).
int listLeftOut(const char* directory, uint8_t attributeMask, std::vector<LeftOutEntry>* out);

// ---- Buffered streams --------------------------------------------------------------

// A buffered binary stream over a handle, using a caller-owned buffer (the program
// lends its 16,384-byte transfer buffers). Modes as in C: "rb", "wb", "r+b", "w+b",
// "ab" ("b" optional: there is no text translation). The name "PRN" opens the printer.
struct Stream {
    Handle handle = -1;
    int kind = 0;               // platform's own: file or printer
    uint8_t* buffer = nullptr;  // caller's buffer, or the stream's small own one
    size_t bufferSize = 0;
    size_t begin = 0, end = 0;  // unread bytes are buffer[begin, end) while reading
    size_t pending = 0;         // bytes buffer[0, pending) not yet written
    bool writing = false;
    bool atEof = false;
    bool failed = false;
    bool writable = false, readable = false, appending = false;
    uint8_t ownBuffer[512] = {};
    std::shared_ptr<void> device;  // printer pipe or other device state
};

// Opens a stream. 0, or -1 (lastError set).
int streamOpen(Stream* stream, const char* path, const char* mode);

// Makes the stream fully buffered on the caller's buffer (call right after opening).
void streamSetBuffer(Stream* stream, uint8_t* buffer, size_t size);

// Reads up to count bytes: the number read (short at the end or on an error).
size_t streamRead(Stream* stream, void* data, size_t count);

// Writes count bytes: the number accepted (short when a buffer could not be written).
size_t streamWrite(Stream* stream, const void* data, size_t count);

// One byte, or -1 at the end of the stream or on an error.
int streamGetc(Stream* stream);

// Writes one byte: the byte, or -1.
int streamPutc(Stream* stream, int byte);

// Writes formatted text (printf rules): characters written, or -1.
int streamPrintf(Stream* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Reads one line of at most size - 1 bytes including its line end, zero-terminated,
// as fgets does: the line, or nullptr at the end of the stream.
char* streamGets(Stream* stream, char* line, int size);

// Moves the position (flushing pending output first). 0 or -1.
int streamSeek(Stream* stream, int32_t offset, SeekFrom from);

// The current position, or -1.
int32_t streamTell(Stream* stream);

// Writes pending output. 0, or -1 when it could not all be written.
int streamFlush(Stream* stream);

// Flushes pending output and the file to the medium. 0 or -1.
int streamCommit(Stream* stream);

bool streamEof(const Stream* stream);
bool streamError(const Stream* stream);

// Flushes and closes. 0, or -1 when pending output could not be written (a full disk).
int streamClose(Stream* stream);

// ---- The programs' own files ------------------------------------------------------

// Opens for reading a file that comes with the programs (the manual) and lies on no
// DOS drive: the installed copy in <prefix>/share/morvanta, <prefix> being the folder
// above the one that holds the running program, or else the copy in the source tree
// the programs were built from (a run from a build folder). name is a plain file name
// (no drive, no folder, exactly as the file is named). 0 and the stream open; -1
// (lastError ErrFileNotFound) when neither place holds it as a regular file.
int streamOpenProgramFile(Stream* stream, const char* name);

// ---- Run locks -----------------------------------------------------------------

// An exclusive lock a program holds on a lock file while it runs (the platform's: the
// open host descriptor, -1 when nothing is held).
struct RunLock {
    int fd = -1;
};

// Takes the run lock of the file the DOS path names ("TARNWICK.LCK"), making it when it
// is missing (hidden and system for DOS, so no listing shows it). The lock is the host's
// advisory lock on the open file: held until releaseRunLock or the end of the process, however it ends, and never handed
// to programs this one starts. A lock *lock already holds is released first.
// 0: taken, holder (one line) now the file's text. -2: another program holds it, *heldBy
// (unless nullptr) its text, trimmed ("another program" when empty), lastError
// ErrAccessDenied. -1: the file cannot be made, opened or locked (drive not ready, a folder
// or link of that name, no access, a read-only folder or file), lastError set.
int takeRunLock(const char* path, const std::string& holder, RunLock* lock, std::string* heldBy);

// Lets the lock go and closes its file (which stays; removing it would race with a
// program about to take it). Nothing happens when *lock holds nothing.
void releaseRunLock(RunLock* lock);

// The holder text of this process: "<program>, process <pid>, since <local date and
// time>" ("tarnwick, process 1234, since 2026-12-13 10:40").
std::string runLockHolderText(const char* program);

}  // namespace dos
