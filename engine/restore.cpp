// restore.cpp - the restore runs.
#include "engine/restore.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/tagging.h"
#include "engine/backup.h"
#include "engine/diskfiles.h"
#include "engine/progress.h"
#include "engine/runlog.h"
#include "media/blockjobs.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace engine {
namespace {

using catalog::ToRestore;

constexpr int16_t GoOn = 0;
constexpr int16_t EndRun = -1;
constexpr int16_t SkipDisk = 1;

// What the run knows of a file it restores into.
struct FileRestore {
    bool versionFixed = false;  // a block was written: the file's version is its stamp
    uint16_t time = 0, date = 0;
    bool createdOrCut = false;  // this run made the target anew
    bool failed = false;        // a block of it failed
    bool finished = false;      // it took its mode, exact time and archive bit as it was written
    int16_t row = -1;           // a row of the file
    std::string target;
};

// One run's state besides the catalog.
struct Run {
    Workspace& work;
    catalog::FileTable& files;
    catalog::ScreenServices& screen;
    int drive;  // the drive of the backup disks
    std::map<std::pair<int16_t, std::string>, FileRestore> restored;  // by directory and name
    std::string lastDirectory;  // made by the block before: no need to make it again
    RunProgress progress;
    RunReport report = RunReport("Restore");
    media::CodecWorkers workers{work.codecThreads};  // decode blocks while files are read and written
    std::set<std::string> done{};    // the files a block of which was restored
    std::set<std::string> failed{};  // the files with a block that failed, each reported once
};

// A block of the file could not be restored: the report names the file once, with why.
void reportFailure(Run& run, const std::string& target, const char* why) {
    if (run.failed.insert(target).second) run.report.problems.push_back(target + ": " + why);
}

std::string diskNumber(int16_t disk) { return std::to_string(disk + 1); }

// A block on its way back: its block file read and handed to a codec worker when it was
// its turn to be fetched, written into its file when its turn comes (in row order).
struct Fetched {
    int16_t row = -1;
    bool readAborted = false;  // reading met a device error answered with Escape
    media::BlockFileBytes block;
    media::DecodedBlock decoded;
    std::future<void> decodedDone;
    // A block that goes unwritten is dropped only once its worker is done with it.
    ~Fetched() {
        if (decodedDone.valid()) decodedDone.wait();
    }
};

// The DOS path of the row's file.
std::string targetOf(const Run& run, int16_t row) {
    return catalog::rowPath(run.work.catalog, row);
}

// Reads the row's block file and hands its decoding to the workers.
std::unique_ptr<Fetched> fetch(Run& run, int16_t row) {
    auto fetched = std::make_unique<Fetched>();
    fetched->row = row;
    if (targetOf(run, row)[0] - 'A' == run.drive) return fetched;  // never restored: nothing to read
    const std::string block = media::blockFilePath(run.drive, catalog::rowDiskSubdir(run.files, row),
                                                   catalog::rowBlockSerial(run.files, row));
    run.screen.setHardwareAbort(0);
    media::readBlockFileBytes(block.c_str(), &fetched->block);
    fetched->readAborted = run.screen.hardwareAbort() != 0;
    if (fetched->block.headerRead) {
        Fetched* job = fetched.get();
        fetched->decodedDone =
            run.workers.run([job](media::LzwCodec& codec) { media::decodeBlock(codec, job->block, &job->decoded); });
    }
    return fetched;
}

// Restores one block of the disk in the drive into its file, fetched. EndRun for
// Escape between blocks or a device error answered with Escape.
int16_t restoreOneBlock(Run& run, Fetched& fetched) {
    if (run.screen.escapePressed()) return EndRun;
    catalog::FileTable& files = run.files;
    const int16_t row = fetched.row;
    const std::string directory = catalog::directoryPath(run.work.catalog.dirs, catalog::rowDirIndex(files, row));
    const std::string target = targetOf(run, row);
    FileRestore& file = run.restored[{catalog::rowDirIndex(files, row), catalog::rowName(files, row)}];
    file.row = row;
    file.target = target;
    if (target[0] - 'A' == run.drive) {
        // The backup disks are never written by a restore.
        run.screen.showMessage("", (target + ": On The Backup Drive, Not Restored").c_str());
        run.screen.errorBox("Error Restoring File: Will Convert To Query");
        catalog::restoreFailed(files, row);
        file.failed = true;
        reportFailure(run, target, "On The Backup Drive, Not Restored");
        return GoOn;
    }
    if (directory != run.lastDirectory) media::makePathDirectories(directory);
    run.lastDirectory = directory;
    run.screen.showWorkItem(media::hostPathOf(run.work.catalog.host, target).c_str());
    run.screen.setHardwareAbort(fetched.readAborted ? 1 : 0);
    // A block of another version than the one already written into the file is not
    // written: the file would mix two versions under one stamp.
    const dos::DosStamp version{file.time, file.date};
    // A file of this one block takes its mode, exact time and archive bit as it is written.
    const int32_t rowBytes = int32_t{catalog::rowBlockSizeK(files, row)} * 1024;
    const media::BlockHeader& header = fetched.block.header;
    dos::HandleFinish finish;
    const bool finishing = fetched.block.headerRead &&
                           media::blockDataWhole(header.blockLength, header.blockLength, rowBytes) &&
                           media::finishOfEntry(run.work.catalog.host, target, header,
                                                run.work.catalog.setup.updateArchiveFlag != 0, &finish);
    media::RestoreReport report;
    if (fetched.decodedDone.valid()) run.workers.waitFor(fetched.decodedDone);
    const int16_t result = media::writeDecodedBlock(target.c_str(), fetched.block, fetched.decoded, &report,
                                                    file.versionFixed ? &version : nullptr,
                                                    finishing ? &finish : nullptr);
    if (report.startedFresh) file.createdOrCut = true;
    if (report.targetOpened && !file.versionFixed) {
        file.versionFixed = true;
        file.time = report.fileTime;
        file.date = report.fileDate;
    }
    // A block that gave back more than 1K less than it holds is damaged.
    const bool restored = result == 0 && media::blockDataWhole(report.bytes, report.blockLength, rowBytes);
    const bool aborted = !restored && run.screen.hardwareAbort() != 0;
    if (restored) {
        catalog::restoreDone(files, row);
        file.finished = report.finished;
        if (!report.finished) clearArchiveAttribute(run.work.catalog.setup, target.c_str());
        run.progress.doneK += catalog::rowBlockSizeK(files, row);
        run.report.k += catalog::rowBlockSizeK(files, row);
        run.done.insert(target);
    } else if (!aborted) {
        run.screen.errorBox("Error Restoring File: Will Convert To Query");
        catalog::restoreFailed(files, row);
        file.failed = true;
        reportFailure(run, target, "A Block Could Not Be Restored: A Query Again");
    }
    // A block whose device error was answered with Escape is not known to be bad: it
    // stays tagged, and the run ends.
    run.screen.refreshStatusPanel();
    run.screen.showProgress(run.progress.doneK, run.progress.totalK, "Restored");
    return aborted ? EndRun : GoOn;
}

// Asks for the disk and checks that it is the right one. GoOn to restore from it,
// SkipDisk (Escape at the prompt), EndRun to end the run.
int16_t insertDisk(Run& run, int16_t disk) {
    run.screen.clearWorkArea();
    run.screen.releaseDriveMotor();
    run.screen.showMessage("", "Please Insert Required Diskette Or Press <ESCAPE> To Skip Disk");
    if (run.screen.askForDisk(disk) != 0) return SkipDisk;
    run.screen.holdDriveMotor();
    for (;;) {
        const int16_t found =
            media::identifyDisk(run.work.catalog.disks, disk, run.drive, run.work.catalog.setup.catalogName.c_str());
        if (found >= 0) return GoOn;
        if (found == -2) return EndRun;
        run.screen.showMessage("The Disk Inserted Is Incorrect. Please Replace It With The",
                               "Correct Disk And Press <ENTER> Or Press <ESCAPE> To Abort");
        if (run.screen.hardwareErrorBox("Incorrect Disk") != 0) return EndRun;
    }
}

// Restores the disk's tagged blocks. GoOn when they are done or the disk was skipped.
int16_t restoreFromDisk(Run& run, int16_t disk) {
    if (catalog::countBlocksOnDisk(run.files, disk, ToRestore) == 0) return GoOn;
    run.screen.allowDiskChange(true);
    const int16_t inserted = insertDisk(run, disk);
    if (inserted != GoOn) return inserted == SkipDisk ? GoOn : EndRun;
    ++run.report.disks;
    run.screen.allowDiskChange(false);
    run.screen.showMessage("Files Are Being Restored From The Backup Disk", "Press <ESCAPE> At Any Time To Abort");
    run.screen.showRunHeading(("Restoring From Backup Disk No " + diskNumber(disk)).c_str());
    run.screen.showProgress(run.progress.doneK, run.progress.totalK, "Restored");
    // The disk's tagged blocks in table order, up to BlocksInFlight read and decoding ahead
    // of the one being written (the catalog changed only here, on the run's thread).
    std::vector<int16_t> rows;
    for (int16_t row = 0; row < run.files.count; ++row)
        if (run.files.blockOffsetK[row] != -1 && run.files.diskIndex[row] == disk && (run.files.state[row] & ToRestore))
            rows.push_back(row);
    std::deque<std::unique_ptr<Fetched>> ahead;
    size_t next = 0;
    bool aborted = false;  // a read met a device error answered with Escape: no more are read
    for (;;) {
        while (!aborted && ahead.size() < static_cast<size_t>(media::BlocksInFlight) && next < rows.size()) {
            ahead.push_back(fetch(run, rows[next++]));
            aborted = ahead.back()->readAborted;
        }
        if (ahead.empty()) return GoOn;
        const std::unique_ptr<Fetched> fetched = std::move(ahead.front());
        ahead.pop_front();
        if (restoreOneBlock(run, *fetched) != GoOn) return EndRun;
    }
}

// The end of a run: a file this run made anew that is not whole is removed, so that no
// half file carries the backup's stamp. After a failed block all its rows are queries
// again; with blocks still waiting (a disk skipped, the run ended) its backed-up rows
// are tagged again, for the next run to restore it whole.
// Whether a block of the file of the row still waits to be restored.
bool blocksWaiting(const Run& run, int16_t row) {
    for (int16_t i = catalog::firstRowOfFile(run.files, row); i >= 0; i = catalog::nextRowOfFile(run.files, i))
        if (catalog::rowState(run.files, i) & ToRestore) return true;
    return false;
}

void removeHalfFiles(Run& run) {
    for (const auto& [key, file] : run.restored) {
        if (!file.createdOrCut) continue;
        const int16_t first = catalog::firstRowOfFile(run.files, file.row);
        const bool waiting = blocksWaiting(run, first);
        if (!file.failed && !waiting) continue;
        dos::removeFile(file.target.c_str());
        if (file.failed)
            catalog::requeryFile(run.files, first);
        else
            catalog::tagFileForRestore(run.files, first);
    }
    run.screen.refreshStatusPanel();
}

// The files this run restored whole, with the stamps of their versions.
std::vector<media::RestoredFile> wholeFiles(const Run& run) {
    std::vector<media::RestoredFile> whole;
    for (const auto& [key, file] : run.restored)
        if (file.versionFixed && !file.failed && !blocksWaiting(run, file.row))
            whole.push_back({file.target, file.time, file.date, file.finished});
    return whole;
}

// The whole run; with everything, also the links and empty folders the host names record.
int16_t runRestore(Workspace& work, RunReport* report, bool everything) {
    catalog::FileTable& files = work.catalog.files;
    if (catalog::countBlocks(files, ToRestore) == 0) {
        work.screen.errorBox("Nothing To Restore");
        return -1;
    }
    Run run{work, files, work.screen, work.catalog.setup.destDrive, {}, {}, {}};
    for (int16_t i = 0; i < files.count; ++i)
        if (files.blockOffsetK[i] != -1 && (files.state[i] & ToRestore)) run.progress.totalK += files.blockSizeK[i];
    int16_t result = GoOn;
    for (int16_t disk = 0; disk < work.catalog.disks.diskCount && result == GoOn; ++disk)
        result = restoreFromDisk(run, disk);
    removeHalfFiles(run);
    // Files, folders, links as the user had them: host names, modes, exact times.
    media::giveBackHostNames(work.catalog.host, wholeFiles(run), everything && result == GoOn, &run.report.problems);
    work.screen.allowDiskChange(true);
    run.report.files = static_cast<int32_t>(run.done.size());
    run.report.stopped = result != GoOn;
    finishRun(work, run.report);
    if (report != nullptr) *report = run.report;
    return result;
}

// Tags files with the operation after the message and prompt; -1 when there is none
// (the error box says so) or the prompt was left with Escape.
int16_t confirmTagging(Workspace& work, uint16_t having, const char* none, const char* first, const char* prompt,
                       void (*tag)(catalog::FileTable&)) {
    if (catalog::countBlocks(work.catalog.files, having) == 0) {
        work.screen.errorBox(none);
        return -1;
    }
    work.screen.showMessage(first, "Press <ESCAPE> NOW To Abort");
    if (work.screen.promptBox(prompt, 0) != 0) return -1;
    tag(work.catalog.files);
    work.screen.refreshStatusPanel();
    return 0;
}

}  // namespace

