// Tests of the catalog file's bytes: the exact empty catalog, round trips, versions,
// capacities, every kind of damage, and the encoded catalog cut and flipped at every
// byte.
#include "catalog/catalogcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "catalog/catalogfile_format.h"
#include "catalog/tagging.h"

namespace catalog {
namespace {

// Returns the encoder's output in a fresh vector so that tests can compare whole encodings with
// ==.
std::vector<uint8_t> encoded(const Catalog& c) {
    std::vector<uint8_t> bytes;
    encodeCatalog(c, &bytes);
    return bytes;
}

// Little-endian helpers for building expected bytes.
void put16(std::vector<uint8_t>& v, int x) {
    // Low byte first: put16(v, 4000) appends 0xA0 then 0x0F.
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
}
// Appends only the characters, with no terminator and no length; where the format needs a length
// word, callers write it first with put16.
void putText(std::vector<uint8_t>& v, const char* s) { v.insert(v.end(), s, s + std::strlen(s)); }

// Catalog is default-constructed and its tables are created at the setup's own capacities, so the
// two 0 words after the magic, version and ten setup words count the directories and rows.
TEST(CatalogCodec, EmptyCatalogExactBytes) {
    Catalog c;
    createDirectoryTable(c.dirs, c.setup.maxDirectories);
    createFileTable(c.files, c.setup.maxFiles);
    std::vector<uint8_t> expected;
    putText(expected, "TARNWICK.DAT");
    put16(expected, 101);
    // The ten setup words in file order. The default has a drive count of 1 and then one drive
    // word (2), and later maxFiles 4000 and maxDirectories 300.
    for (int v : {1, 2, 0, 1, 0, 4000, 300, 1, 0, 0}) put16(expected, v);
    put16(expected, 0);  // compressionSpecs
    put16(expected, 0);  // diskCount
    // The global list is a count word and then, for each mask, a length word, the text and a kind
    // word. Here that is 2, then 3 "*.*" 1, then 5 "*.BAK" 0.
    put16(expected, 2);  // global list
    put16(expected, 3);
    putText(expected, "*.*");
    put16(expected, 1);
    put16(expected, 5);
    putText(expected, "*.BAK");
    put16(expected, 0);
    put16(expected, 0);  // directories
    put16(expected, 0);  // rows
    put16(expected, 0);  // nextSerial, 32-bit
    put16(expected, 0);
    // The sizes add up as 12 magic + 2 version + 20 setup + 2 + 2 + 18 global list + 2 + 2 + 4
    // serial = 64.
    EXPECT_EQ(expected.size(), 64u);
    EXPECT_EQ(encoded(c), expected);
    // The magic does not follow the catalog name.
    c.setup.catalogName = "MYDATA";
    EXPECT_EQ(encoded(c), expected);
}

// A catalog with every field away from its default and dead rows among the live.
Catalog richCatalog() {
    // Every value differs from the default so that a field that is dropped or swapped fails the
    // round trip. Values that could be mistaken for "none" are also set: disk 1 has free space -1,
    // and disk 0 gets slots -5..-1.
    Catalog c;
    SetupRecord& s = c.setup;
    s.sourceDriveCount = 3;
    s.sourceDrives[0] = 2;
    s.sourceDrives[1] = 3;
    s.sourceDrives[2] = 25;
    s.destDrive = 1;
    s.updateArchiveFlag = 0;
    s.backupHiddenFiles = 1;
    s.maxFiles = 50;
    s.maxDirectories = 9;
    s.dosVerify = 1;
    s.soundOn = 0;
    s.saveAfterEachDisk = 1;
    appendSpec(s.compressionSpecs, "*.TXT", Include);
    appendSpec(s.compressionSpecs, "A?.DOC", Exclude);
    c.disks.diskCount = 3;
    for (int16_t d = 0; d < 3; ++d) {
        // Gives 7, -1 and 207 for disks 0, 1 and 2.
        c.disks.diskFreeK[d] = static_cast<int16_t>(d == 1 ? -1 : 100 * d + 7);
        for (int16_t k = 0; k < 40; ++k) c.disks.subdirSlots[d][k] = static_cast<int16_t>(d * 40 + k - 5);
    }
    // The disk count is 3, so only entries 0..2 are encoded. The decoded catalog is not checked at
    // index 5.
    c.disks.diskFreeK[5] = 999;  // a leftover beyond the set: not written
    createDirectoryTable(c.dirs, 9);
    clearSpecs(c.dirs.globalSpecs);
    appendSpec(c.dirs.globalSpecs, "*.*", Include);
    addDirectory(c.dirs, "C:\\");
    addDirectory(c.dirs, "C:\\UTIL");
    addDirectory(c.dirs, "D:\\WORK\\SUB");
    appendSpec(localSpecsOf(c.dirs, 1), "*.OBJ", Exclude);
    appendSpec(localSpecsOf(c.dirs, 1), "LONGMASKTEXT", Include);
    appendSpec(localSpecsOf(c.dirs, 2), "NINETEEN.CHARACTERS", Include);  // the longest read
    createFileTable(c.files, 50);
    recordLoggedFile(c.files, "COMMAND.COM", 0, 25000, false, 0x1234, 0x5678);
    recordLoggedFile(c.files, "BIG.DAT", 1, 700 * 1024, false, 0x4321, 0x8765);
    recordLoggedFile(c.files, "GONE.TXT", 1, 10, false, 1, 2);
    recordLoggedFile(c.files, "X", 2, 2000, true, 0xFFFF, 0xFFFF);
    c.files.diskIndex[0] = 2;
    setDiskSubdir(c.files, 0, 39);
    markBlockWritten(c.files, 0);
    c.files.diskIndex[1] = 0;
    setDiskSubdir(c.files, 1, 0);
    markBlockWritten(c.files, 1);
    killBlock(c.files, 4);  // GONE.TXT: a dead row is not written
    c.files.state[5] = ToDelete | BackedUp | ReclaimSpace;
    c.files.diskIndex[5] = 1;
    c.files.nextSerial = 0x12345678;
    return c;
}

void expectSameSpecs(const FileSpecList& a, const FileSpecList& b) {
    ASSERT_EQ(a.count, b.count);
    for (int16_t i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.specs[i], b.specs[i]);
        EXPECT_EQ(a.kinds[i], b.kinds[i]);
    }
}

// The catalog is decoded into one whose unstored fields are pre-set. This shows the decoder
// overwrites only what the file holds.
TEST(CatalogCodec, RoundTripKeepsEveryField) {
    const Catalog c = richCatalog();
    const std::vector<uint8_t> bytes = encoded(c);
    Catalog d;
    d.setup.catalogName = "OTHER";
    d.setup.dosVerifyAtStart = 1;
    d.dirs.pickPosition = 4;
    ASSERT_EQ(decodeCatalog(bytes, 0, 0, &d), DecodeOk);

    EXPECT_EQ(d.setup.catalogName, "OTHER");  // not stored: kept
    EXPECT_EQ(d.setup.dosVerifyAtStart, 1);
    EXPECT_EQ(d.dirs.pickPosition, 4);
    const SetupRecord& a = c.setup;
    const SetupRecord& b = d.setup;
    EXPECT_EQ(b.sourceDriveCount, a.sourceDriveCount);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.sourceDrives[i], a.sourceDrives[i]);
    EXPECT_EQ(b.destDrive, a.destDrive);
    EXPECT_EQ(b.updateArchiveFlag, a.updateArchiveFlag);
    EXPECT_EQ(b.backupHiddenFiles, a.backupHiddenFiles);
    EXPECT_EQ(b.maxFiles, a.maxFiles);
    EXPECT_EQ(b.maxDirectories, a.maxDirectories);
    EXPECT_EQ(b.dosVerify, a.dosVerify);
    EXPECT_EQ(b.soundOn, a.soundOn);
    EXPECT_EQ(b.saveAfterEachDisk, a.saveAfterEachDisk);
    expectSameSpecs(b.compressionSpecs, a.compressionSpecs);

