// mvcat and mvpull on a backup disk written by the block-file code: listing, restoring by
// file spec, usage texts, stored paths that must not be written, and files in the
// numbered sub-directories that are no block files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "media/blockfile.h"
#include "media/lzw.h"
#include "media_fixture.h"

namespace media_test {
namespace {

constexpr uint16_t Time = (9 << 11) | (30 << 5);  // 09:30:00
constexpr uint16_t Date = (40 << 9) | (2 << 5) | 29;  // 2020-02-29

struct RunResult {
    int exitCode;
    std::string out, err;
};

class ToolsTest : public MediaFixture {
protected:
    void SetUp() override {
        MediaFixture::SetUp();
        insertBlankDisk(1440);
        ASSERT_EQ(dos::makeDirectory("A:\\0"), 0);
        ASSERT_EQ(dos::makeDirectory("A:\\1"), 0);
        writeHostFile("AUTOEXEC.BAT", textBytes(300));
        writeHostFile("DOS/AUTOEXEC.BAT", textBytes(400));
        writeHostFile("DOS/SUB/X.EXE", randomBytes(2000));
        writeHostFile("UTIL/EDIT.EXE", textBytes(700 * 1024));
        writeHostFile("README.TXT", textBytes(50));
        originals["AUTOEXEC.BAT"] = readHostFile(root / "c" / "AUTOEXEC.BAT");
        originals["DOS/AUTOEXEC.BAT"] = readHostFile(root / "c" / "DOS/AUTOEXEC.BAT");
        originals["DOS/SUB/X.EXE"] = readHostFile(root / "c" / "DOS/SUB/X.EXE");
        originals["UTIL/EDIT.EXE"] = readHostFile(root / "c" / "UTIL/EDIT.EXE");
        block("C:\\AUTOEXEC.BAT", "A:\\0\\1", 0, 300 * 1024, 0);
        block("C:\\DOS\\AUTOEXEC.BAT", "A:\\0\\2", 0, 300 * 1024, 1);
        block("C:\\DOS\\SUB\\X.EXE", "A:\\0\\3", 0, 300 * 1024, 1);
        block("C:\\UTIL\\EDIT.EXE", "A:\\1\\4", 307200, 307200, 1);
        block("C:\\UTIL\\EDIT.EXE", "A:\\0\\5", 0, 307200, 1);
        block("C:\\UTIL\\EDIT.EXE", "A:\\1\\6", 614400, 102400, 0);
        block("C:\\README.TXT", "A:\\1\\7", 0, 1024, 0);
        for (const char* name : {"AUTOEXEC.BAT", "DOS", "UTIL"}) fs::remove_all(root / "c" / name);
    }

    void block(const char* source, const char* blockPath, int32_t offset, int32_t length, int16_t compress) {
        media::BlockFileIo io{.codec = {}, .compressionCutoff = 0};
        const media::BlockToWrite what{.sourcePath = source, .blockPath = blockPath, .fileTime = Time, .fileDate = Date,
                                       .compress = compress != 0, .offset = offset, .length = length};
        ASSERT_GE(media::writeBlock(io, what), -2);
    }

    RunResult run(const std::string& program, const std::string& args) {
        std::string binary = std::string(MORVANTA_TOOLS_DIR) + "/" + program;
        std::string drives = "A=floppy:" + (root / "shelf").string() + ";C=" + (root / "c").string();
        std::string command = "cd '" + root.string() + "' && MORVANTA_DRIVES='" + drives + "' '" + binary +
                              "' " + args + " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        // std::system gives the child's exit code in the second byte of its status.
        RunResult result{(status >> 8) & 0xFF, readText("out.txt"), readText("err.txt")};
        return result;
    }

    std::string readText(const char* name) {
        std::vector<uint8_t> bytes = readHostFile(root / name);
        return std::string(bytes.begin(), bytes.end());
    }

    // A block file written by hand into sub-directory 1 of the disk: the stored path,
    // the fixture's stamp, the offset, length and compressed byte, then the data.
    void rawBlock(int serial, const std::string& path, int32_t offset, int32_t length, uint8_t compressed,
                  const std::string& data) {
        std::string bytes;
        bytes += static_cast<char>(path.size());
        bytes += '\0';
        bytes += path;
        for (uint32_t field : {uint32_t{Time} | uint32_t{Date} << 16, static_cast<uint32_t>(offset),
                               static_cast<uint32_t>(length)})
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>(field >> (8 * i));
        bytes += static_cast<char>(compressed);
        bytes += data;
        std::ofstream(root / "shelf" / "DISK01" / "1" / std::to_string(serial), std::ios::binary) << bytes;
    }

