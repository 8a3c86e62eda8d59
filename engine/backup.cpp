// backup.cpp - the backup run.
#include "engine/backup.h"

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/filespecs.h"
#include "catalog/catalogfile.h"
#include "catalog/tagging.h"
#include "engine/newdisk.h"
#include "engine/diskfiles.h"
#include "engine/progress.h"
#include "engine/runlog.h"
#include "media/blockjobs.h"
#include "media/disklayout.h"
#include "media/hostnames.h"
#include "platform/dos.h"

namespace engine {
namespace {

using catalog::BackedUp;
using catalog::ToAdd;
using catalog::ToDelete;

// A disk must show this much free space, once prepared, to take a 300K block.
constexpr int16_t LeastUsableK = 310;

// What a step of the run tells the run: go on, or end it (Escape, an aborted device
// error, a drive that cannot be searched).
constexpr int16_t GoOn = 0;
constexpr int16_t EndRun = -1;

// One run's state besides the catalog.
struct Run {
    Workspace& work;
    catalog::FileTable& files;
    media::DiskTable& disks;
    const catalog::SetupRecord& setup;
    catalog::ScreenServices& screen;
    int drive;                   // the destination drive
    std::vector<bool> leftOut;   // by row: left out of the rest of the run
    std::vector<bool> notHere;   // by row: no room on the disk being written
    std::string firstLeftOut;    // the first left-out file's path
    RunProgress progress;
    bool nameOnly = false;       // the disk in the drive is known by its marker's name alone
    RunReport report = RunReport("Backup");
    std::set<std::string> written{};  // the files a block of which was written
    std::set<std::string> failed{};   // the files left out, each reported once
    bool linksWritten = false;        // the links and empty folders are on a disk of this run
    media::CodecWorkers workers{work.codecThreads};  // encode blocks while files are read and written
};

std::string diskNumber(int16_t disk) { return std::to_string(disk + 1); }

// A block the run still has to write: live, to add, not left out.
bool toWrite(const Run& run, int16_t row) {
    return run.files.blockOffsetK[row] != -1 && (run.files.state[row] & ToAdd) && !run.leftOut[row];
}

int32_t kToWrite(const Run& run) {
    int32_t k = 0;
    for (int16_t i = 0; i < run.files.count; ++i)
        if (toWrite(run, i)) k += run.files.blockSizeK[i];
    return k;
}

bool anyToWrite(const Run& run) { return kToWrite(run) > 0; }

// The next block to write on the disk, or -1. New copies of blocks already on the
// disk come first: they take the place of their old copies, which a block new to the
// disk might otherwise have filled.
int16_t nextToWrite(const Run& run, int16_t disk) {
    int16_t firstNew = -1;
    for (int16_t i = 0; i < run.files.count; ++i) {
        if (run.files.diskIndex[i] != disk || !toWrite(run, i)) continue;
        if (run.files.state[i] & BackedUp) return i;
        if (firstNew < 0) firstNew = i;
    }
    return firstNew;
}

// Whether the disk in the drive has room for the block's new copy: its bytes, its
// header and a cluster more for its sub-directory, less what its old copy there gives
// back. (The catalog's figure can be short of the truth: the new copy of a changed file
// may be larger than its old one.)
bool roomFor(const Run& run, int16_t row, const std::string& blockPath) {
    dos::DiskFree info;
    if (dos::getDiskFree(run.drive, &info) != 0) return true;  // the write will tell
    uint64_t freeK = uint64_t{info.availableClusters} * info.sectorsPerCluster * info.bytesPerSector / 1024;
    dos::FindData old;
    if (!blockPath.empty() && dos::findFirst(blockPath.c_str(), dos::AttrNormal, &old) == 0) freeK += old.size / 1024;
    return freeK >= static_cast<uint64_t>(catalog::rowBlockSizeK(run.files, row)) + 2;
}


// Gives up a block for the rest of the run: it stays to be added for the next one. The
// progress row counts only what was written; the report names the file once, with why.
void leaveOut(Run& run, int16_t row, const std::string& path, const char* why) {
    run.leftOut[row] = true;
    if (run.firstLeftOut.empty()) run.firstLeftOut = path;
    if (run.failed.insert(path).second) run.report.problems.push_back(path + ": " + why);
}

// The disk's free K once it is in the set, asking for a blank disk while it is not (a
// disk beyond the set or marked for refresh). Sets *isNew when a disk was prepared.
// -1 when the user ended the run.
int16_t diskSpace(Run& run, int16_t disk, bool* isNew) {
    *isNew = false;
    int16_t free = media::getDiskFree(run.disks, disk);
    while (free == -1) {
        *isNew = true;
        run.screen.releaseDriveMotor();
        if (requestNewDisk(run.disks, disk, run.drive, run.setup.catalogName.c_str(), run.screen) != 0)
            return -1;
        run.screen.holdDriveMotor();
        media::measureDisk(run.disks, disk, static_cast<int16_t>(run.drive));
        free = media::getDiskFree(run.disks, disk);
        if (free >= LeastUsableK) break;
        run.screen.showMessage("Because MORVANTA Plus Splits Files Into 300K Blocks,",
                               "All Backup Disks Must Be At Least 360K In Size");
        run.screen.errorBox("Disk Is Too Small. Must Be At Least 360K");
        free = -1;
        media::setDiskFree(run.disks, disk, -1);
    }
    return free;
}

// Asks for the disk (unless it was just prepared) and checks that it is the right one.
int16_t insertDisk(Run& run, int16_t disk, bool isNew) {
    if (!isNew) {
        run.screen.clearWorkArea();
        run.screen.showMessage("", "Please Insert Requested Diskette Or Press <ESCAPE> To Exit");
        run.screen.releaseDriveMotor();
        if (run.screen.askForDisk(disk) != 0) return EndRun;
    }
    run.screen.showRunHeading(("Updating Backup Disk No " + diskNumber(disk)).c_str());
    for (;;) {
        const int16_t found = media::identifyDisk(run.disks, disk, run.drive, run.setup.catalogName.c_str());
        if (found >= 0) {
            run.nameOnly = found == media::DiskKnownByNameOnly;
            break;
        }
        if (found == -2 || run.screen.hardwareErrorBox("Incorrect Disk") != 0) return EndRun;
    }
    run.screen.holdDriveMotor();
    return GoOn;
}

// Removes the files of the disk's numbered sub-directories that no live row of the disk
// names (a run that was interrupted before its catalog was saved leaves such files, and
// a restore from the disk alone would take them for blocks). EndRun when a device error
// was answered with Escape.
int16_t removeStrayFiles(Run& run, int16_t disk) {
    std::set<std::pair<int, int32_t>> named;
    for (int16_t i = 0; i < run.files.count; ++i)
        if (run.files.blockOffsetK[i] != -1 && run.files.diskIndex[i] == disk && run.files.diskSubdir[i] >= 0)
            named.insert({run.files.diskSubdir[i], run.files.blockSerial[i]});
    for (int subdir = 0; subdir < media::MaxSubdirs; ++subdir) {
        const std::string folder = media::driveRoot(run.drive) + std::to_string(subdir) + "\\";
        std::vector<std::string> strays;
        dos::FindData entry;
        for (int found = dos::findFirst((folder + "*.*").c_str(), dos::AttrNormal, &entry); found == 0;
             found = dos::findNext(&entry)) {
            if (named.count({subdir, media::serialOfBlockName(entry.name)}) == 0) strays.push_back(folder + entry.name);
        }
        for (const std::string& path : strays)
            if (removeFromDisk(run.screen, path) != 0) return EndRun;
    }
    return GoOn;
}

// Whether the file is still the version that was logged: there, with the row's stamp.
bool sourceAsLogged(const Run& run, int16_t row, const std::string& path) {
    dos::FindData found;
    return dos::findFirst(path.c_str(), dos::AttrHidden | dos::AttrSystem, &found) == 0 &&
           found.stamp.time == catalog::rowFileTime(run.files, row) &&
           found.stamp.date == catalog::rowFileDate(run.files, row);
}

// Gives a block the disk in the drive has no room for back to the pool, for a later disk.
void passOn(Run& run, int16_t row) {
    catalog::markBlockUnwritten(run.files, row);
    run.notHere[row] = true;
}

// Writes the disk's host-names file: what DOS names cannot hold of the files whose blocks
// the disk holds or is to hold, and, on the first disk the run writes, of the links and
// empty folders. Written before each round of blocks (so they leave it room) and again
// after the last;
// a file that cannot be written is reported, and the run goes on, but for a device error
// answered with Escape (EndRun).
int16_t writeHostNames(Run& run, int16_t disk) {
    const catalog::Catalog& cat = run.work.catalog;
    media::HostNames onDisk;
    for (int16_t row = 0; row < run.files.count; ++row)
        if (run.files.blockOffsetK[row] != -1 && run.files.diskIndex[row] == disk)
            media::addEntriesOfPath(cat.host, catalog::rowPath(cat, row), &onDisk);
    if (!run.linksWritten) media::addLinksAndEmptyFolders(cat.host, &onDisk);
    const std::string path = media::hostNamesFilePath(run.drive, run.setup.catalogName);
    run.screen.setHardwareAbort(0);
    if (media::writeHostNamesFile(path, onDisk) == 0) return GoOn;
    run.report.problems.push_back(path + ": Could Not Be Written On Disk No " + diskNumber(disk));
    return run.screen.hardwareAbort() != 0 ? EndRun : GoOn;
}

// A block on its way to the disk: its source read and handed to a codec worker when it
// was its turn to be prepared, written to the disk when its turn comes (in row order).
struct Pending {
    int16_t row = -1;
    std::string source;         // the row's file
    bool asLogged = false;      // the source was the version logged when it was read
    bool compress = false;      // compression tried
    bool readAborted = false;   // reading met a device error answered with Escape
    media::BlockSource block;
    std::vector<uint8_t> encoded;
    int16_t encodeResult = 0;
    std::future<void> encodedDone;
    // A block that goes unwritten is dropped only once its worker is done with it; its
    // source, kept open to clear its archive bit once written, is closed.
    ~Pending() {
        if (encodedDone.valid()) encodedDone.wait();
        if (block.source >= 0) dos::closeHandle(block.source);
    }
};

// Reads the row's source and hands its encoding to the workers.
std::unique_ptr<Pending> prepare(Run& run, int16_t row) {
    auto pending = std::make_unique<Pending>();
    catalog::FileTable& files = run.files;
    pending->row = row;
    pending->source = catalog::rowPath(run.work.catalog, row);
    pending->compress = run.work.io.compressionCutoff < 100 &&
                        catalog::fileCompressed(run.setup.compressionSpecs, catalog::rowName(files, row)) &&
                        catalog::rowIsCompressible(files, row);
    run.screen.setHardwareAbort(0);
    const media::BlockToWrite what{.sourcePath = pending->source.c_str(),
                                   .blockPath = "",
                                   .fileTime = catalog::rowFileTime(files, row),
                                   .fileDate = catalog::rowFileDate(files, row),
                                   .compress = pending->compress,
                                   .offset = int32_t{catalog::rowBlockOffsetK(files, row)} * 1024,
                                   .length = int32_t{catalog::rowBlockSizeK(files, row)} * 1024};
    media::readBlockSource(what, &pending->block, run.setup.updateArchiveFlag != 0);
    pending->readAborted = run.screen.hardwareAbort() != 0;
    // The stamp of the file read is the row's: the version logged. A file that could not be
    // opened is looked for (is it gone, or unreadable?).
    const media::BlockSource& read = pending->block;
    pending->asLogged = read.opened ? read.sourceStamp.time == what.fileTime && read.sourceStamp.date == what.fileDate
                                    : sourceAsLogged(run, row, pending->source);
    if (pending->asLogged && read.readResult == 0) {
        Pending* job = pending.get();
        pending->encodedDone = run.workers.run([job](media::LzwCodec& codec) {
            job->encodeResult = media::encodeBlock(codec, job->compress, job->block, &job->encoded);
        });
    }
    return pending;
}

// Writes one block of the disk, prepared. A block the disk has too little free space for
// goes back to the pool for a later disk (what stood at its place on this disk removed).
// When no sub-directory has room, *noSubdir is set and every block new to the disk
// follows.
int16_t writeOneBlock(Run& run, int16_t disk, Pending& pending, bool* noSubdir) {
    if (run.screen.escapePressed()) return EndRun;
    catalog::FileTable& files = run.files;
    const int16_t row = pending.row;
    const std::string& source = pending.source;
    run.screen.showWorkItem(media::hostPathOf(run.work.catalog.host, source).c_str());

    const bool wasBackedUp = (files.state[row] & BackedUp) != 0;
    if (!pending.asLogged) {
        // Gone, unreadable or changed since logging: the next logging pass sees to it.
        if (!wasBackedUp) catalog::markBlockUnwritten(files, row);
        leaveOut(run, row, source, "Gone, Unreadable Or Changed Since Logging");
        return GoOn;
    }
    // A block with a place on the disk (an old copy, or one a check found bad) is
    // written over what stands there.
    const int16_t place = catalog::rowDiskSubdir(files, row);
    const std::string old =
        place >= 0 ? media::blockFilePath(run.drive, place, catalog::rowBlockSerial(files, row)) : std::string();
    if (!roomFor(run, row, old)) {
        // The new copy does not fit the disk: it goes to a later one, in place of this.
        if (place >= 0) {
            dos::removeFile(old.c_str());
            media::releaseSubdirSlot(run.disks, disk, place);
        }
        passOn(run, row);
        return GoOn;
    }
    if (catalog::rowDiskSubdir(files, row) == -1) {
        const int16_t subdir = *noSubdir ? media::NoSubdir : media::takeSubdirSlot(run.disks, disk);
        if (subdir == media::NoSubdir) {
            *noSubdir = true;
            catalog::markBlockUnwritten(files, row);
            return GoOn;
        }
        catalog::setDiskSubdir(files, row, subdir);
    }
    const int16_t subdir = catalog::rowDiskSubdir(files, row);
    const std::string block = media::blockFilePath(run.drive, subdir, catalog::rowBlockSerial(files, row));
    run.screen.setHardwareAbort(pending.readAborted ? 1 : 0);
    int16_t result = pending.block.readResult;
    if (result == 0) {
        run.workers.waitFor(pending.encodedDone);
        result = media::writeEncodedBlock(block.c_str(), pending.encoded, pending.encodeResult);
    }
    if (result == media::WriteUntouched && wasBackedUp) {
        // The old copy on the disk was not touched: it stays, and so does its place.
        leaveOut(run, row, source, "Could Not Be Read Or Written");
    } else if (result == media::WriteUntouched || result == -1) {
        if (result == -1) dos::removeFile(block.c_str());
        media::releaseSubdirSlot(run.disks, disk, subdir);
        catalog::markBlockUnwritten(files, row);
        leaveOut(run, row, source, "Could Not Be Read Or Written");
    } else {
        catalog::markBlockWritten(files, row);
        // The bit is cleared for the file as it was read: a change made since shows.
        if (pending.block.source >= 0) dos::clearHandleArchive(pending.block.source);
        if (result == -2 && pending.compress) catalog::clearCompressible(files, row);
        run.progress.doneK += catalog::rowBlockSizeK(files, row);
        run.report.k += catalog::rowBlockSizeK(files, row);
        run.written.insert(source);
    }
    run.screen.refreshStatusPanel();
    run.screen.showProgress(run.progress.doneK, run.progress.totalK, "Written");
    const bool failed = result == media::WriteUntouched || result == -1;
    return failed && run.screen.hardwareAbort() != 0 ? EndRun : GoOn;
}

// The blocks the disk is to take in this round, in the order they are written: new
// copies of blocks already on the disk first (they take their old copies' places, which
// a block new to the disk might otherwise fill), then the blocks new to it.
std::vector<int16_t> roundRows(const Run& run, int16_t disk) {
    std::vector<int16_t> rows, fresh;
    for (int16_t i = 0; i < run.files.count; ++i) {
        if (run.files.diskIndex[i] != disk || !toWrite(run, i)) continue;
        ((run.files.state[i] & BackedUp) ? rows : fresh).push_back(i);
    }
    rows.insert(rows.end(), fresh.begin(), fresh.end());
    return rows;
}

// Writes the round's blocks in order, keeping up to BlocksInFlight read and encoding ahead
// of the one being written. GoOn, or EndRun (the blocks ahead are dropped unwritten; the
// catalog is changed only here, on the run's thread).
int16_t writeRound(Run& run, int16_t disk, bool* noSubdir) {
    const std::vector<int16_t> rows = roundRows(run, disk);
    std::deque<std::unique_ptr<Pending>> ahead;
    size_t next = 0;
    bool aborted = false;  // a read met a device error answered with Escape: no more are read
    for (;;) {
        while (!aborted && ahead.size() < static_cast<size_t>(media::BlocksInFlight) && next < rows.size()) {
            ahead.push_back(prepare(run, rows[next++]));
            aborted = ahead.back()->readAborted;
        }
        if (ahead.empty()) return GoOn;
        const std::unique_ptr<Pending> pending = std::move(ahead.front());
        ahead.pop_front();
        if (writeOneBlock(run, disk, *pending, noSubdir) != GoOn) return EndRun;
    }
}

// Writes the disk's blocks to add, filling it again from its measured free space
// after each round (with blocks other than those it had no room for), until none is
// left for it.
int16_t writeBlocks(Run& run, int16_t disk) {
    run.screen.showMessage("Files Are Being Added To The Backup Disk", "Press <ESCAPE> At Any Time To Abort");
    run.screen.showProgress(run.progress.doneK, run.progress.totalK, "Written");
    run.notHere.assign(run.leftOut.size(), false);
    bool noSubdir = false;
    while (nextToWrite(run, disk) >= 0) {
        // The disk's host names cover the round's blocks before they take the disk's room.
        if (writeHostNames(run, disk) != GoOn || writeRound(run, disk, &noSubdir) != GoOn) return EndRun;
        if (noSubdir) break;
        media::measureDisk(run.disks, disk, static_cast<int16_t>(run.drive));
        std::vector<bool> notNow = run.leftOut;
        for (size_t i = 0; i < notNow.size(); ++i) notNow[i] = notNow[i] || run.notHere[i];
        const int16_t free = catalog::assignBlocksToDisk(run.files, disk, media::getDiskFree(run.disks, disk), &notNow);
        media::setDiskFree(run.disks, disk, free);
    }
    return GoOn;
}

// One disk of the run: 0 to go on with the next disk, -1 to end the run.
int16_t updateDisk(Run& run, int16_t disk) {
    run.screen.allowDiskChange(true);
    bool isNew = false;
    int16_t free = diskSpace(run, disk, &isNew);
    if (free < 0) return EndRun;
    free = catalog::assignBlocksToDisk(run.files, disk, free, &run.leftOut);
    media::setDiskFree(run.disks, disk, free);
    if (nextToWrite(run, disk) < 0 && catalog::countBlocksOnDisk(run.files, disk, ToDelete) == 0) return GoOn;
    if (insertDisk(run, disk, isNew) != GoOn) return EndRun;
    ++run.report.disks;
    run.screen.allowDiskChange(false);
    // A disk known by its marker's name alone may be another set's: nothing the catalog
    // does not name is taken from it.
    if ((!run.nameOnly && removeStrayFiles(run, disk) != GoOn) ||
        removeDeletedBlocks(run.work.catalog, run.screen, run.drive, disk) != 0)
        return EndRun;
    const int16_t written = writeBlocks(run, disk);
    // After a device error answered with Escape the disk is not written to again.
    if ((written == GoOn || run.screen.hardwareAbort() == 0) && writeHostNames(run, disk) != GoOn) return EndRun;
    run.linksWritten = true;
    if (written != GoOn) return EndRun;
    // Given up, the run goes on: the catalog is saved again after the next disk and at
    // the end of the program.
    if (run.setup.saveAfterEachDisk)
        catalog::saveCatalogOrAsk(run.work.catalog, run.work.startDrive, run.work.startDirectory, run.screen,
                                  run.work.sourceBuffer, run.work.bufferSize);
    return GoOn;
}

// The disks in order, while there is work.
int16_t visitDisks(Run& run) {
    for (int16_t disk = 0; disk < media::MaxDisks; ++disk) {
        if (!anyToWrite(run) && catalog::countBlocks(run.files, ToDelete) == 0) return 0;
        if (updateDisk(run, disk) != GoOn) return -1;
    }
    return 0;
}

}  // namespace

int16_t startBackup(Workspace& work, RunReport* report) {
    catalog::ScreenServices& screen = work.screen;
    catalog::FileTable& files = work.catalog.files;
    if (catalog::countBlocks(files, ToAdd) == 0) {
        screen.errorBox("No Files To Backup");
        return -1;
    }
    if (catalog::countBlocks(files, catalog::Query) != 0) {
        screen.showMessage("", "It Is Advisable To Answer All Queries Before Starting A Backup");
        if (screen.confirmBox("There Are Still Unanswered Queries") != 0) return -1;
    }
    Run run{work, files, work.catalog.disks, work.catalog.setup, screen, work.catalog.setup.destDrive,
            std::vector<bool>(static_cast<size_t>(files.count), false), {}, {}, {}};
    run.progress.totalK = kToWrite(run);
    const int16_t result = visitDisks(run);
    screen.allowDiskChange(true);
    if (!run.firstLeftOut.empty()) {
        screen.showMessage("", run.firstLeftOut.c_str());
        screen.errorBox("Some Files Could Not Be Backed Up");
        screen.clearMessageLine();
    }
    run.report.files = static_cast<int32_t>(run.written.size());
    run.report.stopped = result != 0;
    finishRun(work, run.report);
    if (report != nullptr) *report = run.report;
    return result;
}

void clearArchiveAttribute(const catalog::SetupRecord& setup, const char* path) {
    if (setup.updateArchiveFlag != 0) dos::clearArchive(path);  // a failure is passed over
}

}  // namespace engine
