// backup_bench - figures for a whole backup of a real tree, beside GNU tar and ncompress.
//
//   backup_bench [--runs N] TREE
//
// TREE is a folder to back up, normally the home-directory tree of the benchmark
// corpus (make it with `sh /work/shared/bench/make-corpus.sh [OUTDIR]`; the tree is then
// OUTDIR/home, default /tmp/lzw-corpus/home). Each run, in a fresh catalog and on a fresh
// shelf of virtual 2880K floppies:
//   1. the first logging pass over TREE (as drive C:);
//   2. the full backup onto A:, compression tried for every file ("*.*" in the
//      compression list), an automatic operator handing over a new blank disk at each
//      prompt; beside it `tar -cf - -C TREE . | compress -b13 > OUT`;
//   3. a logging pass over the unchanged tree, beside GNU tar's level-1 incremental run
//      (the level-0 snapshot is made untimed, then a copy of it is used for the timed run);
//   4. Restore All of the whole backup from its disks into an empty folder mapped as C:
//      (the operator inserts each disk asked for, by the number it had when it was handed
//      over blank), beside `compress -dc OUT | tar -xf - -C DIR` into another empty
//      folder. Untimed, the restored folder is then held against TREE: every file C:
//      shows in TREE (hidden ones and long names under their 8.3 DOS names, as they are
//      restored) is compared byte for byte, with its stamp, with the file of that DOS
//      path in the restored folder; the file counts and bytes of both folders on the host
//      are compared too. Every file that did not come back is named.
// Hidden files are backed up too, so the backup covers the files tar reads. Before each
// run, and at the end, every file of TREE has its archive bit set again through the
// platform (the backup clears it, recording the file in an extended attribute), so
// every run starts from a tree never backed up and the tree is left as it was found.
// Nothing is restored into TREE: the restore and tar's extraction go to folders under
// the scratch folder, which are removed after the run; the drive table is then put back
// with C: as TREE. Prints median, min and max over the runs, the peak memory of the whole
// process (VmHWM) and the targets, and the error boxes and files missing or different
// after the restore. Each step also counts the host calls the platform made in it
// (dos::hostCalls): per block written or restored, besides the reads and writes that
// moved the blocks' data, and per file for the logging passes. The exit code is 0
// whatever the figures and the check show.
//
// With --pull FILE, instead: the first 3000K of FILE (e.g. the corpus' text.bin) backed up
// alone, compressed, onto one 2880K disk (blocks of 300K), then `mvpull A: *.*` of that
// disk into an empty folder beside `compress -dc` of the same 3000K compressed by
// `compress -b13`, alternated, each restored file checked against the source. With
// BACKUP_BENCH_KEEP set in the environment the scratch folder is kept and named.
//
// Only the standard library and POSIX: the peers run as children through std::system,
// timed with std::chrono; the scratch folder lives under the temporary directory.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "catalog/catalog.h"
#include "catalog/dirtable.h"
#include "catalog/filespecs.h"
#include "catalog/filetable.h"
#include "engine/backup.h"
#include "engine/logging.h"
#include "engine/restore.h"
#include "engine/workspace.h"
#include "media/blockfile.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/support/recording_screen.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::printRow;
using bench::secondsSince;
using bench::shellQuoted;
using bench::timeCommand;
using test_support::Box;

constexpr int FloppyK = 2880;
constexpr int16_t FileRows = 32000;
constexpr int16_t DirectoryRows = 3000;

struct TreeSize {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// The regular files under the folder (symbolic links not followed) and their bytes.
TreeSize treeSize(const fs::path& root) {
    TreeSize size;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
            ++size.files;
            size.bytes += it->file_size(ec);
        }
    }
    return size;
}

// Sets the archive bit of every file below the DOS directory (e.g. "C:"), which forgets
// the record a backup left. Gives the number of files touched.
int setArchiveBits(const std::string& directory) {
    int touched = 0;
    dos::FindData entry;
    const std::string pattern = directory + "\\*.*";
    const uint8_t mask = dos::AttrDirectory | dos::AttrHidden;
    for (int found = dos::findFirst(pattern.c_str(), mask, &entry); found == 0;
         found = dos::findNext(&entry)) {
        const std::string name = entry.name;
        if (name == "." || name == "..") continue;
        const std::string path = directory + "\\" + name;
        if (entry.attributes & dos::AttrDirectory) {
            touched += setArchiveBits(path);
        } else if (!(entry.attributes & (dos::AttrSystem | dos::AttrArchive))) {
            if (dos::setAttributes(path.c_str(), static_cast<uint8_t>(entry.attributes | dos::AttrArchive)) == 0) ++touched;
        }
    }
    return touched;
}

