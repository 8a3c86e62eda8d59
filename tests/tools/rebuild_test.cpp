// Rebuilding a lost catalog from the backup disks: disks written by real backup runs
// (several 720K disks, files across disks, compressed and stored blocks, a second run
// over changed files) give back the catalog that wrote them, field by field, and
// tarnwick restores the tree from it; stale blocks of an older version, a lost disk, two
// disks of one number and files not whole on the disks are left out and reported; cut,
// flipped and hostile block files are reported and never taken; the disks are read from
// the shelf or one by one from any drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "catalog/catalogcodec.h"
#include "catalog/dirtable.h"
#include "catalog/filespecs.h"
#include "catalog/filetable.h"
#include "engine/backup.h"
#include "engine/maintenance.h"
#include "engine/restore.h"
#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/engine/engine_fixture.h"
#include "tools/rebuild/diskread.h"
#include "tools/rebuild/rebuild.h"

namespace engine_test {
namespace {

using catalog::BackedUp;
using catalog::Compressible;
using catalog::ToAdd;
using test_support::Box;

constexpr const char* Set = "TARNWICK";

// A block as the catalog names it: its file's full path and its offset in K.
using BlockKey = std::pair<std::string, int16_t>;

std::string pathOf(const catalog::Catalog& cat, int16_t row) {
    std::string path = catalog::directoryPath(cat.dirs, cat.files.dirIndex[row]);
    if (path.back() != '\\') path += '\\';
    return path + catalog::rowName(cat.files, row);
}

// The live rows of a catalog by block.
std::map<BlockKey, int16_t> rowsOf(const catalog::Catalog& cat) {
    std::map<BlockKey, int16_t> rows;
    for (int16_t row = 0; row < cat.files.count; ++row)
        if (cat.files.blockOffsetK[row] != -1) rows[{pathOf(cat, row), cat.files.blockOffsetK[row]}] = row;
    return rows;
}

// The bytes of a block file: its header and data.
Bytes blockFileBytes(const std::string& path, uint16_t time, uint16_t date, int32_t offset, int32_t length,
                     uint8_t compressed, const Bytes& data, int pathLength = -1) {
    Bytes bytes;
    auto put16 = [&](uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(pathLength < 0 ? static_cast<uint32_t>(path.size()) : static_cast<uint32_t>(pathLength));
    bytes.insert(bytes.end(), path.begin(), path.end());
    put16(time);
    put16(date);
    put16(static_cast<uint32_t>(offset));
    put16(static_cast<uint32_t>(offset) >> 16);
    put16(static_cast<uint32_t>(length));
    put16(static_cast<uint32_t>(length) >> 16);
    bytes.push_back(compressed);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

void writeHost(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool anyNoteHas(const rebuild::RebuildReport& report, const std::string& text) {
    return std::any_of(report.notes.begin(), report.notes.end(),
                       [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

class Rebuild : public EngineTest {
protected:
    // Reads every disk on the shelf and builds the catalog of the set from them.
    int16_t rebuildFromShelf(catalog::Catalog* rebuilt, rebuild::RebuildReport* report) {
        std::vector<rebuild::DiskRead> disks;
        EXPECT_EQ(rebuild::readShelf(DriveA, Set, io, nullptr, &disks), 0);
        return rebuild::buildCatalog(disks, DriveA, Set, rebuilt, report);
    }

    // Reads the disk in the drive.
    int16_t read(int number, rebuild::DiskRead* disk) {
        insertDisk(number);
        return rebuild::readDisk(DriveA, Set, io, disk);
    }

    // Every block of the original catalog but those of the files left out is in the
    // rebuilt one with the same fields (state: backed up; the rebuilt rows are all
    // Compressible), and it holds no other block.
    void expectSameBlocks(const catalog::Catalog& original, const catalog::Catalog& rebuilt,
                          const std::set<std::string>& filesLeftOut = {}) {
        const std::map<BlockKey, int16_t> was = rowsOf(original), now = rowsOf(rebuilt);
        size_t expected = 0;
        for (const auto& [key, row] : was) {
            if (filesLeftOut.count(key.first) != 0) {
                EXPECT_EQ(now.count(key), 0u) << key.first << " at " << key.second << "K";
                continue;
            }
            ++expected;
            SCOPED_TRACE(key.first + " at " + std::to_string(key.second) + "K");
            auto found = now.find(key);
            ASSERT_NE(found, now.end()) << "block missing";
            const catalog::FileTable &a = original.files, &b = rebuilt.files;
            const int16_t r = found->second;
            EXPECT_EQ(b.blockSizeK[r], a.blockSizeK[row]);
            EXPECT_EQ(b.blockSerial[r], a.blockSerial[row]);
            EXPECT_EQ(b.diskIndex[r], a.diskIndex[row]);
            EXPECT_EQ(b.diskSubdir[r], a.diskSubdir[row]);
            EXPECT_EQ(b.fileTime[r], a.fileTime[row]);
            EXPECT_EQ(b.fileDate[r], a.fileDate[row]);
            EXPECT_EQ(a.state[row] & ~Compressible, BackedUp);
            EXPECT_EQ(b.state[r], BackedUp | Compressible);
        }
        EXPECT_EQ(now.size(), expected) << "the rebuilt catalog holds other blocks";
        EXPECT_EQ(rebuilt.files.count, static_cast<int16_t>(now.size()));  // no dead rows
        // A file's rows are adjacent and in block order.
        for (int16_t row = 1; row < rebuilt.files.count; ++row)
            if (catalog::sameFile(rebuilt.files, row - 1, row)) {
                EXPECT_EQ(rebuilt.files.blockOffsetK[row], rebuilt.files.blockOffsetK[row - 1] + catalog::BlockK);
            }
        for (int16_t row = 0; row < rebuilt.files.count; ++row)
            EXPECT_LT(rebuilt.files.blockSerial[row], rebuilt.files.nextSerial);
        EXPECT_LE(rebuilt.files.nextSerial, original.files.nextSerial);
    }

    // Six files of 290K, two to a 720K disk: three disks.
    void putSixAndBackUp() {
        for (char name = 'A'; name <= 'F'; ++name)
            put(std::string(1, name) + ".BIN", randomBytes(290 * 1024, static_cast<unsigned>(name)));
        log();
        ASSERT_EQ(backup(), 0);
        ASSERT_EQ(cat.disks.diskCount, 3);
    }

    // The rebuilt catalog takes the place of the lost one.
    void adopt(catalog::Catalog rebuilt) {
        cat = std::move(rebuilt);
    }

    // Check Disk on every disk of the set (it removes the files the catalog does not
    // name), then the fixture's check of every disk against the catalog.
    void checkEveryDisk() {
        for (int number = 1; number <= cat.disks.diskCount; ++number) {
            if (diskName(number).empty()) continue;
            insertDisk(number);
            EXPECT_EQ(engine::checkBackupDisk(work_), 0) << "disk " << number;
        }
        checkDisks();
    }

    // Empties drive C:, then Restore All from the catalog gives back the tree.
    void expectRestoreAllGivesBack(const std::map<std::string, Bytes>& tree) {
        for (const auto& entry : fs::directory_iterator(c)) fs::remove_all(entry.path());
        log();
        screen.boxes.clear();
        ASSERT_EQ(engine::restoreAll(work_), 0);
        EXPECT_TRUE(screen.texts(Box::Error).empty());
        EXPECT_EQ(selectedSourceFiles(), tree);
        expectFilesMatchTheirVersions();
    }
};

// Two backup runs over a tree with compressed and stored blocks and files across disks:
// the rebuilt catalog has every block with the fields of the catalog that wrote it, the
// disk table measured and counted the same, the default setup for drive A:; the disks
// check against it, logging finds nothing to do, and Restore All gives the tree back.
TEST_F(Rebuild, TheCatalogOfTwoRunsComesBackBlockForBlock) {
    catalog::appendSpec(cat.setup.compressionSpecs, "*.TXT", catalog::Include);
    put("README.TXT", textBytes(3000));
    put("EMPTY.DAT", {});
    put("DOCS/REPORT.TXT", textBytes(350 * 1024, 3));   // compressed, two blocks
    put("DOCS/NOISE.TXT", randomBytes(40 * 1024, 7));   // compression tried, stored
    put("UTIL/TOOL.EXE", randomBytes(1600 * 1024, 4));  // stored, across disks
    put("UTIL/SUB/DEEP.TXT", textBytes(700 * 1024, 5));
    log();
    ASSERT_EQ(backup(), 0);
    put("DOCS/REPORT.TXT", textBytes(20 * 1024, 9));  // changed and shrunk
    put("UTIL/NEW.BIN", randomBytes(100 * 1024, 11));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_GE(cat.disks.diskCount, 3);
    ASSERT_EQ(catalog::countBlocks(cat.files, ToAdd | catalog::ToDelete), 0);
    const catalog::Catalog original = cat;
    const std::map<std::string, Bytes> tree = selectedSourceFiles();
    ASSERT_EQ(dos::shelfInsert(DriveA, diskName(2)), 0);

    catalog::Catalog rebuilt;
    rebuild::RebuildReport report;
    ASSERT_EQ(rebuildFromShelf(&rebuilt, &report), rebuild::BuildOk);
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
    EXPECT_TRUE(report.missingDisks.empty());
    EXPECT_EQ(report.disks, original.disks.diskCount);
    EXPECT_EQ(report.files, 7);
    EXPECT_EQ(report.blocks, catalog::countBlocks(original.files, catalog::AllFlags));
    expectSameBlocks(original, rebuilt);
    // The drive holds the disk it held.
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    for (const dos::ShelfDisk& disk : disks) EXPECT_EQ(disk.inserted, disk.name == diskName(2)) << disk.name;

    // The disk table.
    EXPECT_EQ(rebuilt.disks.diskCount, original.disks.diskCount);
    for (int16_t disk = 0; disk < original.disks.diskCount; ++disk) {
        EXPECT_EQ(rebuilt.disks.diskFreeK[disk], original.disks.diskFreeK[disk]) << "disk " << disk + 1;
        // Each disk's identity, from its marker; the host names, from its host-names file.
        EXPECT_NE(rebuilt.disks.identity[disk], media::NoIdentity) << "disk " << disk + 1;
        EXPECT_EQ(rebuilt.disks.identity[disk], original.disks.identity[disk]) << "disk " << disk + 1;
        EXPECT_EQ(rebuilt.disks.subdirSlots[disk], original.disks.subdirSlots[disk]) << "disk " << disk + 1;
    }
    // The directories, the default setup for this set and drive.
    std::set<std::string> wasDirs, nowDirs;
    for (int16_t i = 0; i < original.dirs.count; ++i) wasDirs.insert(original.dirs.paths[i]);
    for (int16_t i = 0; i < rebuilt.dirs.count; ++i) nowDirs.insert(rebuilt.dirs.paths[i]);
    EXPECT_EQ(nowDirs, wasDirs);
    ASSERT_FALSE(original.host.empty());
    for (const auto& [path, entry] : original.host) {
        if (entry.kind != media::HostKind::File) continue;
        ASSERT_EQ(rebuilt.host.count(path), 1u) << path;
        EXPECT_EQ(rebuilt.host.at(path).seconds, entry.seconds) << path;
        EXPECT_EQ(rebuilt.host.at(path).mode, entry.mode) << path;
    }
    const catalog::SetupRecord fresh;
    EXPECT_EQ(rebuilt.setup.catalogName, Set);
    EXPECT_EQ(rebuilt.setup.destDrive, 0);
    EXPECT_EQ(rebuilt.setup.sourceDriveCount, 1);
    EXPECT_EQ(rebuilt.setup.sourceDrives[0], DriveC);
    EXPECT_EQ(rebuilt.setup.maxFiles, fresh.maxFiles);
    EXPECT_EQ(rebuilt.setup.maxDirectories, fresh.maxDirectories);
    EXPECT_EQ(rebuilt.setup.updateArchiveFlag, fresh.updateArchiveFlag);
    EXPECT_EQ(rebuilt.setup.compressionSpecs.count, 0);
    // The catalog file holds it as it is.
    std::vector<uint8_t> bytes, again;
    catalog::encodeCatalog(rebuilt, &bytes);
    catalog::Catalog decoded;
    ASSERT_EQ(catalog::decodeCatalog(bytes, 0, 0, &decoded), catalog::DecodeOk);
    catalog::encodeCatalog(decoded, &again);
    EXPECT_EQ(again, bytes);

    adopt(std::move(rebuilt));
    checkDisks();
    log();
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd | catalog::Query | catalog::ToDelete), 0);
    expectRestoreAllGivesBack(tree);
}

// Hidden files whose blocks are on the disks keep "Backup Hidden Files" on: with it off,
// the next logging would take the files that are there for vanished ones.
TEST_F(Rebuild, HiddenFilesOnTheDisksTurnBackupHiddenFilesOn) {
    cat.setup.backupHiddenFiles = 1;
    put("VISIBLE.TXT", textBytes(100));
    put(".config/APP.INI", textBytes(200, 2));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(catalog::countFiles(cat.files, BackedUp), 2);
    catalog::Catalog rebuilt;
    rebuild::RebuildReport report;
    ASSERT_EQ(rebuildFromShelf(&rebuilt, &report), rebuild::BuildOk);
    EXPECT_EQ(rebuilt.setup.backupHiddenFiles, 1);
    adopt(std::move(rebuilt));
    log();
    EXPECT_EQ(catalog::countFiles(cat.files, catalog::Query), 0);
    EXPECT_EQ(catalog::countFiles(cat.files, BackedUp), 2);
}

// A second run changed a file across two disks and was ended at the prompt for the
// second one: there the old version's blocks stay. They are left out as an older version;
// the new version is not whole on the disks, so the file is left out and the next logging
// and backup take it afresh.
TEST_F(Rebuild, StaleBlocksOfAnOlderVersionAreLeftOutAndTheFileTakenAgain) {
    put("BIG.BIN", randomBytes(1000 * 1024, 1));  // blocks of 300, 300, 300 and 101K
    put("SMALL.TXT", textBytes(2000));
    put("DOCS/NOTE.TXT", textBytes(5000, 2));
    log();
    ASSERT_EQ(backup(), 0);
    std::set<int16_t> bigDisks;
    for (int16_t row = firstRow("C:\\BIG.BIN"); row >= 0; row = catalog::nextRowOfFile(cat.files, row))
        bigDisks.insert(cat.files.diskIndex[row]);
    ASSERT_GE(bigDisks.size(), 2u) << "BIG.BIN must lie on two disks";
    const int laterDisk = *std::next(bigDisks.begin()) + 1;

    put("BIG.BIN", randomBytes(1000 * 1024, 2));
    log();
    beforeAnswer = [&](Box box, const std::string& text) -> int16_t {
        const bool laterPrompt = text.find("Disk No " + std::to_string(laterDisk) + " ") != std::string::npos;
        return box == Box::Prompt && laterPrompt ? -1 : 1;
    };
    EXPECT_EQ(backup(), -1);  // ended at the prompt for the later disk
    beforeAnswer = nullptr;
    const catalog::Catalog original = cat;

    catalog::Catalog rebuilt;
    rebuild::RebuildReport report;
    ASSERT_EQ(rebuildFromShelf(&rebuilt, &report), rebuild::BuildOk);
    expectSameBlocks(original, rebuilt, {"C:\\BIG.BIN"});
    EXPECT_TRUE(anyNoteHas(report, "C:\\BIG.BIN: A:\\")) << "no older block noted";
    EXPECT_TRUE(anyNoteHas(report, "Left Out, An Older Version"));
    EXPECT_TRUE(anyNoteHas(report, "C:\\BIG.BIN: Left Out, Not Whole On The Disks Read (No Block At "));
    EXPECT_EQ(report.blocksLeftOut, 4);

    const std::map<std::string, Bytes> tree = selectedSourceFiles();
    adopt(std::move(rebuilt));
    log();
    EXPECT_EQ(catalog::countFiles(cat.files, ToAdd), 1);
    EXPECT_EQ(statesOf("C:\\BIG.BIN"), std::vector<uint16_t>(4, ToAdd | Compressible));
    ASSERT_EQ(backup(), 0);
    checkEveryDisk();
    expectRestoreAllGivesBack(tree);
}

// Disk 2 of the set is lost: its number is reported and kept, its blocks are absent, a
// file that had a block on it is left out; the next backup takes those files again onto a
// blank disk 2, and Restore All gives the whole tree back.
TEST_F(Rebuild, ALostDiskIsReportedItsNumberKeptAndItsFilesTakenAgain) {
    for (char name = 'A'; name <= 'F'; ++name)
        put(std::string(1, name) + ".BIN", randomBytes(250 * 1024, static_cast<unsigned>(name)));
    put("SPAN.BIN", randomBytes(900 * 1024 + 100, 20));
    put("DOCS/A.TXT", textBytes(9000, 1));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_GE(cat.disks.diskCount, 4);
    std::set<std::string> onDisk2;
    for (int16_t row = 0; row < cat.files.count; ++row)
        if (cat.files.diskIndex[row] == 1) onDisk2.insert(pathOf(cat, row));
    ASSERT_FALSE(onDisk2.empty());
    const catalog::Catalog original = cat;
    const std::map<std::string, Bytes> tree = selectedSourceFiles();
    fs::remove_all(shelf / diskName(2));
    setDisks.erase(2);

    catalog::Catalog rebuilt;
    rebuild::RebuildReport report;
    ASSERT_EQ(rebuildFromShelf(&rebuilt, &report), rebuild::BuildOk);
    EXPECT_EQ(report.missingDisks, std::vector<int16_t>{2});
    EXPECT_EQ(rebuilt.disks.diskCount, original.disks.diskCount);
    EXPECT_EQ(rebuilt.disks.diskFreeK[1], -1);
    expectSameBlocks(original, rebuilt, onDisk2);
    // A file with blocks on other disks too is left out as not whole.
    for (const std::string& path : onDisk2) {
        bool elsewhere = false;
        for (int16_t row = 0; row < original.files.count; ++row)
            elsewhere = elsewhere || (pathOf(original, row) == path && original.files.diskIndex[row] != 1);
        if (elsewhere) {
            EXPECT_TRUE(anyNoteHas(report, path + ": Left Out, Not Whole On The Disks Read")) << path;
        }
    }

    adopt(std::move(rebuilt));
    log();
    EXPECT_EQ(catalog::countFiles(cat.files, ToAdd), static_cast<int16_t>(onDisk2.size()));
    screen.boxes.clear();
    ASSERT_EQ(backup(), 0);
    const std::vector<int> blanks = blankDisksAsked();
    EXPECT_NE(std::find(blanks.begin(), blanks.end(), 2), blanks.end()) << "no blank disk asked for disk 2";
    checkEveryDisk();
    expectRestoreAllGivesBack(tree);
}

// The merge on its own, on blocks of drives that are not mapped: which blocks of a file
// make its catalog rows, and what is left out and why.
TEST_F(Rebuild, OnlyWholeNewestVersionsMakeRows) {
    constexpr int32_t K300 = 300 * 1024;
    struct Block {
        const char* path;
        uint16_t date;
        int32_t offset;
        int32_t length;
        int16_t disk;
        int32_t serial;
    };
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        std::vector<BlockKey> rows;  // expected, in table order
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {"one whole file of three blocks, read out of order",
         {{"Q:\\A\\F.DAT", 1, 2 * K300, 5000, 1, 3},
          {"Q:\\A\\F.DAT", 1, 0, K300, 0, 1},
          {"Q:\\A\\F.DAT", 1, K300, K300, 0, 2}},
         {{"Q:\\A\\F.DAT", 0}, {"Q:\\A\\F.DAT", 300}, {"Q:\\A\\F.DAT", 600}},
         {}},
        {"an older version's block is left out",
         {{"Q:\\F.DAT", 2, 0, 100, 0, 1}, {"Q:\\F.DAT", 1, 0, 90, 1, 7}},
         {{"Q:\\F.DAT", 0}},
         {"Q:\\F.DAT: A:\\0\\7 On Disk 2 Left Out, An Older Version"}},
        {"a second copy on a later disk is left out",
         {{"Q:\\F.DAT", 1, 0, 100, 2, 5}, {"Q:\\F.DAT", 1, 0, 100, 0, 5}},
         {{"Q:\\F.DAT", 0}},
         {"Q:\\F.DAT: A:\\0\\5 On Disk 3 Left Out, A Second Copy"}},
        {"a gap leaves the file out",
         {{"Q:\\F.DAT", 1, 0, K300, 0, 1}, {"Q:\\F.DAT", 1, 2 * K300, 1024, 0, 3}, {"Q:\\G.DAT", 1, 0, 10, 0, 4}},
         {{"Q:\\G.DAT", 0}},
         {"Q:\\F.DAT: Left Out, Not Whole On The Disks Read (No Block At 300K)"}},
        {"a full first block alone leaves the file out",
         {{"Q:\\F.DAT", 1, 0, K300, 0, 1}},
         {},
         {"Q:\\F.DAT: Left Out, Not Whole On The Disks Read (No Block At 300K)"}},
        {"a first block missing leaves the file out",
         {{"Q:\\F.DAT", 1, K300, 2048, 0, 2}},
         {},
         {"Q:\\F.DAT: Left Out, Not Whole On The Disks Read (No Block At 0K)"}},
        {"a short block before the last leaves the file out",
         {{"Q:\\F.DAT", 1, 0, 2048, 0, 1}, {"Q:\\F.DAT", 1, K300, 2048, 0, 2}},
         {},
         {"Q:\\F.DAT: Left Out, Not Whole On The Disks Read (The Block At 0K Is Not A Full 300K)"}},
        {"a serial two files share goes to the first disk's",
         {{"Q:\\F.DAT", 1, 0, 10, 0, 9}, {"Q:\\G.DAT", 1, 0, 10, 1, 9}},
         {{"Q:\\F.DAT", 0}},
         {"Q:\\G.DAT: A:\\0\\9 On Disk 2 Left Out, Its Serial Number Is That Of Q:\\F.DAT",
          "Q:\\G.DAT: Left Out, Not Whole On The Disks Read (Every Block Left Out)"}},
        {"files in directory order, then by name",
         {{"Q:\\B\\A.DAT", 1, 0, 10, 0, 1},
          {"Q:\\A\\B\\Z.DAT", 1, 0, 10, 0, 2},
          {"Q:\\A\\Y.DAT", 1, 0, 10, 0, 3},
          {"Q:\\A\\X.DAT", 1, 0, 10, 0, 4},
          {"P:\\Z.DAT", 1, 0, 10, 0, 5}},
         {{"P:\\Z.DAT", 0}, {"Q:\\A\\X.DAT", 0}, {"Q:\\A\\Y.DAT", 0}, {"Q:\\A\\B\\Z.DAT", 0}, {"Q:\\B\\A.DAT", 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<rebuild::DiskRead> disks(3);
        for (int16_t d = 0; d < 3; ++d) {
            disks[static_cast<size_t>(d)].disk = d;
            disks[static_cast<size_t>(d)].subdirCount = 20;
            disks[static_cast<size_t>(d)].where = "DISK" + std::to_string(d + 1);
        }
        for (const Block& b : c.blocks)
            disks[static_cast<size_t>(b.disk)].blocks.push_back(
                rebuild::FoundBlock{b.path, 0x1000, b.date, b.offset, b.length, false, b.disk, 0, b.serial});
        catalog::Catalog rebuilt;
        rebuild::RebuildReport report;
        ASSERT_EQ(rebuild::buildCatalog(disks, DriveA, Set, &rebuilt, &report), rebuild::BuildOk);
        std::vector<BlockKey> rows;
        for (int16_t row = 0; row < rebuilt.files.count; ++row)
            rows.push_back({pathOf(rebuilt, row), rebuilt.files.blockOffsetK[row]});
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(report.notes, c.notes);
        std::set<int16_t> drives;
        for (const BlockKey& row : c.rows) drives.insert(static_cast<int16_t>(row.first[0] - 'A'));
        EXPECT_EQ(rebuilt.setup.sourceDriveCount, static_cast<int16_t>(drives.empty() ? 1 : drives.size()));
        int32_t highest = 0;
        for (const Block& b : c.blocks) highest = std::max(highest, b.serial);
        EXPECT_EQ(rebuilt.files.nextSerial, highest + 1);
    }
}

// Of two disks with one number, the one with the newer blocks makes the catalog (the
// first read on a tie); a number no disk was read for is reported and kept to be set up
// afresh; a serial seen only on a disk left out still counts for nextSerial.
TEST_F(Rebuild, DisksOfOneNumberAndMissingNumbers) {
    auto diskOf = [](const char* where, int16_t number, uint16_t date, int32_t serial) {
        rebuild::DiskRead disk;
        disk.where = where;
        disk.disk = static_cast<int16_t>(number - 1);
        disk.freeK = static_cast<int16_t>(100 + number);
        disk.subdirCount = 20;
        disk.highestSerial = serial;
        disk.blocks.push_back(
            rebuild::FoundBlock{"Q:\\F" + std::to_string(number), 0, date, 0, 10, false, disk.disk, 3, serial});
        return disk;
    };
    const std::vector<rebuild::DiskRead> disks = {diskOf("OLD3", 3, 1, 30), diskOf("ONE", 1, 1, 10),
                                                  diskOf("NEW3", 3, 2, 31), diskOf("COPY1", 1, 1, 50)};
    catalog::Catalog rebuilt;
    rebuild::RebuildReport report;
    ASSERT_EQ(rebuild::buildCatalog(disks, DriveA, Set, &rebuilt, &report), rebuild::BuildOk);
    EXPECT_EQ(report.notes, (std::vector<std::string>{"OLD3: Left Out, Disk 3 Is NEW3, Which Holds Newer Blocks",
                                                      "COPY1: Left Out, Disk 1 Is ONE, Read First"}));
    EXPECT_EQ(report.missingDisks, std::vector<int16_t>{2});
    EXPECT_EQ(report.disks, 2);
    EXPECT_EQ(rebuilt.disks.diskCount, 3);
    EXPECT_EQ(rebuilt.disks.diskFreeK[0], 101);
    EXPECT_EQ(rebuilt.disks.diskFreeK[1], -1);
    EXPECT_EQ(rebuilt.disks.diskFreeK[2], 103);
    EXPECT_EQ(rebuilt.disks.subdirSlots[2][3], 29);  // its one block
    EXPECT_EQ(rebuilt.disks.subdirSlots[2][19], media::LastSubdirSlots);
    EXPECT_EQ(rebuilt.disks.subdirSlots[2][20], 0);
    ASSERT_EQ(rebuilt.files.count, 2);
    EXPECT_EQ(rebuilt.files.blockSerial[0], 10);
    EXPECT_EQ(rebuilt.files.blockSerial[1], 31);
    EXPECT_EQ(rebuilt.files.nextSerial, 51);

    EXPECT_EQ(rebuild::buildCatalog({}, DriveA, Set, &rebuilt, &report), rebuild::BuildNoDisk);
    EXPECT_EQ(rebuilt.files.count, 2);  // left as it was
}

// A file whose blocks look whole but that is longer on the hard disk, with the stamp of
// those blocks, lost a block at its end: it is left out. With another stamp on the hard
// disk the blocks alone decide.
TEST_F(Rebuild, TheFileOnTheHardDiskTellsAMissingLastBlock) {
    put("TWO.BIN", randomBytes(700 * 1024, 3));  // 300, 300 and 101K
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("C:\\TWO.BIN", 0, &found), 0);
    constexpr int32_t K300 = 300 * 1024;
    std::vector<rebuild::DiskRead> disks(1);
    disks[0].disk = 0;
    disks[0].subdirCount = 20;
    for (int32_t i = 0; i < 2; ++i)
        disks[0].blocks.push_back(
            rebuild::FoundBlock{"C:\\TWO.BIN", found.stamp.time, found.stamp.date, i * K300, K300, false, 0, 0, i + 1});
    catalog::Catalog rebuilt;
    rebuild::RebuildReport report;
    ASSERT_EQ(rebuild::buildCatalog(disks, DriveA, Set, &rebuilt, &report), rebuild::BuildOk);
    EXPECT_EQ(rebuilt.files.count, 0);
    EXPECT_EQ(report.notes,
              std::vector<std::string>{"C:\\TWO.BIN: Left Out, Not Whole On The Disks Read (No Block At 600K)"});

    for (rebuild::FoundBlock& block : disks[0].blocks) ++block.fileTime;
    ASSERT_EQ(rebuild::buildCatalog(disks, DriveA, Set, &rebuilt, &report), rebuild::BuildOk);
    EXPECT_EQ(rebuilt.files.count, 2);
    EXPECT_TRUE(report.notes.empty());
}

TEST_F(Rebuild, BlockSizesAreTheBackupRunsCut) {
    const std::tuple<int32_t, int32_t, int16_t> cases[] = {
        {0, 0, 1},         {0, 1023, 1},          {0, 1024, 2},          {0, 307199, 300},  {0, 307200, 300},
        {307200, 1024, 1}, {307200, 307200, 300}, {614400, 103424, 101}, {307200, 1000, 1},
    };
    for (const auto& [offset, length, k] : cases)
        EXPECT_EQ(rebuild::blockSizeK(offset, length), k) << offset << " " << length;
}

// Files in the sub-directories that are no block files a backup run writes: names that
// are no serial, headers cut, absurd or hostile, data cut or damaged. Each is reported
// with its path and left out; the disk's good blocks are all read.
TEST_F(Rebuild, DamagedAndHostileBlockFilesAreReportedAndLeftOut) {
    catalog::appendSpec(cat.setup.compressionSpecs, "*.TXT", catalog::Include);
    put("NOTE.TXT", textBytes(5000, 1));
    put("DATA.BIN", randomBytes(3000, 2));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(cat.disks.diskCount, 1);
    const fs::path disk = shelf / diskName(1);
    rebuild::DiskRead clean;
    ASSERT_EQ(read(1, &clean), rebuild::ReadOk);
    ASSERT_EQ(clean.blocks.size(), 2u);
    ASSERT_TRUE(clean.leftOut.empty());
    const int16_t noteRow = firstRow("C:\\NOTE.TXT");
    const Bytes compressed = readHostFile(disk / std::to_string(cat.files.diskSubdir[noteRow]) /
                                          std::to_string(cat.files.blockSerial[noteRow]));
    const uint16_t t = cat.files.fileTime[noteRow], d = cat.files.fileDate[noteRow];
    const std::string noteBlock =
        media::blockFilePath(DriveA, cat.files.diskSubdir[noteRow], cat.files.blockSerial[noteRow]);

    struct Hostile {
        const char* name;  // in sub-directory 5
        Bytes bytes;
        const char* why;
    };
    const Bytes data(2000, 'x');
    std::vector<Hostile> hostile = {
        {"17.OLD", blockFileBytes("C:\\X", t, d, 0, 10, 0, Bytes(10, 'x')), "Not A Block File"},
        {"0017", blockFileBytes("C:\\X", t, d, 0, 10, 0, Bytes(10, 'x')), "Not A Block File"},
        {"99999999", blockFileBytes("C:\\X", t, d, 0, 10, 0, Bytes(10, 'x')), nullptr},  // a good one
        {"NOTES", Bytes(40, 'n'), "Not A Block File"},
        {"501", blockFileBytes("C:\\X", t, d, 0, 10, 0, {}, 0xFFFF), "Damaged Block File"},
        {"502", blockFileBytes("C:\\X", t, d, 0, 10, 0, {}, 99), "Damaged Block File"},
        {"503", blockFileBytes("C:\\..\\..\\ETC\\PASSWD", t, d, 0, 10, 0, Bytes(10, 'x')),
         "Stored Path Is No Full DOS Path"},
        {"504", blockFileBytes("c:\\lower.txt", t, d, 0, 10, 0, Bytes(10, 'x')), "Stored Path Is No Full DOS Path"},
        {"505", blockFileBytes("C:/UNIX/X", t, d, 0, 10, 0, Bytes(10, 'x')), "Stored Path Is No Full DOS Path"},
        {"506", blockFileBytes("\\NODRIVE.TXT", t, d, 0, 10, 0, Bytes(10, 'x')), "Stored Path Is No Full DOS Path"},
        {"507", blockFileBytes("C:\\", t, d, 0, 10, 0, Bytes(10, 'x')), "Stored Path Is No Full DOS Path"},
        {"508", blockFileBytes("C:\\CON", t, d, 0, 10, 0, Bytes(10, 'x')), "Stored Path Is No Full DOS Path"},
        {"509", blockFileBytes("C:\\X", t, d, 1000, 10, 0, Bytes(10, 'x')), "Offset Or Length No Block Has"},
        {"510", blockFileBytes("C:\\X", t, d, 0, 400 * 1024, 0, Bytes(400 * 1024, 'x')),
         "Offset Or Length No Block Has"},
        {"511", blockFileBytes("C:\\X", t, d, -307200, 10, 0, Bytes(10, 'x')), "Damaged Block File"},
        {"512", blockFileBytes("C:\\X", t, d, 0, -5, 0, Bytes(10, 'x')), "Damaged Block File"},
        {"513", blockFileBytes("C:\\X", t, d, 307200, 0, 0, {}), "Offset Or Length No Block Has"},
        {"514", blockFileBytes("C:\\X", t, d, 0, 10, 0, Bytes(5000, 'x')), "Damaged Block File"},  // beyond its length
        {"515", blockFileBytes("C:\\X", t, d, 307200, 9216, 0, Bytes(3000, 'x')), "Damaged Block File|Data Cut Short"},
        {"516", blockFileBytes("C:\\X", t, d, 0, 2000, 1, data), "Damaged Block File"},  // no LZW stream
        {"517", blockFileBytes("C:\\X", t, d, 0, 2000, 1, {}), "Damaged Block File"},
        {"518", {}, "Damaged Block File"},
        // The backup drive is never a source drive: a block naming it is never taken.
        {"519", blockFileBytes("A:\\SELF.TXT", t, d, 0, 10, 0, Bytes(10, 'x')),
         "Stored Path Names The Backup Drive Itself"},
    };
    // The compressed block cut at every length.
    for (size_t length = 0; length < compressed.size(); ++length)
        hostile.push_back(
            {nullptr, Bytes(compressed.begin(), compressed.begin() + static_cast<long>(length)), nullptr});
    std::vector<std::string> names;
    for (size_t i = 0; i < hostile.size(); ++i) {
        names.push_back(hostile[i].name ? hostile[i].name : std::to_string(10000 + i));
        writeHost(disk / "5" / names.back(), hostile[i].bytes);
    }
    fs::create_directories(disk / "5" / "123");  // a directory is no file
    dos::floppyInvalidate(DriveA);

    rebuild::DiskRead damaged;
    ASSERT_EQ(read(1, &damaged), rebuild::ReadOk);
    EXPECT_GE(damaged.blocks.size(), 3u);
    std::map<std::string, std::string> why;
    for (const std::string& line : damaged.leftOut) {
        const size_t colon = line.find(": ");
        why[line.substr(0, colon)] = line.substr(colon + 2);
    }
    EXPECT_EQ(why.size() + damaged.blocks.size(), hostile.size() + clean.blocks.size());
    for (size_t i = 0; i < hostile.size(); ++i) {
        const std::string path = "A:\\5\\" + names[i];
        SCOPED_TRACE(path);
        if (hostile[i].name != nullptr && hostile[i].why == nullptr) {
            EXPECT_EQ(why.count(path), 0u);
        } else if (hostile[i].why != nullptr) {
            const std::string reasons = hostile[i].why;
            const size_t bar = reasons.find('|');
            EXPECT_TRUE(why[path].find(reasons.substr(0, bar)) == 0 ||
                        (bar != std::string::npos && why[path].find(reasons.substr(bar + 1)) == 0))
                << why[path];
        } else if (why.count(path) == 0) {
            // A cut that took only what follows the stream's end code loses nothing.
            media::BlockHeader header;
            int64_t bytes = 0, whole = 0;
            ASSERT_EQ(media::verifyBlock(io, path.c_str(), &header, &bytes), 0);
            ASSERT_EQ(media::verifyBlock(io, noteBlock.c_str(), &header, &whole), 0);
            EXPECT_EQ(bytes, whole) << "a cut block was taken";
        }
    }
    EXPECT_EQ(damaged.highestSerial, 99999999);
    // Every byte of the compressed block flipped in turn: read without fault, and what is
    // taken has a header a backup run could have written.
    for (size_t at = 0; at < compressed.size(); ++at) {
        Bytes flipped = compressed;
        flipped[at] ^= 0xFF;
        writeHost(disk / "6" / std::to_string(20000 + at), flipped);
    }
    fs::remove_all(disk / "5");
    dos::floppyInvalidate(DriveA);
    rebuild::DiskRead flips;
    ASSERT_EQ(read(1, &flips), rebuild::ReadOk);
    EXPECT_EQ(flips.blocks.size() + flips.leftOut.size(), compressed.size() + clean.blocks.size());
    for (const rebuild::FoundBlock& block : flips.blocks) {
        EXPECT_EQ(dos::checkPathText(block.sourcePath.c_str()), 0) << block.sourcePath;
        EXPECT_EQ(block.blockOffset % (300 * 1024), 0);
        EXPECT_LE(block.blockLength, 300 * 1024);
    }
}

// Marker files: a disk of the set is known by <name>.<1..200> alone; a master copy of the
// catalog beside it does no harm; numbers out of range or with a leading zero are no
// marker; two numbers make the disk unusable.
TEST_F(Rebuild, TheMarkerFileTellsTheDiskNumber) {
    struct Case {
        std::vector<const char*> rootFiles;
        int16_t result;
        int16_t disk;
    };
    const Case cases[] = {
        {{"TARNWICK.7"}, rebuild::ReadOk, 6},
        {{"TARNWICK.200", "TARNWICK.DAT"}, rebuild::ReadOk, 199},
        {{"TARNWICK.0", "TARNWICK.201", "TARNWICK.07", "OTHER.1", "TARNWIC.1"}, rebuild::ReadNotOfSet, -1},
        {{}, rebuild::ReadNotOfSet, -1},
        {{"TARNWICK.1", "TARNWICK.3"}, rebuild::ReadTwoNumbers, -1},
    };
    for (const Case& c : cases) {
        std::string name;
        ASSERT_EQ(dos::shelfNew(DriveA, 720, &name), 0);
        for (const char* file : c.rootFiles) writeHost(shelf / name / file, {});
        fs::create_directories(shelf / name / "0");
        dos::floppyInvalidate(DriveA);
        rebuild::DiskRead disk;
        disk.where = name;
        EXPECT_EQ(rebuild::readDisk(DriveA, Set, io, &disk), c.result) << name;
        EXPECT_EQ(disk.disk, c.disk) << name;
        EXPECT_EQ(disk.where, name);
        if (c.result == rebuild::ReadOk) {
            EXPECT_EQ(disk.freeK, 712) << name;       // a sub-directory takes a cluster
            EXPECT_EQ(disk.subdirCount, 20) << name;  // by the disk's size: 0 alone is no layout
        }
    }
    // Without a disk in the drive nothing can be read.
    ASSERT_EQ(dos::shelfEject(DriveA), 0);
    rebuild::DiskRead none;
    EXPECT_EQ(rebuild::readDisk(DriveA, Set, io, &none), rebuild::ReadFailed);
}

// The disks read one by one from a drive that is no virtual floppy (a folder whose
// content is changed between the disks) make the same catalog as the shelf, but for the
// destination drive; an empty drive read on the way is reported and passed over.
TEST_F(Rebuild, DisksReadOneByOneFromAnyDriveMakeTheSameCatalog) {
    putSixAndBackUp();
    const fs::path folder = root / "b";
    fs::create_directories(folder);
    const std::string drives =
        "A=floppy:" + shelf.string() + ":720;B=" + folder.string() + ";C=" + c.string() + ";D=" + work.string();
    std::string error;
    ASSERT_EQ(dos::loadDriveTable(drives.c_str(), work.string(), &error), 0) << error;
    const int driveB = 1;

    catalog::Catalog fromShelf;
    rebuild::RebuildReport shelfReport;
    ASSERT_EQ(rebuildFromShelf(&fromShelf, &shelfReport), rebuild::BuildOk);

    // Disk 3, then a folder holding nothing, then disks 1 and 2 (and disk 1 again).
    const std::vector<int> order = {3, 0, 1, 2, 1};
    size_t next = 0;
    auto load = [&] {
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
        if (order[next] != 0) fs::copy(shelf / diskName(order[next]), folder, fs::copy_options::recursive);
    };
    load();
    std::vector<std::pair<int16_t, std::string>> seen;
    std::vector<rebuild::DiskRead> disks;
    rebuild::readDrive(
        driveB, Set, io,
        [&] {
            if (++next == order.size()) return false;
            load();
            return true;
        },
        [&](int16_t result, const rebuild::DiskRead& disk) {
            seen.push_back({result, disk.where});
        },
        &disks);
    EXPECT_EQ(seen, (std::vector<std::pair<int16_t, std::string>>{{rebuild::ReadOk, "B: (Read No 1)"},
                                                                  {rebuild::ReadNotOfSet, "B: (Read No 2)"},
                                                                  {rebuild::ReadOk, "B: (Read No 3)"},
                                                                  {rebuild::ReadOk, "B: (Read No 4)"},
                                                                  {rebuild::ReadOk, "B: (Read No 5)"}}));
    catalog::Catalog fromDrive;
    rebuild::RebuildReport driveReport;
    ASSERT_EQ(rebuild::buildCatalog(disks, driveB, Set, &fromDrive, &driveReport), rebuild::BuildOk);
    EXPECT_EQ(driveReport.notes,
              std::vector<std::string>{"B: (Read No 5): Left Out, Disk 1 Is B: (Read No 3), Read First"});
    EXPECT_EQ(fromDrive.setup.destDrive, driveB);
    fromDrive.setup.destDrive = DriveA;
    // The folder's free space is the host's, not the floppy's.
    fromDrive.disks.diskFreeK = fromShelf.disks.diskFreeK;
    std::vector<uint8_t> a, b;
    catalog::encodeCatalog(fromShelf, &a);
    catalog::encodeCatalog(fromDrive, &b);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace engine_test
