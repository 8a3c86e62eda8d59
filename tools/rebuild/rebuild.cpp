// rebuild.cpp - the catalog of a backup set made from the disks read.
#include "tools/rebuild/rebuild.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace rebuild {
namespace {

constexpr int32_t FullBlock = static_cast<int32_t>(media::MaxBlockBytes);
constexpr int32_t MostRows = 32767;  // a table position is 16-bit
// Room the rebuilt tables leave for files and directories the next logging adds.
constexpr int32_t SpareRows = 1000;
constexpr int32_t SpareDirectories = 100;

// A version stamp as one number, later stamps larger.
uint32_t stampOf(const FoundBlock& block) { return uint32_t{block.fileDate} << 16 | block.fileTime; }

// The disk's newest stamp and its number of blocks: the disk that wins when two share a
// number.
std::pair<uint32_t, size_t> weightOf(const DiskRead& disk) {
    uint32_t newest = 0;
    for (const FoundBlock& block : disk.blocks) newest = std::max(newest, stampOf(block));
    return {newest, disk.blocks.size()};
}

std::string numberText(int16_t disk) { return std::to_string(disk + 1); }

// "A:\3\417 On Disk 2" for a block of drive A:.
std::string placeOf(int drive, const FoundBlock& block) {
    return media::blockFilePath(drive, block.subdir, block.serial) + " On Disk " + numberText(block.disk);
}

// The directory of a stored path ("C:\UTIL" of "C:\UTIL\EDIT.COM", "C:\" of "C:\X").
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// "300K" for an offset of 307,200 bytes.
std::string kText(int32_t bytes) { return std::to_string(bytes / 1024) + "K"; }

// One of each disk number: the disk holding the newer blocks, the first read on a tie.
// The others are noted.
std::vector<const DiskRead*> chooseDisks(const std::vector<DiskRead>& disks, RebuildReport* report) {
    std::map<int16_t, const DiskRead*> chosen;
    for (const DiskRead& disk : disks) {
        auto [at, isNew] = chosen.emplace(disk.disk, &disk);
        if (isNew) continue;
        const DiskRead* other = at->second;
        const bool newer = weightOf(disk) > weightOf(*other);
        const DiskRead& loser = newer ? *other : disk;
        const DiskRead& winner = newer ? disk : *other;
        report->notes.push_back(loser.where + ": Left Out, Disk " + numberText(disk.disk) + " Is " + winner.where +
                                (newer ? ", Which Holds Newer Blocks" : ", Read First"));
        report->blocksLeftOut += static_cast<int32_t>(loser.blocks.size());
        at->second = &winner;
    }
    std::vector<const DiskRead*> kept;
    for (const auto& [number, disk] : chosen) kept.push_back(disk);
    return kept;
}

// The blocks of one file.
using Blocks = std::vector<const FoundBlock*>;

// Drops a block, noting why.
void leaveOut(const FoundBlock& block, int drive, const std::string& why, RebuildReport* report) {
    report->notes.push_back(block.sourcePath + ": " + placeOf(drive, block) + " Left Out, " + why);
    ++report->blocksLeftOut;
}

// The blocks of the file's newest version, one per offset, in offset order; the others
// are noted.
Blocks newestVersion(const Blocks& blocks, int drive, RebuildReport* report) {
    uint32_t newest = 0;
    for (const FoundBlock* block : blocks) newest = std::max(newest, stampOf(*block));
    std::map<int32_t, const FoundBlock*> byOffset;
    for (const FoundBlock* block : blocks) {
        if (stampOf(*block) != newest)
            leaveOut(*block, drive, "An Older Version", report);
        else if (!byOffset.emplace(block->blockOffset, block).second)
            leaveOut(*block, drive, "A Second Copy", report);
    }
    Blocks version;
    for (const auto& [offset, block] : byOffset) version.push_back(block);
    return version;
}

// The number of blocks of the file on the hard disk when it is there with the version's
// stamp, else -1.
int32_t blocksOnHardDisk(const FoundBlock& block) {
    dos::FindData found;
    if (dos::findFirst(block.sourcePath.c_str(), dos::AttrHidden | dos::AttrSystem, &found) != 0 ||
        found.stamp.time != block.fileTime || found.stamp.date != block.fileDate)
        return -1;
    const int64_t sizeK = int64_t{found.size} / 1024 + 1;
    return static_cast<int32_t>((sizeK + catalog::BlockK - 1) / catalog::BlockK);
}

// Why the version's blocks do not make the whole file, or empty when they do.
std::string notWhole(const Blocks& version) {
    for (size_t i = 0; i < version.size(); ++i) {
        const int32_t expected = static_cast<int32_t>(i) * FullBlock;
        if (version[i]->blockOffset != expected) return "No Block At " + kText(expected);
        if (i + 1 < version.size() && version[i]->blockLength != FullBlock)
            return "The Block At " + kText(expected) + " Is Not A Full 300K";
    }
    const FoundBlock& last = *version.back();
    if (version.size() == 1 && last.blockLength == FullBlock) return "No Block At " + kText(FullBlock);
    const int32_t onHardDisk = blocksOnHardDisk(last);
    if (onHardDisk > static_cast<int32_t>(version.size()))
        return "No Block At " + kText(static_cast<int32_t>(version.size()) * FullBlock);
    if (onHardDisk >= 0 && onHardDisk < static_cast<int32_t>(version.size()))
        return "More Blocks Than The File On The Hard Disk Has";
    return std::string();
}

// The setup of a rebuilt catalog: the default one for this set and drive, with the
// drives its paths name as sources and room for the tables to grow.
void fillSetup(const std::string& catalogName, int drive, const std::set<int16_t>& sourceDrives, int32_t rows,
               int32_t directories, catalog::SetupRecord* setup) {
    *setup = catalog::SetupRecord{};
    setup->catalogName = catalogName;
    setup->destDrive = static_cast<int16_t>(drive);
    if (!sourceDrives.empty()) {
        setup->sourceDriveCount = 0;
        for (int16_t source : sourceDrives)
            if (setup->sourceDriveCount < catalog::MaxSourceDrives)
                setup->sourceDrives[setup->sourceDriveCount++] = source;
    }
    setup->maxFiles = static_cast<int16_t>(std::clamp<int32_t>(rows + SpareRows, setup->maxFiles, MostRows));
    setup->maxDirectories =
        static_cast<int16_t>(std::clamp<int32_t>(directories + SpareDirectories, setup->maxDirectories, MostRows));
}

// The disk table: each disk read with its free K and its sub-directories' room as a
// fresh disk of its size allows less the blocks of the catalog in them (files left out
// take no room: the next visit of the disk removes them), a number not read marked to be
// set up afresh.
void fillDisks(const std::vector<const DiskRead*>& kept, const std::map<std::string, Blocks>& versions,
               const std::vector<std::string>& files, media::DiskTable* table, RebuildReport* report) {
    *table = media::DiskTable{};
    table->diskCount = static_cast<int16_t>(kept.back()->disk + 1);
    for (int16_t disk = 0; disk < table->diskCount; ++disk) table->diskFreeK[disk] = -1;
    for (const DiskRead* disk : kept) {
        table->diskFreeK[disk->disk] = disk->freeK;
        table->identity[disk->disk] = disk->identity;
        const int16_t count = disk->subdirCount;
        for (int16_t s = 0; s < count; ++s)
            table->subdirSlots[disk->disk][s] = s == count - 1 ? media::LastSubdirSlots : (count == 40 ? 14 : 30);
    }
    for (const std::string& path : files)
        for (const FoundBlock* block : versions.at(path)) {
            int16_t& room = table->subdirSlots[block->disk][block->subdir];
            room = static_cast<int16_t>(std::max(0, room - 1));
        }
    for (int16_t disk = 0; disk < table->diskCount; ++disk)
        if (table->diskFreeK[disk] == -1) report->missingDisks.push_back(static_cast<int16_t>(disk + 1));
    report->disks = static_cast<int16_t>(kept.size());
}

// Whether the file, or a directory on its way, is hidden on the hard disk now.
bool hiddenOnHardDisk(const std::string& path) {
    for (size_t slash = path.find('\\', 3); ; slash = path.find('\\', slash + 1)) {
        const std::string part = path.substr(0, slash);
        dos::FindData found;
        if (dos::findFirst(part.c_str(), dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory, &found) == 0 &&
            (found.attributes & dos::AttrHidden))
            return true;
        if (slash == std::string::npos) return false;
    }
}

// Sorts files by directory, then name, in byte order.
bool fileOrder(const std::string& a, const std::string& b) {
    const int directories = catalog::comparePaths(directoryOf(a), directoryOf(b));
    return directories != 0 ? directories < 0 : std::strcmp(nameOf(a).c_str(), nameOf(b).c_str()) < 0;
}

}  // namespace

