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
//      (the level-0 snapshot is made untimed, then a copy of it is used for the timed run).
// Hidden files are backed up too, so the backup covers the files tar reads. Before each
// run, and at the end, every file of TREE has its archive bit set again through the
// platform (the backup clears it, recording the file in an extended attribute), so
// every run starts from a tree never backed up and the tree is left as it was found.
// Prints median, min and max over the runs, the peak memory of the whole process
// (VmHWM) and the targets. Prints figures; checks nothing.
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

// Maps A: (a fresh shelf of 2880K disks), C: (the tree) and D: (the work folder, made
// current). 0, or -1 with the reason on standard error.
int mapDrives(const fs::path& scratch, const fs::path& tree) {
    std::error_code ec;
    fs::remove_all(scratch / "shelf", ec);
    fs::create_directories(scratch / "work", ec);
    const std::string table = "A=floppy:" + (scratch / "shelf").string() + ":" +
                              std::to_string(FloppyK) + ";C=" + tree.string() +
                              ";D=" + (scratch / "work").string();
    std::string error;
    if (dos::loadDriveTable(table.c_str(), (scratch / "work").string(), &error) != 0) {
        std::fprintf(stderr, "backup_bench: drive table: %s\n", error.c_str());
        return -1;
    }
    dos::setCriticalErrorHandler(nullptr);
    return 0;
}

// Makes the catalog fresh and as the program would start it, with hidden files backed up
// and compression tried for every file.
void freshCatalog(catalog::Catalog& cat, test_support::RecordingScreen& screen) {
    catalog::installScreen(cat, &screen);
    cat.setup.maxFiles = FileRows;
    cat.setup.maxDirectories = DirectoryRows;
    cat.setup.backupHiddenFiles = 1;
    catalog::createDirectoryTable(cat.dirs, DirectoryRows);
    catalog::createFileTable(cat.files, FileRows);
    catalog::appendSpec(cat.setup.compressionSpecs, "*.*", catalog::Include);
}

// What the automatic operator did.
struct Operator {
    int disksMade = 0;
    int unexpectedPrompts = 0;
    std::vector<std::string> unexpected;
};

