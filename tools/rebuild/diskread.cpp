// diskread.cpp - reading the disks of a backup set without the catalog.
#include "tools/rebuild/diskread.h"

#include <algorithm>
#include <set>

#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"

namespace rebuild {
namespace {

// The most K a disk-table entry holds.
constexpr uint64_t MaxK = 32767;

// Clusters of a drive in whole K, capped as the disk table holds them.
int16_t clustersK(uint32_t clusters, const dos::DiskFree& info) {
    const uint64_t k = uint64_t{clusters} * info.sectorsPerCluster * info.bytesPerSector / 1024;
    return static_cast<int16_t>(std::min(k, MaxK));
}

// The number a decimal name stands for (no sign, no leading zero), or -1.
int32_t numberOf(const std::string& text) { return media::serialOfBlockName(text.c_str()); }

// What the root of the disk holds that matters here.
struct Root {
    std::set<int16_t> markers;  // disk indexes named by marker files of the set
    std::set<int16_t> subdirs;  // numbered sub-directories 0..39
};

// Lists the root of the drive. 0, or -1 when it cannot be searched.
int readRoot(int drive, const std::string& catalogName, Root* root) {
    const std::string prefix = catalogName + ".";
    dos::FindData entry;
    int found = dos::findFirst((media::driveRoot(drive) + "*.*").c_str(), dos::AttrDirectory, &entry);
    if (found == -2) return -1;
    for (; found == 0; found = dos::findNext(&entry)) {
        const std::string name = entry.name;
        if (entry.attributes & dos::AttrDirectory) {
            const int32_t number = numberOf(name);
            if (number >= 0 && number < media::MaxSubdirs) root->subdirs.insert(static_cast<int16_t>(number));
        } else if (name.compare(0, prefix.size(), prefix) == 0) {
            const int32_t number = numberOf(name.substr(prefix.size()));
            if (number >= 1 && number <= media::MaxDisks) root->markers.insert(static_cast<int16_t>(number - 1));
        }
    }
    return 0;
}

// Why a block file of the disk in the drive, read through, is no block the backup run
// writes, or nullptr when it is one.
const char* flawOf(int drive, const media::BlockHeader& header, int64_t bytes) {
    const std::string path = header.sourcePath;
    if (dos::checkPathText(path.c_str()) != 0 || path.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
        return "Stored Path Is No Full DOS Path";
    if (path[0] == 'A' + drive) return "Stored Path Names The Backup Drive Itself";
    const int32_t offset = header.blockOffset, length = header.blockLength;
    if (offset % static_cast<int32_t>(media::MaxBlockBytes) != 0 ||
        length > static_cast<int32_t>(media::MaxBlockBytes) || (offset > 0 && length == 0))
        return "Offset Or Length No Block Has";
    if (!media::blockDataWhole(bytes, length, int32_t{blockSizeK(offset, length)} * 1024)) return "Data Cut Short";
    return nullptr;
}

// Reads the ordinary files of one sub-directory into the disk. 0, or -1 when the
// sub-directory cannot be searched.
int readSubdir(int drive, int16_t subdir, media::BlockFileIo& io, DiskRead* disk) {
    const std::string folder = media::driveRoot(drive) + std::to_string(subdir) + "\\";
    std::vector<std::string> names;
    dos::FindData entry;
    int found = dos::findFirst((folder + "*.*").c_str(), dos::AttrNormal, &entry);
    if (found == -2) return -1;
    for (; found == 0; found = dos::findNext(&entry)) names.push_back(entry.name);
    for (const std::string& name : names) {
        const std::string path = folder + name;
        const int32_t serial = numberOf(name);
        if (serial < 0) {
            disk->leftOut.push_back(path + ": Not A Block File (Its Name Is No Serial Number)");
            continue;
        }
        disk->highestSerial = std::max(disk->highestSerial, serial);
        media::BlockHeader header;
        int64_t bytes = 0;
        if (media::verifyBlock(io, path.c_str(), &header, &bytes) != 0) {
            disk->leftOut.push_back(path + ": Damaged Block File");
            continue;
        }
        if (const char* flaw = flawOf(drive, header, bytes)) {
            disk->leftOut.push_back(path + ": " + flaw);
            continue;
        }
        disk->blocks.push_back(FoundBlock{header.sourcePath, header.fileTime, header.fileDate, header.blockOffset,
                                          header.blockLength, header.compressed != 0, disk->disk, subdir, serial});
    }
    return 0;
}

// The sub-directories the disk was prepared with: one more than the highest there when
// that is a count the backup run makes, else what a blank disk of its size gets.
int16_t preparedSubdirs(const Root& root, int16_t totalK) {
    if (!root.subdirs.empty()) {
        const int16_t count = static_cast<int16_t>(*root.subdirs.rbegin() + 1);
        if (count == 12 || count == 20 || count == 40) return count;
    }
    return media::subdirCountFor(totalK);
}

// Reads the disk now in the drive, tells the caller, and keeps it when it is of the set.
void takeDisk(int drive, const std::string& catalogName, media::BlockFileIo& io,
              const std::string& where, const DiskSeen& seen, std::vector<DiskRead>* disks) {
    DiskRead disk;
    disk.where = where;
    const int16_t result = readDisk(drive, catalogName, io, &disk);
    if (seen) seen(result, disk);
    if (result == ReadOk) disks->push_back(std::move(disk));
}

}  // namespace

int16_t blockSizeK(int32_t offset, int32_t length) {
    if (offset == 0 && length < static_cast<int32_t>(media::MaxBlockBytes))
        return static_cast<int16_t>(length / 1024 + 1);
    return static_cast<int16_t>((length + 1023) / 1024);
}

int16_t readDisk(int drive, const std::string& catalogName, media::BlockFileIo& io,
                 DiskRead* out) {
    Root root;
    if (readRoot(drive, catalogName, &root) != 0) return ReadFailed;
    if (root.markers.empty()) return ReadNotOfSet;
    if (root.markers.size() > 1) return ReadTwoNumbers;
    dos::DiskFree info;
    if (dos::getDiskFree(drive, &info) != 0) return ReadFailed;

    DiskRead disk;
    disk.where = out->where;
    disk.disk = *root.markers.begin();
    disk.identity = media::readMarkerIdentity(media::markerFilePath(drive, catalogName.c_str(), disk.disk));
    disk.freeK = clustersK(info.availableClusters, info);
    disk.subdirCount = preparedSubdirs(root, clustersK(info.totalClusters, info));
    for (int16_t subdir : root.subdirs)
        if (readSubdir(drive, subdir, io, &disk) != 0) return ReadFailed;
    disk.namesDamaged = media::readHostNamesFile(media::hostNamesFilePath(drive, catalogName), &disk.names) == -2;
    *out = std::move(disk);
    return ReadOk;
}

int16_t readShelf(int drive, const std::string& catalogName, media::BlockFileIo& io,
                  const DiskSeen& seen, std::vector<DiskRead>* disks) {
    std::vector<dos::ShelfDisk> shelf;
    if (dos::shelfList(drive, &shelf) != 0) return -1;
    std::string wasIn;
    for (const dos::ShelfDisk& disk : shelf)
        if (disk.inserted) wasIn = disk.name;
    for (const dos::ShelfDisk& disk : shelf) {
        if (dos::shelfInsert(drive, disk.name) != 0) {
            DiskRead failed;
            failed.where = disk.name;
            if (seen) seen(ReadFailed, failed);
            continue;
        }
        dos::floppyInvalidate(drive);
        takeDisk(drive, catalogName, io, disk.name, seen, disks);
    }
    if (wasIn.empty())
        dos::shelfEject(drive);
    else
        dos::shelfInsert(drive, wasIn);
    dos::floppyInvalidate(drive);
    return 0;
}

void readDrive(int drive, const std::string& catalogName, media::BlockFileIo& io,
               const std::function<bool()>& nextDisk, const DiskSeen& seen, std::vector<DiskRead>* disks) {
    const std::string letter = std::string(1, static_cast<char>('A' + drive)) + ":";
    int number = 0;
    do {
        ++number;
        takeDisk(drive, catalogName, io, letter + " (Read No " + std::to_string(number) + ")", seen,
                 disks);
    } while (nextDisk());
}

}  // namespace rebuild