    EXPECT_EQ(d.disks.diskCount, 3);
    for (int16_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d.disks.diskFreeK[k], c.disks.diskFreeK[k]);
        EXPECT_EQ(d.disks.subdirSlots[k], c.disks.subdirSlots[k]);
    }

    // The directory capacity comes from the stored maxDirectories (9), because the override passed
    // is 0.
    EXPECT_EQ(d.dirs.capacity, 9);
    EXPECT_EQ(d.dirs.count, 3);
    // The decoded directory table always comes back flagged for sorting.
    EXPECT_TRUE(d.dirs.needsSort);
    expectSameSpecs(d.dirs.globalSpecs, c.dirs.globalSpecs);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.dirs.paths[i], c.dirs.paths[i]);
        expectSameSpecs(d.dirs.localSpecs[i], c.dirs.localSpecs[i]);
    }

    EXPECT_EQ(d.files.capacity, 50);
    EXPECT_EQ(d.files.nextSerial, 0x12345678);
    EXPECT_LT(d.files.counters.toAdd, 0);
    // Exactly one row of the source, the killed one, is missing from the decoded table.
    EXPECT_EQ(d.files.count, c.files.count - 1);
    // i walks the source rows and j the decoded ones. Rows with blockOffsetK -1 are skipped, so
    // the live rows must come back in their original order.
    for (int16_t i = 0, j = 0; i < c.files.count; ++i) {
        if (c.files.blockOffsetK[i] == -1) continue;
        EXPECT_STREQ(rowName(d.files, j), rowName(c.files, i));
        EXPECT_EQ(d.files.blockOffsetK[j], c.files.blockOffsetK[i]);
        EXPECT_EQ(d.files.blockSizeK[j], c.files.blockSizeK[i]);
        EXPECT_EQ(d.files.dirIndex[j], c.files.dirIndex[i]);
        EXPECT_EQ(d.files.blockSerial[j], c.files.blockSerial[i]);
        EXPECT_EQ(d.files.diskIndex[j], c.files.diskIndex[i]);
        EXPECT_EQ(d.files.diskSubdir[j], c.files.diskSubdir[i]);
        EXPECT_EQ(d.files.state[j], c.files.state[i]);
        EXPECT_EQ(d.files.fileTime[j], c.files.fileTime[i]);
        EXPECT_EQ(d.files.fileDate[j], c.files.fileDate[i]);
        ++j;
    }
    // The dead row is already gone and every kept field survived, so re-encoding gives the
    // identical byte sequence.
    EXPECT_EQ(encoded(d), bytes);  // and back to the same bytes
}