// Loads the drive table: A: the shelf of 2880K disks under the scratch folder, as it is,
// C: the folder given, D: the work folder (made current) and, when given, E:. 0, or -1
// with the reason on standard error.
int loadDrives(const fs::path& scratch, const fs::path& driveC, const fs::path& driveE = {}) {
    std::string table = "A=floppy:" + (scratch / "shelf").string() + ":" + std::to_string(FloppyK) +
                        ";C=" + driveC.string() + ";D=" + (scratch / "work").string();
    if (!driveE.empty()) table += ";E=" + driveE.string();
    std::string error;
    if (dos::loadDriveTable(table.c_str(), (scratch / "work").string(), &error) != 0) {
        std::fprintf(stderr, "backup_bench: drive table: %s\n", error.c_str());
        return -1;
    }
    dos::setCriticalErrorHandler(nullptr);
    return 0;
}

// Maps A: (a fresh shelf of 2880K disks), C: (the tree) and D: (the work folder, made
// current). 0, or -1 with the reason on standard error.
int mapDrives(const fs::path& scratch, const fs::path& tree) {
    std::error_code ec;
    fs::remove_all(scratch / "shelf", ec);
    fs::create_directories(scratch / "work", ec);
    return loadDrives(scratch, tree);
}

// Makes the catalog fresh and as the program would start it, with hidden files backed up
// and compression tried for every file.
void freshCatalog(catalog::Catalog& cat) {
    cat.setup.maxFiles = FileRows;
    cat.setup.maxDirectories = DirectoryRows;
    cat.setup.backupHiddenFiles = 1;
    catalog::createDirectoryTable(cat.dirs, DirectoryRows);
    catalog::createFileTable(cat.files, FileRows);
    catalog::appendSpec(cat.setup.compressionSpecs, "*.*", catalog::Include);
}

// What a run's workspace holds besides the catalog and the screen: the block I/O
// (compression tried for every block), its buffers and the start location.
struct RunBuffers {
    media::BlockFileIo io;
    std::vector<uint8_t> source = std::vector<uint8_t>(media::TransferBufferSize);
    std::vector<uint8_t> block = std::vector<uint8_t>(media::TransferBufferSize);
    int startDrive = dos::currentDrive();
    std::string startDirectory;

    RunBuffers() {
        io.compressionCutoff = 0;
        dos::getCurrentDirectory(startDrive, &startDirectory);
    }
    // A workspace on these buffers; they outlive it.
    engine::Workspace workspace(catalog::Catalog& cat, catalog::ScreenServices& screen) {
        return engine::Workspace{cat,    io,         source.data(), block.data(), media::TransferBufferSize,
                                 screen, startDrive, startDirectory};
    }
};

// The screen double with one addition: an error box's text ends with the run's work item
// at that moment (the file being backed up or restored), or the directory being logged,
// so a box says which file it was about.
struct BenchScreen : test_support::RecordingScreen {
    // Records the box as the double does, then adds "  (at FILE)" when there is one.
    void errorBox(const char* message) override {
        RecordingScreen::errorBox(message);
        const std::string& at = !workItem.empty() ? workItem : loggingDirectory;
        if (!at.empty()) boxes.back().text += "  (at " + at + ")";
    }
};

// What the automatic operator did.
struct Operator {
    int disksMade = 0;
    int disksInserted = 0;
    int unexpectedPrompts = 0;
    std::vector<std::string> unexpected;
    std::map<int, std::string> disks;  // disk number (1 up) -> the shelf name handed over
    int blankAskedFor = 0;             // the number of the last blank disk asked for
};

// The number that follows the lead at the start of the text ("Please Insert Disk No 3
// And ..." with the lead "Please Insert Disk No " gives 3), or 0 when the text does not
// start with the lead or no number follows.
int numberAfter(const std::string& text, const std::string& lead) {
    if (text.rfind(lead, 0) != 0) return 0;
    return std::atoi(text.c_str() + lead.size());
}

// Installs the operator: a new blank disk in A: for every "Please Insert Blank Disk (No
// N)" prompt and every "Disk Is Not Blank" box, remembered as disk N; that disk again in
// A: for "Please Insert Disk No N"; Enter for confirm boxes and for the "About To
// Restore" prompt; Escape (counted) for any other prompt or hardware error, and for a
// disk asked for that was never handed over.
void installOperator(test_support::RecordingScreen& screen, Operator& op) {
    screen.answer = [&op](Box box, const std::string& text) -> int16_t {
        const int blank = box == Box::Prompt ? numberAfter(text, "Please Insert Blank Disk (No ") : 0;
        if (blank > 0) op.blankAskedFor = blank;
        const bool notBlank = box == Box::HardwareError && text.rfind("Disk Is Not Blank", 0) == 0;
        if (blank > 0 || notBlank) {
            std::string name;
            if (dos::shelfNew(0, FloppyK, &name) != 0) return -1;
            ++op.disksMade;
            op.disks[op.blankAskedFor] = name;
            return 0;
        }
        const int wanted = box == Box::Prompt ? numberAfter(text, "Please Insert Disk No ") : 0;
        if (wanted > 0) {
            const auto disk = op.disks.find(wanted);
            if (disk != op.disks.end() && dos::shelfInsert(0, disk->second) == 0) {
                ++op.disksInserted;
                return 0;
            }
        }
        if (box == Box::Confirm) return 0;
        if (box == Box::Prompt && text.rfind("About To Restore", 0) == 0) return 0;
        ++op.unexpectedPrompts;
        op.unexpected.push_back(text);
        return -1;
    };
}