    // Every file and folder below the folder (type, size and bytes), by relative path,
    // leaving out the tools' output files and the folders named.
    std::map<std::string, std::string> snapshot(const fs::path& folder, const std::vector<std::string>& without = {}) {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = fs::relative(it->path(), folder).string();
            if (std::find(without.begin(), without.end(), relative) != without.end()) {
                it.disable_recursion_pending();
                continue;
            }
            if (relative == "out.txt" || relative == "err.txt") continue;
            if (it->is_symlink()) files[relative] = "link " + fs::read_symlink(it->path()).string();
            else if (it->is_directory()) files[relative] = "folder";
            else if (it->is_regular_file()) files[relative] = readText(fs::relative(it->path(), root).c_str());
            else files[relative] = "other";
        }
        return files;
    }

    static int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

    std::map<std::string, std::vector<uint8_t>> originals;
};

TEST_F(ToolsTest, MvcatListsEveryBlockInDiskOrder) {
    RunResult result = run("mvcat", "A:");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "C:\\AUTOEXEC.BAT\nC:\\DOS\\AUTOEXEC.BAT\nC:\\DOS\\SUB\\X.EXE\nC:\\UTIL\\EDIT.EXE\n"
              "C:\\UTIL\\EDIT.EXE\nC:\\UTIL\\EDIT.EXE\nC:\\README.TXT\n");
}

TEST_F(ToolsTest, UsageTextsExitWithZero) {
    for (auto [program, args] : {std::pair{"mvcat", ""}, {"mvcat", "A: B:"}, {"mvpull", ""}, {"mvpull", "A:"}}) {
        RunResult result = run(program, args);
        EXPECT_EQ(result.exitCode, 0) << program << " " << args;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("Version 1.01\n\nUsage: "), std::string::npos) << result.err;
    }
    EXPECT_EQ(run("mvpull", "").err,
              "MVPULL - Restore Command For MORVANTA Plus Backup Disks\n"
              "Part Of The MORVANTA Plus Hard Disk Backup System\nVersion 1.01\n\n"
              "Usage: MVPULL <Backup Drive> <File Spec> ...\n\n"
              "For Example: MVPULL B: *.EXE *.SYS C:\\AUTOEXEC.BAT\n");
}

TEST_F(ToolsTest, MvpullRestoresMatchingFilesWholeWithTheirStamps) {
    RunResult result = run("mvpull", "A: '*.exe'");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "C:\\DOS\\SUB\\X.EXE\nC:\\UTIL\\EDIT.EXE\nC:\\UTIL\\EDIT.EXE\nC:\\UTIL\\EDIT.EXE\n");
    EXPECT_EQ(readHostFile(root / "c" / "UTIL/EDIT.EXE"), originals["UTIL/EDIT.EXE"]);
    EXPECT_EQ(readHostFile(root / "c" / "DOS/SUB/X.EXE"), originals["DOS/SUB/X.EXE"]);
    EXPECT_FALSE(fs::exists(root / "c" / "AUTOEXEC.BAT"));
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("C:\\UTIL\\EDIT.EXE", 0, &found), 0);
    EXPECT_EQ(found.stamp.time, Time);
    EXPECT_EQ(found.stamp.date, Date);
    EXPECT_EQ(found.attributes & dos::AttrArchive, 0);
}

TEST_F(ToolsTest, MvpullSpecificationsWithADirectoryNameItExactly) {
    EXPECT_EQ(run("mvpull", "A: 'C:\\AUTOEXEC.BAT'").out, "C:\\AUTOEXEC.BAT\n");
    EXPECT_FALSE(fs::exists(root / "c" / "DOS"));
    EXPECT_EQ(run("mvpull", "A: 'c:\\dos\\*.*'").out, "C:\\DOS\\AUTOEXEC.BAT\n");
    EXPECT_EQ(readHostFile(root / "c" / "DOS/AUTOEXEC.BAT"), originals["DOS/AUTOEXEC.BAT"]);
    EXPECT_FALSE(fs::exists(root / "c" / "DOS/SUB"));
    // A block matching two specifications is restored once.
    EXPECT_EQ(run("mvpull", "A: README.TXT '*.TXT'").out, "C:\\README.TXT\n");
    // Specifications that match no block of the disk are no success.
    const RunResult none = run("mvpull", "A: 'C:\\My Documents\\*.*' copyright");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "MVPULL: No Block File On The Disk Matches\n");
}

