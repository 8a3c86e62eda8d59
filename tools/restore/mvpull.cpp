// mvpull - restores the files matching the given file specs straight from one
// backup disk, block by block, each to the path stored in its header.
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "media/blockfile.h"
#include "media/blockjobs.h"
#include "media/disklayout.h"
#include "media/hostnames.h"
#include "media/matchspec.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "tools/common/toolsupport.h"

namespace {

constexpr const char* Program = "MVPULL";


// 1 when the stored path matches the file spec (both compared in upper case): a
// file spec with a directory part must name the stored path's directory exactly;
// its file mask, or the whole file spec without one, is matched against the
// stored file name. 0 otherwise.
int specMatches(const std::string& storedPath, const std::string& spec) {
    size_t storedSlash = storedPath.rfind('\\');
    std::string storedName = storedSlash == std::string::npos ? storedPath : storedPath.substr(storedSlash + 1);
    size_t specSlash = spec.rfind('\\');
    if (specSlash == std::string::npos) return media::matchSpec(storedName.c_str(), spec.c_str()) ? 1 : 0;
    if (storedSlash != specSlash || storedPath.compare(0, storedSlash, spec, 0, specSlash) != 0) return 0;
    return media::matchSpec(storedName.c_str(), spec.c_str() + specSlash + 1) ? 1 : 0;
}

// What one run did to a target file.
struct TargetState {
    bool madeThisRun = false;  // a block of this run created or cut it
    bool failed = false;       // a block for it was not restored whole
    bool finished = false;     // its last block gave it its mode, exact time and archive bit
    uint16_t fileTime = 0, fileDate = 0;  // the stamp of the version restored
};

// One run of the tool over the disk in a drive.
struct Pull {
    int drive;                                  // the drive read
    std::vector<std::string> specs;             // upper case
    std::vector<std::string> hostSpecs;         // as typed, for host names
    media::HostNames names;                     // what the disk's host-names files hold
    media::BlockFileIo io;
    std::map<std::string, TargetState> targets;  // by stored path
    int failures = 0;
    int blocks = 0;   // block files on the disk
    int matched = 0;  // of them, matching a spec
};

// Where a stored path may be written: a safe DOS path on a drive the user mapped, not
// the drive being read. Empty when it may, else why not.
std::string refusalOf(const Pull& pull, const std::string& stored) {
    if (dos::checkStoredPath(stored.c_str()) != 0) return "Stored Path Is Not A Safe DOS Path";
    const int drive = stored[0] - 'A';
    if (drive == pull.drive) return "Stored Path Names The Drive Being Read";
    if (!dos::driveNamedByUser(drive)) return "Stored Path Names A Drive Not Mapped In MORVANTA_DRIVES";
    return std::string();
}

// Reports a block that was not restored, by its file and offset, or by its block file.
void reportFailure(Pull& pull, const std::string& what, const std::string& why) {
    tools::complain(Program, dos::cp437ToUtf8(what) + ": " + why);
    ++pull.failures;
}

// Whether the stored DOS path, or its host path, matches one of the specs.
bool wanted(const Pull& pull, const std::string& stored) {
    const std::string host = media::hostPathOf(pull.names, stored);
    for (size_t i = 0; i < pull.specs.size(); ++i)
        if (specMatches(stored, pull.specs[i]) != 0 || media::matchHostSpec(host, pull.hostSpecs[i])) return true;
    return false;
}

// A block file on its way: read (its data only when it is wanted) and handed to a codec
// worker when it was its turn to be fetched, restored when its turn comes (disk order).
struct Fetched {
    std::string blockPath;
    std::string stored;  // the file it names, upper case
    bool wanted = false;
    media::BlockFileBytes block;
    media::DecodedBlock decoded;
    std::future<void> decodedDone;
    // A block that goes unwritten is dropped only once its worker is done with it.
    ~Fetched() {
        if (decodedDone.valid()) decodedDone.wait();
    }
};

// Reads the block file and, when it is to be restored, hands its decoding to the workers.
std::unique_ptr<Fetched> fetch(Pull& pull, media::CodecWorkers& workers, const std::string& blockPath) {
    auto fetched = std::make_unique<Fetched>();
    fetched->blockPath = blockPath;
    media::readBlockFileBytes(blockPath.c_str(), &fetched->block, [&](const media::BlockHeader& header) {
        fetched->stored = dos::upperText(header.sourcePath);
        fetched->wanted = wanted(pull, fetched->stored);
        return fetched->wanted && refusalOf(pull, fetched->stored).empty();
    });
    if (fetched->block.named && fetched->stored.empty()) {  // a header out of range: named all the same
        fetched->stored = dos::upperText(fetched->block.header.sourcePath);
        fetched->wanted = wanted(pull, fetched->stored);
    }
    if (fetched->block.headerRead) {
        Fetched* job = fetched.get();
        fetched->decodedDone =
            workers.run([job](media::LzwCodec& codec) { media::decodeBlock(codec, job->block, &job->decoded); });
    }
    return fetched;
}

// Restores one fetched block file to its stored path when that matches one of the specs.
void restoreIfMatching(Pull& pull, media::CodecWorkers& workers, Fetched& fetched) {
    if (!fetched.block.named) return;
    ++pull.blocks;
    if (!fetched.wanted) return;
    ++pull.matched;
    const std::string& stored = fetched.stored;
    const std::string& blockPath = fetched.blockPath;
    const std::string refusal = refusalOf(pull, stored);
    if (!refusal.empty()) {
        reportFailure(pull, stored + " (Block File " + blockPath + ")", "Skipped: " + refusal);
        return;
    }
    std::printf("%s\n", dos::cp437ToUtf8(media::hostPathOf(pull.names, stored)).c_str());
    std::fflush(stdout);
    const size_t slash = stored.rfind('\\');
    if (slash > 2) media::makePathDirectories(stored.substr(0, slash));
    // A file of this one block takes its mode, exact time and archive bit as it is written.
    dos::HandleFinish finish;
    const bool finishing = media::finishOfEntry(pull.names, stored, fetched.block.header, true, &finish);
    media::RestoreReport report;
    if (fetched.decodedDone.valid()) workers.waitFor(fetched.decodedDone);
    const int16_t result = media::writeDecodedBlock(stored.c_str(), fetched.block, fetched.decoded, &report, nullptr,
                                                    finishing ? &finish : nullptr);
    TargetState& target = pull.targets[stored];
    target.madeThisRun = target.madeThisRun || report.startedFresh;
    target.fileTime = report.fileTime;
    target.fileDate = report.fileDate;
    target.finished = result == 0 && report.finished;
    if (result == 0) {
        if (!report.finished) dos::clearArchive(stored.c_str());
        return;
    }
    target.failed = true;
    if (!report.headerRead) {
        reportFailure(pull, stored + " (Block File " + blockPath + ")", "Not Restored: Block File Is Damaged");
        return;
    }
    const std::string why = !report.targetOpened
                                ? std::string("Cannot Be Written: ") + dos::errorText(dos::lastError())
                                : "Not Restored Whole (Damaged Data, Or The Target Could Not Take It)";
    reportFailure(pull, stored + " At Offset " + std::to_string(report.blockOffset), "Block " + why);
}

// Restores the block files in disk order, up to BlocksInFlight read and decoding ahead of
// the one being written.
void restoreAll(Pull& pull, const std::vector<std::string>& blockPaths) {
    // This thread only reads and writes between its waits for the workers.
    media::CodecWorkers workers(media::CodecWorkers::defaultThreads(true));
    std::deque<std::unique_ptr<Fetched>> ahead;
    size_t next = 0;
    for (;;) {
        while (ahead.size() < static_cast<size_t>(media::BlocksInFlight) && next < blockPaths.size())
            ahead.push_back(fetch(pull, workers, blockPaths[next++]));
        if (ahead.empty()) return;
        const std::unique_ptr<Fetched> fetched = std::move(ahead.front());
        ahead.pop_front();
        restoreIfMatching(pull, workers, *fetched);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (dos::startPlatform("mvpull") != 0) return 1;
    if (argc < 3) {
        tools::printUsage("MVPULL - Restore Command For MORVANTA Plus Backup Disks",
                          "MVPULL <Backup Drive> <File Spec> ...", "MVPULL B: *.EXE *.SYS C:\\AUTOEXEC.BAT");
        return 0;
    }
    Pull pull;
    if (tools::openBackupDrive(Program, argv[1], &pull.drive) != 0) return 1;
    for (int i = 2; i < argc; ++i) {
        pull.specs.push_back(dos::upperText(argv[i]));
        pull.hostSpecs.push_back(argv[i]);
    }
    int damaged = 0;
    media::readDiskHostNames(pull.drive, &pull.names, &damaged);
    if (damaged > 0) tools::complain(Program, "A Host-Names File Of The Disk Is Damaged: Files Keep Their DOS Names");
    const std::string drive = std::string(1, static_cast<char>('A' + pull.drive)) + ":";
    std::vector<std::string> blockPaths;
    const int walked = media::forEachBlockFile(drive, [&blockPaths](const std::string& path) { blockPaths.push_back(path); });
    restoreAll(pull, blockPaths);
    if (walked != 0) {
        tools::complain(Program, "Drive " + drive + " Cannot Be Read: " + dos::errorText(dos::lastError()));
        ++pull.failures;
    } else if (pull.blocks == 0) {
        std::fprintf(stderr, "No Block Files On The Disk In Drive %s\n", drive.c_str());
    } else if (pull.matched == 0) {
        // A specification that matches nothing is most likely mistyped: not a success.
        tools::complain(Program, "No Block File On The Disk Matches");
        ++pull.failures;
    }
    // A file this run made that lacks a block must not carry the backup's stamp: the
    // stamp of a file restored whole. It keeps the time of the restore instead.
    std::vector<media::RestoredFile> whole;
    for (const auto& [path, target] : pull.targets) {
        if (target.madeThisRun && target.failed) dos::setFileStamp(path.c_str(), dos::nowStamp());
        if (!target.failed) whole.push_back({path, target.fileTime, target.fileDate, target.finished});
    }
    // Host names, modes and exact times; the links and empty folders the specs name.
    media::HostNames names = pull.names;
    std::erase_if(names, [&pull](const auto& item) {
        const bool madeAgain = item.second.kind == media::HostKind::Link || (item.second.flags & media::HostEmptyFolder);
        return madeAgain && !wanted(pull, item.first);
    });
    std::vector<std::string> notes;
    media::giveBackHostNames(names, whole, true, &notes);
    for (const std::string& note : notes) tools::complain(Program, dos::cp437ToUtf8(note));
    return pull.failures == 0 ? 0 : 1;
}
