// paths.cpp - DOS paths: parsing, normalising and resolving them on the host.
//
// A DOS path is parsed into a drive and DOS names from the drive's root: the current
// drive and directory apply, "." is dropped, ".." drops the name before it and never
// climbs above the root, names are upper-cased and a stem longer than 8 or an
// extension longer than 3 characters is cut, as DOS does. Resolving then walks the
// host folders from the drive's root, looking each name up in its folder's listing
// and refusing symbolic links, so a resolved host path never leaves the drive.
#include <sys/stat.h>

#include <cstring>
#include <string>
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

int resolvePath(const char* path, bool wildLast, Resolved* out) {
    Resolved result;
    int parsed = parseDosPath(path, wildLast, &result.dos);
    if (parsed == -2) {
        std::string ignored;
        int drive = path[1] == ':' ? (path[0] & ~0x20) - 'A' : currentDrive();
        return readyDriveRoot(drive, &ignored);  // asks the handler, then fails
    }
    if (parsed != 0) return -1;
    // The stat of the folder `here`, passed to each step's lookup.
    struct stat hereInfo;
    if (readyDriveRoot(result.dos.drive, &result.root, &hereInfo) != 0) return -1;
    std::string here = result.root;
    const std::vector<std::string>& names = result.dos.names;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        std::string host;
        struct stat info;
        if (lookupName(here, names[i], &host, &hereInfo, &info) != 0 ||
            !S_ISDIR(info.st_mode)) {
            setLastError(ErrPathNotFound);
            return -1;
        }
        here = joinHost(here, host);
        hereInfo = info;
    }
    if (names.empty()) {
        result.isRoot = true;
        result.hostDir = result.root;
        result.hostPath = result.root;
        result.exists = host::lstat(result.root.c_str(), &result.info) == 0;
    } else {
        result.hostDir = here;
        const std::string& last = names.back();
        int found = wildLast ? -1
                             : lookupName(here, last, &result.hostName, &hereInfo,
                                          &result.info);
        if (found == -2) {
            setLastError(ErrPathNotFound);
            return -1;
        }
        if (found != 0) result.hostName = last;
        result.hostPath = joinHost(here, result.hostName);
        result.exists = found == 0;
    }
    *out = result;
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