int16_t buildCatalog(const std::vector<DiskRead>& disks, int drive, const std::string& catalogName,
                     catalog::Catalog* out, RebuildReport* report) {
    *report = RebuildReport{};
    if (disks.empty()) return BuildNoDisk;
    const std::vector<const DiskRead*> kept = chooseDisks(disks, report);

    // Every block by its file, in disk, sub-directory and directory order.
    std::map<std::string, Blocks> byFile;
    int32_t highestSerial = -1;
    for (const DiskRead& disk : disks) highestSerial = std::max(highestSerial, disk.highestSerial);
    for (const DiskRead& disk : disks)
        for (const FoundBlock& block : disk.blocks) highestSerial = std::max(highestSerial, block.serial);
    for (const DiskRead* disk : kept)
        for (const FoundBlock& block : disk->blocks) byFile[block.sourcePath].push_back(&block);

    // The newest version of each file; a serial that two blocks kept have goes to the
    // first in disk order.
    std::map<std::string, Blocks> versions;
    std::map<int32_t, const FoundBlock*> bySerial;
    for (const auto& [path, blocks] : byFile) versions[path] = newestVersion(blocks, drive, report);
    std::set<const FoundBlock*> serialTaken;
    for (const DiskRead* disk : kept)
        for (const FoundBlock& block : disk->blocks) {
            const Blocks& version = versions[block.sourcePath];
            if (std::find(version.begin(), version.end(), &block) == version.end()) continue;
            auto [at, isNew] = bySerial.emplace(block.serial, &block);
            if (!isNew) serialTaken.insert(&block);
        }

    // The files whole on the disks, in directory and name order.
    std::vector<std::string> files;
    for (auto& [path, version] : versions) {
        for (const FoundBlock* block : version)
            if (serialTaken.count(block) != 0)
                leaveOut(*block, drive, "Its Serial Number Is That Of " + bySerial[block->serial]->sourcePath, report);
        std::erase_if(version, [&](const FoundBlock* block) { return serialTaken.count(block) != 0; });
        const std::string why = version.empty() ? std::string("Every Block Left Out") : notWhole(version);
        if (why.empty()) {
            files.push_back(path);
            continue;
        }
        report->notes.push_back(path + ": Left Out, Not Whole On The Disks Read (" + why + ")");
        report->blocksLeftOut += static_cast<int32_t>(version.size());
    }
    std::sort(files.begin(), files.end(), fileOrder);

    int32_t rows = 0;
    std::set<std::string> directorySet;
    std::set<int16_t> sourceDrives;
    for (const std::string& path : files) {
        rows += static_cast<int32_t>(versions[path].size());
        directorySet.insert(directoryOf(path));
        sourceDrives.insert(static_cast<int16_t>(path[0] - 'A'));
    }
    if (rows > MostRows || static_cast<int32_t>(directorySet.size()) > MostRows) return BuildTooLarge;

    catalog::Catalog cat;
    fillSetup(catalogName, drive, sourceDrives, rows, static_cast<int32_t>(directorySet.size()), &cat.setup);
    fillDisks(kept, versions, files, &cat.disks, report);
    catalog::createDirectoryTable(cat.dirs, cat.setup.maxDirectories);
    catalog::createFileTable(cat.files, cat.setup.maxFiles);
    cat.files.nextSerial = highestSerial + 1;
    catalog::FileTable& table = cat.files;
    for (const std::string& path : files) {
        const int16_t dir = catalog::addDirectory(cat.dirs, directoryOf(path));
        const std::string name = nameOf(path);
        for (const FoundBlock* block : versions[path]) {
            catalog::setRow(table, catalog::appendRow(table),
                            {.name = catalog::nameBuffer(name.c_str()),
                             .blockOffsetK = static_cast<int16_t>(block->blockOffset / 1024),
                             .blockSizeK = blockSizeK(block->blockOffset, block->blockLength),
                             .dirIndex = dir,
                             .blockSerial = block->serial,
                             .diskIndex = block->disk,
                             .diskSubdir = static_cast<int8_t>(block->subdir),
                             .state = catalog::BackedUp | catalog::Compressible,
                             .fileTime = block->fileTime,
                             .fileDate = block->fileDate});
        }
    }
    catalog::invalidateCounters(table);
    // Hidden files whose blocks are on the disks stay selected at the next logging.
    if (std::any_of(files.begin(), files.end(), hiddenOnHardDisk)) cat.setup.backupHiddenFiles = 1;
    report->files = static_cast<int32_t>(files.size());
    report->blocks = rows;
    // What the disks' host-names files hold of the files kept, and the links and empty
    // folders they carry.
    media::HostNames names;
    for (const DiskRead* disk : kept)
        for (const auto& [path, entry] : disk->names) names[path] = entry;
    for (const std::string& path : files) media::addEntriesOfPath(names, path, &cat.host);
    media::addLinksAndEmptyFolders(names, &cat.host);
    *out = std::move(cat);
    return BuildOk;
}

}  // namespace rebuild