struct ShelfUsage {
    int disks = 0;
    uint64_t blockBytes = 0;  // bytes of the files in the disks' numbered sub-directories
    uint64_t usedK = 0;       // format minus free K, as DOS shows it, over all disks
};

// The disks on the shelf of A:, the bytes of their block files and the space they use.
ShelfUsage shelfUsage(const fs::path& shelf) {
    ShelfUsage usage;
    std::vector<dos::ShelfDisk> disks;
    if (dos::shelfList(0, &disks) == 0) {
        usage.disks = static_cast<int>(disks.size());
        for (const dos::ShelfDisk& d : disks) usage.usedK += static_cast<uint64_t>(d.formatK) - d.freeK;
    }
    std::error_code ec;
    for (const auto& disk : fs::directory_iterator(shelf, ec)) {
        if (!disk.is_directory(ec)) continue;
        for (const auto& sub : fs::directory_iterator(disk.path(), ec)) {
            if (!sub.is_directory(ec)) continue;
            for (const auto& block : fs::directory_iterator(sub.path(), ec))
                if (block.is_regular_file(ec)) usage.blockBytes += block.file_size(ec);
        }
    }
    return usage;
}

// The files the catalog holds (first blocks of live rows).
int catalogFiles(const catalog::FileTable& files) {
    int n = 0;
    for (int16_t i = 0; i < files.count; ++i)
        if (catalog::rowBlockOffsetK(files, i) == 0) ++n;
    return n;
}

// The process's peak resident memory (VmHWM) in KiB, or -1.
long peakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// What the untimed check found in the restored folder.
struct RestoreCheck {
    bool done = false;
    uint64_t dosFiles = 0, dosBytes = 0;  // the files of the tree as C: shows them
    uint64_t same = 0;                    // of those, restored with the same bytes
    uint64_t stampsDiffer = 0;            // restored with the same bytes but another stamp
    TreeSize restored;                    // the restored folder on the host
    uint64_t problemCount = 0;
    std::vector<std::string> problems;  // files missing or different (the first few)
};

// The figures of one run; a time of -1 is a step that could not be run.
struct RunFigures {
    double firstLogSeconds = -1, backupSeconds = -1, unchangedLogSeconds = -1;
    double tarCompressSeconds = -1, tarLevel1Seconds = -1;
    double restoreSeconds = -1, untarSeconds = -1;
    ShelfUsage shelf;
    uint64_t tarCompressBytes = 0;
    int catalogFiles = 0, blocksWritten = 0, blocksLeft = 0;
    int16_t backupResult = 0, restoreResult = 0;
    int blocksRestored = 0, queriesAfterRestore = 0;  // BackedUp and Query blocks after the restore
    TreeSize untarred;                             // what tar extracted
    RestoreCheck check;
    Operator op;
    std::vector<std::string> errorBoxes;    // each with the message line shown before it
    std::vector<std::string> restoreBoxes;  // the error and warning boxes of the restore
    // The host calls the platform made in each timed step of the platform.
    dos::HostCalls firstLogCalls, backupCalls, unchangedLogCalls, restoreCalls;
};

// The host calls the platform made since `start` was taken.
dos::HostCalls callsSince(const dos::HostCalls& start) {
    const dos::HostCalls now = dos::hostCalls();
    return {now.all - start.all, now.data - start.data};
}

// Host calls per unit (a block, a file) besides the data calls; -1 when there are no units.
double callsPer(const dos::HostCalls& calls, int units) {
    return units > 0 ? static_cast<double>(calls.all - calls.data) / units : -1;
}

// The texts of the error and warning boxes from the given one on, the last with the last
// message shown before it.
std::vector<std::string> errorBoxTexts(const test_support::RecordingScreen& screen, size_t from = 0) {
    std::vector<std::string> texts;
    for (size_t i = from; i < screen.boxes.size(); ++i)
        if (screen.boxes[i].box == Box::Error || screen.boxes[i].box == Box::Warning)
            texts.push_back(screen.boxes[i].text);
    if (!texts.empty() && !screen.messages.empty())
        texts.back() += "  (last message: " + screen.messages.back() + ")";
    return texts;
}

