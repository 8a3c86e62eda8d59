// shelf.cpp - virtual floppy drives: the disk shelf and DOS free-space accounting.
//
// A shelf is a host folder. Each disk is a sub-folder holding exactly the disk's files;
// the hidden record file ".shelf" beside them lists, one line each, the inserted disk
// ("inserted NAME") and every disk's format, write protection and volume label
// ("disk NAME FORMAT PROTECT LABEL..."). A disk folder without a record line is an
// unprotected, unlabelled disk of the drive's default format, so a folder copied onto
// the shelf by hand is a disk too. The record is read again whenever the file was
// replaced (by this program or another, such as the disk tool).
//
// Free space is measured by walking the disk folder: every file takes whole clusters,
// every sub-directory one cluster per cluster's worth of 32-byte entries ("." and ".."
// included, at least one), the root directory a fixed number of entries (the volume
// label is one of them) and no clusters. The measure of the inserted disk is kept per
// drive: a file that grows or shrinks through the platform adjusts it
// (floppyNoteResize); any other change made through the platform, another disk in the
// drive, or floppyInvalidate (a change made on the host) has it measured afresh.
#include "platform/shelf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "platform/host.h"
#include "platform/internal.h"

namespace dos {
namespace {

constexpr FloppyFormat Formats[] = {
    {360, 1024, 354, 112},
    {720, 1024, 713, 112},
    {1200, 512, 2371, 224},
    {1440, 512, 2847, 224},
    {2880, 1024, 2863, 240},
};
constexpr uint32_t EntryBytes = 32;
constexpr size_t MaxLabel = 11;
const char* const RecordName = ".shelf";

struct DiskRecord {
    std::string name;
    int formatK = 1440;
    bool writeProtected = false;
    std::string label;
};

struct ShelfRecord {
    std::string inserted;
    std::vector<DiskRecord> disks;
};

// The shelf folder of a virtual floppy drive, or empty.
std::string shelfFolder(int drive) {
    const DriveEntry* entry = driveEntry(drive);
    return entry != nullptr && entry->floppy ? entry->folder : std::string();
}

int defaultFormat(int drive) {
    const DriveEntry* entry = driveEntry(drive);
    return entry != nullptr ? entry->formatK : 1440;
}

// The folder without trailing slashes, so two spellings of one folder compare equal.
std::string trimmedFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return host::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a host folder (without "." and ".."), sorted bytewise.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    readFolderNames(AT_FDCWD, folder.c_str(), &names);
    return names;
}

// A disk name must be a plain folder name on the shelf.
bool validDiskName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find_first_of(" \t\n") == std::string::npos;
}

// The whole text of a small file (empty when it cannot be read).
std::string fileText(const std::string& path) {
    std::string text;
    const int fd = host::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    ssize_t got;
    while ((got = host::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    host::close(fd);
    return text;
}

// Reads the record file of a shelf (a missing or unreadable file is an empty record).
ShelfRecord parseRecord(const std::string& shelf) {
    ShelfRecord record;
    std::istringstream in(fileText(shelf + "/" + RecordName));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "inserted") {
            fields >> record.inserted;
        } else if (word == "disk") {
            DiskRecord disk;
            int protect = 0;
            fields >> disk.name >> disk.formatK >> protect;
            std::getline(fields >> std::ws, disk.label);
            disk.writeProtected = protect != 0;
            if (validDiskName(disk.name) && floppyFormat(disk.formatK) != nullptr)
                record.disks.push_back(disk);
        }
    }
    return record;
}

// The record as last read, with what identifies that version of the file (every writer
// replaces the file: a new inode, so the same inode, size and time mean the same record)
// and whether the inserted disk's folder was there when it was read.
struct ReadRecord {
    std::string shelf;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;  // -1: there was no record file
    struct timespec modified = {};
    ShelfRecord record;
    bool insertedThere = false;
};
ReadRecord lastRead;

// Whether the record names a disk whose folder is on the shelf: only a plain folder of
// the shelf is a disk ("..", "a/b" in a damaged record: none).
bool insertedIsThere(const std::string& shelf, const ShelfRecord& record) {
    return validDiskName(record.inserted) && isDirectory(shelf + "/" + record.inserted);
}

