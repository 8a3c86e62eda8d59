// find.cpp - directory search (DOS find first / find next).
//
// A search lists the directory once (sorted by host name bytes; "." and ".." first in
// a sub-directory; a pattern without wildcards looks its one name up instead), keeps
// the entries whose DOS name matches the pattern, and hands
// them out one at a time, reading each entry's attributes, size and stamp (and the
// host's facts: name, mode, exact time, full size, from the same lstat) when it is
// reached and skipping those the attribute mask does not ask for. The pattern is
// matched as DOS matches a file control block: both names are spread to 11
// characters (8 of stem, 3 of extension, blank-padded), '*' fills the rest of its
// field with '?', and '?' matches any character, the padding included.
//
// readHostEntry finds one entry by its host name in the same listing.
//
// listLeftOut is the other side of a search of "*.*": what the same listing holds that
// the search never hands out (or hands out but cannot be read), judged by the same rules.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/shelf.h"

namespace dos {

struct SearchState {
    FolderRef folder;                  // the folder searched, kept open for the search
    std::vector<FolderEntry> entries;  // candidates; host "." / ".." stand for themselves
    uint8_t mask = 0;
    bool firstLooked = false;          // the first entry's stat is firstInfo: a search of one
    struct stat firstInfo = {};        // name's lookup, or "." the folder's own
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

// Fills the entry's DOS name, attributes, stamp, size and host facts (info: its lstat).
void fillEntry(const std::string& dosName, uint8_t attributes, const std::string& hostName,
               const struct stat& info, FindData* data) {
    copyName(dosName, data);
    data->attributes = attributes;
    data->stamp = stampFromHostTime(info.st_mtim.tv_sec);
    data->hostName = hostName;
    data->hostMode = info.st_mode & 07777;
    data->hostSeconds = info.st_mtim.tv_sec;
    data->hostNanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
    data->hostSize = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    data->isLink = S_ISLNK(info.st_mode);
    data->size = data->hostSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(data->hostSize);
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

// Whether a search with the mask lists an entry of these attributes: hidden, system and
// directory entries only when the mask asks for them.
bool maskAsksFor(uint8_t mask, uint8_t attributes) {
    return (attributes & (AttrHidden | AttrSystem | AttrDirectory) & ~mask) == 0;
}

// The length of the DOS path of a directory's entries before their names ("C:\SUB\").
size_t entryPrefix(const DosPath& directory) {
    return dosPathText(directory).size() + (directory.names.empty() ? 0 : 1);
}

// Whether a name after that prefix makes a full DOS path of at most MaxPath characters:
// a search lists no entry whose path is longer.
bool fitsMaxPath(size_t prefix, const std::string& name) {
    return prefix + name.size() <= static_cast<size_t>(MaxPath);
}

// Fills *data with the next entry the mask asks for. 0, or -1 when none is left.
int nextEntry(FindData* data) {
    const SearchState& state = *data->state;  // never changed: copies share it
    while (data->next < state.entries.size()) {
        const bool first = data->next == 0;
        const FolderEntry& entry = state.entries[data->next++];
        const Folder& folder = *state.folder;
        const bool dots = entry.host == "." || entry.host == "..";
        struct stat info;
        if (first && state.firstLooked)
            info = state.firstInfo;
        else if ((entry.host == "." ? host::fstat(folder.fd, &info)
                                    : host::fstatat(folder.fd, entry.host.c_str(), &info, dots ? 0 : AT_SYMLINK_NOFOLLOW)) != 0)
            continue;
        uint8_t attributes = dots ? AttrDirectory : attributesOf(folder, entry.host, info);
        if (!maskAsksFor(state.mask, attributes)) continue;
        fillEntry(entry.dos, attributes, entry.host, info, data);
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
    std::string wanted = fcbForm(where.dos.names.back());
    auto state = std::make_shared<SearchState>();
    state->folder = where.folder;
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
        struct stat dirInfo;
        if (host::fstat(where.folder->fd, &dirInfo) != 0) dirInfo = {};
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
    const size_t prefix = entryPrefix(parent);
    if (!wild) {
        // One name: looked up, not searched for among the whole folder.
        const std::string& last = where.dos.names.back();
        if (fitsMaxPath(prefix, last) && where.exists) {
            state->entries.push_back({where.hostName, last});
            state->firstLooked = true;
            state->firstInfo = where.info;
        }
        return firstOf(state, data);
    }

    std::vector<FolderEntry> entries;
    struct stat folderInfo;
    if (listFolder(*where.folder, &entries, &folderInfo) != 0) {
        setLastError(ErrPathNotFound);
        return -2;
    }
    if (!inRoot && (attributeMask & AttrDirectory) != 0) {
        for (const char* dots : {".", ".."})
            if (fcbMatch(wanted, fcbForm(dots))) state->entries.push_back({dots, dots});
        // "." is the folder itself, whose stat the listing's check just took.
        state->firstLooked = !state->entries.empty() && state->entries[0].host == ".";
        state->firstInfo = folderInfo;
    }
    for (FolderEntry& entry : entries) {
        if (!fitsMaxPath(prefix, entry.dos)) continue;  // too long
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

int readHostEntry(const char* dosDirectory, const std::string& hostName, FindData* data) {
    Resolved where;
    if (resolveDirectory(dosDirectory, &where) != 0) return -1;
    const Folder& folder = *where.folder;
    std::string dosName;
    struct stat info;
    const int found = shownName(folder, hostName, &dosName);
    if (found != 0 || host::fstatat(folder.fd, hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        setLastError(found == -2 ? ErrPathNotFound : ErrFileNotFound);
        return -1;
    }
    *data = FindData();
    fillEntry(dosName, attributesOf(folder, hostName, info), hostName, info, data);
    setLastError(0);
    return 0;
}

namespace {

// Whether this user may read the entry `name` of a folder (a folder: and search it); info
// is its lstat. What the owner may do its own bits say (an access control list gives the
// owner those too): an entry of this user's that they let it read needs no asking. False
// with errno set.
bool readable(const Folder& folder, const std::string& name, const struct stat& info) {
    const bool folderEntry = S_ISDIR(info.st_mode);
    static const uid_t self = host::geteuid();
    const mode_t ownerBits = folderEntry ? (S_IRUSR | S_IXUSR) : S_IRUSR;
    if (info.st_uid == self && (info.st_mode & ownerBits) == ownerBits) return true;
    return host::faccessat(folder.fd, name.c_str(), folderEntry ? R_OK | X_OK : R_OK, 0) == 0;
}

// Why a search leaves out an entry that its mask asks for (info: the entry's lstat): a
// LeftOut reason, or 0 when it lists the entry and this user may read it.
int leftOutReason(bool fits, const Folder& folder, const std::string& name, const struct stat& info) {
    if (!fits) return LeftOutTooLong;
    if (S_ISLNK(info.st_mode)) return LeftOutLink;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return LeftOutSpecial;
    return readable(folder, name, info) || errno == ENOENT ? 0 : LeftOutUnreadable;
}

}  // namespace

const char* leftOutText(int reason) {
    switch (reason) {
        case LeftOutTooLong: return "Path Too Long For DOS";
        case LeftOutLink: return "Symbolic Link";
        case LeftOutSpecial: return "Not A File Or Folder";
        case LeftOutUnreadable: return "Cannot Be Read";
        default: return "Left Out";
    }
}

// Cheap enough to follow every findFirst of a walk: the folder's kept listing (the one the
// search just made, while the folder is unchanged) and, per entry, one lstat, the attribute
// record the search reads too and, for a file or folder it lists, one access check.
int listLeftOut(const char* directory, uint8_t attributeMask, std::vector<LeftOutEntry>* out) {
    out->clear();
    Resolved where;
    if (resolveDirectory(directory, &where) != 0) return -2;
    const Folder& folder = *where.folder;
    std::vector<FolderEntry> entries;
    struct stat folderInfo;
    if (listFolder(folder, &entries, &folderInfo) != 0 || !readable(folder, ".", folderInfo)) {
        setLastError(dosErrorOf(errno));
        return -2;
    }
    const size_t prefix = entryPrefix(where.dos);
    // A directory too deep for the pattern "\*.*" cannot be searched: all its entries are too long.
    const bool searchable = fitsMaxPath(prefix, "*.*");
    for (const FolderEntry& entry : entries) {
        struct stat info;
        if (host::fstatat(folder.fd, entry.host.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        uint8_t attributes = attributesOf(folder, entry.host, info);
        // A link's or a special entry's system bit is the platform's, not the user's choice.
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) attributes &= ~AttrSystem;
        if (!maskAsksFor(attributeMask, attributes)) continue;  // left out by the caller's choice
        const bool fits = searchable && fitsMaxPath(prefix, entry.dos);
        const int reason = leftOutReason(fits, folder, entry.host, info);
        if (reason != 0) out->push_back({entry.host, entry.dos, reason});
    }
    setLastError(0);
    return 0;
}

}  // namespace dos