// The peers of one run: tar | compress -b13 into OUT (left in the scratch folder for the
// restore's peer), and tar's level-1 run on an unchanged tree.
void timePeers(const fs::path& scratch, const fs::path& tree, RunFigures* f) {
    const std::string t = shellQuoted(tree.string());
    const fs::path packed = scratch / "tree.tar.Z";
    const fs::path snap = scratch / "level0.snar", snapCopy = scratch / "level1.snar";
    f->tarCompressSeconds = timeCommand("tar -cf - -C " + t + " . | compress -b13 > " +
                                        shellQuoted(packed.string()));
    std::error_code ec;
    f->tarCompressBytes = fs::file_size(packed, ec);
    if (ec) f->tarCompressBytes = 0;
    fs::remove(snap, ec);
    if (timeCommand("tar --listed-incremental=" + shellQuoted(snap.string()) +
                    " -cf /dev/null -C " + t + " .") < 0)
        return;
    fs::copy_file(snap, snapCopy, fs::copy_options::overwrite_existing, ec);
    f->tarLevel1Seconds = timeCommand("tar --listed-incremental=" + shellQuoted(snapCopy.string()) +
                                      " -cf /dev/null -C " + t + " .");
}

// Notes one file that did not come back as it was; only the first few are kept.
void noteProblem(RestoreCheck* check, const std::string& text) {
    ++check->problemCount;
    if (check->problems.size() < 20) check->problems.push_back(text);
}

// Whether the two DOS files hold the same bytes; *problem says why not ("missing" when
// the copy cannot be opened).
bool sameFile(const std::string& source, const std::string& copy, std::vector<uint8_t>& a,
              std::vector<uint8_t>& b, std::string* problem) {
    dos::Handle in = -1, out = -1;
    if (dos::openHandle(copy.c_str(), dos::OpenRead, &out) != 0) {
        *problem = "missing";
        return false;
    }
    if (dos::openHandle(source.c_str(), dos::OpenRead, &in) != 0) {
        dos::closeHandle(out);
        *problem = "source unreadable";
        return false;
    }
    bool same = true;
    for (;;) {
        const int32_t got = dos::readHandle(in, a.data(), static_cast<uint32_t>(a.size()));
        const int32_t gotCopy = dos::readHandle(out, b.data(), static_cast<uint32_t>(b.size()));
        if (got < 0 || gotCopy < 0) {
            *problem = "read error";
            same = false;
            break;
        }
        if (got != gotCopy || std::memcmp(a.data(), b.data(), static_cast<size_t>(got)) != 0) {
            *problem = got != gotCopy ? "different length" : "different bytes";
            same = false;
            break;
        }
        if (got == 0) break;
    }
    dos::closeHandle(in);
    dos::closeHandle(out);
    return same;
}

// Holds every file below the DOS directory of the tree (e.g. "C:") against the file of
// the same path below the copy's directory (e.g. "E:"): the bytes, and the stamp of those
// with the same bytes. Hidden files count; system entries (links, devices) are not
// backed up and are passed over.
void compareTree(const std::string& source, const std::string& copy, RestoreCheck* check,
                 std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
    dos::FindData entry;
    const std::string pattern = source + "\\*.*";
    const uint8_t mask = dos::AttrDirectory | dos::AttrHidden;
    for (int found = dos::findFirst(pattern.c_str(), mask, &entry); found == 0;
         found = dos::findNext(&entry)) {
        const std::string name = entry.name;
        if (name == "." || name == "..") continue;
        const std::string from = source + "\\" + name, to = copy + "\\" + name;
        if (entry.attributes & dos::AttrDirectory) {
            compareTree(from, to, check, a, b);
            continue;
        }
        if (entry.attributes & (dos::AttrSystem | dos::AttrVolume)) continue;
        ++check->dosFiles;
        check->dosBytes += entry.size;
        std::string problem;
        if (!sameFile(from, to, a, b, &problem)) {
            noteProblem(check, problem + ": " + from);
            continue;
        }
        ++check->same;
        dos::Handle h = -1;
        dos::DosStamp stamp;
        if (dos::openHandle(to.c_str(), dos::OpenRead, &h) == 0) {
            if (dos::getHandleStamp(h, &stamp) == 0 &&
                (stamp.time != entry.stamp.time || stamp.date != entry.stamp.date))
                ++check->stampsDiffer;
            dos::closeHandle(h);
        }
    }
}