// The shelf's record: with `look`, its file is looked at (one stat) and read again when
// it changed; without, the record kept for the shelf serves as it is (the caller's call
// into the platform looked at it moments ago, or changed it itself).
const ReadRecord& readRecord(const std::string& shelf, bool look = true) {
    if (!look && lastRead.shelf == shelf) return lastRead;
    struct stat info;
    if (host::stat((shelf + "/" + RecordName).c_str(), &info) != 0) info = {};
    const off_t size = info.st_ino == 0 ? -1 : info.st_size;
    if (lastRead.shelf != shelf || lastRead.device != info.st_dev || lastRead.inode != info.st_ino ||
        lastRead.size != size || lastRead.modified.tv_sec != info.st_mtim.tv_sec ||
        lastRead.modified.tv_nsec != info.st_mtim.tv_nsec) {
        ShelfRecord record = size < 0 ? ShelfRecord() : parseRecord(shelf);
        const bool there = insertedIsThere(shelf, record);
        lastRead = ReadRecord{shelf, info.st_dev, info.st_ino, size, info.st_mtim, std::move(record), there};
    }
    return lastRead;
}

// Writes the record beside the disks: a new file of a fresh name, created exclusively
// (so a link planted in the shelf is never followed), then renamed over the old. 0 or -1.
int writeRecord(const std::string& shelf, const ShelfRecord& record) {
    std::ostringstream text;
    if (!record.inserted.empty()) text << "inserted " << record.inserted << "\n";
    for (const DiskRecord& disk : record.disks)
        text << "disk " << disk.name << " " << disk.formatK << " " << (disk.writeProtected ? 1 : 0) << " "
             << disk.label << "\n";
    const std::string bytes = text.str();
    const std::string path = shelf + "/" + RecordName;
    std::string temp = path + ".XXXXXX";
    const int fd = host::mkstemp(temp.data());
    if (fd < 0) return -1;
    host::fchmod(fd, 0644);
    bool written = host::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    struct stat info;
    written = host::fstat(fd, &info) == 0 && written;
    written = host::close(fd) == 0 && written;
    lastRead.shelf.clear();
    if (!written || host::rename(temp.c_str(), path.c_str()) != 0) {
        host::unlink(temp.c_str());
        return -1;
    }
    // The record kept is the one just written: the next look finds its file unchanged.
    lastRead = ReadRecord{shelf, info.st_dev, info.st_ino, info.st_size, info.st_mtim, record,
                          insertedIsThere(shelf, record)};
    return 0;
}

// The record of a disk; a disk folder without one gets the drive's defaults.
DiskRecord diskRecord(const ShelfRecord& record, const std::string& name, int drive) {
    for (const DiskRecord& disk : record.disks)
        if (disk.name == name) return disk;
    DiskRecord disk;
    disk.name = name;
    disk.formatK = defaultFormat(drive);
    return disk;
}

// Updates (or adds) a disk's line.
void putDisk(ShelfRecord* record, const DiskRecord& disk) {
    for (DiskRecord& existing : record->disks)
        if (existing.name == disk.name) {
            existing = disk;
            return;
        }
    record->disks.push_back(disk);
}

uint64_t clustersFor(uint64_t bytes, uint32_t bytesPerCluster) {
    return (bytes + bytesPerCluster - 1) / bytesPerCluster;
}

// Clusters a directory with this many entries ("." and ".." included) takes.
uint64_t directoryClusters(uint64_t entries, uint32_t bytesPerCluster) {
    return std::max<uint64_t>(1, clustersFor(entries * EntryBytes, bytesPerCluster));
}

// Clusters used by the files and sub-directories below a host folder.
uint64_t usedClusters(const std::string& folder, const FloppyFormat& format) {
    uint64_t used = 0;
    for (const std::string& name : folderNames(folder)) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (host::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            used += clustersFor(static_cast<uint64_t>(st.st_size), format.bytesPerCluster);
        } else if (S_ISDIR(st.st_mode)) {
            used += directoryClusters(folderNames(path).size() + 2, format.bytesPerCluster);
            used += usedClusters(path, format);
        }
    }
    return used;
}

// The inserted disk of a floppy drive: its folder, format and record. 0, or -1 when
// the drive has no disk in it.
struct Inserted {
    std::string root;
    const FloppyFormat* format = nullptr;
    DiskRecord disk;
};

// The inserted disk of a floppy drive, from its shelf's record (looked at with `look`,
// see readRecord). 0, or -1 when the drive has no disk in it.
int insertedDisk(int drive, Inserted* out, bool look = false) {
    std::string shelf = shelfFolder(drive);
    if (shelf.empty()) return -1;
    const ReadRecord& read = readRecord(shelf, look);
    if (!read.insertedThere) return -1;
    const std::string& name = read.record.inserted;
    out->disk = diskRecord(read.record, name, drive);
    out->format = floppyFormat(out->disk.formatK);
    out->root = shelf + "/" + name;
    return out->format != nullptr ? 0 : -1;
}

