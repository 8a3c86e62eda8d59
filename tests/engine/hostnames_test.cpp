// Files come back as the user had them: a tree of the names and modes a Linux user has
// (long, mixed case, blanks, several dots, a leading dot, UTF-8, invalid UTF-8, two names
// competing for one DOS name, a valid 8.3 name in lower case), exact times, links (one out
// of the drive) and an empty folder, through a backup, Restore All into an empty drive and
// mvpull of every disk into another; a restore never writes through a link planted where
// a file or folder was; a catalog and disks without host names restore as before; a new
// time zone sends nothing again; a chmod alone changes only the record.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "catalog/filetable.h"
#include "engine/restore.h"
#include "media/hostnames.h"
#include "platform/dos.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using catalog::ToAdd;
using test_support::Box;

// What the host shows of an entry: its kind, bytes (or link target), mode, exact time.
struct Shown {
    char kind = '?';
    std::string content;
    unsigned mode = 0;
    int64_t nanoseconds = 0;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << shown.kind << " " << std::oct << shown.mode << std::dec << " " << shown.nanoseconds << " "
               << shown.content.size() << " bytes";
}

// Every entry below the folder (not the folder itself), by relative host path.
std::map<std::string, Shown> snapshot(const fs::path& top) {
    std::map<std::string, Shown> shown;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        Shown s;
        s.mode = info.st_mode & 07777;
        s.nanoseconds = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
        if (S_ISLNK(info.st_mode)) {
            s.kind = 'l';
            s.content = fs::read_symlink(entry.path()).string();
            s.mode = 0;  // a link's own mode means nothing on Linux
        } else if (S_ISDIR(info.st_mode)) {
            s.kind = 'd';
        } else {
            s.kind = 'f';
            std::ifstream in(entry.path(), std::ios::binary);
            s.content.assign(std::istreambuf_iterator<char>(in), {});
        }
        shown[entry.path().lexically_relative(top).string()] = s;
    }
    return shown;
}

// Sets an entry's exact modification time (a link itself, never what it points to).
void setTime(const fs::path& path, int64_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class HostNames : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        cat.setup.backupHiddenFiles = 1;
    }

    // The tree of a Linux user: names, modes, exact times, links, an empty folder.
    void makeTree() {
        struct File {
            const char* path;
            unsigned mode;
            size_t bytes;
        };
        const File files[] = {
            {"A Very Long File Name That DOS Cannot Hold.text", 0644, 5000},
            {"README.md", 0644, 300},
            {"readme.txt", 0644, 200},  // competes with README.TXT for one DOS name
            {"README.TXT", 0644, 100},
            {"notes.txt", 0644, 150},   // a valid 8.3 name, in lower case
            {"archive.tar.gz", 0644, 350 * 1024},  // several dots, two blocks
            {".bashrc", 0644, 400},
            {"caf\xc3\xa9.txt", 0644, 250},  // UTF-8
            {"bad\xff\xfe.bin", 0600, 260},  // no UTF-8 at all
            {"copyright", 0644, 1200},
            {"run.sh", 0755, 80},
            {"My Documents/Quarterly Report.xlsx", 0640, 40 * 1024},
            {"My Documents/id_rsa", 0600, 1600},
            {"My Documents/read only.txt", 0444, 90},
            {"My Documents/Deep Folder/inner file", 0644, 700},
        };
        int64_t second = 1700000000;
        for (const File& file : files) {
            put(file.path, textBytes(file.bytes, static_cast<unsigned>(second)));
            fs::permissions(c / file.path, static_cast<fs::perms>(file.mode));
            setTime(c / file.path, ++second, 123456789);
        }
        fs::create_directories(c / "empty folder");
        fs::create_symlink("archive.tar.gz", c / "latest");
        fs::create_symlink("/etc/passwd", c / "out");  // out of the drive: kept as text
        setTime(c / "latest", ++second, 5);
        setTime(c / "out", ++second, 6);
        fs::permissions(c / "My Documents" / "Deep Folder", static_cast<fs::perms>(0700));
        for (const char* folder : {"empty folder", "My Documents/Deep Folder", "My Documents"})
            setTime(c / folder, ++second, 999);
    }

    // Runs mvpull with the spec on every disk into a fresh folder; the files it gave back,
    // by relative host path.
    std::set<std::string> pull(const std::string& spec) {
        const fs::path target = root / "pulled";
        fs::remove_all(target);
        fs::create_directories(target);
        const std::string drives = "A=floppy:" + shelf.string() + ";C=" + target.string();
        for (int number = 1; number <= cat.disks.diskCount; ++number) {
            insertDisk(number);
            const std::string command = "MORVANTA_DRIVES='" + drives + "' '" + toolsDir() + "/mvpull' A: '" +
                                        spec + "' >/dev/null 2>&1";
            std::system(command.c_str());
        }
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(target))
            if (entry.is_regular_file()) found.insert(entry.path().lexically_relative(target).string());
        return found;
    }

    // Empties drive C:.
    void emptyDriveC() {
        for (const auto& entry : fs::directory_iterator(c)) fs::remove_all(entry.path());
    }
};