// Restore All of the run's backup into the empty folder scratch/restore, mapped as C:
// for it (the tree is not mapped meanwhile), beside `compress -dc OUT | tar -x` into the
// empty folder scratch/untar; then, untimed, the restored folder held against the tree.
// Afterwards C: is the tree again, and the two folders and OUT are removed.
void timeRestore(const fs::path& scratch, const fs::path& tree, engine::Workspace& work,
                 test_support::RecordingScreen& screen, RunFigures* f) {
    const fs::path restored = scratch / "restore", untarred = scratch / "untar";
    const fs::path packed = scratch / "tree.tar.Z";
    std::error_code ec;
    fs::remove_all(restored, ec);
    fs::remove_all(untarred, ec);
    fs::create_directories(restored, ec);
    fs::create_directories(untarred, ec);

    if (loadDrives(scratch, restored) == 0) {
        const size_t firstBox = screen.boxes.size();
        const dos::HostCalls calls = dos::hostCalls();
        const auto start = Clock::now();
        f->restoreResult = engine::restoreAll(work);
        f->restoreSeconds = secondsSince(start);
        f->restoreCalls = callsSince(calls);
        f->restoreBoxes = errorBoxTexts(screen, firstBox);
        f->blocksRestored = catalog::countBlocks(work.catalog.files, catalog::BackedUp);
        f->queriesAfterRestore = catalog::countBlocks(work.catalog.files, catalog::Query);
        if (loadDrives(scratch, tree, restored) == 0) {
            std::vector<uint8_t> a(1 << 16), b(1 << 16);
            compareTree("C:", "E:", &f->check, a, b);
            f->check.restored = treeSize(restored);
            f->check.done = true;
        }
    }
    if (loadDrives(scratch, tree) != 0) std::fprintf(stderr, "backup_bench: C: could not be put back\n");

    if (fs::exists(packed, ec))
        f->untarSeconds = timeCommand("compress -dc " + shellQuoted(packed.string()) + " | tar -xf - -C " +
                                      shellQuoted(untarred.string()));
    f->untarred = treeSize(untarred);
    fs::remove(packed, ec);
    fs::remove_all(restored, ec);
    fs::remove_all(untarred, ec);
}

// One whole run: fresh drives and catalog, first logging pass, full backup, unchanged
// logging pass, the peers, then Restore All beside tar's extraction (C: is the tree
// again at the end).
RunFigures runOnce(const fs::path& scratch, const fs::path& tree) {
    RunFigures f;
    if (mapDrives(scratch, tree) != 0) return f;
    setArchiveBits("C:");
    catalog::Catalog cat;
    BenchScreen screen;
    freshCatalog(cat);
    installOperator(screen, f.op);

    dos::HostCalls calls = dos::hostCalls();
    auto start = Clock::now();
    engine::relogAllDrives(cat, screen);
    f.firstLogSeconds = secondsSince(start);
    f.firstLogCalls = callsSince(calls);
    f.catalogFiles = catalogFiles(cat.files);

    RunBuffers buffers;
    engine::Workspace work = buffers.workspace(cat, screen);
    calls = dos::hostCalls();
    start = Clock::now();
    f.backupResult = engine::startBackup(work);
    f.backupSeconds = secondsSince(start);
    f.backupCalls = callsSince(calls);
    f.blocksWritten = catalog::countBlocks(cat.files, catalog::BackedUp);
    f.blocksLeft = catalog::countBlocks(cat.files, catalog::ToAdd);
    f.shelf = shelfUsage(scratch / "shelf");

    calls = dos::hostCalls();
    start = Clock::now();
    engine::relogAllDrives(cat, screen);
    f.unchangedLogSeconds = secondsSince(start);
    f.unchangedLogCalls = callsSince(calls);
    f.errorBoxes = errorBoxTexts(screen);

    timePeers(scratch, tree, &f);
    timeRestore(scratch, tree, work, screen, &f);
    return f;
}