TEST(CatalogCodec, DeadRowsAreNotWritten) {
    Catalog c;
    createDirectoryTable(c.dirs, 5);
    addDirectory(c.dirs, "C:\\");
    createFileTable(c.files, 20);
    for (int i = 0; i < 10; ++i) {
        recordLoggedFile(c.files, ("F" + std::to_string(i)).c_str(), 0, 0, false, 1, 1);
    }
    // Killing 3 of the 10 rows leaves 7, which shows each dead row is left out on its own, not
    // only a trailing run.
    for (int16_t row : {1, 4, 9}) killBlock(c.files, row);
    Catalog d;
    ASSERT_EQ(decodeCatalog(encoded(c), 0, 0, &d), DecodeOk);
    EXPECT_EQ(d.files.count, 7);
}

// The bytes of a catalog with its version word replaced.
std::vector<uint8_t> withVersion(int16_t version) {
    std::vector<uint8_t> bytes = encoded(richCatalog());
    // Bytes 12 and 13 hold the version word, right after the 12-byte magic.
    bytes[12] = static_cast<uint8_t>(version & 0xFF);
    bytes[13] = static_cast<uint8_t>((version >> 8) & 0xFF);
    return bytes;
}

TEST(CatalogCodec, Versions) {
    // Versions below 7 are out of date, including 0 and negative values. Every version from 7 up
    // is accepted, even those above the 101 the encoder writes.
    const std::pair<int16_t, int16_t> cases[] = {
        {6, DecodeOutOfDate}, {0, DecodeOutOfDate}, {-1, DecodeOutOfDate},
        {7, DecodeOk},        {101, DecodeOk},      {102, DecodeOk}, {32767, DecodeOk}};
    for (const auto& [version, result] : cases) {
        Catalog d;
        EXPECT_EQ(decodeCatalog(withVersion(version), 0, 0, &d), result) << version;
    }
    std::vector<uint8_t> bytes = encoded(richCatalog());
    bytes[0] = 'X';
    Catalog d;
    EXPECT_EQ(decodeCatalog(bytes, 0, 0, &d), DecodeNotCatalog);
    EXPECT_STREQ(decodeMessage(DecodeNotCatalog).title, "File Is Not A MORVANTA Plus Data File");
    EXPECT_STREQ(decodeMessage(DecodeOutOfDate).title, "Data File Is Out Of Date");
    // An empty input reports that it ends early, not that it is not a catalog.
    EXPECT_EQ(decodeCatalog(std::span<const uint8_t>(), 0, 0, &d), DecodeEndsEarly);
    const uint8_t other[] = {'M', 'Z'};
    // Two bytes that already differ from the magic give DecodeNotCatalog even though the input is
    // shorter than the magic.
    EXPECT_EQ(decodeCatalog(other, 0, 0, &d), DecodeNotCatalog);
}