uint64_t freeOf(uint64_t used, const FloppyFormat& format) {
    return used >= format.totalClusters ? 0 : format.totalClusters - used;
}

uint64_t freeClusters(const std::string& root, const FloppyFormat& format) {
    return freeOf(usedClusters(root, format), format);
}

// The clusters in use on the disk in a floppy drive, as last measured.
// The number of entries of each of its folders asked about so far ("." and ".." not
// counted), kept with it.
struct Measure {
    bool valid = false;
    std::string root;
    int formatK = 0;
    uint64_t used = 0;
    std::map<std::string, uint64_t> entries;  // by host folder
};
std::array<Measure, 26> measures;

// The entries of a host folder of the measured disk, from the measure when it knows.
uint64_t entryCount(Measure& measure, const std::string& hostDir) {
    const std::string folder = trimmedFolder(hostDir);
    auto known = measure.entries.find(folder);
    if (known != measure.entries.end()) return known->second;
    const uint64_t count = folderNames(folder).size();
    measure.entries[folder] = count;
    return count;
}

// The free clusters of the inserted disk, from the kept measure while it holds.
uint64_t freeOnDisk(int drive, const Inserted& disk) {
    Measure& measure = measures[static_cast<size_t>(drive)];
    if (!measure.valid || measure.root != disk.root || measure.formatK != disk.format->sizeK) {
        measure.root = disk.root;
        measure.formatK = disk.format->sizeK;
        measure.used = usedClusters(disk.root, *disk.format);
        measure.entries.clear();
        measure.valid = true;
    }
    return freeOf(measure.used, *disk.format);
}

uint32_t freeKOf(const std::string& root, const FloppyFormat& format) {
    return static_cast<uint32_t>(freeClusters(root, format) * format.bytesPerCluster / 1024);
}

// The first ordinary file of a disk's root (the marker file of a backup disk): neither
// hidden nor system.
std::string markerOf(const std::string& root) {
    for (const std::string& name : folderNames(root)) {
        const std::string path = root + "/" + name;
        struct stat st;
        if (host::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (attributesOf(name, path, st) & (AttrHidden | AttrSystem)) == 0)
            return name;
    }
    return std::string();
}

// The first of the names DISK01, DISK02, ... DISK9999 that `claim` takes (it makes the
// disk's folder under that name: true when it did), or empty when it took none.
std::string claimDiskName(const std::function<bool(const std::string&)>& claim) {
    for (int number = 1; number <= 9999; ++number) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "DISK%02d", number);
        if (claim(candidate)) return candidate;
    }
    return std::string();
}

// Reads the shelf of a floppy drive for a change; -1 when the drive is no floppy.
int openShelf(int drive, std::string* shelf, ShelfRecord* record) {
    *shelf = shelfFolder(drive);
    if (shelf->empty()) return -1;
    *record = readRecord(*shelf).record;
    return 0;
}

}  // namespace

const FloppyFormat* floppyFormat(int sizeK) {
    for (const FloppyFormat& format : Formats)
        if (format.sizeK == sizeK) return &format;
    return nullptr;
}

int shelfList(int drive, std::vector<ShelfDisk>* disks) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    disks->clear();
    for (const std::string& name : folderNames(shelf)) {
        std::string root = shelf + "/" + name;
        if (!validDiskName(name) || !isDirectory(root)) continue;
        DiskRecord disk = diskRecord(record, name, drive);
        const FloppyFormat* format = floppyFormat(disk.formatK);
        if (format == nullptr) continue;
        ShelfDisk shown;
        shown.name = name;
        shown.formatK = disk.formatK;
        shown.writeProtected = disk.writeProtected;
        shown.label = disk.label;
        shown.freeK = freeKOf(root, *format);
        shown.marker = markerOf(root);
        shown.inserted = name == record.inserted;
        disks->push_back(shown);
    }
    return 0;
}

int shelfInsert(int drive, const std::string& name) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    if (!validDiskName(name) || !isDirectory(shelf + "/" + name)) return -1;
    record.inserted = name;
    return writeRecord(shelf, record);
}

int shelfNew(int drive, int formatK, std::string* name) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    DiskRecord disk;
    disk.formatK = formatK == 0 ? defaultFormat(drive) : formatK;
    if (floppyFormat(disk.formatK) == nullptr) return -1;
    if (host::mkdir(shelf.c_str(), 0777) != 0 && !isDirectory(shelf)) return -1;
    disk.name = claimDiskName([&](const std::string& candidate) {
        return host::mkdir((shelf + "/" + candidate).c_str(), 0777) == 0;
    });
    if (disk.name.empty()) return -1;
    putDisk(&record, disk);
    record.inserted = disk.name;
    if (writeRecord(shelf, record) != 0) return -1;
    *name = disk.name;
    return 0;
}