// Prints what one run did, and anything unexpected it met, the restored folder held
// against the tree's figures on the host.
void printRun(int run, const RunFigures& f, const TreeSize& tree) {
    std::printf("run %d: log %.3f s, backup %.3f s (result %d), unchanged log %.3f s, "
                "tar|compress %.3f s, tar level 1 %.3f s; %d disks, %d blocks written, %d left\n",
                run, f.firstLogSeconds, f.backupSeconds, f.backupResult, f.unchangedLogSeconds,
                f.tarCompressSeconds, f.tarLevel1Seconds, f.op.disksMade, f.blocksWritten,
                f.blocksLeft);
    std::printf("  restore: Restore All %.3f s (result %d, %d disks inserted, %d blocks backed up, %d queries), "
                "compress -dc | tar -x %.3f s (%llu files, %llu bytes)\n",
                f.restoreSeconds, f.restoreResult, f.op.disksInserted, f.blocksRestored, f.queriesAfterRestore,
                f.untarSeconds, static_cast<unsigned long long>(f.untarred.files),
                static_cast<unsigned long long>(f.untarred.bytes));
    std::printf("  host calls: first log %llu (%.1f per file), backup %llu (%.1f per block besides %llu data calls), "
                "unchanged log %llu (%.1f per file), restore %llu (%.1f per block besides %llu data calls)\n",
                static_cast<unsigned long long>(f.firstLogCalls.all), callsPer(f.firstLogCalls, f.catalogFiles),
                static_cast<unsigned long long>(f.backupCalls.all), callsPer(f.backupCalls, f.blocksWritten),
                static_cast<unsigned long long>(f.backupCalls.data),
                static_cast<unsigned long long>(f.unchangedLogCalls.all),
                callsPer(f.unchangedLogCalls, f.catalogFiles),
                static_cast<unsigned long long>(f.restoreCalls.all), callsPer(f.restoreCalls, f.blocksRestored),
                static_cast<unsigned long long>(f.restoreCalls.data));
    const RestoreCheck& c = f.check;
    if (c.done)
        std::printf("  restored folder: %llu files, %llu bytes; the tree as C: shows it: %llu files, %llu bytes; "
                    "%llu the same byte for byte (%llu with another stamp), %llu missing or different\n",
                    static_cast<unsigned long long>(c.restored.files),
                    static_cast<unsigned long long>(c.restored.bytes),
                    static_cast<unsigned long long>(c.dosFiles), static_cast<unsigned long long>(c.dosBytes),
                    static_cast<unsigned long long>(c.same), static_cast<unsigned long long>(c.stampsDiffer),
                    static_cast<unsigned long long>(c.problemCount));
    else
        std::printf("  restored folder: not checked (the drive table could not be loaded)\n");
    if (c.done && (c.restored.files != tree.files || c.restored.bytes != tree.bytes))
        std::printf("  NOT ALL BACK: the tree holds %llu files, %llu bytes on the host\n",
                    static_cast<unsigned long long>(tree.files), static_cast<unsigned long long>(tree.bytes));
    if (f.untarred.files != tree.files || f.untarred.bytes != tree.bytes)
        std::printf("  tar -x gave back %llu files, %llu bytes of the tree's %llu files, %llu bytes\n",
                    static_cast<unsigned long long>(f.untarred.files),
                    static_cast<unsigned long long>(f.untarred.bytes),
                    static_cast<unsigned long long>(tree.files), static_cast<unsigned long long>(tree.bytes));
    for (const std::string& text : c.problems) std::printf("  not restored: %s\n", text.c_str());
    if (c.problemCount > c.problems.size())
        std::printf("  not restored: ... and %llu more\n",
                    static_cast<unsigned long long>(c.problemCount - c.problems.size()));
    for (const std::string& text : f.errorBoxes) std::printf("  box: %s\n", text.c_str());
    const size_t shownBoxes = std::min<size_t>(f.restoreBoxes.size(), 20);
    for (size_t i = 0; i < shownBoxes; ++i) std::printf("  restore box: %s\n", f.restoreBoxes[i].c_str());
    if (f.restoreBoxes.size() > shownBoxes)
        std::printf("  restore box: ... and %zu more\n", f.restoreBoxes.size() - shownBoxes);
    for (const std::string& text : f.op.unexpected) std::printf("  unexpected prompt: %s\n", text.c_str());
}

