// drives.cpp - the drive table, the current drive and each drive's current directory.
//
// The table is read once at start from MORVANTA_DRIVES ("LETTER=TARGET;..."). A target
// is a host folder (a fixed drive, canonicalised with realpath) or "floppy:SHELF" /
// "floppy:SHELF:FORMAT" (a virtual floppy drive). Current directories are kept here as
// DOS names from the drive's root; the host process never changes its own directory.
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {
namespace {

struct DriveState {
    bool mapped = false;
    bool ofItsOwn = false;  // the working directory's drive, named by no one
    DriveEntry entry;
    std::vector<std::string> currentNames;  // current directory, DOS names from the root
    std::string currentDisk;                 // floppy: the disk the directory was set on
};

struct DriveTable {
    std::array<DriveState, 26> drives;
    int current = 2;
    std::string startDir;
};

DriveTable table;

bool isDirectory(const std::string& path) {
    struct stat info;
    return host::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string absoluteFrom(const std::string& base, const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return joinHost(base, path);
}

std::string canonical(const std::string& path) {
    char* real = host::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string out = real;
    free(real);
    return out;
}

// The default data home: $XDG_DATA_HOME, else ~/.local/share; empty when neither.
std::string dataHome() {
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == 0) {
        struct passwd* user = getpwuid(getuid());
        if (user != nullptr) home = user->pw_dir;
    }
    if (home == nullptr || home[0] == 0) return std::string();
    return joinHost(home, ".local/share");
}

// Parses one "LETTER=TARGET" entry into the table. 0, or -1 with *why set.
int parseEntry(const std::string& text, const std::string& base, DriveTable* out,
               std::string* why) {
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        *why = "missing '='";
        return -1;
    }
    std::string letter = trim(text.substr(0, equals));
    std::string target = trim(text.substr(equals + 1));
    if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'Z') ||
                                (letter[0] >= 'a' && letter[0] <= 'z'))) {
        *why = "unknown drive letter";
        return -1;
    }
    int drive = (letter[0] & ~0x20) - 'A';
    if (out->drives[drive].mapped) {
        *why = "drive letter given twice";
        return -1;
    }
    if (target.empty()) {
        *why = "no target";
        return -1;
    }
    DriveEntry entry;
    if (target.compare(0, 7, "floppy:") == 0) {
        std::string shelf = target.substr(7);
        size_t colon = shelf.rfind(':');
        if (colon != std::string::npos && colon + 1 < shelf.size() &&
            shelf.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            std::string format = shelf.substr(colon + 1);
            shelf = shelf.substr(0, colon);
            entry.formatK = format.size() > 5 ? 0 : std::atoi(format.c_str());
            if (floppyFormat(entry.formatK) == nullptr) {
                *why = "bad floppy format (360, 720, 1200, 1440 or 2880)";
                return -1;
            }
        }
        if (shelf.empty()) {
            *why = "no shelf folder";
            return -1;
        }
        if (shelf.find(':') != std::string::npos) {
            // "floppy:/p/s:-720" is a format mistyped, not a folder named "s:-720".
            *why = "bad floppy format after ':' (360, 720, 1200, 1440 or 2880)";
            return -1;
        }
        entry.floppy = true;
        entry.folder = absoluteFrom(base, shelf);
        struct stat info;
        if (host::stat(entry.folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            *why = "shelf is not a folder";
            return -1;
        }
        std::string real = canonical(entry.folder);
        if (!real.empty()) entry.folder = real;
    } else {
        entry.folder = canonical(absoluteFrom(base, target));
        if (entry.folder.empty() || !isDirectory(entry.folder)) {
            *why = "folder does not exist";
            return -1;
        }
    }
    out->drives[drive].mapped = true;
    out->drives[drive].entry = entry;
    return 0;
}