TEST_F(ToolsTest, HostileStoredPathsAreNeverWritten) {
    // Block files whose stored paths climb out of the drive, name an unmapped drive or
    // are no DOS paths at all.
    const char* hostile[] = {"C:\\..\\..\\ESCAPE.TXT", "C:\\DOS\\..\\..\\..\\UP.TXT", "Q:\\X.TXT",
                             "C:\\BAD|NAME.TXT", "..\\REL.TXT"};
    int serial = 100;
    for (const char* path : hostile) {
        std::string bytes(1, static_cast<char>(std::strlen(path)));
        bytes += '\0';
        bytes += path;
        bytes.append("\0\0\0\0\0\0\0\0\x05\0\0\0\0evil!", 18);  // stamp, offset, length, stored
        std::ofstream(root / "shelf" / "DISK01" / "1" / std::to_string(serial++), std::ios::binary) << bytes;
    }
    RunResult result = run("mvpull", "A: '*.*'");
    EXPECT_EQ(result.exitCode, 1);
    std::istringstream lines(result.err);
    std::string line;
    int skipped = 0;
    while (std::getline(lines, line)) ++skipped;
    EXPECT_EQ(skipped, 5) << result.err;
    EXPECT_EQ(result.out.find("ESCAPE"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "ESCAPE.TXT"));
    EXPECT_FALSE(fs::exists(root / "UP.TXT"));
    EXPECT_FALSE(fs::exists(root.parent_path() / "ESCAPE.TXT"));
    EXPECT_TRUE(fs::exists(root / "c" / "README.TXT"));  // the honest blocks still restore
}

// Stored paths that name the drive being read, a drive the user did not map (the start
// folder's drive of its own), or that are no file path: nothing outside drive C: changes,
// one line each on standard error, exit code 1.
TEST_F(ToolsTest, BlocksAreRestoredOnlyOntoDrivesTheUserMapped) {
    std::ofstream(root / "shelf" / "DISK01" / "TARNWICK.1");
    const char* refused[] = {"A:\\0\\3", "A:\\TARNWICK.1", "D:\\OUT.TXT", "C:\\DOS/X.TXT", "C:\\DOS\\", "C:\\"};
    int serial = 100;
    for (const char* path : refused) rawBlock(serial++, path, 0, 5, 0, "evil!");
    const auto before = snapshot(root, {"c"});
    RunResult result = run("mvpull", "A: '*.*' 3 TARNWICK.1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(lineCount(result.err), 6) << result.err;
    EXPECT_EQ(snapshot(root, {"c"}), before);
    EXPECT_FALSE(fs::exists(root / "c" / "DOS" / "X.TXT"));
    EXPECT_EQ(readHostFile(root / "c" / "UTIL/EDIT.EXE"), originals["UTIL/EDIT.EXE"]);
}

// Headers no backup writes: a negative offset, an offset near 2 GB, a compressed block
// that expands far beyond its length. The existing file is untouched, nothing grows
// beyond the header's length, and each is reported.
TEST_F(ToolsTest, ImpossibleHeadersWriteNothing) {
    writeHostFile("KEEP.TXT", textBytes(3000));
    const auto kept = readHostFile(root / "c" / "KEEP.TXT");
    rawBlock(100, "C:\\KEEP.TXT", -1024, 1024, 0, "x");
    rawBlock(101, "C:\\KEEP.TXT", INT32_MAX - 10, 5, 0, "abcde");
    media::LzwCodec codec;
    std::vector<uint8_t> zeros(4 << 20), stream;
    ASSERT_GE(media::compressBuffer(codec, zeros.data(), zeros.size(), static_cast<uint32_t>(zeros.size()), &stream,
                                    false),
              0);
    rawBlock(102, "C:\\BOMB.TXT", 0, 300 * 1024, 1, std::string(stream.begin(), stream.end()));
    RunResult result = run("mvpull", "A: KEEP.TXT BOMB.TXT");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(lineCount(result.err), 3) << result.err;
    EXPECT_EQ(readHostFile(root / "c" / "KEEP.TXT"), kept);
    EXPECT_LE(fs::file_size(root / "c" / "BOMB.TXT"), 300u * 1024);
    dos::FindData found;
    ASSERT_EQ(dos::findFirst("C:\\BOMB.TXT", 0, &found), 0);
    EXPECT_FALSE(found.stamp.time == Time && found.stamp.date == Date) << "a half file has the backup's stamp";
}

// Blocks that cannot be restored whole: each gets one line naming its file and offset,
// the tool ends with 1, a file it made for them does not carry the backup's stamp, and
// a target it must not write stays as it was.
TEST_F(ToolsTest, EveryBlockNotRestoredWholeIsReported) {
    writeHostFile("CUT.TXT", textBytes(1600));
    block("C:\\CUT.TXT", "A:\\1\\100", 0, 1024 * 2, 1);
    fs::remove(root / "c" / "CUT.TXT");
    fs::resize_file(root / "shelf" / "DISK01" / "1" / "100", 30);
    writeHostFile("RO.TXT", textBytes(10));
    fs::permissions(root / "c" / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(root / "c" / "ADIR");
    ASSERT_EQ(mkfifo((root / "c" / "PIPE").c_str(), 0600), 0);
    std::ofstream(root / "outside.txt") << "outside";
    fs::create_symlink(root / "outside.txt", root / "c" / "LINK.TXT");
    writeHostFile("FILE.TXT", textBytes(10));
    int serial = 101;
    for (const char* path : {"C:\\RO.TXT", "C:\\ADIR", "C:\\PIPE", "C:\\LINK.TXT", "C:\\FILE.TXT\\X.TXT"})
        rawBlock(serial++, path, 0, 5, 0, "evil!");
    const auto before = snapshot(root / "c");
    RunResult result = run("mvpull", "A: CUT.TXT RO.TXT ADIR PIPE LINK.TXT X.TXT");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(lineCount(result.err), 6) << result.err;
    EXPECT_NE(result.err.find("C:\\CUT.TXT At Offset 0"), std::string::npos) << result.err;
    auto after = snapshot(root / "c");
    after.erase("CUT.TXT");
    EXPECT_EQ(after, before);
    EXPECT_EQ(readText("outside.txt"), "outside");
    dos::FindData found;
    if (dos::findFirst("C:\\CUT.TXT", 0, &found) == 0) {
        EXPECT_FALSE(found.stamp.time == Time && found.stamp.date == Date) << "a half file has the backup's stamp";
    }
}

// A drive that cannot be read is an error with one line; a readable disk without block
// files is not.
TEST_F(ToolsTest, ADriveThatCannotBeReadIsOneLineAndExitCodeOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"mvcat", "Q:"}, {"mvpull", "Q: '*.*'"}, {"mvcat", "AB:"}, {"mvpull", "1: '*.*'"}, {"mvcat", "A:X"}};
    for (const auto& [program, args] : cases) {
        RunResult result = run(program, args);
        EXPECT_EQ(result.exitCode, 1) << program << " " << args;
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
    ASSERT_EQ(dos::shelfEject(DriveA), 0);
    RunResult list = run("mvcat", "A:");
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.err.find("Drive A: Cannot Be Read: Drive Not Ready"), std::string::npos) << list.err;
    EXPECT_EQ(run("mvpull", "A: '*.*'").exitCode, 1);
    // A readable disk without block files: a note on standard error, an empty list.
    insertBlankDisk(720);
    for (const char* program : {"mvcat", "mvpull"}) {
        list = run(program, std::string(program) == "mvcat" ? "A:" : "A: '*.*'");
        EXPECT_EQ(list.exitCode, 0) << program;
        EXPECT_EQ(list.out, "") << program;
        EXPECT_EQ(list.err, "No Block Files On The Disk In Drive A:\n") << program;
    }
}

