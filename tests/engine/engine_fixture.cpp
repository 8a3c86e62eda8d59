// engine_fixture.cpp - drives, operator, runs and disk checks of the engine's tests.
#include "tests/engine/engine_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "engine/backup.h"
#include "engine/logging.h"
#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"

namespace engine_test {
namespace {

// ASCII letters only are raised; every other byte is kept, so "docs/ré.txt" keeps its non-ASCII
// bytes as they are.
std::string upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// "Please Insert Disk No 3 And Press <ENTER>" -> 3 for the prefix "Please Insert Disk No ".
int numberAfter(const std::string& text, const std::string& prefix) {
    // A text without the prefix gives 0, which callers read as "not this prompt"; atoi stops at
    // the first non-digit, so "3 And Press <ENTER>" yields 3.
    if (text.compare(0, prefix.size(), prefix) != 0) return 0;
    return std::atoi(text.c_str() + prefix.size());
}

// The blank prompt carries its number after "(No ", e.g. "Please Insert Blank Disk (No 2" gives 2;
// the two prefixes differ from their 15th character, so neither matches the other's prompts.
constexpr const char* BlankPrompt = "Please Insert Blank Disk (No ";
constexpr const char* DiskPrompt = "Please Insert Disk No ";

// The sub-directory's room on a fresh disk with n sub-directories.
int16_t freshRoom(int n, int subdir) {
    // Used by checkDisks: with 3 sub-directories, 0 and 1 start with 30 slots and 2 with
    // LastSubdirSlots; with 40, every one but the last starts with 14.
    if (subdir == n - 1) return media::LastSubdirSlots;
    return n == 40 ? 14 : 30;
}

}  // namespace

// Repeating words make text that compresses; byte i takes word character (i*7 + i/61 + seed) mod
// the length without the closing NUL, so i=0, seed 0 gives 't', and another seed shifts the whole
// pattern for a same-sized but different version.
Bytes textBytes(size_t n, unsigned seed) {
    static const char words[] = "the quick brown fox jumps over the lazy dog; backup disks hold blocks\n";
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(words[(i * 7 + i / 61 + seed) % (sizeof words - 1)]);
    return bytes;
}

// The same seed always gives the same bytes; each byte is the low eight bits of one generator
// output, so the data is noise that does not compress.
Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

// The test name plus a random number keeps each test's folders apart; drive A is the floppy shelf
// formatted at formatK_, C the source tree and D the work folder, and every box the engine shows
// is answered by operate.
void EngineTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / (std::string("morvanta_engine_") + info->test_suite_name() + "_" +
                                        info->name() + "_" + std::to_string(std::random_device{}()));
    c = root / "c";
    shelf = root / "shelf";
    work = root / "work";
    fs::create_directories(c);
    fs::create_directories(shelf);
    fs::create_directories(work);
    const std::string drives = "A=floppy:" + shelf.string() + ":" + std::to_string(formatK_) +
                               ";C=" + c.string() + ";D=" + work.string();
    std::string error;
    ASSERT_EQ(dos::loadDriveTable(drives.c_str(), work.string(), &error), 0) << error;
    dos::setCriticalErrorHandler(nullptr);
    catalog::createDirectoryTable(cat.dirs, 300);
    catalog::createFileTable(cat.files, 4000);
    screen.answer = [this](test_support::Box box, const std::string& text) { return operate(box, text); };
}