// Whether the host folder path is folder itself or lies below it.
bool isWithin(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

// Why the drives cannot share the host as mapped: two shelves that are one folder or
// nested, or a drive's folder inside a shelf (a shelf inside a drive's folder is fine);
// empty when none.
std::string overlapProblem(const DriveTable& t) {
    for (int shelf = 0; shelf < 26; ++shelf) {
        const DriveState& floppy = t.drives[shelf];
        if (!floppy.mapped || !floppy.entry.floppy) continue;
        for (int other = 0; other < 26; ++other) {
            const DriveEntry& entry = t.drives[other].entry;
            if (other == shelf || !t.drives[other].mapped) continue;
            const bool overlap = isWithin(entry.folder, floppy.entry.folder) ||
                                 (entry.floppy && isWithin(floppy.entry.folder, entry.folder));
            if (overlap)
                return std::string("the shelf of drive ") + static_cast<char>('A' + shelf) + ": (" +
                       floppy.entry.folder + ") and the " + (entry.floppy ? "shelf" : "folder") + " of drive " +
                       static_cast<char>('A' + other) + ": (" + entry.folder + ") overlap";
        }
    }
    return std::string();
}

// Makes every missing folder of a path (mkdir -p). 0 or -1.
int makeFolders(const std::string& path) {
    if (isDirectory(path)) return 0;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && makeFolders(path.substr(0, slash)) != 0)
        return -1;
    if (host::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    return isDirectory(path) ? 0 : -1;
}

// The DOS names of a host folder below a drive root, or false when the folder cannot be
// shown in DOS (a name that is not listed, a path too long).
bool dosNamesBelow(const std::string& root, const std::string& folder, int drive,
                   std::vector<std::string>* names) {
    std::string rest = root == "/" ? folder.substr(1) : folder.substr(root.size());
    std::string here = root;
    size_t length = 3;  // "C:\"
    size_t pos = 0;
    while (pos < rest.size()) {
        if (rest[pos] == '/') {
            ++pos;
            continue;
        }
        size_t end = rest.find('/', pos);
        if (end == std::string::npos) end = rest.size();
        std::string host = rest.substr(pos, end - pos);
        std::vector<FolderEntry> entries;
        const FolderRef folder = openHostFolder(here);
        if (folder == nullptr || listFolder(*folder, &entries) != 0) return false;
        std::string dos;
        for (const FolderEntry& entry : entries)
            if (entry.host == host) dos = entry.dos;
        if (dos.empty()) return false;
        length += dos.size() + (names->empty() ? 0 : 1);
        if (length > static_cast<size_t>(MaxPath)) return false;
        names->push_back(dos);
        here = joinHost(here, host);
        pos = end;
    }
    (void)drive;
    return true;
}

// The drive whose root holds the folder most closely, or -1.
int fixedDriveHolding(const DriveTable& t, const std::string& folder) {
    int best = -1;
    size_t bestLength = 0;
    for (int d = 0; d < 26; ++d) {
        const DriveState& state = t.drives[d];
        if (!state.mapped || state.entry.floppy) continue;
        const std::string& root = state.entry.folder;
        bool inside = folder == root || root == "/" ||
                      (folder.compare(0, root.size(), root) == 0 && folder[root.size()] == '/');
        if (inside && (best < 0 || root.size() > bestLength)) {
            best = d;
            bestLength = root.size();
        }
    }
    return best;
}

}  // namespace

int loadDriveTable(const char* drivesText, const std::string& hostWorkingDir,
                   std::string* error) {
    DriveTable fresh;
    std::string start = canonical(hostWorkingDir);
    if (start.empty() || !isDirectory(start)) {
        *error = "the working directory \"" + hostWorkingDir + "\" cannot be found";
        return -1;
    }
    fresh.startDir = start;

    std::string text = drivesText == nullptr ? std::string() : trim(drivesText);
    if (text.empty()) {
        std::string home = dataHome();
        if (home.empty()) {
            *error = "MORVANTA_DRIVES is unset and there is no home folder for the floppy shelf";
            return -1;
        }
        text = "A=floppy:" + joinHost(home, "morvanta/floppies") + ";C=" + start;
    }
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        std::string item = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (item.empty()) continue;
        std::string why;
        if (parseEntry(item, start, &fresh, &why) != 0) {
            *error = "MORVANTA_DRIVES: bad entry \"" + item + "\": " + why;
            return -1;
        }
    }

    if (const std::string problem = overlapProblem(fresh); !problem.empty()) {
        *error = "MORVANTA_DRIVES: " + problem;
        return -1;
    }

    // Start location: the working directory's drive, or a drive of its own.
    int startDrive = fixedDriveHolding(fresh, start);
    std::vector<std::string> startNames;
    if (startDrive >= 0 &&
        !dosNamesBelow(fresh.drives[startDrive].entry.folder, start, startDrive, &startNames))
        startDrive = -1;
    if (startDrive < 0) {
        startNames.clear();
        for (int d = 2; d < 26 && startDrive < 0; ++d)
            if (!fresh.drives[d].mapped) startDrive = d;
        if (startDrive < 0) {
            *error = "MORVANTA_DRIVES: no free drive letter for the working directory " + start;
            return -1;
        }
        fresh.drives[startDrive].mapped = true;
        fresh.drives[startDrive].ofItsOwn = true;
        fresh.drives[startDrive].entry.folder = start;
    }
    fresh.drives[startDrive].currentNames = startNames;
    fresh.current = startDrive;

    // The table is good: now make the missing shelf folders (canonical once they are
    // there, as every other drive's folder: kept folders are checked by that path).
    for (int d = 0; d < 26; ++d) {
        DriveState& state = fresh.drives[d];
        if (!state.mapped || !state.entry.floppy) continue;
        if (makeFolders(state.entry.folder) != 0) {
            *error = std::string("MORVANTA_DRIVES: the shelf folder of drive ") +
                     static_cast<char>('A' + d) + ": " + state.entry.folder +
                     " cannot be made: " + std::strerror(errno);
            return -1;
        }
        if (std::string real = canonical(state.entry.folder); !real.empty()) state.entry.folder = real;
    }
    table = fresh;
    forgetFolderCache();
    forgetKeptFolders();
    return 0;
}