// Installs the operator: a new blank disk in A: for every "Please Insert Blank Disk"
// prompt and every "Disk Is Not Blank" box; Escape (counted) for any other prompt or
// hardware error; Enter for confirm boxes.
void installOperator(test_support::RecordingScreen& screen, Operator& op) {
    screen.answer = [&op](Box box, const std::string& text) -> int16_t {
        const bool blankPrompt = box == Box::Prompt && text.rfind("Please Insert Blank Disk", 0) == 0;
        const bool notBlank = box == Box::HardwareError && text.rfind("Disk Is Not Blank", 0) == 0;
        if (blankPrompt || notBlank) {
            std::string name;
            if (dos::shelfNew(0, FloppyK, &name) != 0) return -1;
            ++op.disksMade;
            return 0;
        }
        if (box == Box::Confirm) return 0;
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

// The figures of one run; a time of -1 is a step that could not be run.
struct RunFigures {
    double firstLogSeconds = -1, backupSeconds = -1, unchangedLogSeconds = -1;
    double tarCompressSeconds = -1, tarLevel1Seconds = -1;
    ShelfUsage shelf;
    uint64_t tarCompressBytes = 0;
    int catalogFiles = 0, blocksWritten = 0, blocksLeft = 0;
    int16_t backupResult = 0;
    Operator op;
    std::vector<std::string> errorBoxes;  // each with the message line shown before it
};

// The texts of the error and warning boxes, each with the last message shown before it.
std::vector<std::string> errorBoxTexts(const test_support::RecordingScreen& screen) {
    std::vector<std::string> texts;
    for (const auto& shown : screen.boxes)
        if (shown.box == Box::Error || shown.box == Box::Warning) texts.push_back(shown.text);
    if (!texts.empty() && !screen.messages.empty())
        texts.back() += "  (last message: " + screen.messages.back() + ")";
    return texts;
}

// The peers of one run: tar | compress -b13, and tar's level-1 run on an unchanged tree.
void timePeers(const fs::path& scratch, const fs::path& tree, RunFigures* f) {
    const std::string t = shellQuoted(tree.string());
    const fs::path packed = scratch / "tree.tar.Z";
    const fs::path snap = scratch / "level0.snar", snapCopy = scratch / "level1.snar";
    f->tarCompressSeconds = timeCommand("tar -cf - -C " + t + " . | compress -b13 > " +
                                        shellQuoted(packed.string()));
    std::error_code ec;
    f->tarCompressBytes = fs::file_size(packed, ec);
    if (ec) f->tarCompressBytes = 0;
    fs::remove(packed, ec);
    fs::remove(snap, ec);
    if (timeCommand("tar --listed-incremental=" + shellQuoted(snap.string()) +
                    " -cf /dev/null -C " + t + " .") < 0)
        return;
    fs::copy_file(snap, snapCopy, fs::copy_options::overwrite_existing, ec);
    f->tarLevel1Seconds = timeCommand("tar --listed-incremental=" + shellQuoted(snapCopy.string()) +
                                      " -cf /dev/null -C " + t + " .");
}

// One whole run: fresh drives and catalog, first logging pass, full backup, unchanged
// logging pass, then the peers.
RunFigures runOnce(const fs::path& scratch, const fs::path& tree) {
    RunFigures f;
    if (mapDrives(scratch, tree) != 0) return f;
    setArchiveBits("C:");
    catalog::Catalog cat;
    test_support::RecordingScreen screen;
    freshCatalog(cat, screen);
    installOperator(screen, f.op);

    auto start = Clock::now();
    engine::relogAllDrives(cat, screen);
    f.firstLogSeconds = secondsSince(start);
    f.catalogFiles = catalogFiles(cat.files);

    media::BlockFileIo io;
    io.compressionCutoff = 0;
    std::vector<uint8_t> source(media::TransferBufferSize), block(media::TransferBufferSize);
    std::string startDirectory;
    const int startDrive = dos::currentDrive();
    dos::getCurrentDirectory(startDrive, &startDirectory);
    engine::Workspace work{cat,  io, source.data(), block.data(), media::TransferBufferSize,
                           screen, startDrive, startDirectory};
    start = Clock::now();
    f.backupResult = engine::startBackup(work);
    f.backupSeconds = secondsSince(start);
    f.blocksWritten = catalog::countBlocks(cat.files, catalog::BackedUp);
    f.blocksLeft = catalog::countBlocks(cat.files, catalog::ToAdd);
    f.shelf = shelfUsage(scratch / "shelf");

    start = Clock::now();
    engine::relogAllDrives(cat, screen);
    f.unchangedLogSeconds = secondsSince(start);
    f.errorBoxes = errorBoxTexts(screen);

    timePeers(scratch, tree, &f);
    return f;
}

// Prints what one run did, and anything unexpected it met.
void printRun(int run, const RunFigures& f) {
    std::printf("run %d: log %.3f s, backup %.3f s (result %d), unchanged log %.3f s, "
                "tar|compress %.3f s, tar level 1 %.3f s; %d disks, %d blocks written, %d left\n",
                run, f.firstLogSeconds, f.backupSeconds, f.backupResult, f.unchangedLogSeconds,
                f.tarCompressSeconds, f.tarLevel1Seconds, f.op.disksMade, f.blocksWritten,
                f.blocksLeft);
    for (const std::string& text : f.errorBoxes) std::printf("  box: %s\n", text.c_str());
    for (const std::string& text : f.op.unexpected) std::printf("  unexpected prompt: %s\n", text.c_str());
}

// The summary over all runs, with the targets.
void printSummary(const std::vector<RunFigures>& runs, const TreeSize& tree) {
    const double mb = static_cast<double>(tree.bytes) / 1e6;
    std::vector<double> firstLog, backupMBs, tarMBs, speedRatio, unchanged, level1, unchangedRatio;
    for (const RunFigures& f : runs) {
        if (f.firstLogSeconds > 0) firstLog.push_back(f.firstLogSeconds * 1e3);
        if (f.backupSeconds > 0) backupMBs.push_back(mb / f.backupSeconds);
        if (f.tarCompressSeconds > 0) tarMBs.push_back(mb / f.tarCompressSeconds);
        if (f.backupSeconds > 0 && f.tarCompressSeconds > 0)
            speedRatio.push_back(f.tarCompressSeconds / f.backupSeconds);
        if (f.unchangedLogSeconds > 0) unchanged.push_back(f.unchangedLogSeconds * 1e3);
        if (f.tarLevel1Seconds > 0) level1.push_back(f.tarLevel1Seconds * 1e3);
        if (f.unchangedLogSeconds > 0 && f.tarLevel1Seconds > 0)
            unchangedRatio.push_back(f.unchangedLogSeconds / f.tarLevel1Seconds);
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
    std::printf("4. memory\n");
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

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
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
    const fs::path scratch = fs::temp_directory_path() /
                             ("backup_bench_" + std::to_string(std::random_device{}()));
    const TreeSize size = treeSize(tree);
    std::printf("backup_bench: %s, %llu files, %llu bytes, %d runs\n", tree.c_str(),
                static_cast<unsigned long long>(size.files),
                static_cast<unsigned long long>(size.bytes), runs);
    std::vector<RunFigures> figures;
    for (int run = 1; run <= runs; ++run) {
        figures.push_back(runOnce(scratch, tree));
        printRun(run, figures.back());
    }
    printSummary(figures, size);
    setArchiveBits("C:");
    fs::remove_all(scratch, ec);
    return 0;
}