int shelfEject(int drive) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    record.inserted.clear();
    return writeRecord(shelf, record);
}

int shelfProtect(int drive, const std::string& name, bool on) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    if (!validDiskName(name) || !isDirectory(shelf + "/" + name)) return -1;
    DiskRecord disk = diskRecord(record, name, drive);
    disk.writeProtected = on;
    putDisk(&record, disk);
    return writeRecord(shelf, record);
}

int shelfLabel(int drive, const std::string& name, const std::string& text) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    if (!validDiskName(name) || !isDirectory(shelf + "/" + name)) return -1;
    if (text.size() > MaxLabel || text.find('\n') != std::string::npos) return -1;
    DiskRecord disk = diskRecord(record, name, drive);
    disk.label.clear();
    for (char c : text) disk.label += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A label takes a root entry: the root must have one free when a label is new.
    if (!text.empty() && diskRecord(record, name, drive).label.empty()) {
        const FloppyFormat* format = floppyFormat(disk.formatK);
        if (folderNames(shelf + "/" + name).size() + 1 > format->rootEntries) return -1;
    }
    putDisk(&record, disk);
    return writeRecord(shelf, record);
}

int shelfDisk(int drive, const std::string& name, std::string* root, int* formatK, std::string* label) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    if (!validDiskName(name) || !isDirectory(shelf + "/" + name)) return -1;
    const DiskRecord disk = diskRecord(record, name, drive);
    *root = shelf + "/" + name;
    *formatK = disk.formatK;
    *label = disk.label;
    return 0;
}

int shelfWorkFolder(int drive, const std::string& wanted, std::string* folder) {
    const std::string shelf = shelfFolder(drive);
    if (shelf.empty()) return -1;
    if (!wanted.empty()) {
        struct stat info;
        if (!validDiskName(wanted) || host::lstat((shelf + "/" + wanted).c_str(), &info) == 0) return -2;
    }
    std::string path = shelf + "/.new.XXXXXX";
    if (host::mkdir(shelf.c_str(), 0777) != 0 && !isDirectory(shelf)) return -1;
    if (host::mkdtemp(path.data()) == nullptr) return -1;
    const mode_t mask = host::umask(0);  // a disk folder as mkdir makes one, not mkdtemp's 0700
    host::umask(mask);
    host::chmod(path.c_str(), 0777 & ~mask);
    *folder = path;
    return 0;
}

int shelfAdd(int drive, const std::string& folder, const std::string& wanted, int formatK,
             const std::string& label, std::string* name) {
    std::string shelf;
    ShelfRecord record;
    if (openShelf(drive, &shelf, &record) != 0) return -1;
    // Never over anything of the same name, even one that came meanwhile.
    auto moveTo = [&](const std::string& candidate) {
        return host::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (shelf + "/" + candidate).c_str(),
                         RENAME_NOREPLACE) == 0;
    };
    DiskRecord disk;
    disk.formatK = formatK;
    disk.label = upperText(label);
    if (wanted.empty()) {
        disk.name = claimDiskName(moveTo);
        if (disk.name.empty()) return -1;
    } else {
        if (!validDiskName(wanted)) return -2;
        if (!moveTo(wanted)) return errno == EEXIST ? -2 : -1;
        disk.name = wanted;
    }
    putDisk(&record, disk);
    if (writeRecord(shelf, record) != 0) {
        host::rename((shelf + "/" + disk.name).c_str(), folder.c_str());
        return -1;
    }
    *name = disk.name;
    return 0;
}

bool diskFits(const std::string& root, int formatK, bool labelled) {
    const FloppyFormat* format = floppyFormat(formatK);
    return format != nullptr && usedClusters(root, *format) <= format->totalClusters &&
           folderNames(root).size() + (labelled ? 1 : 0) <= format->rootEntries;
}

std::string floppyLabel(int drive) {
    Inserted disk;
    return insertedDisk(drive, &disk) == 0 ? disk.disk.label : std::string();
}

std::string floppyDiskRoot(int drive) {
    Inserted disk;
    return insertedDisk(drive, &disk, true) == 0 ? disk.root : std::string();
}