// Stored paths are code page 437: shown as UTF-8, never as raw bytes a terminal would
// take for a control sequence.
TEST_F(ToolsTest, MvcatShowsStoredPathsAsUtf8) {
    rawBlock(100, "C:\\PRI\x9bS.TXT", 0, 5, 0, "price");
    RunResult result = run("mvcat", "A:");
    EXPECT_NE(result.out.find("C:\\PRI\xc2\xa2S.TXT\n"), std::string::npos);
    EXPECT_EQ(result.out.find('\x9b'), std::string::npos);
}

TEST_F(ToolsTest, FilesThatAreNoBlockFilesAreSkipped) {
    fs::path folder = root / "shelf" / "DISK01" / "0";
    std::ofstream(folder / "SHORT", std::ios::binary) << "ab";
    std::vector<uint8_t> noise = randomBytes(5000, 9);
    noise[0] = 0xFF;  // pathLength far above 99
    std::ofstream(folder / "NOISE", std::ios::binary)
        .write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(noise.size()));
    std::ofstream(folder / "BEYOND", std::ios::binary) << std::string("\x50\x00" "C:\\X", 6);
    RunResult list = run("mvcat", "A:");
    EXPECT_EQ(list.out.find("X\n"), std::string::npos);
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 7);
    EXPECT_EQ(run("mvpull", "A: '*.*'").exitCode, 0);
    EXPECT_EQ(readHostFile(root / "c" / "UTIL/EDIT.EXE"), originals["UTIL/EDIT.EXE"]);
}

}  // namespace
}  // namespace media_test