TEST(CatalogCodec, CapacitiesAndOverrides) {
    // The file stores capacities of 50 files and 9 directories and holds 5 live rows and 3
    // directories.
    const std::vector<uint8_t> bytes = encoded(richCatalog());  // 3 dirs, 5 rows; 9 and 50
    struct Case {
        int16_t files, dirs, result, fileCap, dirCap;
    };
    // An override of 0 keeps the stored capacity, and a nonzero one replaces it. An override equal
    // to the live count still fits (5 rows, 3 directories), while one below it is refused.
    const Case cases[] = {
        {0, 0, DecodeOk, 50, 9},     {100, 20, DecodeOk, 100, 20},
        {5, 3, DecodeOk, 5, 3},      {4, 0, DecodeTooManyRows, 0, 0},
        {0, 2, DecodeTooManyDirectories, 0, 0},
    };
    for (const Case& c : cases) {
        Catalog d;
        ASSERT_EQ(decodeCatalog(bytes, c.files, c.dirs, &d), c.result) << c.files << "/" << c.dirs;
        if (c.result != DecodeOk) continue;
        EXPECT_EQ(d.files.capacity, c.fileCap);
        EXPECT_EQ(d.dirs.capacity, c.dirCap);
        // Overrides size the tables only; the setup record keeps the stored maxFiles.
        EXPECT_EQ(d.setup.maxFiles, 50);  // overrides are not stored
    }
    EXPECT_STREQ(decodeMessage(DecodeTooManyRows).title, "Not Enough Memory To Load File Data");
    EXPECT_STREQ(decodeMessage(DecodeTooManyDirectories).title,
                 "Not Enough Memory To Load Directory Data");
    // A catalog saved in a run with /F above its stored maxFiles.
    Catalog big = richCatalog();
    big.setup.maxFiles = 4;  // it holds 5 live rows
    Catalog d;
    // A stored capacity below the live rows is refused like a too-small override. An explicit
    // override of 50 lets the same bytes load.
    EXPECT_EQ(decodeCatalog(encoded(big), 0, 0, &d), DecodeTooManyRows);
    EXPECT_EQ(decodeCatalog(encoded(big), 50, 0, &d), DecodeOk);
}