TEST_F(HostNames, ATreeComesBackWithEveryNameByteModeAndTime) {
    makeTree();
    const std::map<std::string, Shown> tree = snapshot(c);
    log();
    ASSERT_EQ(backup(), 0);
    ASSERT_GE(cat.disks.diskCount, 1);
    // The disks carry the names for a restore from the disks alone; mvpull also takes
    // specifications written with host names, case as the host has it.
    restoreWithTool();
    EXPECT_EQ(snapshot(root / "restored"), tree);
    EXPECT_EQ(pull("C:\\My Documents\\*.*"),
              (std::set<std::string>{"My Documents/Quarterly Report.xlsx", "My Documents/id_rsa",
                                     "My Documents/read only.txt"}));
    EXPECT_EQ(pull("copyright"), std::set<std::string>{"copyright"});
    EXPECT_TRUE(pull("COPYRIGHT").empty());

    // Restore All from the catalog into an empty drive.
    emptyDriveC();
    log();
    screen.boxes.clear();
    ASSERT_EQ(engine::restoreAll(work_), 0);
    EXPECT_TRUE(screen.texts(Box::Error).empty());
    EXPECT_EQ(snapshot(c), tree);
    // Every file restored reads as backed up: its archive record holds its exact time and size.
    for (const auto& entry : fs::recursive_directory_iterator(c)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        struct stat info;
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        char record[64] = {};
        const ssize_t length = getxattr(entry.path().c_str(), "user.morvanta.archived", record, sizeof record - 1);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%lld.%09ld %lld", static_cast<long long>(info.st_mtim.tv_sec),
                      info.st_mtim.tv_nsec, static_cast<long long>(info.st_size));
        EXPECT_EQ(std::string(record, length > 0 ? static_cast<size_t>(length) : 0), expected) << entry.path();
    }
    // Logged again, nothing is to be added.
    log();
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
}

// A link planted where a file was, or on the way to it, is never written through: the
// block fails, the link and what it points to stay as they were.
TEST_F(HostNames, ARestoreNeverWritesThroughALink) {
    put("DOCS/A.TXT", textBytes(1000, 1));
    put("B.TXT", textBytes(1000, 2));
    log();
    ASSERT_EQ(backup(), 0);
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "A.TXT") << "outside";
    std::ofstream(outside / "B.TXT") << "outside";
    emptyDriveC();
    fs::create_symlink(outside, c / "DOCS");                // on the way, out of the drive
    fs::create_symlink(outside / "B.TXT", c / "B.TXT");     // where the file was
    screen.boxes.clear();
    engine::restoreAll(work_);
    EXPECT_EQ(screen.texts(Box::Error).size(), 2u);
    for (const char* name : {"A.TXT", "B.TXT"}) {
        std::ifstream in(outside / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside") << name;
    }
    EXPECT_TRUE(fs::is_symlink(c / "DOCS"));
    EXPECT_TRUE(fs::is_symlink(c / "B.TXT"));
}

// A catalog without its host names and disks without host-names files (made before they
// were kept) restore as before: every file under its DOS name.
TEST_F(HostNames, WithoutTheRecordsFilesComeBackUnderTheirDosNames) {
    put("Mixed Case.txt", textBytes(500, 1));
    put("readme.txt", textBytes(600, 2));
    log();
    ASSERT_EQ(backup(), 0);
    cat.host.clear();
    for (const auto& disk : fs::directory_iterator(shelf)) {
        if (!disk.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(disk.path()))
            if (entry.path().extension() == ".HNS") fs::remove(entry.path());
    }
    const std::map<std::string, Bytes> pulled = restoreWithTool();
    EXPECT_EQ(pulled.size(), 2u);
    EXPECT_EQ(pulled.count("README.TXT"), 1u);
    emptyDriveC();
    log();
    ASSERT_EQ(engine::restoreAll(work_), 0);
    EXPECT_TRUE(fs::exists(c / "README.TXT"));
    EXPECT_EQ(std::distance(fs::directory_iterator(c), fs::directory_iterator()), 2);
}

// The machine's time zone changes: every DOS stamp moves, yet nothing is sent again. A
// chmod alone changes the record, not the blocks.
TEST_F(HostNames, ANewTimeZoneOrAChmodSendsNothingAgain) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    put("A.TXT", textBytes(500, 1));
    put("B.TXT", textBytes(600, 2));
    log();
    ASSERT_EQ(backup(), 0);
    setenv("TZ", "JST-9", 1);
    tzset();
    log();
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
    fs::permissions(c / "A.TXT", static_cast<fs::perms>(0600));
    log();
    EXPECT_EQ(catalog::countBlocks(cat.files, ToAdd), 0);
    EXPECT_EQ(cat.host.at("C:\\A.TXT").mode, 0600u);
    if (zone != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace engine_test
