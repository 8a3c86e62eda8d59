// paths.cpp - DOS paths: parsing, normalising and resolving them on the host.
//
// A DOS path is parsed into a drive and DOS names from the drive's root: the current
// drive and directory apply, "." is dropped, ".." drops the name before it and never
// climbs above the root, names are upper-cased and a stem longer than 8 or an
// extension longer than 3 characters is cut, as DOS does.
//
// Resolving it on the host finds the folder that holds its last name. Each folder a
// path resolved to is kept open (an O_PATH descriptor, the last 256 folders used; a
// virtual floppy's go when another disk is in the drive), keyed by its drive's root
// folder and its DOS names; the host calls in it go through the
// descriptor (openat, fstatat, ...), so work in one folder does not walk from the root
// again and a link planted on the way later is never followed. A folder not kept is
// opened from its parent's descriptor, one name at a time, each looked up in its
// folder's listing (names.cpp) and opened with O_DIRECTORY | O_NOFOLLOW, so a symbolic
// link is never walked through and, since every host name used comes from a listing
// (never "." or ".."), a resolved folder never lies outside the drive's folder.
//
// How a stale kept folder is seen: at every use, one readlink of /proc/self/fd/N gives
// the kernel's own path of the descriptor's folder now, which must be the host path it
// was resolved at. A folder renamed or moved (or any folder above it), removed ("...
// (deleted)"), or replaced (the kept descriptor is the old folder, now elsewhere) no
// longer matches, whatever its depth, and is resolved afresh from its parent: it is never
// written into, nor read, under its old place. The check costs one host call, where
// walking from the root cost one lstat per folder on the way. Without /proc (the link
// cannot be read) every use walks from the root as before.
#include <limits.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"
namespace dos {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Normalises one DOS name: upper case, stem cut to 8 and extension to 3 characters
// (strict: refused instead of cut). 0, or -1 when it is not a DOS name.
int normaliseName(const std::string& raw, bool wild, bool strict, std::string* out) {
    std::string name = upperText(raw);
    size_t dot = name.find('.');
    if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return -1;
    std::string stem = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (stem.empty()) return -1;
    for (const std::string* part : {&stem, &ext})
        for (char c : *part)
            if (!validNameChar(static_cast<unsigned char>(c)) && !(wild && (c == '*' || c == '?')))
                return -1;
    if (strict && (stem.size() > 8 || ext.size() > 3)) return -1;
    if (stem.size() > 8) stem.resize(8);
    if (ext.size() > 3) ext.resize(3);
    std::string result = ext.empty() ? stem : stem + '.' + ext;
    if (isDeviceName(result)) return -1;
    *out = result;
    return 0;
}

// Parses with the given rules. 0, -1 malformed (lastError set), -2 drive not mapped.
int parseWith(const char* path, bool wildLast, bool strict, DosPath* out) {
    if (path == nullptr || path[0] == 0) {
        setLastError(ErrPathNotFound);
        return -1;
    }
    std::string text = path;
    int drive = currentDrive();
    size_t pos = 0;
    if (text.size() >= 2 && text[1] == ':') {
        char letter = text[0] & ~0x20;
        if (letter < 'A' || letter > 'Z') {
            setLastError(ErrInvalidDrive);
            return -1;
        }
        drive = letter - 'A';
        pos = 2;
    }
    if (!driveMapped(drive)) {
        setLastError(ErrNotReady);
        return -2;
    }
    bool absolute = pos < text.size() && isSeparator(text[pos]);
    if (strict && (pos != 2 || !absolute)) {
        setLastError(ErrPathNotFound);
        return -1;
    }
    DosPath parsed;
    parsed.drive = drive;
    if (!absolute) parsed.names = driveCurrentNames(drive);
    while (pos < text.size()) {
        if (isSeparator(text[pos])) {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        std::string raw = text.substr(pos, end - pos);
        bool last = end >= text.size();
        pos = end;
        if (raw == ".") continue;
        if (raw == "..") {
            if (parsed.names.empty()) {
                if (strict) {
                    setLastError(ErrPathNotFound);
                    return -1;
                }
            } else {
                parsed.names.pop_back();
            }
            continue;
        }
        std::string name;
        if (normaliseName(raw, wildLast && last, strict, &name) != 0) {
            setLastError(ErrPathNotFound);
            return -1;
        }
        parsed.names.push_back(name);
    }
    if (dosPathText(parsed).size() > static_cast<size_t>(MaxPath)) {
        setLastError(ErrPathNotFound);
        return -1;
    }
    *out = parsed;
    return 0;
}

}  // namespace

std::string joinHost(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + '/' + name;
}

int parseDosPath(const char* path, bool wildLast, DosPath* out) {
    return parseWith(path, wildLast, false, out);
}

std::string dosPathText(const DosPath& path) {
    std::string text;
    text += static_cast<char>('A' + path.drive);
    text += ":\\";
    for (size_t i = 0; i < path.names.size(); ++i) {
        if (i > 0) text += '\\';
        text += path.names[i];
    }
    return text;
}

Folder::~Folder() {
    if (fd >= 0) host::close(fd);
}

namespace {

// The folders kept, and when each was last used (the least recently used one goes).
struct Kept {
    FolderRef folder;
    uint64_t lastUse = 0;
};
constexpr size_t KeptFolders = 256;
std::unordered_map<std::string, Kept> kept;
uint64_t keptClock = 0;

// The disk each floppy drive's kept folders are on.
std::array<std::string, 26> keptDisk;

// This process's folder of descriptors (/proc/self/fd), opened once: -2 not yet, -1
// not there (no /proc).
int descriptorFolder = -2;

// This process's folder of descriptors, opened the first time it is asked for: its
// descriptor, or -1 when there is none.
int descriptors() {
    if (descriptorFolder == -2) descriptorFolder = host::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return descriptorFolder;
}

// The key of the folder of a drive's root folder and its first `count` DOS names (NUL
// cannot be in a host path, '\\' not in a DOS name: no two folders share a key).
std::string keyOf(const std::string& root, const std::vector<std::string>& names, size_t count) {
    std::string key = root;
    key += '\0';
    for (size_t i = 0; i < count; ++i) (key += '\\') += names[i];
    return key;
}

// Whether the kept folder is still at the host path it was resolved at: the kernel's
// path of its descriptor now (one readlinkat in /proc/self/fd) is that path.
bool folderInPlace(const Folder& folder) {
    if (descriptors() < 0) return false;
    char link[PATH_MAX + 16];
    const ssize_t length =
        host::readlinkat(descriptorFolder, std::to_string(folder.fd).c_str(), link, sizeof link);
    return length >= 0 && static_cast<size_t>(length) == folder.path.size() &&
           std::memcmp(link, folder.path.data(), folder.path.size()) == 0;
}

// Keeps a folder under its key, making room by dropping the least recently used one.
FolderRef keep(const std::string& key, FolderRef folder) {
    if (kept.size() >= KeptFolders && kept.count(key) == 0) {
        auto oldest = kept.begin();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        kept.erase(oldest);
    }
    kept[key] = Kept{folder, ++keptClock};
    return folder;
}

// The kept folder of a key when it is still in place, else nullptr.
FolderRef keptInPlace(const std::string& key) {
    auto found = kept.find(key);
    if (found == kept.end() || !folderInPlace(*found->second.folder)) return nullptr;
    found->second.lastUse = ++keptClock;
    return found->second.folder;
}

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the sub-folder that shows a DOS name in a folder: the host entry of exactly that
// name when there is one (it shows that name), else the one its listing gives. Its
// descriptor, or -1 when there is none or it is no real folder (a link, a file).
int openChild(const Folder& parent, const std::string& dosName, std::string* hostName) {
    int fd = host::openat(parent.fd, dosName.c_str(), FolderFlags);
    if (fd >= 0) {
        *hostName = dosName;
        return fd;
    }
    if (errno != ENOENT || shownOnlyByItself(dosName)) return -1;
    struct stat info;
    if (lookupName(parent, dosName, hostName, &info) != 0 || !S_ISDIR(info.st_mode)) return -1;
    return host::openat(parent.fd, hostName->c_str(), FolderFlags);
}

// What folderAt found.
constexpr int NotReady = -2;      // the drive's root folder is not there
constexpr int NoSuchFolder = -1;  // a name on the way is missing or no real folder

// The folder of a drive's root folder and its first `count` DOS names: the kept one while
// it is in place, else opened from its parent (found the same way) and kept. 0 and
// *folder set, NoSuchFolder, or NotReady.
int folderAt(const std::string& root, const std::vector<std::string>& names, size_t count, FolderRef* folder) {
    const std::string key = keyOf(root, names, count);
    if ((*folder = keptInPlace(key))) return 0;
    if (count == 0) {
        // A fixed drive's root was canonical when the table was read, a disk's is a folder
        // of the shelf: it must be a real folder, not a link put in its place.
        const int fd = host::open(root.c_str(), FolderFlags);
        if (fd < 0) return NotReady;
        *folder = keep(key, std::make_shared<const Folder>(root, fd));
        return 0;
    }
    FolderRef parent;
    const int found = folderAt(root, names, count - 1, &parent);
    if (found != 0) return found;
    std::string hostName;
    const int fd = openChild(*parent, names[count - 1], &hostName);
    if (fd < 0) return NoSuchFolder;
    *folder = keep(key, std::make_shared<const Folder>(joinHost(parent->path, hostName), fd));
    return 0;
}

// Notes the disk in a floppy drive: the folders kept (and listings) of the disk before it
// go, since they serve again only when that disk is back.
void noteDisk(int drive, const std::string& root) {
    std::string& before = keptDisk[static_cast<size_t>(drive)];
    if (before == root) return;
    if (!before.empty()) {
        std::erase_if(kept, [&](const auto& item) { return item.first.compare(0, before.size() + 1, before + '\0') == 0; });
        forgetFolderCachesBelow(before);
    }
    before = root;
}

// Parses a path and resolves the folder of all its names but the last (whole: of all of
// them, the path naming a folder), asking the critical-error handler while the drive's
// root folder is not there. 0, or -1 with lastError set.
int resolveNames(const char* path, bool wildLast, bool whole, Resolved* out) {
    Resolved result;
    const int parsed = parseDosPath(path, wildLast, &result.dos);
    if (parsed == -2) {
        std::string ignored;
        int drive = path[1] == ':' ? (path[0] & ~0x20) - 'A' : currentDrive();
        return readyDriveRoot(drive, &ignored);  // asks the handler, then fails
    }
    if (parsed != 0) return -1;
    const std::vector<std::string>& names = result.dos.names;
    const size_t count = whole || names.empty() ? names.size() : names.size() - 1;
    for (;;) {
        // A floppy's root is the folder of the disk its shelf's record names now.
        result.root = driveHostRoot(result.dos.drive);
        if (isFloppyDrive(result.dos.drive) && !result.root.empty()) noteDisk(result.dos.drive, result.root);
        const int found = result.root.empty() ? NotReady : folderAt(result.root, names, count, &result.folder);
        if (found == NoSuchFolder) {
            setLastError(ErrPathNotFound);
            return -1;
        }
        if (found == 0) break;
        if (!askCriticalHandler(CritNotReady, result.dos.drive)) {
            setLastError(ErrNotReady);
            return -1;
        }
    }
    result.isRoot = names.empty();
    result.hostDir = result.folder->path;
    result.hostName = result.isRoot || whole ? std::string() : names.back();
    result.hostPath = result.isRoot || whole ? result.hostDir : joinHost(result.hostDir, result.hostName);
    *out = std::move(result);
    return 0;
}

}  // namespace

FolderRef openHostFolder(const std::string& hostPath) {
    const int fd = host::open(hostPath.c_str(), FolderFlags);
    return fd < 0 ? nullptr : std::make_shared<const Folder>(hostPath, fd);
}

std::string entryPath(const Folder& folder, const std::string& name) {
    if (descriptors() < 0) return joinHost(folder.path, name);
    return "/proc/self/fd/" + std::to_string(folder.fd) + "/" + name;
}

void forgetKeptFolders() {
    kept.clear();
    keptDisk = {};
}

int resolveFolder(const char* path, bool wildLast, Resolved* out) { return resolveNames(path, wildLast, false, out); }

int lookupLast(Resolved* where) {
    if (where->isRoot) {
        where->exists = host::fstat(where->folder->fd, &where->info) == 0;
        return 0;
    }
    const std::string last = where->dos.names.back();
    const int found = lookupName(*where->folder, last, &where->hostName, &where->info);
    if (found == -2) {
        setLastError(ErrPathNotFound);
        return -1;
    }
    if (found != 0) where->hostName = last;
    where->hostPath = joinHost(where->hostDir, where->hostName);
    where->exists = found == 0;
    return 0;
}

int resolvePath(const char* path, bool wildLast, Resolved* out) {
    if (resolveFolder(path, wildLast, out) != 0) return -1;
    return wildLast ? 0 : lookupLast(out);
}

int resolveDirectory(const char* path, Resolved* out) {
    if (resolveNames(path, false, true, out) != 0) return -1;
    out->exists = true;
    out->info = {};
    out->info.st_mode = S_IFDIR;
    return 0;
}

std::string childPath(const std::string& directory, const std::string& name) {
    std::string child = directory;
    if (child.empty() || child.back() != '\\') child += '\\';
    return child += name;
}

int fullPath(const char* path, std::string* full) {
    DosPath parsed;
    if (parseDosPath(path, false, &parsed) != 0) return -1;
    *full = dosPathText(parsed);
    setLastError(0);
    return 0;
}

int checkStoredPath(const char* path) {
    const size_t length = std::strlen(path);
    if (std::strchr(path, '/') != nullptr || length == 0 || path[length - 1] == '\\') {
        setLastError(ErrPathNotFound);
        return -1;
    }
    DosPath parsed;
    if (parseWith(path, false, true, &parsed) != 0 || parsed.names.empty()) {
        setLastError(ErrPathNotFound);
        return -1;
    }
    setLastError(0);
    return 0;
}

}  // namespace dos
