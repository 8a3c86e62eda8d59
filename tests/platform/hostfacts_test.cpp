// hostfacts_test.cpp - host permission bits and exact modification times, set through
// the platform and read back from a search.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>

#include "tests/platform/platform_fixture.h"

namespace {

// Drive C is the host folder top/c. It holds an empty SUB folder and a 5-byte FILE.TXT, and the
// root is the current directory.
class HostFactsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c/SUB");
        file("c/FILE.TXT", "12345");
        load("C=" + top + "/c", top + "/c");
    }

    // The entry as a search lists it (hidden, system and directories asked for too).
    static dos::FindData found(const char* path) {
        dos::FindData data;
        EXPECT_EQ(dos::findFirst(path, 0x37, &data), 0) << path;
        return data;
    }
};

TEST_F(HostFactsTest, ModesAndExactTimesReadBackThroughASearch) {
    struct Case {
        const char* path;
        uint32_t mode;
        int64_t seconds;
        int32_t nanoseconds;
    };
    const Case cases[] = {
        {"C:\\FILE.TXT", 0755, 1700000000, 123456789},
        {"C:\\FILE.TXT", 0600, 1, 999999999},
        {"C:\\FILE.TXT", 0444, -86400 * 365, 1},  // before 1970
        {"C:\\FILE.TXT", 04711, 4102444800, 0},   // 2100; setuid kept
        {"C:\\SUB", 0750, 1234567890, 500},
        {"C:\\SUB", 0555, 946684800, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.mode));
        // Setting the file-type bits as well checks that setHostMode takes only the permission
        // bits. hostMode then reads back exactly c.mode, with setuid included.
        ASSERT_EQ(dos::setHostMode(c.path, c.mode | 0170000), 0);  // only the permission bits count
        ASSERT_EQ(dos::setHostTime(c.path, c.seconds, c.nanoseconds), 0);
        const dos::FindData data = found(c.path);
        EXPECT_EQ(data.hostMode, c.mode);
        EXPECT_EQ(data.hostSeconds, c.seconds);
        EXPECT_EQ(data.hostNanoseconds, c.nanoseconds);
        // The read-only attribute follows the owner write bit. Modes 0444 and 0555 are read-only;
        // the others are not.
        EXPECT_EQ((data.attributes & dos::AttrReadOnly) != 0, (c.mode & S_IWUSR) == 0);
        // The DOS date is derived from the same seconds through stampFromHostTime.
        EXPECT_EQ(data.stamp.date, dos::stampFromHostTime(c.seconds).date);
    }
    // The access time stays.
    struct stat before, after;
    // Setting the modification time must leave the access time exactly as it was, to the
    // nanosecond.
    ASSERT_EQ(stat((top + "/c/FILE.TXT").c_str(), &before), 0);
    ASSERT_EQ(dos::setHostTime("C:\\FILE.TXT", 1600000000, 42), 0);
    ASSERT_EQ(stat((top + "/c/FILE.TXT").c_str(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
}

TEST_F(HostFactsTest, TheExactTimeKeepsTheArchiveBitAsItWas) {
    struct Case {
        uint32_t mode;
        bool cleared;  // the archive bit cleared before the time is set
    };
    // The four cases cover each combination of a writable or read-only mode with the archive bit
    // set or cleared.
    for (const Case c : {Case{0644, true}, Case{0444, true}, Case{0644, false}, Case{0444, false}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.cleared ? " cleared" : " set"));
        // Write permission is restored first so that file() can rewrite a file the previous case
        // left read-only.
        chmod((top + "/c/FILE.TXT").c_str(), 0644);
        file("c/FILE.TXT", "12345");
        ASSERT_EQ(chmod((top + "/c/FILE.TXT").c_str(), c.mode), 0);
        // The read-only attribute passed agrees with the mode, so hostMode still reads back as
        // c.mode afterwards.
        ASSERT_EQ(dos::setAttributes("C:\\FILE.TXT", (c.mode & S_IWUSR) ? dos::AttrArchive
                                                                        : dos::AttrArchive | dos::AttrReadOnly), 0);
        if (c.cleared) {
            ASSERT_EQ(dos::clearArchive("C:\\FILE.TXT"), 0);
        }
        // Setting the exact time must not disturb the archive bit in either state.
        ASSERT_EQ(dos::setHostTime("C:\\FILE.TXT", 1700000000, 123456789), 0);
        const dos::FindData data = found("C:\\FILE.TXT");
        EXPECT_EQ((data.attributes & dos::AttrArchive) == 0, c.cleared);
        EXPECT_EQ(data.hostMode, c.mode);
        // The record on the file holds the new time: a fresh look at it agrees.
        char record[64] = {};
        // The extended attribute is read straight from the host. Reading at most 63 bytes keeps a
        // NUL at the end of the zeroed buffer.
        const ssize_t length = getxattr((top + "/c/FILE.TXT").c_str(), "user.morvanta.archived", record, 63);
        if (c.cleared)
            EXPECT_EQ(std::string(record, length > 0 ? static_cast<size_t>(length) : 0), "1700000000.123456789 5");
        else
            EXPECT_LT(length, 0);
        // A change the record does not cover sets the bit again.
        ASSERT_EQ(chmod((top + "/c/FILE.TXT").c_str(), 0644), 0);
        // The new 6-byte content changes both the size and the modification time, so the archive
        // bit shows set again.
        file("c/FILE.TXT", "123456");
        EXPECT_NE(found("C:\\FILE.TXT").attributes & dos::AttrArchive, 0);
    }
}

TEST_F(HostFactsTest, ASearchCarriesTheHostFactsOfEveryEntry) {
    file("c/Long Name.txt");
    fs::create_symlink("FILE.TXT", top + "/c/LINK");
    file("c/BIG.BIN");
    // 5 << 30 bytes is more than a 32-bit size can hold. truncate makes a sparse file, so no data
    // is written.
    ASSERT_EQ(truncate((top + "/c/BIG.BIN").c_str(), 5LL << 30), 0);  // sparse: 5 GB
    ASSERT_EQ(chmod((top + "/c/FILE.TXT").c_str(), 0640), 0);
    struct stat info;
    // lstat supplies the exact modification time the search must report.
    ASSERT_EQ(lstat((top + "/c/FILE.TXT").c_str(), &info), 0);

    dos::FindData data = found("C:\\FILE.TXT");
    EXPECT_EQ(data.hostName, "FILE.TXT");
    EXPECT_EQ(data.hostMode, 0640u);
    EXPECT_EQ(data.hostSeconds, info.st_mtim.tv_sec);
    EXPECT_EQ(data.hostNanoseconds, info.st_mtim.tv_nsec);
    EXPECT_EQ(data.hostSize, 5u);
    EXPECT_FALSE(data.isLink);

    data = found("C:\\BIG.BIN");
    EXPECT_EQ(data.hostSize, 5ULL << 30);
    // The DOS size stops at UINT32_MAX, while hostSize keeps the full 64-bit length.
    EXPECT_EQ(data.size, UINT32_MAX);

    data = found("C:\\LINK");
    EXPECT_TRUE(data.isLink);
    EXPECT_EQ(data.attributes & dos::AttrSystem, dos::AttrSystem);
    // The link reports its own size of 0, not the 5 bytes of FILE.TXT.
    EXPECT_EQ(data.hostSize, 0u);

    data = found("C:\\SUB");
    EXPECT_EQ(data.hostName, "SUB");
    EXPECT_EQ(data.hostSize, 0u);
    EXPECT_FALSE(data.isLink);

    std::vector<std::string> hosts;
    // SUB is empty, so only "." and ".." are listed, and their host names are the same dots.
    for (int r = dos::findFirst("C:\\SUB\\*.*", 0x37, &data); r == 0; r = dos::findNext(&data)) hosts.push_back(data.hostName);
    EXPECT_EQ(hosts, (std::vector<std::string>{".", ".."}));
    // The long name shows under a mangled DOS name. The test ends as soon as an entry carries the
    // real host name; otherwise it falls through to the failure.
    for (int r = dos::findFirst("C:\\*.*", 0x37, &data); r == 0; r = dos::findNext(&data))
        if (data.hostName == "Long Name.txt") return;
    ADD_FAILURE() << "Long Name.txt not listed by its host name";
}

TEST_F(HostFactsTest, LinksAreNeverChangedThroughAndTimesAreExact) {
    fs::create_symlink("FILE.TXT", top + "/c/LINK");
    struct stat fileBefore, fileAfter, link;
    ASSERT_EQ(stat((top + "/c/FILE.TXT").c_str(), &fileBefore), 0);

    // A mode is never set through a link, and the refusal is ErrAccessDenied.
    EXPECT_EQ(dos::setHostMode("C:\\LINK", 0777), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrAccessDenied);
    // The time goes on the link itself, as the lstat checks confirm, while the target's mode and
    // time stay unchanged.
    ASSERT_EQ(dos::setHostTime("C:\\LINK", 1000000000, 250), 0);  // the link's own time
    ASSERT_EQ(lstat((top + "/c/LINK").c_str(), &link), 0);
    EXPECT_EQ(link.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(link.st_mtim.tv_nsec, 250);
    ASSERT_EQ(stat((top + "/c/FILE.TXT").c_str(), &fileAfter), 0);
    EXPECT_EQ(fileAfter.st_mode, fileBefore.st_mode);
    EXPECT_EQ(fileAfter.st_mtim.tv_sec, fileBefore.st_mtim.tv_sec);
    EXPECT_EQ(fileAfter.st_mtim.tv_nsec, fileBefore.st_mtim.tv_nsec);
    EXPECT_EQ(found("C:\\LINK").hostNanoseconds, 250);
}

TEST_F(HostFactsTest, RefusalsChangeNothing) {
    struct stat before, after;
    ASSERT_EQ(stat((top + "/c/FILE.TXT").c_str(), &before), 0);
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    // Every refusal returns -1 with its own error. Nanoseconds must lie in 0 to 999999999, so
    // UTIME_OMIT and UTIME_NOW are refused too. An unmapped drive gives ErrNotReady.
    const Case cases[] = {
        {"mode of the root", [] { return dos::setHostMode("C:\\", 0700); }, dos::ErrAccessDenied},
        {"time of the root", [] { return dos::setHostTime("C:\\", 0, 0); }, dos::ErrAccessDenied},
        {"mode of nothing", [] { return dos::setHostMode("C:\\NONE.TXT", 0600); }, dos::ErrFileNotFound},
        {"time of nothing", [] { return dos::setHostTime("C:\\NONE.TXT", 0, 0); }, dos::ErrFileNotFound},
        {"no such folder", [] { return dos::setHostTime("C:\\NODIR\\X", 0, 0); }, dos::ErrPathNotFound},
        {"missing drive", [] { return dos::setHostMode("Q:\\FILE.TXT", 0600); }, dos::ErrNotReady},
        {"negative nanoseconds", [] { return dos::setHostTime("C:\\FILE.TXT", 0, -1); }, dos::ErrAccessDenied},
        {"a second of nanoseconds", [] { return dos::setHostTime("C:\\FILE.TXT", 0, 1000000000); }, dos::ErrAccessDenied},
        {"UTIME_OMIT", [] { return dos::setHostTime("C:\\FILE.TXT", 0, UTIME_OMIT); }, dos::ErrAccessDenied},
        {"UTIME_NOW", [] { return dos::setHostTime("C:\\FILE.TXT", 0, UTIME_NOW); }, dos::ErrAccessDenied},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(dos::lastError(), c.error) << c.what;
    }
    // The refusals left FILE.TXT's mode and modification time untouched.
    ASSERT_EQ(stat((top + "/c/FILE.TXT").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(HostFactsTest, AFolderSetBackToAnEarlierTimeIsListedAfresh) {
    ASSERT_EQ(dos::setHostTime("C:\\SUB", 1500000000, 1), 0);
    EXPECT_TRUE(list("C:\\SUB\\*.*", 0).empty());  // kept while its time is that
    // Adding a file changes the folder's modification time on the host.
    file("c/SUB/NEW.TXT");                         // added from outside, then the time set back
    // The folder gets back the same time the earlier, empty listing was made under, and the
    // listing must still show the new file.
    ASSERT_EQ(dos::setHostTime("C:\\SUB", 1500000000, 1), 0);
    EXPECT_EQ(list("C:\\SUB\\*.*", 0), std::vector<std::string>{"NEW.TXT"});
}

TEST_F(HostFactsTest, ReadHostEntryFindsAnEntryByItsHostName) {
    file("c/Long Name.text", "12345");
    // The two host names differ only in case, so DOS can show at most one of them as a plain 8.3
    // name.
    file("c/LONG NAME.TEXT", "1");
    dos::FindData data;
    // readHostEntry finds an entry by the exact bytes of its host name.
    ASSERT_EQ(dos::readHostEntry("C:\\", "Long Name.text", &data), 0);
    EXPECT_EQ(data.hostName, "Long Name.text");
    EXPECT_EQ(data.size, 5u);
    // Searching for the DOS name reported for the long name finds that one entry and no other.
    EXPECT_EQ(list(std::string("C:\\") + data.name, 0), std::vector<std::string>{data.name});
    dos::FindData listed;
    ASSERT_EQ(dos::findFirst((std::string("C:\\") + data.name).c_str(), 0, &listed), 0);
    EXPECT_EQ(listed.hostName, "Long Name.text");
    // No host entry has exactly this spelling, so the call fails with ErrFileNotFound even though
    // a case variant exists.
    EXPECT_EQ(dos::readHostEntry("C:\\", "long name.text", &data), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
    EXPECT_EQ(dos::readHostEntry("C:\\NODIR", "x", &data), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrPathNotFound);
}

}  // namespace