int startPlatform(const char* programName) {
    char* here = host::getcwd(nullptr, 0);
    std::string workingDir = here != nullptr ? here : ".";
    free(here);
    std::string error;
    if (loadDriveTable(getenv("MORVANTA_DRIVES"), workingDir, &error) != 0) {
        fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return -1;
    }
    return 0;
}

const DriveEntry* driveEntry(int drive) {
    if (drive < 0 || drive >= 26 || !table.drives[drive].mapped) return nullptr;
    return &table.drives[drive].entry;
}

bool driveMapped(int drive) { return driveEntry(drive) != nullptr; }

bool driveNamedByUser(int drive) { return driveMapped(drive) && !table.drives[drive].ofItsOwn; }

bool isFloppyDrive(int drive) {
    const DriveEntry* entry = driveEntry(drive);
    return entry != nullptr && entry->floppy;
}

bool isOtherDriveFolder(const char* path) {
    Resolved resolved;
    if (resolveDirectory(path, &resolved) != 0) return false;
    for (int drive = 0; drive < 26; ++drive) {
        const DriveState& state = table.drives[drive];
        if (state.mapped && drive != resolved.dos.drive && state.entry.folder == resolved.hostPath)
            return true;
    }
    return false;
}

std::string driveHostRoot(int drive) {
    const DriveEntry* entry = driveEntry(drive);
    if (entry == nullptr) return std::string();
    return entry->floppy ? floppyDiskRoot(drive) : entry->folder;
}

const std::string& startHostDirectory() { return table.startDir; }

int readyDriveRoot(int drive, std::string* root) {
    if (!driveMapped(drive)) {
        askCriticalHandler(CritNotReady, drive);
        setLastError(ErrNotReady);
        return -1;
    }
    bool fixed = !isFloppyDrive(drive);
    for (;;) {
        // A fixed drive's root was canonical when the table was read: it must still be
        // a real folder, not a link put in its place.
        std::string folder = driveHostRoot(drive);
        struct stat info;
        if (!folder.empty() &&
            (fixed ? host::lstat(folder.c_str(), &info) : host::stat(folder.c_str(), &info)) == 0 &&
            S_ISDIR(info.st_mode)) {
            *root = folder;
            return 0;
        }
        if (!askCriticalHandler(CritNotReady, drive)) {
            setLastError(ErrNotReady);
            return -1;
        }
    }
}

std::vector<std::string> driveCurrentNames(int drive) {
    if (!driveMapped(drive)) return {};
    DriveState& state = table.drives[drive];
    if (state.entry.floppy && state.currentDisk != floppyDiskRoot(drive)) {
        state.currentNames.clear();  // another disk: back to its root, as DOS does
        state.currentDisk = floppyDiskRoot(drive);
    }
    return state.currentNames;
}

void setDriveCurrentNames(int drive, const std::vector<std::string>& names) {
    if (!driveMapped(drive)) return;
    DriveState& state = table.drives[drive];
    state.currentNames = names;
    if (state.entry.floppy) state.currentDisk = floppyDiskRoot(drive);
}

int currentDrive() { return table.current; }

int setCurrentDrive(int drive) {
    if (!driveMapped(drive)) {
        setLastError(ErrInvalidDrive);
        return -1;
    }
    table.current = drive;
    setLastError(0);
    return 0;
}

int getCurrentDirectory(int drive, std::string* path) {
    if (!driveMapped(drive)) {
        setLastError(ErrInvalidDrive);
        return -1;
    }
    DosPath current;
    current.drive = drive;
    current.names = driveCurrentNames(drive);
    *path = dosPathText(current);
    setLastError(0);
    return 0;
}

int changeDirectory(const char* path) {
    Resolved where;
    if (resolveDirectory(path, &where) != 0) return -1;
    setDriveCurrentNames(where.dos.drive, where.dos.names);
    setLastError(0);
    return 0;
}

int getDiskFree(int drive, DiskFree* info) {
    if (isFloppyDrive(drive)) {
        // The kept measure of the inserted disk, once the shelf's record says which it is.
        while (floppyDiskFree(drive, info) != 0) {
            if (!askCriticalHandler(CritNotReady, drive)) {
                setLastError(ErrNotReady);
                return -1;
            }
        }
        setLastError(0);
        return 0;
    }
    std::string root;
    if (readyDriveRoot(drive, &root) != 0) return -1;
    struct statvfs fs;
    if (retryCritical(drive, [&] { return host::statvfs(root.c_str(), &fs); }) != 0) {
        setLastError(dosErrorOf(errno));
        return -1;
    }
    auto kilobytes = [&fs](uint64_t blocks) {
        uint64_t k = blocks * static_cast<uint64_t>(fs.f_frsize) / 1024;
        return static_cast<uint32_t>(k > 32767 ? 32767 : k);
    };
    info->availableClusters = kilobytes(fs.f_bavail);
    info->totalClusters = kilobytes(fs.f_blocks);
    info->sectorsPerCluster = 2;
    info->bytesPerSector = 512;
    setLastError(0);
    return 0;
}

}  // namespace dos