// Offsets into the bytes of a small catalog built field by field.
struct Layout {
    std::vector<uint8_t> bytes;
    // Each member is the byte offset of one field in bytes, where a test patches a single value.
    size_t driveCount, maxFiles, diskCount, dirCount, pathLength, rowCount, nameLength,
        dirIndex, diskIndex, subdir, specCount, specLength;
};

// The bytes hold one drive, capacities of 10 files and 10 directories, one disk with 40 slot words
// of 5, a global list with the one mask "*.*", and the directory "C:\" with an empty local list.
// After those come nextSerial 9 and one row, "A.COM".
Layout smallLayout() {
    Layout l;
    std::vector<uint8_t>& v = l.bytes;
    putText(v, "TARNWICK.DAT");
    put16(v, 101);
    l.driveCount = v.size();
    put16(v, 1);
    put16(v, 2);
    for (int x : {0, 1, 0}) put16(v, x);
    l.maxFiles = v.size();
    for (int x : {10, 10, 1, 0, 0}) put16(v, x);
    put16(v, 0);  // compression list
    l.diskCount = v.size();
    put16(v, 1);
    put16(v, 700);
    for (int k = 0; k < 40; ++k) put16(v, 5);
    l.specCount = v.size();
    put16(v, 1);
    l.specLength = v.size();
    put16(v, 3);
    putText(v, "*.*");
    put16(v, 1);
    l.dirCount = v.size();
    put16(v, 1);
    l.pathLength = v.size();
    put16(v, 3);
    putText(v, "C:\\");
    put16(v, 0);
    l.rowCount = v.size();
    put16(v, 1);
    put16(v, 9);  // nextSerial
    put16(v, 0);
    l.nameLength = v.size();
    // The name length is a single byte, not a word.
    v.push_back(5);
    putText(v, "A.COM");
    put16(v, 0);
    put16(v, 1);
    l.dirIndex = v.size();
    put16(v, 0);
    put16(v, 8);
    put16(v, 0);
    l.diskIndex = v.size();
    put16(v, 0);
    l.subdir = v.size();
    // The row's disk subdirectory is a single byte (3 here), unlike the row's other fields.
    v.push_back(3);
    for (int x : {0x20, 1, 1}) put16(v, x);
    return l;
}

// Overwrites a little-endian word in place, so the layout offsets stay valid.
void set16(std::vector<uint8_t>& v, size_t at, int x) {
    v[at] = static_cast<uint8_t>(x & 0xFF);
    v[at + 1] = static_cast<uint8_t>((x >> 8) & 0xFF);
}

