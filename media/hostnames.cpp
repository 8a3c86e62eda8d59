// hostnames.cpp - the host names' bytes, the disks' host-names files, host paths.
#include "media/hostnames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "media/blockfile.h"
#include "platform/cp437.h"
#include "platform/dos.h"

namespace media {
namespace {

// The file starts with these 12 bytes, without their terminating zero, then the 2-byte version,
// the encoded entries and a 4-byte CRC-32 of everything before it.
constexpr char FileMagic[] = "MORVANTA.HNS";  // the first 12 bytes, no zero
constexpr size_t MagicSize = 12;
constexpr uint16_t FileVersion = 1;
// The longest texts an entry may hold: a DOS path, a host name, a link target.
constexpr size_t MaxDosPath = 99, MaxHostName = 255, MaxTarget = 4095;
// 8u << 20 is 8 MiB; readHostNamesFile treats a longer file, like an empty one, as damaged.
constexpr size_t MostBytes = 8u << 20;  // a host-names file larger than this is damage

// Writes the low `bytes` bytes of value, least significant first: put(out, 0x1234, 2) appends
// 0x34, then 0x12.
void put(std::vector<uint8_t>* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A text is its length in 2 bytes followed by its bytes, with no terminating zero.
void putText(std::vector<uint8_t>* out, const std::string& text) {
    put(out, text.size(), 2);
    out->insert(out->end(), text.begin(), text.end());
}

// Reads little-endian numbers and texts, remembering when the bytes ran out.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    // Once false it stays false: every later number gives 0 and every text an empty string, so a
    // caller can read a whole entry and test ok once.
    bool ok = true;
    uint64_t number(int count) {
        if (!ok || bytes.size() - at < static_cast<size_t>(count)) return ok = false, 0;
        uint64_t value = 0;
        // Assembles from the last byte down, so the first byte ends up lowest: bytes 0x34, 0x12
        // give 0x1234.
        for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
        at += static_cast<size_t>(count);
        return value;
    }
    std::string text(size_t most) {
        const size_t length = number(2);
        // A length above `most`, or one running past the end, fails the read without moving `at`
        // past the text.
        if (!ok || length > most || bytes.size() - at < length) return ok = false, std::string();
        std::string out(reinterpret_cast<const char*>(bytes.data() + at), length);
        at += length;
        return out;
    }
};

// The DOS path of the folder a path is in ("C:\DOCS" of "C:\DOCS\A.TXT", "C:\" of "C:\A").
std::string folderOf(const std::string& path) {
    // A path at the root has its last backslash at index 2, so the root keeps its backslash
    // ("C:\"); deeper paths lose the one before their last part.
    const size_t slash = path.rfind('\\');
    return slash <= 2 ? path.substr(0, 3) : path.substr(0, slash);
}

}  // namespace

uint32_t crc32Of(std::span<const uint8_t> bytes) {
    // Built once, at the first call: entry n is the reflected CRC of byte n under the polynomial
    // 0xEDB88320, one bit per inner step.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void encodeHostNames(const HostNames& names, std::vector<uint8_t>* out) {
    // std::map yields the entries in path order, so equal maps encode to equal bytes.
    put(out, names.size(), 4);
    for (const auto& [path, entry] : names) {
        putText(out, path);
        // The fields follow in a fixed order that decodeHostNames reads back field for field; a
        // change here needs the same change there.
        put(out, static_cast<uint8_t>(entry.kind), 1);
        put(out, entry.flags, 1);
        putText(out, entry.hostName);
        put(out, entry.mode, 4);
        put(out, static_cast<uint64_t>(entry.seconds), 8);
        put(out, static_cast<uint32_t>(entry.nanoseconds), 4);
        put(out, entry.size, 8);
        putText(out, entry.target);
    }
}

int16_t decodeHostNames(std::span<const uint8_t> bytes, HostNames* out) {
    Reader r{bytes};
    const uint64_t count = r.number(4);
    // Entries gather in a local map, so *out changes only once every entry has passed.
    HostNames names;
    // The count from the bytes sizes nothing: a count larger than the entries present ends with ok
    // false once the bytes run out.
    for (uint64_t i = 0; r.ok && i < count; ++i) {
        const std::string path = r.text(MaxDosPath);
        HostEntry entry;
        const uint64_t kind = r.number(1);
        entry.flags = static_cast<uint8_t>(r.number(1));
        entry.hostName = r.text(MaxHostName);
        entry.mode = static_cast<uint32_t>(r.number(4));
        entry.seconds = static_cast<int64_t>(r.number(8));
        entry.nanoseconds = static_cast<int32_t>(r.number(4));
        entry.size = r.number(8);
        entry.target = r.text(MaxTarget);
        // Rejects what writeHostNamesFile's input should not hold: a kind past Link, a path
        // shorter than "C:\", mode bits above 07777, nanoseconds outside 0..999999999, or a host
        // name holding '/' or a zero byte.
        if (!r.ok || kind > static_cast<uint64_t>(HostKind::Link) || path.size() < 3 || entry.mode > 07777 ||
            entry.nanoseconds < 0 || entry.nanoseconds > 999999999 || entry.hostName.find('/') != std::string::npos ||
            entry.hostName.find('\0') != std::string::npos)
            return -1;
        entry.kind = static_cast<HostKind>(kind);
        // A path met twice keeps its last entry.
        names[path] = std::move(entry);
    }
    // Catches a count that could not be read, with fewer than 4 bytes, where the loop never ran.
    if (!r.ok) return -1;
    *out = std::move(names);
    return 0;
}

std::string hostNamesFilePath(int drive, const std::string& catalogName) {
    // Drive 0 is A:, so drive 2 and "TARNWICK" give "C:\TARNWICK.HNS".
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + catalogName + ".HNS";
}

int16_t writeHostNamesFile(const std::string& path, const HostNames& names) {
    std::vector<uint8_t> bytes(FileMagic, FileMagic + MagicSize);
    put(&bytes, FileVersion, 2);
    encodeHostNames(names, &bytes);
    // The CRC covers the magic, the version and the entries, all that bytes holds at this point;
    // readHostNamesFile checks it over the same span.
    put(&bytes, crc32Of(bytes), 4);
    dos::Handle handle;
    if (dos::createHandle(path.c_str(), dos::AttrNormal, &handle) != 0) return -1;
    const bool written = dos::writeHandle(handle, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                         static_cast<int32_t>(bytes.size());
    // A short write and a failed close both lead to removing the file and returning -2.
    if (dos::closeHandle(handle) == 0 && written) return 0;
    dos::removeFile(path.c_str());
    return -2;
}

int16_t readHostNamesFile(const std::string& path, HostNames* out) {
    dos::Handle handle;
    // Only a missing file or path gives -1; any other open error gives -2, as for a file that is
    // there but unreadable.
    if (dos::openHandle(path.c_str(), dos::OpenRead, &handle) != 0)
        return dos::lastError() == dos::ErrFileNotFound || dos::lastError() == dos::ErrPathNotFound ? -1 : -2;
    const int32_t length = dos::handleLength(handle);
    // A length not above 0, or above MostBytes, leaves the vector empty, which the next line
    // counts as a failed read.
    std::vector<uint8_t> bytes(length > 0 && static_cast<size_t>(length) <= MostBytes ? static_cast<size_t>(length) : 0);
    const bool read = !bytes.empty() && dos::readHandle(handle, bytes.data(), static_cast<uint32_t>(bytes.size())) == length;
    dos::closeHandle(handle);
    // 22 bytes is the least a written file holds: 12 of magic, 2 of version, 4 of entry count and
    // 4 of CRC.
    if (!read || bytes.size() < MagicSize + 2 + 4 + 4 || std::memcmp(bytes.data(), FileMagic, MagicSize) != 0) return -2;
    const std::span<const uint8_t> all(bytes);
    const size_t body = bytes.size() - 4;
    // The last 4 bytes are the stored CRC, read little-endian as put wrote it.
    Reader crc{all.subspan(body)};
    if (crc.number(4) != crc32Of(all.first(body))) return -2;
    // The entries lie between the version and the CRC; the version's two bytes are passed over.
    return decodeHostNames(all.subspan(MagicSize + 2, body - MagicSize - 2), out) == 0 ? 0 : -2;
}

int16_t readDiskHostNames(int drive, HostNames* out, int* damaged) {
    const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    std::vector<std::string> files;
    dos::FindData found;
    // A result of -2 means the root could not be searched; any other nonzero result is taken as no
    // host-names file, and 0 is returned.
    int result = dos::findFirst((root + "*.HNS").c_str(), dos::AttrNormal, &found);
    if (result == -2) return -1;
    for (; result == 0; result = dos::findNext(&found)) files.push_back(root + found.name);
    for (const std::string& file : files) {
        HostNames names;
        // Any nonzero result is counted, a file gone since the search (-1) as well as a damaged
        // one (-2).
        if (readHostNamesFile(file, &names) != 0) {
            if (damaged != nullptr) ++*damaged;
            continue;
        }
        // Files merge in the order the search found them; a path in two files keeps the later
        // file's entry.
        for (auto& [path, entry] : names) (*out)[path] = std::move(entry);
    }
    return 0;
}

std::string hostPathOf(const HostNames& names, const std::string& dosPath) {
    if (dosPath.size() <= 3) return dosPath;
    std::string host = dosPath.substr(0, 3);
    for (size_t start = 3; start < dosPath.size();) {
        size_t end = dosPath.find('\\', start);
        if (end == std::string::npos) end = dosPath.size();
        // Each lookup takes the DOS path up to the end of this part: "C:\MYDO~3Q1\NOTES.TXT" looks
        // up "C:\MYDO~3Q1", then the whole path.
        const auto found = names.find(dosPath.substr(0, end));
        const std::string part = dosPath.substr(start, end - start);
        // The root already ends in a backslash; each later part needs one before it.
        if (host.back() != '\\') host += '\\';
        host += found != names.end() && !found->second.hostName.empty() ? dos::hostNameToCp437(found->second.hostName)
                                                                         : part;
        start = end + 1;
    }
    return host;
}

void addEntriesOfPath(const HostNames& names, const std::string& dosPath, HostNames* out) {
    // Walks from the path up through each enclosing folder, stopping before the drive root:
    // "C:\A\B.TXT" looks up itself and then "C:\A".
    for (std::string path = dosPath; path.size() > 3; path = folderOf(path)) {
        const auto found = names.find(path);
        // emplace leaves an entry already in *out as it is.
        if (found != names.end()) out->emplace(path, found->second);
    }
}

void addLinksAndEmptyFolders(const HostNames& names, HostNames* out) {
    // The flag is tested whatever the kind, so any entry carrying HostEmptyFolder is taken with
    // its folders.
    for (const auto& [path, entry] : names)
        if (entry.kind == HostKind::Link || (entry.flags & HostEmptyFolder)) addEntriesOfPath(names, path, out);
}

bool finishOfEntry(const HostNames& names, const std::string& dosPath, const BlockHeader& header, bool clearArchive,
                   dos::HandleFinish* out) {
    const auto found = names.find(dosPath);
    if (found == names.end() || found->second.kind != HostKind::File) return false;
    const HostEntry& entry = found->second;
    const dos::DosStamp recorded = dos::stampFromHostTime(entry.seconds);
    // Only a block from offset 0 whose length is the recorded size, under the DOS stamp the
    // recorded seconds convert to, holds the recorded version whole: a 100-byte entry and a
    // 60-byte block give false. A negative block length compares as 0.
    if (header.blockOffset != 0 || entry.size != static_cast<uint64_t>(std::max(header.blockLength, 0)) ||
        recorded.time != header.fileTime || recorded.date != header.fileDate)
        return false;
    *out = dos::HandleFinish{.mode = entry.mode,
                             .seconds = entry.seconds,
                             .nanoseconds = entry.nanoseconds,
                             .clearArchive = clearArchive};
    return true;
}

void giveBackHostNames(const HostNames& names, const std::vector<RestoredFile>& files, bool linksAndEmptyFolders,
                       std::vector<std::string>* problems) {
    // The host name first (the DOS path stays valid: the name shows as the same DOS
    // name; a competing entry leaves the DOS name), then the mode and time.
    const auto giveName = [&](const std::string& path, const HostEntry& entry) {
        if (!entry.hostName.empty() && dos::giveHostName(path.c_str(), entry.hostName) != 0)
            problems->push_back(path + ": Restored Under Its DOS Name (Another Entry Takes Its Name)");
    };
    // Ordered, so a folder sorts before every path inside it ("C:\A" before "C:\A\B"); walked in
    // reverse, inner folders come first.
    std::set<std::string> folders;
    for (const RestoredFile& file : files) {
        const auto found = names.find(file.dosPath);
        // A file without a File entry gets nothing here but still adds its folders below.
        if (found != names.end() && found->second.kind == HostKind::File) {
            giveName(file.dosPath, found->second);
            // The exact time only for the version the record describes; the archive bit
            // stays as the restore left it. A file finished as it was written has both.
            const dos::DosStamp recorded = dos::stampFromHostTime(found->second.seconds);
            const bool described = recorded.time == file.fileTime && recorded.date == file.fileDate;
            // A file finished as it was written takes only its name; a version other than the
            // recorded one takes the mode but keeps the time the restore gave it.
            if (!file.finished && described)
                dos::setHostModeAndTime(file.dosPath.c_str(), found->second.mode, found->second.seconds,
                                        found->second.nanoseconds);
            else if (!file.finished)
                dos::setHostMode(file.dosPath.c_str(), found->second.mode);
        }
        // Every enclosing folder except the root is gathered, so each takes its name, mode and
        // time in the last loop.
        for (std::string folder = folderOf(file.dosPath); folder.size() > 3; folder = folderOf(folder))
            folders.insert(folder);
    }
    if (linksAndEmptyFolders) {
        for (const auto& [path, entry] : names) {
            const bool emptyFolder = entry.kind == HostKind::Folder && (entry.flags & HostEmptyFolder);
            if (entry.kind != HostKind::Link && !emptyFolder) continue;
            const std::string folder = folderOf(path);
            // For an empty folder the folder itself is made; for a link, the folder that holds it.
            makePathDirectories(emptyFolder ? path : folder);
            const std::string name = entry.hostName.empty() ? path.substr(path.rfind('\\') + 1) : entry.hostName;
            if (entry.kind == HostKind::Link) {
                // A link whose name already exists is passed over without a problem; on success
                // its recorded time is set through its DOS path.
                if (dos::makeLink(folder.c_str(), name, entry.target) == 0)
                    dos::setHostTime(path.c_str(), entry.seconds, entry.nanoseconds);
                else if (dos::lastError() != dos::ErrFileExists)
                    problems->push_back(path + ": The Link Could Not Be Made");
            }
            // An empty folder joins the set itself, so it takes its name, mode and time in the
            // last loop like any folder on a file's way.
            for (std::string on = emptyFolder ? path : folder; on.size() > 3; on = folderOf(on)) folders.insert(on);
        }
    }
    // Folders deepest first: a folder's own time and mode are set once what is in it is
    // done (renaming its entries changes its time; a read-only folder takes no names).
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // Folders without a Folder entry keep their DOS names and stamps.
        const auto found = names.find(*folder);
        if (found == names.end() || found->second.kind != HostKind::Folder) continue;
        giveName(*folder, found->second);
        dos::setHostModeAndTime(folder->c_str(), found->second.mode, found->second.seconds, found->second.nanoseconds);
    }
}

}  // namespace media