// The handler is cleared because tests install lambdas that capture their own locals; errors
// removing the folders are ignored.
void EngineTest::TearDown() {
    dos::setCriticalErrorHandler(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// "docs/report.doc" becomes "C:\DOCS\REPORT.DOC".
std::string EngineTest::dosPath(const std::string& relative) {
    std::string path = "C:\\" + upper(relative);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Each put is stamped two seconds after the previous one, the step DOS times can hold: the first
// at 10:00:02, the 1800th at 11:00:00. The inner scope closes the stream before the time is set,
// and versions_ keys the bytes by path and packed date<<16|time so checkDisks can find the version
// a block header names.
void EngineTest::put(const std::string& relative, const Bytes& bytes) {
    fs::create_directories((c / relative).parent_path());
    {
        std::ofstream out(c / relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const int seconds = 2 * ++writes_;
    const dos::DosStamp stamp = dos::packStamp(2020, 1, 1, 10 + seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Set on the host file: a hidden file's DOS name is a made-up one.
    const auto hostTime = std::chrono::sys_seconds(std::chrono::seconds(dos::hostTimeFromStamp(stamp)));
    fs::last_write_time(c / relative, std::chrono::file_clock::from_sys(hostTime));
    versions_[{dosPath(relative), uint32_t{stamp.date} << 16 | stamp.time}] = bytes;
}

// remove_all also takes a folder and its contents.
void EngineTest::remove(const std::string& relative) { fs::remove_all(c / relative); }

void EngineTest::log() { engine::relogAllDrives(cat, screen); }

// The engine's code comes back as is; the tests read 0 as a finished run and -1 as one refused or
// stopped.
int16_t EngineTest::backup() { return engine::startBackup(work_); }

// A slash at index 2 means the root, kept with its backslash as "C:\"; "C:\UTIL\WHOLE.DAT" looks
// up "C:\UTIL" and name "WHOLE.DAT". Only a row at offset 0K counts, so the file's first block is
// found; -1 when there is none.
int16_t EngineTest::firstRow(const std::string& path) const {
    const size_t slash = path.rfind('\\');
    const std::string directory = slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
    const int16_t dir = catalog::findDirectory(cat.dirs, directory);
    for (int16_t i = 0; i < cat.files.count; ++i) {
        if (cat.files.blockOffsetK[i] == 0 && cat.files.dirIndex[i] == dir &&
            path.substr(slash + 1) == catalog::rowName(cat.files, i))
            return i;
    }
    return -1;
}

// Walks the file's rows from its first block; a path with no row gives an empty list.
std::vector<uint16_t> EngineTest::statesOf(const std::string& path) const {
    std::vector<uint16_t> states;
    for (int16_t i = firstRow(path); i >= 0; i = catalog::nextRowOfFile(cat.files, i))
        states.push_back(cat.files.state[i]);
    return states;
}

// An unknown number gives an empty name.
std::string EngineTest::diskName(int number) const {
    auto found = setDisks.find(number);
    return found == setDisks.end() ? std::string() : found->second;
}

// The invalidate makes the next access read the disk just put in the drive.
void EngineTest::insertDisk(int number) {
    ASSERT_EQ(dos::shelfInsert(DriveA, diskName(number)), 0) << "disk " << number;
    dos::floppyInvalidate(DriveA);
}

std::vector<int> EngineTest::askedDisks() const {
    std::vector<int> numbers;
    for (const std::string& text : screen.texts(test_support::Box::Prompt))
        if (int n = numberAfter(text, DiskPrompt)) numbers.push_back(n);
    return numbers;
}

// Numbers come in the order the prompts were shown, repeats kept, so a refused blank disk shows as
// {1, 1}.
std::vector<int> EngineTest::blankDisksAsked() const {
    std::vector<int> numbers;
    for (const std::string& text : screen.texts(test_support::Box::Prompt))
        if (int n = numberAfter(text, BlankPrompt)) numbers.push_back(n);
    return numbers;
}

// A beforeAnswer result other than 1 is returned unchanged; 1 falls through to the default.
// pendingBlank_ remembers the blank disk's number because the "Disk Is Not Blank" error carries
// none, so its replacement takes the same number. Any other hardware-error box fails the test.
int16_t EngineTest::operate(test_support::Box box, const std::string& text) {
    if (beforeAnswer) {
        const int16_t answer = beforeAnswer(box, text);
        if (answer != 1) return answer;
    }
    std::string name;
    if (box == test_support::Box::Prompt && numberAfter(text, BlankPrompt) > 0) {
        pendingBlank_ = numberAfter(text, BlankPrompt);
        EXPECT_EQ(dos::shelfNew(DriveA, formatK_, &name), 0);
        setDisks[pendingBlank_] = name;
    } else if (box == test_support::Box::HardwareError && text.find("Disk Is Not Blank") == 0) {
        EXPECT_EQ(dos::shelfNew(DriveA, formatK_, &name), 0);
        setDisks[pendingBlank_] = name;
    } else if (box == test_support::Box::Prompt && numberAfter(text, DiskPrompt) > 0) {
        insertDisk(numberAfter(text, DiskPrompt));
    } else if (box == test_support::Box::HardwareError) {
        ADD_FAILURE() << "unexpected hardware-error box: " << text;
        return -1;
    }
    return 0;
}

// Each catalogued disk is inserted and its block files collected, then every backed-up row of that
// disk must claim exactly one of them and restore to the bytes of its recorded version; files no
// row claims, wrong slot counts or negative free space fail the disk.
void EngineTest::checkDisks() {
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    std::string inserted;
    for (const dos::ShelfDisk& disk : disks)
        if (disk.inserted) inserted = disk.name;
    const catalog::FileTable& files = cat.files;

    for (int number = 1; number <= cat.disks.diskCount; ++number) {
        SCOPED_TRACE("disk " + std::to_string(number));
        insertDisk(number);
        std::set<std::pair<int, int32_t>> unclaimed;
        std::map<int, int> filesIn;
        int subdirs = 0;
        // The count is one past the highest-numbered sub-directory folder present.
        for (int s = 0; s < media::MaxSubdirs; ++s) {
            if (fs::is_directory(shelf / diskName(number) / std::to_string(s))) subdirs = s + 1;
        }
        media::forEachBlockFile("A:", [&](const std::string& path) {
            // A path such as "A:\3\17" gives sub-directory 3 by skipping "A:\" and serial 17 after
            // its last backslash.
            const int s = std::atoi(path.c_str() + 3);
            unclaimed.insert({s, std::atoi(path.c_str() + path.rfind('\\') + 1)});
            ++filesIn[s];
        });
        for (int16_t row = 0; row < files.count; ++row) {
            if (files.blockOffsetK[row] == -1 || files.diskIndex[row] != number - 1 ||
                !(files.state[row] & catalog::BackedUp))
                continue;
            const int16_t subdir = catalog::rowDiskSubdir(files, row);
            const std::string source = catalog::rowPath(cat, row);
            SCOPED_TRACE(source + " at " + std::to_string(files.blockOffsetK[row]) + "K");
            ASSERT_GE(subdir, 0);
            ASSERT_LT(subdir, media::MaxSubdirs);
            // erase gives 1 only once per file, so two rows naming one block file fail here.
            EXPECT_EQ(unclaimed.erase({subdir, files.blockSerial[row]}), 1u) << "block file missing";
            const std::string block = media::blockFilePath(DriveA, subdir, files.blockSerial[row]);
            dos::Stream stream;
            ASSERT_EQ(dos::streamOpen(&stream, block.c_str(), "rb"), 0);
            media::BlockHeader header;
            ASSERT_EQ(media::readBlockHeader(&stream, &header), 0);
            dos::streamClose(&stream);
            EXPECT_EQ(std::string(header.sourcePath), source);
            const int32_t offset = int32_t{files.blockOffsetK[row]} * 1024;
            EXPECT_EQ(header.blockOffset, offset);
            // An older copy, to be replaced or removed.
            if (files.state[row] & (catalog::ToAdd | catalog::ToDelete)) continue;
            // (The row's stamp is that of the last logging: after a restore of a file
            // changed since its backup it is newer than the block's, until the next pass.)
            auto version = versions_.find({source, uint32_t{header.fileDate} << 16 | header.fileTime});
            ASSERT_NE(version, versions_.end()) << "no such version was written";
            const Bytes& whole = version->second;
            // Bounds are clipped to the file's length: a 600K file's block at 600K gives from = to
            // = 614400, and the assert below then allows any restored length up to 614400;
            // otherwise the length must be exactly to.
            const size_t from = std::min<size_t>(static_cast<size_t>(offset), whole.size());
            const size_t to = std::min<size_t>(from + size_t{1024} * static_cast<size_t>(files.blockSizeK[row]), whole.size());
            // The old temporary is removed so the block is restored into a new file.
            fs::remove(work / "CHECK.TMP");
            ASSERT_EQ(media::restoreBlock(io, "D:\\CHECK.TMP", block.c_str()),
                      0);
            const Bytes restored = readHost(work / "CHECK.TMP");
            // A block past the end of its file (the last K of a file of whole blocks)
            // holds nothing, and restored alone into a new file it leaves it empty.
            ASSERT_EQ(restored.size(), from == to ? std::min(restored.size(), to) : to) << "restored block length";
            EXPECT_TRUE(std::equal(whole.begin() + static_cast<long>(from), whole.begin() + static_cast<long>(to),
                                   restored.begin() + static_cast<long>(from)))
                << "block bytes differ";
        }
        EXPECT_TRUE(unclaimed.empty()) << unclaimed.size() << " block files belong to no row";
        for (int s = 0; s < subdirs; ++s)
            EXPECT_EQ(cat.disks.subdirSlots[number - 1][s] + filesIn[s], freshRoom(subdirs, s)) << "sub-directory " << s;
        EXPECT_GE(cat.disks.diskFreeK[number - 1], 0);
    }
    fs::remove(work / "CHECK.TMP");
    // Whatever disk was in the drive before the check is put back.
    if (!inserted.empty()) dos::shelfInsert(DriveA, inserted);
    dos::floppyInvalidate(DriveA);

    // The cached counts equal a fresh count.
    catalog::FileTable fresh = cat.files;
    catalog::invalidateCounters(fresh);
    const catalog::FileCounters& cached = cat.files.counters;
    for (auto [flag, value] : {std::pair{catalog::ToAdd, cached.toAdd}, {catalog::Query, cached.query},
                               {catalog::ToRestore, cached.toRestore}, {catalog::BackedUp, cached.backedUp}})
        if (value >= 0) {
            EXPECT_EQ(value, catalog::countFiles(fresh, flag)) << "flag " << flag;
        }
    if (cached.totalK >= 0) {
        EXPECT_EQ(cached.totalK, catalog::totalK(fresh));
    }
}

std::string EngineTest::toolsDir() { return MORVANTA_TOOLS_DIR; }

// mvpull runs once per disk in a fresh "restored" folder mapped as C, its errors appended to
// mvpull.err; any non-zero exit fails the test. The result is keyed by host relative path.
std::map<std::string, Bytes> EngineTest::restoreWithTool() {
    const fs::path target = root / "restored";
    fs::remove_all(target);
    fs::create_directories(target);
    const std::string tool = std::string(MORVANTA_TOOLS_DIR) + "/mvpull";
    const std::string drives = "A=floppy:" + shelf.string() + ":" + std::to_string(formatK_) + ";C=" + target.string();
    for (int number = 1; number <= cat.disks.diskCount; ++number) {
        insertDisk(number);
        const std::string command = "cd '" + root.string() + "' && MORVANTA_DRIVES='" + drives + "' '" + tool +
                                    "' A: '*.*' >/dev/null 2>>'" + (root / "mvpull.err").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::map<std::string, Bytes> found;
    for (const auto& entry : fs::recursive_directory_iterator(target))
        if (entry.is_regular_file()) found[fs::relative(entry.path(), target).string()] = readHost(entry.path());
    return found;
}

// The DOS stamp is read through findFirst with hidden and system included; a file whose stamp
// matches no recorded version is skipped without failing, and checked collects the paths compared.
void EngineTest::expectFilesMatchTheirVersions(std::vector<std::string>* checked) {
    for (const auto& entry : fs::recursive_directory_iterator(c)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        const std::string path = dosPath(fs::relative(entry.path(), c).string());
        dos::FindData found;
        if (dos::findFirst(path.c_str(), dos::AttrHidden | dos::AttrSystem, &found) != 0) continue;
        auto version = versions_.find({path, uint32_t{found.stamp.date} << 16 | found.stamp.time});
        if (version == versions_.end()) continue;
        EXPECT_TRUE(readHost(entry.path()) == version->second) << path << " differs from its version";
        if (checked != nullptr) checked->push_back(path);
    }
}

// Names starting with a dot are skipped and their folders not entered, and .BAK files are left
// out; keys are upper-cased relative paths with host separators, the form restoreWithTool's keys
// are compared in.
std::map<std::string, Bytes> EngineTest::selectedSourceFiles() const {
    std::map<std::string, Bytes> selected;
    for (auto it = fs::recursive_directory_iterator(c); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name[0] == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink() || !it->is_regular_file()) continue;
        const std::string upperName = upper(name);
        if (upperName.size() > 4 && upperName.compare(upperName.size() - 4, 4, ".BAK") == 0) continue;
        selected[upper(fs::relative(it->path(), c).string())] = readHost(it->path());
    }
    return selected;
}

// Six 290K files fill three disks, two to a disk; the cleared boxes and messages leave later
// asserts seeing only the next run.
void EngineTest::backUpSixFiles() {
    for (char name = 'A'; name <= 'F'; ++name)
        put(std::string(1, name) + ".BIN", randomBytes(290 * 1024, static_cast<unsigned>(name)));
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_EQ(cat.disks.diskCount, 3);
    screen.boxes.clear();
    screen.messages.clear();
}

}  // namespace engine_test