int16_t normaliseTargetDirectory(const std::string& typed, std::string* path) {
    const bool full = typed.size() >= 3 && typed[1] == ':' && typed[2] == '\\' &&
                      ((typed[0] >= 'A' && typed[0] <= 'Z') || (typed[0] >= 'a' && typed[0] <= 'z'));
    if (!full || !dos::driveMapped((typed[0] & ~0x20) - 'A')) return -1;
    std::string normal;
    if (dos::fullPath(typed.c_str(), &normal) != 0) return -1;
    *path = normal;
    return 0;
}

int16_t restoreRun(Workspace& work, RunReport* report) { return runRestore(work, report, false); }

int16_t restoreQueries(Workspace& work) {
    if (confirmTagging(work, catalog::Query, "No Queries To Restore", "All Queries Will Be Tagged For Restoration",
                       "About To Restore All Queries. Press <ENTER> To Continue", catalog::tagQueriesForRestore) != 0)
        return -1;
    return restoreRun(work);
}

int16_t restoreAll(Workspace& work) {
    if (confirmTagging(work, catalog::BackedUp, "No Files To Restore",
                       "All Files In The Backup Will Be Tagged For Restoration",
                       "About To Restore All Files. Press <ENTER> To Continue", catalog::tagAllForRestore) != 0)
        return -1;
    return runRestore(work, nullptr, true);
}

int16_t restoreDirectory(Workspace& work) {
    catalog::Catalog& cat = work.catalog;
    int16_t source = -1;
    std::string target;
    for (;;) {
        source = work.screen.pickDirectory(cat.dirs);
        if (source < 0) return -1;
        if (work.screen.askTargetDirectory(catalog::directoryPath(cat.dirs, source), cat.setup.destDrive, &target) == 0)
            break;
    }
    work.screen.refreshStatusPanel();
    const int16_t targetIndex = catalog::addDirectory(cat.dirs, target);
    if (targetIndex < 0) catalog::directoryTableFull(work.screen, cat.dirs.capacity);
    catalog::redirectDirectoryRestore(cat.files, source, targetIndex);
    return restoreRun(work);
}

}  // namespace engine
