// names.cpp - host names shown as DOS 8.3 names.
//
// A host name that is a valid 8.3 name in any case shows in upper case. Any other
// name shows under a mangled name derived from the host name alone: up to 4 valid
// characters of its stem, '~', 3 base-36 characters of an FNV-1a hash of the whole
// host name, and the first three valid characters of its last extension
// ("Quarterly Report.xlsx" -> "QUAR~K3Z.XLS"). When two host names would show the
// same DOS name, valid 8.3 names are served first, in host-name byte order, and the
// later name is mangled instead; a mangled name that is taken is hashed again with a
// salt (1, 2, ...), and after 64 tries the name takes the next free numbered name: its
// first character, '~' and six base-36 digits ("Q~00002A.XLS"). Since upper-case
// letters sort before lower-case ones, a host name that is exactly the upper-case DOS
// name always keeps it, which is the fast path of lookupName: one fstatat, no listing.
// The last 1024 folders listed are kept (a backup goes back and forth between source
// folders and a disk's folders, a logging pass walks them all), each checked against the
// folder's inode and modification time (one fstat of its kept descriptor) whenever it is
// used. A rename that must keep every
// DOS name of its folder is judged from the kept listing: where the new name's turn
// brings it, and whether a name that found that DOS name taken comes before it.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"