// The summary over all runs, with the targets.
void printSummary(const std::vector<RunFigures>& runs, const TreeSize& tree) {
    const double mb = static_cast<double>(tree.bytes) / 1e6;
    std::vector<double> firstLog, backupMBs, tarMBs, speedRatio, unchanged, level1, unchangedRatio;
    std::vector<double> restoreMBs, untarMBs, restoreRatio;
    std::vector<double> backupCalls, restoreCalls, firstLogCalls, unchangedLogCalls;
    for (const RunFigures& f : runs) {
        const auto add = [](std::vector<double>& values, double value) {
            if (value >= 0) values.push_back(value);
        };
        add(backupCalls, callsPer(f.backupCalls, f.blocksWritten));
        add(restoreCalls, callsPer(f.restoreCalls, f.blocksRestored));
        add(firstLogCalls, callsPer(f.firstLogCalls, f.catalogFiles));
        add(unchangedLogCalls, callsPer(f.unchangedLogCalls, f.catalogFiles));
        if (f.firstLogSeconds > 0) firstLog.push_back(f.firstLogSeconds * 1e3);
        if (f.backupSeconds > 0) backupMBs.push_back(mb / f.backupSeconds);
        if (f.tarCompressSeconds > 0) tarMBs.push_back(mb / f.tarCompressSeconds);
        if (f.backupSeconds > 0 && f.tarCompressSeconds > 0)
            speedRatio.push_back(f.tarCompressSeconds / f.backupSeconds);
        if (f.unchangedLogSeconds > 0) unchanged.push_back(f.unchangedLogSeconds * 1e3);
        if (f.tarLevel1Seconds > 0) level1.push_back(f.tarLevel1Seconds * 1e3);
        if (f.unchangedLogSeconds > 0 && f.tarLevel1Seconds > 0)
            unchangedRatio.push_back(f.unchangedLogSeconds / f.tarLevel1Seconds);
        if (f.restoreSeconds > 0) restoreMBs.push_back(mb / f.restoreSeconds);
        if (f.untarSeconds > 0) untarMBs.push_back(mb / f.untarSeconds);
        if (f.restoreSeconds > 0 && f.untarSeconds > 0) restoreRatio.push_back(f.untarSeconds / f.restoreSeconds);
    }
    const RunFigures& last = runs.back();
    std::printf("\nsummary over %zu runs (tree: %llu files, %.2f MB; catalog: %d files)\n",
                runs.size(), static_cast<unsigned long long>(tree.files), mb, last.catalogFiles);
    std::printf("1. first logging pass\n");
    printRow("logging, fresh catalog", firstLog, "ms");
    std::printf("2. full backup, compression tried for every file, 2880K disks\n");
    printRow("backup", backupMBs, "MB/s");
    printRow("tar | compress -b13", tarMBs, "MB/s");
    printRow("speed backup/tar|compress", speedRatio, "x  (target >= 1)");
    std::printf("  %-30s %d disks, block files %llu bytes, used %llu K\n", "backup output",
                last.shelf.disks, static_cast<unsigned long long>(last.shelf.blockBytes),
                static_cast<unsigned long long>(last.shelf.usedK));
    std::printf("  %-30s %llu bytes\n", "tar | compress -b13 output",
                static_cast<unsigned long long>(last.tarCompressBytes));
    if (last.tarCompressBytes > 0)
        std::printf("  %-30s %.4f  (target <= 1)\n", "size backup/tar|compress",
                    static_cast<double>(last.shelf.blockBytes) /
                        static_cast<double>(last.tarCompressBytes));
    std::printf("  %-30s %.4f (backup)  %.4f (tar|compress)\n", "size / source",
                static_cast<double>(last.shelf.blockBytes) / static_cast<double>(tree.bytes),
                static_cast<double>(last.tarCompressBytes) / static_cast<double>(tree.bytes));
    std::printf("3. logging pass over the unchanged tree\n");
    printRow("logging, unchanged tree", unchanged, "ms");
    printRow("tar level 1, unchanged tree", level1, "ms");
    printRow("time logging/tar level 1", unchangedRatio, "x  (target <= 2)");
    std::printf("4. Restore All into an empty folder\n");
    printRow("Restore All", restoreMBs, "MB/s");
    printRow("compress -dc | tar -x", untarMBs, "MB/s");
    printRow("speed restore/untar", restoreRatio, "x  (target >= 2)");
    uint64_t notRestored = 0;
    bool allChecked = true;
    for (const RunFigures& f : runs) {
        notRestored += f.check.problemCount;
        allChecked = allChecked && f.check.done;
    }
    std::printf("  %-30s %llu files over all runs%s\n", "missing or different",
                static_cast<unsigned long long>(notRestored), allChecked ? "" : " (some runs not checked)");
    std::printf("5. host calls of the platform, besides the reads and writes of block data\n");
    printRow("per block backed up", backupCalls, "calls  (target < 12)");
    printRow("per block restored", restoreCalls, "calls  (target < 12)");
    printRow("first logging pass, per file", firstLogCalls, "calls");
    printRow("unchanged logging, per file", unchangedLogCalls, "calls");
    std::printf("6. memory\n");
    const long peak = peakMemoryKiB();
    std::printf("  %-30s %.1f MiB  (target <= 64)\n", "peak of the whole run (VmHWM)",
                peak < 0 ? -1.0 : static_cast<double>(peak) / 1024.0);
}

// The usage text, with how to make the corpus.
void printUsage() {
    std::fprintf(stderr,
                 "usage: backup_bench [--runs N] TREE\n"
                 "  TREE: the folder to back up, e.g. /tmp/lzw-corpus/home; make it with\n"
                 "        sh /work/shared/bench/make-corpus.sh [OUTDIR]  (tree: OUTDIR/home)\n");
}