TEST(CatalogCodec, EachDamageHasItsOwnResult) {
    const Layout base = smallLayout();
    Catalog ok;
    ASSERT_EQ(decodeCatalog(base.bytes, 0, 0, &ok), DecodeOk);
    ASSERT_EQ(ok.files.count, 1);
    struct Case {
        const char* what;
        size_t at;
        int value;
        bool byte;
        int16_t result;
    };
    // The accepted ranges are traced here. Drive count runs 0..20 and disk count at most 200. Path
    // length runs up to 99 and name length 1..12. dirIndex must be below the directory count (1).
    // diskIndex must be below the disk count (1), or -1. subdir runs 0..39, or 0xFF.
    const Case cases[] = {
        {"drive count 21", base.driveCount, 21, false, DecodeBadDriveCount},
        {"drive count -1", base.driveCount, -1, false, DecodeBadDriveCount},
        {"maxFiles -1", base.maxFiles, -1, false, DecodeBadCapacity},
        {"disk count 201", base.diskCount, 201, false, DecodeBadDiskCount},
        {"disk count -2", base.diskCount, -2, false, DecodeBadDiskCount},
        {"directory count -1", base.dirCount, -1, false, DecodeBadCount},
        {"path length 100", base.pathLength, 100, false, DecodeBadPath},
        {"path length -1", base.pathLength, -1, false, DecodeBadPath},
        {"row count -1", base.rowCount, -1, false, DecodeBadCount},
        {"name length 0", base.nameLength, 0, true, DecodeBadName},
        {"name length 13", base.nameLength, 13, true, DecodeBadName},
        {"dirIndex 1", base.dirIndex, 1, false, DecodeBadDirIndex},
        {"dirIndex -1", base.dirIndex, -1, false, DecodeBadDirIndex},
        {"diskIndex 1", base.diskIndex, 1, false, DecodeBadDiskIndex},
        {"diskIndex -2", base.diskIndex, -2, false, DecodeBadDiskIndex},
        {"diskSubdir 40", base.subdir, 40, true, DecodeBadSubdir},
        {"diskSubdir 0xFE", base.subdir, 0xFE, true, DecodeBadSubdir},
        {"diskIndex -1 is none", base.diskIndex, -1, false, DecodeOk},
        {"diskSubdir 0xFF is none", base.subdir, 0xFF, true, DecodeOk},
        {"diskSubdir 39", base.subdir, 39, true, DecodeOk},
        {"path length 99 runs past the end", base.pathLength, 99, false, DecodeEndsEarly},
        // A list count above 12 stops that list; the reader goes on where it stands,
        // here reading the mask's length word as the directory count.
        // (3 directories; then "*." as a path length.)
        {"list count 13", base.specCount, 13, false, DecodeBadPath},
        // A text length of 20 stops the list; "*." is then read as the directory count.
        {"text length 20", base.specLength, 20, false, DecodeTooManyDirectories},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = base.bytes;
        if (c.byte) {
            bytes[c.at] = static_cast<uint8_t>(c.value);
        } else {
            set16(bytes, c.at, c.value);
        }
        // The target is pre-filled with the rich catalog. Comparing its encoding before and after
        // then shows a refused decode changed nothing.
        Catalog d = richCatalog();
        const std::vector<uint8_t> before = encoded(d);
        const int16_t result = decodeCatalog(bytes, 0, 0, &d);
        EXPECT_EQ(result, c.result) << c.what;
        if (result != DecodeOk) {
            EXPECT_EQ(encoded(d), before) << c.what << ": a refused file changes nothing";
            const DecodeMessage m = decodeMessage(result);
            EXPECT_GT(std::strlen(m.title), 0u) << c.what;
        }
    }
    EXPECT_STREQ(decodeMessage(DecodeEndsEarly).title, "Data File Is Damaged");
    EXPECT_STREQ(decodeMessage(DecodeEndsEarly).second, "The Data File Ends Too Early");
    // Every damage code has its own reason.
    std::set<std::string> reasons;
    // The damage codes run downward from DecodeEndsEarly to DecodeBadCapacity. The set's size
    // equals their count only if every second line is distinct.
    for (int16_t code = DecodeEndsEarly; code >= DecodeBadCapacity; --code) {
        reasons.insert(decodeMessage(code).second);
    }
    EXPECT_EQ(reasons.size(), static_cast<size_t>(DecodeEndsEarly - DecodeBadCapacity + 1));
}