namespace dos {
namespace {

struct FolderCache {
    bool valid = false;
    uint64_t lastUse = 0;  // for dropping the least recently used listing
    std::string dir;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {};
    std::vector<FolderEntry> entries;
    std::unordered_map<std::string, std::string> byDos;  // DOS name -> host name
    // DOS name -> the host names that tried it before the name they show and found it
    // taken: those a rename might hand it to.
    std::unordered_map<std::string, std::vector<std::string>> refused;
    bool numbered = false;  // some entry shows a numbered name
};

// Hashed forms a mangled name tries before it takes a numbered one, and the numbered
// names there are (six base-36 digits).
constexpr unsigned HashedTries = 64;
constexpr uint32_t NumberedNames = 36u * 36u * 36u * 36u * 36u * 36u;

// The listings kept, by host folder; the least recently used one makes room for a new one.
constexpr size_t CachedFolders = 1024;
std::unordered_map<std::string, FolderCache> caches;
uint64_t useClock = 0;

// The kept listing of the folder, nullptr when there is none (it may not be current).
FolderCache* keptListing(const std::string& hostDir) {
    auto found = caches.find(hostDir);
    return found != caches.end() && found->second.valid ? &found->second : nullptr;
}

// The place of a folder's listing: its own, or a new one.
FolderCache& placeFor(const std::string& hostDir) {
    if (auto found = caches.find(hostDir); found != caches.end()) return found->second;
    if (caches.size() >= CachedFolders) {
        auto oldest = caches.begin();
        for (auto it = caches.begin(); it != caches.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        caches.erase(oldest);
    }
    return caches[hostDir];
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the host name, then the salt's bytes.
uint32_t nameHash(const std::string& name, unsigned salt) {
    uint32_t hash = 2166136261u;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (char c : name) mix(static_cast<unsigned char>(c));
    for (unsigned s = salt; s != 0; s >>= 8) mix(static_cast<unsigned char>(s & 0xFF));
    return hash;
}

// A folder's mapping: the DOS name each of its host names shows.
struct Mapping {
    std::vector<std::string> dosNames;  // one per host name, empty for a name left without one
    std::vector<std::pair<size_t, std::string>> refusals;  // host name (index), a DOS name it found taken
    bool numbered = false;              // some name took a numbered name
};

// The mapping of a folder of these host names (sorted by bytes).
Mapping mapNames(const std::vector<std::string>& names) {
    Mapping mapping;
    std::vector<std::string>& dosNames = mapping.dosNames;
    dosNames.resize(names.size());
    std::unordered_set<std::string> taken;
    auto take = [&](size_t i, const std::string& dos) {
        if (taken.insert(dos).second)
            dosNames[i] = dos;
        else
            mapping.refusals.emplace_back(i, dos);
    };
    for (size_t i = 0; i < names.size(); ++i)
        if (validShortName(names[i])) take(i, upperText(names[i]));
    // A name whose hashed forms are taken (its group of stem and extension is nearly
    // full) gets the next free numbered name; the numbers only go up, so a listing of
    // any size stays linear.
    uint32_t nextNumber = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        for (unsigned salt = 0; salt < HashedTries && dosNames[i].empty(); ++salt)
            take(i, mangledName(names[i], salt));
        while (dosNames[i].empty() && nextNumber < NumberedNames) {
            mapping.numbered = true;
            std::string dos = numberedName(names[i], nextNumber++);
            if (taken.insert(dos).second) dosNames[i] = dos;
        }
    }
    return mapping;
}

// Lists the folder into the cache (which it replaces); folderInfo is its fstat. 0, or
// -1 with errno set.
int scanFolder(FolderCache& cache, const Folder& folder, const struct stat& folderInfo) {
    cache.valid = false;
    std::vector<std::string> names;
    if (readFolderNames(folder.fd, ".", &names) != 0) return -1;
    Mapping mapping = mapNames(names);

    cache.entries.clear();
    cache.byDos.clear();
    cache.refused.clear();
    for (const auto& [i, dos] : mapping.refusals) cache.refused[dos].push_back(names[i]);
    cache.numbered = mapping.numbered;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string& dos = mapping.dosNames[i];
        if (dos.empty()) continue;  // no free name at all: not shown
        cache.byDos.emplace(dos, names[i]);
        cache.entries.push_back({std::move(names[i]), std::move(dos)});
    }
    cache.dir = folder.path;
    cache.device = folderInfo.st_dev;
    cache.inode = folderInfo.st_ino;
    cache.modified = folderInfo.st_mtim;
    cache.valid = true;
    return 0;
}

// Whether the kept listing is the folder's current one, by the folder's stat.
bool current(const FolderCache& cache, const std::string& hostDir, const struct stat& info) {
    return cache.valid && cache.dir == hostDir && cache.device == info.st_dev &&
           cache.inode == info.st_ino && cache.modified.tv_sec == info.st_mtim.tv_sec &&
           cache.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// The folder's current listing: the kept one while the folder's fstat (*folderInfo, when
// given) says it is current, else listed afresh. The listing, or nullptr with errno set.
const FolderCache* cacheFolder(const Folder& folder, struct stat* folderInfo = nullptr) {
    struct stat scratch;
    struct stat& info = folderInfo != nullptr ? *folderInfo : scratch;
    if (host::fstat(folder.fd, &info) != 0) return nullptr;
    FolderCache& cache = placeFor(folder.path);
    cache.lastUse = ++useClock;
    if (current(cache, folder.path, info)) return &cache;
    return scanFolder(cache, folder, info) == 0 ? &cache : nullptr;
}

// Where the entry of that host name is, or would be, in a listing sorted by host name.
std::vector<FolderEntry>::const_iterator placeOf(const std::vector<FolderEntry>& entries,
                                                 const std::string& hostName) {
    return std::lower_bound(entries.begin(), entries.end(), hostName,
                            [](const FolderEntry& entry, const std::string& name) { return entry.host < name; });
}

bool holds(const std::vector<FolderEntry>& entries, std::vector<FolderEntry>::const_iterator at,
           const std::string& hostName) {
    return at != entries.end() && at->host == hostName;
}

// When a host name's turn to take a DOS name comes: first the valid 8.3 names, each
// for itself upper-cased, then every name still without one, for its mangled forms;
// each round in host-name byte order.
struct Turn {
    bool mangled = false;
    const std::string* host = nullptr;
};

bool before(const Turn& a, const Turn& b) { return a.mangled != b.mangled ? !a.mangled : *a.host < *b.host; }

// The turn at which a host name tries (or took) a DOS name.
Turn turnOf(const std::string& host, const std::string& dos) {
    return {!(validShortName(host) && upperText(host) == dos), &host};
}

// The DOS names a host name tries, in order, before the one it shows (every one of them
// was taken at its turn).
std::vector<std::string> triedBefore(const std::string& host, const std::string& shown) {
    std::vector<std::string> tried;
    if (validShortName(host)) tried.push_back(upperText(host));
    for (unsigned salt = 0; salt < HashedTries && (tried.empty() || tried.back() != shown); ++salt)
        tried.push_back(mangledName(host, salt));
    if (!tried.empty() && tried.back() == shown) tried.pop_back();
    return tried;
}

// The DOS name host name `to` would take in the folder, in the place of `from`, with
// every other entry keeping the name it shows: the first it tries that is free at its
// turn (`from`'s own counts as free), *turn set to that turn. Empty when it would come to
// the numbered names.
std::string firstFree(const FolderCache& cache, const std::string& from, const std::string& to, Turn* turn) {
    auto freeAtTurn = [&](const std::string& dos) {
        auto holder = cache.byDos.find(dos);
        return holder == cache.byDos.end() || holder->second == from ||
               !before(turnOf(holder->second, dos), *turn);
    };
    if (validShortName(to)) {
        *turn = {false, &to};
        const std::string own = upperText(to);
        if (freeAtTurn(own)) return own;
    }
    *turn = {true, &to};
    for (unsigned salt = 0; salt < HashedTries; ++salt) {
        std::string dos = mangledName(to, salt);
        if (freeAtTurn(dos)) return dos;
    }
    return std::string();
}

// renameKeepsNames the long way: the folder's names mapped afresh with the rename.
int mappedAfresh(const FolderCache& cache, const std::string& from, const std::string& to) {
    std::vector<FolderEntry> after = cache.entries;
    auto old = placeOf(after, from);
    FolderEntry renamed{to, old->dos};
    after.erase(old);
    after.insert(placeOf(after, to), renamed);
    std::vector<std::string> names;
    names.reserve(after.size());
    for (const FolderEntry& entry : after) names.push_back(entry.host);
    const std::vector<std::string> shown = mapNames(names).dosNames;
    for (size_t i = 0; i < after.size(); ++i)
        if (shown[i] != after[i].dos) return -1;
    return 0;
}

}  // namespace

std::string upperText(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = upper(c);
    return out;
}

bool validNameChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool isDeviceName(const std::string& upperName) {
    std::string stem = upperName.substr(0, upperName.find('.'));
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const char* device : devices)
        if (stem == device) return true;
    return false;
}

bool validShortName(const std::string& name) {
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (stem.empty() || stem.size() > 8) return false;
    if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
    for (char c : stem)
        if (!validNameChar(static_cast<unsigned char>(c))) return false;
    for (char c : ext)
        if (!validNameChar(static_cast<unsigned char>(c))) return false;
    return !isDeviceName(upperText(name));
}

int checkPathText(const char* path) {
    const std::string text = path == nullptr ? std::string() : path;
    const char letter = static_cast<char>(text.empty() ? 0 : text[0] & ~0x20);
    if (text.size() < 4 || text.size() > static_cast<size_t>(MaxPath) || letter < 'A' || letter > 'Z' ||
        text[1] != ':' || text[2] != '\\')
        return -1;
    for (size_t begin = 3; begin <= text.size();) {
        size_t end = text.find('\\', begin);
        if (end == std::string::npos) end = text.size();
        if (!validShortName(text.substr(begin, end - begin))) return -1;
        begin = end + 1;
    }
    return 0;
}

namespace {

// The short name of a host name: up to stemMax valid characters of its stem (or '_'),
// '~', the code, and the first three valid characters of its last extension.
std::string shortNameWith(const std::string& hostName, size_t stemMax, const std::string& code) {
    size_t start = hostName.find_first_not_of('.');
    std::string base = start == std::string::npos ? std::string() : hostName.substr(start);
    size_t dot = base.rfind('.');
    std::string stemPart = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    std::string extPart = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot + 1);

