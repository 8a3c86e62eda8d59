// find.cpp - directory search (DOS find first / find next).
//
// A search lists the directory once (sorted by host name bytes; "." and ".." first in
// a sub-directory; a pattern without wildcards looks its one name up instead), keeps
// the entries whose DOS name matches the pattern, and hands
// them out one at a time, reading each entry's attributes, size and stamp when it is
// reached and skipping those the attribute mask does not ask for. The pattern is
// matched as DOS matches a file control block: both names are spread to 11
// characters (8 of stem, 3 of extension, blank-padded), '*' fills the rest of its
// field with '?', and '?' matches any character, the padding included.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {

struct SearchState {
    std::string hostDir;
    std::vector<FolderEntry> entries;  // candidates; host "." / ".." stand for themselves
    uint8_t mask = 0;
};

namespace {

// The 11-character FCB form of a name or pattern ("*" spreads as '?').
std::string fcbForm(const std::string& name) {
    std::string out(11, ' ');
    if (name == "." || name == "..") {
        out.replace(0, name.size(), name);
        return out;
    }
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    auto spread = [&out](const std::string& part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j) out[at + j] = '?';
                return;
            }
            out[at + i] = part[i];
        }
    };
    spread(stem, 0, 8);
    spread(ext, 8, 3);
    return out;
}

bool fcbMatch(const std::string& pattern, const std::string& name) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

void copyName(const std::string& name, FindData* data) {
    std::memset(data->name, 0, sizeof data->name);
    std::memcpy(data->name, name.data(), std::min(name.size(), sizeof data->name - 1));
}

// The volume label as a DOS name ("MYDISKLA.BEL").
std::string labelName(const std::string& label) {
    std::string padded = label.substr(0, 11);
    padded.resize(11, ' ');
    std::string stem = padded.substr(0, 8), ext = padded.substr(8);
    stem.erase(stem.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    return ext.empty() ? stem : stem + '.' + ext;
}

// Fills *data with the next entry the mask asks for. 0, or -1 when none is left.
int nextEntry(FindData* data) {
    const SearchState& state = *data->state;  // never changed: copies share it
    while (data->next < state.entries.size()) {
        const FolderEntry& entry = state.entries[data->next++];
        bool dots = entry.host == "." || entry.host == "..";
        std::string host = dots ? (entry.host == "." ? state.hostDir
                                                     : state.hostDir + "/..")
                                : joinHost(state.hostDir, entry.host);
        struct stat info;
        if ((dots ? stat(host.c_str(), &info) : lstat(host.c_str(), &info)) != 0) continue;
        uint8_t attributes = dots ? AttrDirectory : attributesOf(entry.host, host, info);
        if ((attributes & (AttrHidden | AttrSystem | AttrDirectory) & ~state.mask) != 0) continue;
        copyName(entry.dos, data);
        data->attributes = attributes;
        data->stamp = stampFromHostTime(info.st_mtim.tv_sec);
        uint64_t size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
        data->size = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
        setLastError(0);
        return 0;
    }
    setLastError(ErrNoMoreFiles);
    return -1;
}

// Starts *data on the search's entries: 0 at the first one the mask asks for, -1 when
// there is none (lastError ErrFileNotFound when nothing matched the pattern at all).
int firstOf(const std::shared_ptr<SearchState>& state, FindData* data) {
    *data = FindData();
    data->state = state;
    if (nextEntry(data) == 0) return 0;
    data->state.reset();
    setLastError(state->entries.empty() ? ErrFileNotFound : ErrNoMoreFiles);
    return -1;
}

}  // namespace

int findFirst(const char* pattern, uint8_t attributeMask, FindData* data) {
    // The last name of the pattern, as typed: with no wildcard it is looked up.
    const char* lastName = pattern;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == ':') lastName = p + 1;
    const bool wild = std::strpbrk(lastName, "*?") != nullptr;
    Resolved where;
    if (resolvePath(pattern, wild, &where) != 0) return -2;
    if (where.isRoot) {
        setLastError(ErrPathNotFound);
        return -2;
    }
    struct stat dirInfo;
    if (lstat(where.hostDir.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode)) {
        setLastError(ErrPathNotFound);
        return -2;
    }
    std::string wanted = fcbForm(where.dos.names.back());
    auto state = std::make_shared<SearchState>();
    state->hostDir = where.hostDir;
    state->mask = attributeMask;
    bool inRoot = where.dos.names.size() == 1;

    if (attributeMask == AttrVolume) {
        // The volume label alone: only in a floppy's root, and only the label.
        std::string label = isFloppyDrive(where.dos.drive) && inRoot
                                ? floppyLabel(where.dos.drive) : std::string();
        if (label.empty() || !fcbMatch(wanted, fcbForm(labelName(label)))) {
            setLastError(ErrNoMoreFiles);
            return -1;
        }
        *data = FindData();
        copyName(labelName(label), data);
        data->attributes = AttrVolume;
        data->stamp = stampFromHostTime(dirInfo.st_mtim.tv_sec);
        data->state = state;
        setLastError(0);
        return 0;
    }

    DosPath parent = where.dos;
    parent.names.pop_back();
    size_t prefix = dosPathText(parent).size() + (inRoot ? 0 : 1);
    if (!wild) {
        // One name: looked up, not searched for among the whole folder.
        const std::string& last = where.dos.names.back();
        if (prefix + last.size() <= static_cast<size_t>(MaxPath) && where.exists)
            state->entries.push_back({where.hostName, last});
        return firstOf(state, data);
    }

    std::vector<FolderEntry> entries;
    if (listFolder(where.hostDir, &entries) != 0) {
        setLastError(ErrPathNotFound);
        return -2;
    }
    if (!inRoot && (attributeMask & AttrDirectory) != 0) {
        for (const char* dots : {".", ".."})
            if (fcbMatch(wanted, fcbForm(dots))) state->entries.push_back({dots, dots});
    }
    for (FolderEntry& entry : entries) {
        if (prefix + entry.dos.size() > static_cast<size_t>(MaxPath)) continue;  // too long
        if (fcbMatch(wanted, fcbForm(entry.dos))) state->entries.push_back(std::move(entry));
    }
    return firstOf(state, data);
}

int findNext(FindData* data) {
    if (!data->state) {
        setLastError(ErrNoMoreFiles);
        return -1;
    }
    return nextEntry(data);
}

}  // namespace dos