// Every promise a decoded catalog keeps, and operations on it run without harm.
void expectConsistent(Catalog& c, const std::string& what) {
    // These ranges match the limits traced in EachDamageHasItsOwnResult. A decoded catalog must
    // stay within them.
    EXPECT_GE(c.setup.sourceDriveCount, 0) << what;
    EXPECT_LE(c.setup.sourceDriveCount, 20) << what;
    EXPECT_GE(c.disks.diskCount, 0) << what;
    EXPECT_LE(c.disks.diskCount, 200) << what;
    EXPECT_LE(c.dirs.count, c.dirs.capacity) << what;
    EXPECT_LE(c.files.count, c.files.capacity) << what;
    for (const FileSpecList* list : {&c.setup.compressionSpecs, &c.dirs.globalSpecs}) {
        EXPECT_LE(list->count, 12) << what;
    }
    for (int16_t i = 0; i < c.dirs.count; ++i) {
        EXPECT_LT(c.dirs.paths[i].size(), 100u) << what;
        EXPECT_LE(c.dirs.localSpecs[i].count, 12) << what;
        for (int16_t k = 0; k < c.dirs.localSpecs[i].count; ++k) {
            EXPECT_LE(c.dirs.localSpecs[i].specs[k].size(), 19u) << what;
        }
    }
    for (int16_t i = 0; i < c.files.count; ++i) {
        // strnlen is bounded by the buffer size, so a name without a terminator is measured
        // without reading past its buffer.
        const size_t length = strnlen(c.files.name[i].data(), NameBufferSize);
        EXPECT_GE(length, 1u) << what;
        EXPECT_LE(length, 12u) << what;
        EXPECT_GE(c.files.dirIndex[i], 0) << what;
        EXPECT_LT(c.files.dirIndex[i], c.dirs.count) << what;
        EXPECT_TRUE(c.files.diskIndex[i] == -1 ||
                    (c.files.diskIndex[i] >= 0 && c.files.diskIndex[i] < c.disks.diskCount))
            << what;
        EXPECT_TRUE(c.files.diskSubdir[i] >= -1 && c.files.diskSubdir[i] <= 39) << what;
        // These calls use each row's indexes into the directory and disk tables. They run only to
        // show a decoded catalog can be worked on; their results are not checked.
        fileSelected(c.dirs, rowName(c.files, i), c.files.dirIndex[i]);
        if (c.files.diskIndex[i] >= 0) {
            releaseSubdirSlot(c.disks, c.files.diskIndex[i], c.files.diskSubdir[i]);
        }
    }
    for (uint16_t flag : {ToAdd, Query, ToRestore, BackedUp}) countFiles(c.files, flag);
    totalK(c.files);
    sortedPaths(c.dirs);
    std::string report;
    printSpecs(c.dirs, &report);
    std::vector<uint8_t> again;
    encodeCatalog(c, &again);
}

TEST(CatalogCodec, CutAtEveryLengthIsRefusedCleanly) {
    const std::vector<uint8_t> bytes = encoded(richCatalog());
    // This is the encoding of an untouched default Catalog. Each cut decode must leave its target
    // equal to it.
    const std::vector<uint8_t> sentinel = encoded(Catalog());
    // Every proper prefix is tried, including cuts inside the magic. Those still report
    // DecodeEndsEarly, because the bytes present match.
    for (size_t length = 0; length < bytes.size(); ++length) {
        Catalog d;
        const int16_t result =
            decodeCatalog(std::span<const uint8_t>(bytes.data(), length), 0, 0, &d);
        EXPECT_EQ(result, DecodeEndsEarly) << "cut at " << length;
        EXPECT_EQ(encoded(d), sentinel) << "cut at " << length;
    }
}

TEST(CatalogCodec, FlippedAtEveryByteDecodesConsistentlyOrIsRefused) {
    const std::vector<uint8_t> bytes = encoded(richCatalog());
    int refused = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        // Each byte is damaged four ways: all bits, the lowest, the highest, and bit 4.
        for (uint8_t mask : {0xFF, 0x01, 0x80, 0x10}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] ^= mask;
            Catalog d;
            const std::vector<uint8_t> before = encoded(d);
            const std::string what = "byte " + std::to_string(at) + " ^ " + std::to_string(mask);
            const int16_t result = decodeCatalog(damaged, 0, 0, &d);
            // An accepted damaged file must still keep every range, and a refused one must leave
            // the target as it was.
            if (result == DecodeOk) {
                expectConsistent(d, what);
            } else {
                ++refused;
                EXPECT_EQ(encoded(d), before) << what;
            }
            // Stops at the first failing case, so one fault is not reported again for every later
            // byte.
            if (HasFailure()) return;
        }
    }
    // At least one flip must be refused, so that the loop does more than re-check accepted files.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace catalog