    std::string name;
    for (char c : stemPart) {
        if (name.size() == stemMax) break;
        if (validNameChar(static_cast<unsigned char>(c)) && c != '~') name += upper(c);
    }
    if (name.empty()) name += '_';
    name += '~';
    name += code;
    std::string extension;
    for (char c : extPart) {
        if (extension.size() == 3) break;
        if (validNameChar(static_cast<unsigned char>(c))) extension += upper(c);
    }
    if (!extension.empty()) name += "." + extension;
    return name;
}

// The value in `digits` base-36 digits (the lowest ones).
std::string base36(uint32_t value, int digits) {
    static const char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value /= 36) text[static_cast<size_t>(i)] = symbols[value % 36];
    return text;
}

}  // namespace

std::string mangledName(const std::string& hostName, unsigned salt) {
    return shortNameWith(hostName, 4, base36(nameHash(hostName, salt) % (36u * 36u * 36u), 3));
}

std::string numberedName(const std::string& hostName, uint32_t number) {
    return shortNameWith(hostName, 1, base36(number, 6));
}

int readFolderNames(int dir, const char* path, std::vector<std::string>* names) {
    names->clear();
    const int fd = host::openat(dir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    alignas(struct dirent64) char buffer[32768];
    ssize_t got;
    while ((got = host::getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names->emplace_back(entry->d_name);
        }
    }
    const int readErrno = errno;
    host::close(fd);
    if (got < 0) {
        errno = readErrno;
        return -1;
    }
    std::sort(names->begin(), names->end());
    return 0;
}

bool shownOnlyByItself(const std::string& dosName) {
    for (char c : dosName)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~') return false;
    return true;
}

int listFolder(const Folder& folder, std::vector<FolderEntry>* entries, struct stat* folderInfo) {
    const FolderCache* cache = cacheFolder(folder, folderInfo);
    if (cache == nullptr) return -1;
    *entries = cache->entries;
    return 0;
}

int lookupName(const Folder& folder, const std::string& dosName, std::string* hostName, struct stat* entryInfo) {
    // The kept listing, before it is checked, tells which way is likely the short one: a
    // name it gives another host name, or none while others could show it, is asked of
    // the listing (checked by one fstat); any other first by its own name (one fstatat).
    const FolderCache* kept = keptListing(folder.path);
    const auto known = kept != nullptr ? kept->byDos.find(dosName) : decltype(kept->byDos.end())();
    const bool other = kept != nullptr && known != kept->byDos.end() && known->second != dosName;
    const bool none = kept != nullptr && known == kept->byDos.end() && !shownOnlyByItself(dosName);
    if (!other && !none && validShortName(dosName)) {
        if (host::fstatat(folder.fd, dosName.c_str(), entryInfo, AT_SYMLINK_NOFOLLOW) == 0) {
            *hostName = dosName;
            return 0;
        }
        if (errno == ENOENT && shownOnlyByItself(dosName)) return -1;
    }
    const FolderCache* cache = cacheFolder(folder);
    if (cache == nullptr) return -2;
    auto found = cache->byDos.find(dosName);
    if (found == cache->byDos.end()) return -1;
    *hostName = found->second;
    return host::fstatat(folder.fd, hostName->c_str(), entryInfo, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -1;
}

void forgetFolderCache() { caches.clear(); }

void forgetFolderCachesBelow(const std::string& hostDir) {
    std::erase_if(caches, [&](const auto& item) {
        const std::string& dir = item.first;
        return dir.compare(0, hostDir.size(), hostDir) == 0 && (dir.size() == hostDir.size() || dir[hostDir.size()] == '/');
    });
}

void forgetFolderCache(const std::string& hostDir) {
    if (FolderCache* cache = keptListing(hostDir)) cache->valid = false;
}

int shownName(const Folder& folder, const std::string& hostName, std::string* dosName) {
    const FolderCache* cache = cacheFolder(folder);
    if (cache == nullptr) return -2;
    auto at = placeOf(cache->entries, hostName);
    if (!holds(cache->entries, at, hostName)) return -1;
    *dosName = at->dos;
    return 0;
}

int renameKeepsNames(const Folder& folder, const std::string& from, const std::string& to) {
    const FolderCache* cache = cacheFolder(folder);
    if (cache == nullptr) return -2;
    auto old = placeOf(cache->entries, from);
    if (!holds(cache->entries, old, from) || holds(cache->entries, placeOf(cache->entries, to), to)) return -1;
    const std::string& shown = old->dos;
    // Numbers are handed out over the whole folder: it is mapped afresh.
    Turn turn;
    const std::string taken = cache->numbered ? std::string() : firstFree(*cache, from, to, &turn);
    if (taken.empty()) return mappedAfresh(*cache, from, to);
    if (taken != shown) return -1;
    // `to` comes to `shown` at its turn; a name that found it taken and comes first would
    // take it now. Nobody else moves: each tries the names it tried before, taken as before.
    auto wanting = cache->refused.find(shown);
    if (wanting != cache->refused.end())
        for (const std::string& host : wanting->second)
            if (host != from && before(turnOf(host, shown), turn)) return -1;
    return 0;
}

void noteRenamedEntry(const Folder& folder, const std::string& from, const std::string& to) {
    FolderCache* cache = keptListing(folder.path);
    if (cache == nullptr) return;
    struct stat info;
    auto old = placeOf(cache->entries, from);
    const std::vector<std::string> tried =
        holds(cache->entries, old, from) ? triedBefore(to, old->dos) : std::vector<std::string>();
    // A name that tried every hashed form (a numbered one) is left to a fresh listing.
    if (host::fstat(folder.fd, &info) != 0 || !holds(cache->entries, old, from) || tried.size() >= HashedTries) {
        cache->valid = false;
        return;
    }
    FolderEntry renamed{to, old->dos};
    cache->entries.erase(old);
    cache->entries.insert(placeOf(cache->entries, to), renamed);
    cache->byDos[renamed.dos] = to;
    for (const std::string& dos : triedBefore(from, renamed.dos)) {
        std::vector<std::string>& hosts = cache->refused[dos];
        hosts.erase(std::remove(hosts.begin(), hosts.end(), from), hosts.end());
    }
    for (const std::string& dos : tried) cache->refused[dos].push_back(to);
    cache->modified = info.st_mtim;
}

void noteNewEntry(const Folder& folder, const std::string& name) {
    FolderCache* cache = keptListing(folder.path);
    if (cache == nullptr) return;
    // A name only itself shows is found again without the listing, which is left to be
    // listed afresh should a search want it (a disk's block folders are never searched
    // while they are being written).
    if (shownOnlyByItself(name)) {
        cache->valid = false;
        return;
    }
    // A name that no entry showed takes nothing from anyone: the rest stays as it is.
    struct stat info;
    if (host::fstat(folder.fd, &info) != 0 || cache->byDos.count(name) != 0) {
        cache->valid = false;
        return;
    }
    FolderEntry entry{name, name};
    auto at = std::lower_bound(cache->entries.begin(), cache->entries.end(), entry,
                               [](const FolderEntry& a, const FolderEntry& b) { return a.host < b.host; });
    cache->entries.insert(at, entry);
    cache->byDos.emplace(name, name);
    cache->modified = info.st_mtim;
}

}  // namespace dos
