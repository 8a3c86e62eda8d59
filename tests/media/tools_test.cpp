// mvcat and mvpull on a backup disk written by the block-file code: listing, restoring by
// file spec, usage texts, stored paths that must not be written, and files in the
// numbered sub-directories that are no block files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "media/blockfile.h"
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
        uint8_t a[media::TransferBufferSize], b[media::TransferBufferSize];
        media::BlockFileIo io{.codec = {}, .compressionCutoff = 0};
        ASSERT_GE(media::writeBlock(io, source, blockPath, Time, Date, compress, offset, length, a, b, sizeof a), -2);
    }

    RunResult run(const std::string& program, const std::string& args) {
        const char* build = std::getenv("MORVANTA_BUILD_DIR");
        std::string binary = std::string(build ? build : ".") + "/tools/" + program;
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
    EXPECT_EQ(result.exitCode, 0);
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