int floppyDiskFree(int drive, DiskFree* info) {
    Inserted disk;
    if (insertedDisk(drive, &disk, true) != 0) return -1;
    info->availableClusters = static_cast<uint32_t>(freeOnDisk(drive, disk));
    info->totalClusters = disk.format->totalClusters;
    info->bytesPerSector = 512;
    info->sectorsPerCluster = disk.format->bytesPerCluster / 512;
    return 0;
}

int floppyWritable(int drive, const std::string& diskRoot, bool look) {
    Inserted disk;
    if (insertedDisk(drive, &disk, look) != 0 || disk.root != diskRoot) return -1;
    return disk.disk.writeProtected ? -2 : 0;
}

uint64_t floppyRoomToGrow(int drive, uint64_t oldSize) {
    Inserted disk;
    if (insertedDisk(drive, &disk) != 0) return 0;
    uint32_t cluster = disk.format->bytesPerCluster;
    uint64_t slack = clustersFor(oldSize, cluster) * cluster - oldSize;
    return slack + freeOnDisk(drive, disk) * cluster;
}

int floppyRoomForEntry(int drive, const std::string& hostDirectory, bool isDirectory) {
    Inserted disk;
    if (insertedDisk(drive, &disk) != 0) return -1;
    const FloppyFormat& format = *disk.format;
    const uint64_t free = freeOnDisk(drive, disk);
    const uint64_t entries = entryCount(measures[static_cast<size_t>(drive)], hostDirectory);
    uint64_t needed = isDirectory ? 1 : 0;  // the new directory's own first cluster
    if (trimmedFolder(hostDirectory) == trimmedFolder(disk.root)) {
        uint64_t rootUsed = entries + (disk.disk.label.empty() ? 0 : 1);
        if (rootUsed + 1 > format.rootEntries) return -1;
    } else {
        needed += directoryClusters(entries + 3, format.bytesPerCluster) -
                  directoryClusters(entries + 2, format.bytesPerCluster);
    }
    return free >= needed ? 0 : -1;
}

void floppyNoteResize(int drive, const std::string& diskRoot, uint64_t oldSize, uint64_t newSize) {
    if (drive < 0 || drive >= 26) return;
    Measure& measure = measures[static_cast<size_t>(drive)];
    const FloppyFormat* format = floppyFormat(measure.formatK);
    if (!measure.valid || measure.root != diskRoot || format == nullptr) return;
    const uint64_t before = clustersFor(oldSize, format->bytesPerCluster);
    const uint64_t after = clustersFor(newSize, format->bytesPerCluster);
    if (after < before && measure.used < before - after) {
        measure.valid = false;  // cannot be: measure again
        return;
    }
    measure.used = measure.used + after - before;
}

void floppyNoteEntry(int drive, const std::string& diskRoot, const std::string& hostDir, bool added,
                     uint64_t removedSize, const std::string& newDirectory) {
    if (drive < 0 || drive >= 26) return;
    Measure& measure = measures[static_cast<size_t>(drive)];
    const FloppyFormat* format = floppyFormat(measure.formatK);
    if (!measure.valid || measure.root != diskRoot || format == nullptr) return;
    int64_t change = -static_cast<int64_t>(clustersFor(removedSize, format->bytesPerCluster));
    // The folder's count as it was before the change: known, or read now and corrected.
    const std::string folder = trimmedFolder(hostDir);
    const bool known = measure.entries.count(folder) != 0;
    uint64_t& count = measure.entries[folder];
    if (!known) count = folderNames(folder).size() + (added ? -1 : 1);
    const uint64_t before = count;
    count = added ? count + 1 : count - 1;
    if (folder != trimmedFolder(diskRoot)) {
        // A sub-directory takes clusters for its entries ("." and ".." included).
        change += static_cast<int64_t>(directoryClusters(count + 2, format->bytesPerCluster)) -
                  static_cast<int64_t>(directoryClusters(before + 2, format->bytesPerCluster));
    }
    if (!newDirectory.empty()) {
        change += 1;  // its own first cluster, for "." and ".."
        measure.entries[trimmedFolder(newDirectory)] = 0;
    }
    if (change < 0 && measure.used < static_cast<uint64_t>(-change)) {
        measure.valid = false;  // cannot be: measure again
        return;
    }
    measure.used = static_cast<uint64_t>(static_cast<int64_t>(measure.used) + change);
}

void floppyInvalidate(int drive) {
    if (drive < 0 || drive >= 26) return;
    measures[static_cast<size_t>(drive)].valid = false;
    measures[static_cast<size_t>(drive)].entries.clear();
}

}  // namespace dos