// The whole content of a host file ("" when it cannot be read).
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// mvpull of compressed 300K blocks beside compress -dc: see the head of this file. 0, or
// 1 when the disk could not be made.
int pullBench(const fs::path& scratch, const fs::path& file, int runs) {
    constexpr size_t PullBytes = 3000 * 1024;
    std::error_code ec;
    const fs::path tree = scratch / "pulltree", compressed = scratch / "data.Z";
    fs::create_directories(tree, ec);
    std::string data = fileBytes(file);
    if (data.size() < PullBytes) {
        std::fprintf(stderr, "backup_bench: %s has less than 3000K\n", file.c_str());
        return 1;
    }
    data.resize(PullBytes);
    std::ofstream(tree / "DATA.TXT", std::ios::binary) << data;
    std::system(("compress -b13 -c " + shellQuoted((tree / "DATA.TXT").string()) + " > " +
                 shellQuoted(compressed.string())).c_str());

    if (mapDrives(scratch, tree) != 0) return 1;
    catalog::Catalog cat;
    BenchScreen screen;
    Operator op;
    freshCatalog(cat);
    installOperator(screen, op);
    engine::relogAllDrives(cat, screen);
    RunBuffers buffers;
    engine::Workspace work = buffers.workspace(cat, screen);
    const int16_t result = engine::startBackup(work);
    const int blocks = catalog::countBlocks(cat.files, catalog::BackedUp);
    if (result != 0 || op.disksMade != 1 || blocks < 10) {
        std::fprintf(stderr, "backup_bench: the backup of the 3000K gave result %d, %d disks, %d blocks\n", result,
                     op.disksMade, blocks);
        return 1;
    }
    const ShelfUsage usage = shelfUsage(scratch / "shelf");
    const fs::path mvpull = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "tools" / "mvpull";
    const fs::path pulled = scratch / "pulled", expanded = scratch / "expanded";
    const std::string pullCommand = "cd " + shellQuoted(pulled.string()) + " && MORVANTA_DRIVES=" +
                                    shellQuoted("A=floppy:" + (scratch / "shelf").string() + ":2880;C=" +
                                                pulled.string()) +
                                    " " + shellQuoted(mvpull.string()) + " A: '*.*' > /dev/null";
    const std::string expandCommand = "compress -dc " + shellQuoted(compressed.string()) + " > " +
                                      shellQuoted((expanded / "DATA.TXT").string());
    std::printf("backup_bench --pull: %s, 3000K in %d blocks of 300K, block files %llu bytes; compress -b13: "
                "%llu bytes\n",
                file.c_str(), blocks, static_cast<unsigned long long>(usage.blockBytes),
                static_cast<unsigned long long>(fs::file_size(compressed, ec)));
    std::vector<double> pullMBs, expandMBs, ratio;
    int wrong = 0;
    const double mb = static_cast<double>(PullBytes) / 1e6;
    for (int run = 1; run <= runs; ++run) {
        for (const fs::path& folder : {pulled, expanded}) {
            fs::remove_all(folder, ec);
            fs::create_directories(folder, ec);
        }
        const double pull = timeCommand(pullCommand), expand = timeCommand(expandCommand);
        const bool same = fileBytes(pulled / "DATA.TXT") == data && fileBytes(expanded / "DATA.TXT") == data;
        if (!same) ++wrong;
        std::printf("run %d: mvpull %.4f s, compress -dc %.4f s%s\n", run, pull, expand,
                    same ? "" : "  (a file came back different)");
        if (pull > 0 && expand > 0) {
            pullMBs.push_back(mb / pull);
            expandMBs.push_back(mb / expand);
            ratio.push_back(expand / pull);
        }
    }
    std::printf("\nsummary over %d runs\n", runs);
    printRow("mvpull A: *.*", pullMBs, "MB/s");
    printRow("compress -dc", expandMBs, "MB/s");
    printRow("speed mvpull/compress -dc", ratio, "x  (target >= 2)");
    std::printf("  different after the pull      %d runs\n", wrong);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    const fs::path scratch = fs::temp_directory_path() /
                             ("backup_bench_" + std::to_string(std::random_device{}()));
    if (first + 2 == argc && std::strcmp(argv[first], "--pull") == 0) {
        std::error_code ec;
        const int result = pullBench(scratch, fs::absolute(argv[first + 1], ec), runs);
        // BACKUP_BENCH_KEEP set: the disk and the folders stay, to look into.
        if (std::getenv("BACKUP_BENCH_KEEP") != nullptr)
            std::printf("kept: %s\n", scratch.c_str());
        else
            fs::remove_all(scratch, ec);
        return result;
    }
    if (first + 1 != argc) {
        printUsage();
        return 2;
    }
    std::error_code ec;
    const fs::path tree = fs::absolute(argv[first], ec);
    if (ec || !fs::is_directory(tree, ec)) {
        std::fprintf(stderr, "backup_bench: %s is not a folder; make the corpus first:\n"
                             "  sh /work/shared/bench/make-corpus.sh [OUTDIR]   (the tree is OUTDIR/home)\n",
                     argv[first]);
        return 1;
    }
    const TreeSize size = treeSize(tree);
    std::printf("backup_bench: %s, %llu files, %llu bytes, %d runs\n", tree.c_str(),
                static_cast<unsigned long long>(size.files),
                static_cast<unsigned long long>(size.bytes), runs);
    std::vector<RunFigures> figures;
    for (int run = 1; run <= runs; ++run) {
        figures.push_back(runOnce(scratch, tree));
        printRun(run, figures.back(), size);
    }
    printSummary(figures, size);
    const TreeSize after = treeSize(tree);
    std::printf("tree after the runs: %llu files, %llu bytes (%s)\n",
                static_cast<unsigned long long>(after.files), static_cast<unsigned long long>(after.bytes),
                after.files == size.files && after.bytes == size.bytes ? "as before" : "CHANGED");
    setArchiveBits("C:");
    fs::remove_all(scratch, ec);
    return 0;
}
