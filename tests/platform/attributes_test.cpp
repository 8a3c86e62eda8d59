// attributes_test.cpp - attributes (archive emulation, read-only) and DOS times.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/internal.h"
#include "tests/platform/platform_fixture.h"

namespace {

class AttributeTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c");
        file("c/DATA.BIN", "0123456789");
        load("C=" + top + "/c", top + "/c");
        xattrs = setxattr((top + "/c/DATA.BIN").c_str(), "user.probe", "1", 1, 0) == 0;
        if (xattrs) removexattr((top + "/c/DATA.BIN").c_str(), "user.probe");
    }
    uint8_t attributes(const char* path = "DATA.BIN") {
        uint8_t value = 0xFF;
        EXPECT_EQ(dos::getAttributes(path, &value), 0) << path;
        return value;
    }
    bool archived() { return (attributes() & dos::AttrArchive) == 0; }
    bool xattrs = false;
};

TEST_F(AttributeTest, ArchiveBitFollowsWritesAndClearing) {
    if (!xattrs) GTEST_SKIP() << "no user extended attributes here";
    EXPECT_FALSE(archived());  // new file
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrNormal), 0);
    EXPECT_TRUE(archived());
    EXPECT_TRUE(archived());  // reading does not change it

    // Written through a handle (same size, same clock tick): set again.
    dos::Handle h;
    ASSERT_EQ(dos::openHandle("DATA.BIN", dos::OpenReadWrite, &h), 0);
    EXPECT_EQ(dos::writeHandle(h, "A", 1), 1);
    dos::closeHandle(h);
    EXPECT_FALSE(archived());

    // Opened and only read: stays clear.
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrNormal), 0);
    ASSERT_EQ(dos::openHandle("DATA.BIN", dos::OpenReadWrite, &h), 0);
    char buffer[4];
    dos::readHandle(h, buffer, 4);
    dos::closeHandle(h);
    EXPECT_TRUE(archived());

    // Changed on the host: by size, or by modification time alone.
    file("c/DATA.BIN", "longer content");
    EXPECT_FALSE(archived());
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrNormal), 0);
    EXPECT_TRUE(archived());
    ASSERT_EQ(dos::setFileStamp("DATA.BIN", dos::packStamp(2001, 2, 3, 4, 5, 6)), 0);
    EXPECT_FALSE(archived());

    // Setting the bit forgets the record.
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrNormal), 0);
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrArchive), 0);
    EXPECT_FALSE(archived());

    // A read-only file can be archived too.
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrReadOnly), 0);
    EXPECT_EQ(attributes(), dos::AttrReadOnly);
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrReadOnly | dos::AttrArchive), 0);
    EXPECT_EQ(attributes(), dos::AttrReadOnly | dos::AttrArchive);
}

// Cleared through the handle a backup read the file by, the bit holds for the file as it
// was read: a change made since still shows; a read-only file stays read-only.
TEST_F(AttributeTest, ArchiveBitClearedThroughAHandleIsForTheFileAsItWasRead) {
    if (!xattrs) GTEST_SKIP() << "no user extended attributes here";
    struct Case {
        const char* what;
        mode_t mode;
        bool changedSince;
    };
    for (const Case c : {Case{"unchanged", 0644, false}, Case{"read-only", 0444, false},
                         Case{"appended to after the read", 0644, true}}) {
        SCOPED_TRACE(c.what);
        chmod((top + "/c/DATA.BIN").c_str(), 0644);
        file("c/DATA.BIN", "0123456789");
        ASSERT_EQ(chmod((top + "/c/DATA.BIN").c_str(), c.mode), 0);
        ASSERT_EQ(dos::setAttributes("DATA.BIN", (c.mode & S_IWUSR) ? dos::AttrArchive
                                                                   : dos::AttrArchive | dos::AttrReadOnly), 0);
        dos::Handle handle;
        ASSERT_EQ(dos::openHandle("DATA.BIN", dos::OpenRead, &handle), 0);
        EXPECT_EQ(dos::clearHandleArchive(handle), -1);  // not looked at through the handle yet
        dos::DosStamp stamp;
        ASSERT_EQ(dos::handleLengthAndStamp(handle, &stamp), 10);
        if (c.changedSince) {
            std::ofstream(top + "/c/DATA.BIN", std::ios::app) << "more";
        }
        EXPECT_EQ(dos::clearHandleArchive(handle), 0);
        EXPECT_EQ(dos::closeHandle(handle), 0);
        EXPECT_EQ(archived(), !c.changedSince);
        EXPECT_EQ((attributes() & dos::AttrReadOnly) != 0, (c.mode & S_IWUSR) == 0);
        struct stat info;
        ASSERT_EQ(stat((top + "/c/DATA.BIN").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

TEST_F(AttributeTest, ReadOnlyIsTheOwnerWriteBit) {
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrReadOnly | dos::AttrArchive), 0);
    struct stat info;
    stat((top + "/c/DATA.BIN").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_TRUE(attributes() & dos::AttrReadOnly);
    // DOS refuses to write, truncate or delete a read-only file (even for root).
    dos::Handle h;
    EXPECT_EQ(dos::openHandle("DATA.BIN", dos::OpenWrite, &h), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrAccessDenied);
    EXPECT_EQ(dos::createHandle("DATA.BIN", 0, &h), -1);
    EXPECT_EQ(dos::removeFile("DATA.BIN"), -1);
    ASSERT_EQ(dos::openHandle("DATA.BIN", dos::OpenRead, &h), 0);
    dos::closeHandle(h);
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrArchive), 0);
    stat((top + "/c/DATA.BIN").c_str(), &info);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(dos::removeFile("DATA.BIN"), 0);
    // A volume label cannot be set; directories read as directories.
    folder("c/DIR");
    EXPECT_EQ(dos::setAttributes("DIR", dos::AttrVolume), -1);
    EXPECT_EQ(attributes("DIR"), dos::AttrDirectory);
    EXPECT_EQ(attributes("\\"), dos::AttrDirectory);
    uint8_t value;
    EXPECT_EQ(dos::getAttributes("NOFILE", &value), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
}

// Hidden and system bits that neither the name nor the kind of entry shows are kept in the
// entry's record (as a disk image brought them): they show in listings, and setAttributes
// changes only read-only and archive.
TEST_F(AttributeTest, HiddenAndSystemBitsKeptInTheRecordShow) {
    if (!xattrs) GTEST_SKIP() << "no user extended attributes here";
    folder("c/DIR");
    file("c/.DOT");
    struct Case {
        const char* name;
        uint8_t given, shown;
    };
    const Case cases[] = {
        {"DATA.BIN", dos::AttrHidden | dos::AttrSystem | dos::AttrReadOnly, dos::AttrHidden | dos::AttrSystem | dos::AttrReadOnly},
        {"DIR", dos::AttrHidden, dos::AttrHidden | dos::AttrDirectory},
        {".DOT", dos::AttrHidden | dos::AttrArchive, dos::AttrHidden | dos::AttrArchive},  // hidden by its name
    };
    for (const Case& c : cases) {
        const std::string host = top + "/c/" + c.name;
        struct stat info;
        ASSERT_EQ(lstat(host.c_str(), &info), 0);
        ASSERT_EQ(dos::setHostAttributes(host, info, c.given, 0xFF), 0) << c.name;
        ASSERT_EQ(lstat(host.c_str(), &info), 0);
        EXPECT_EQ(int{dos::attributesOf(c.name, host, info)}, int{c.shown}) << c.name;
    }
    EXPECT_FALSE(getxattr((top + "/c/.DOT").c_str(), "user.morvanta.attributes", nullptr, 0) > 0);
    EXPECT_EQ(list("C:\\*.*", 0), std::vector<std::string>{});
    EXPECT_EQ(list("C:\\*.*", dos::AttrHidden | dos::AttrSystem).size(), 2u);  // DATA.BIN, .DOT's name
    EXPECT_EQ(list("C:\\*.*", dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory).size(), 3u);
    ASSERT_EQ(dos::setAttributes("DATA.BIN", dos::AttrArchive), 0);
    EXPECT_EQ(attributes(), dos::AttrHidden | dos::AttrSystem | dos::AttrArchive);
}

// Runs the steps as the file's owner without root's powers (a child process as
// "nobody" when the tests run as root): the number of the first step that failed, or 0.
int asOrdinaryOwner(const std::string& top, const std::string& file,
                    const std::function<int()>& steps) {
    if (geteuid() != 0) return steps();
    chmod(top.c_str(), 0755);
    chmod((top + "/c").c_str(), 0777);
    if (chown(file.c_str(), 65534, 65534) != 0) return 100;
    pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(101);
        _exit(steps());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 102;
    return WEXITSTATUS(status);
}

TEST_F(AttributeTest, ArchiveBitOfAReadOnlyFileCanBeSetWithoutRootsPowers) {
    if (!xattrs) GTEST_SKIP() << "no user extended attributes here";
    int failed = asOrdinaryOwner(top, top + "/c/DATA.BIN", [] {
        uint8_t value = 0;
        auto is = [&value](uint8_t wanted) {
            return dos::getAttributes("DATA.BIN", &value) == 0 && value == wanted;
        };
        // Archived and read-only; the bit set again, staying read-only.
        if (dos::setAttributes("DATA.BIN", dos::AttrReadOnly) != 0) return 1;
        if (!is(dos::AttrReadOnly)) return 2;
        if (dos::setAttributes("DATA.BIN", dos::AttrReadOnly | dos::AttrArchive) != 0) return 3;
        if (!is(dos::AttrReadOnly | dos::AttrArchive)) return 4;
        // Archived and read-only; made writable with the bit set in one call.
        if (dos::setAttributes("DATA.BIN", dos::AttrReadOnly) != 0) return 5;
        if (dos::setAttributes("DATA.BIN", dos::AttrArchive) != 0) return 6;
        if (!is(dos::AttrArchive)) return 7;
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

TEST(DosTimeTest, PackingClampsAndRoundsDown) {
    struct Case {
        int y, mo, d, h, mi, s;
        uint16_t date, time;
    };
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {1979, 12, 31, 23, 59, 59, 0x0021, 0x0000},
        {1900, 6, 6, 6, 6, 6, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
        {2108, 1, 1, 0, 0, 0, 0xFF9F, 0xBF7D},
        {1995, 6, 15, 12, 30, 45, (15 << 9) | (6 << 5) | 15, (12 << 11) | (30 << 5) | 22},
        {1995, 6, 15, 12, 30, 44, (15 << 9) | (6 << 5) | 15, (12 << 11) | (30 << 5) | 22},
        {2024, 2, 29, 0, 0, 1, (44 << 9) | (2 << 5) | 29, 0},
    };
    for (const Case& c : cases) {
        dos::DosStamp stamp = dos::packStamp(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(stamp.date, c.date) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(stamp.time, c.time) << c.h << ":" << c.mi << ":" << c.s;
    }
}

TEST(DosTimeTest, HostTimesClampAndRoundTrip) {
    auto local = [](int y, int mo, int d, int h, int mi, int s) {
        struct tm t = {};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        t.tm_isdst = -1;
        return static_cast<int64_t>(mktime(&t));
    };
    dos::DosStamp first = dos::stampFromHostTime(0);  // 1970
    EXPECT_EQ(first.date, 0x0021);
    EXPECT_EQ(first.time, 0);
    EXPECT_EQ(dos::stampFromHostTime(-5000000000LL).date, 0x0021);
    dos::DosStamp last = dos::stampFromHostTime(local(2150, 1, 1, 0, 0, 0));
    EXPECT_EQ(last.date, 0xFF9F);
    EXPECT_EQ(last.time, 0xBF7D);
    EXPECT_EQ(dos::hostTimeFromStamp(last), local(2107, 12, 31, 23, 59, 58));
    EXPECT_EQ(dos::hostTimeFromStamp(first), local(1980, 1, 1, 0, 0, 0));
    // Every even second round-trips; odd seconds come back one second earlier.
    for (int64_t t = local(1980, 1, 1, 0, 0, 0); t < local(2107, 12, 1, 0, 0, 0);
         t += 7777777 + 1) {
        int64_t back = dos::hostTimeFromStamp(dos::stampFromHostTime(t));
        EXPECT_EQ(back, t - (t - local(1980, 1, 1, 0, 0, 0)) % 2) << t;
    }
    dos::DosStamp now = dos::nowStamp();
    EXPECT_GE(now.date >> 9, 44);  // 2024 or later
}

TEST_F(AttributeTest, SettingAStampSetsTheHostModificationTime) {
    const dos::DosStamp stamps[] = {dos::packStamp(1980, 1, 1, 0, 0, 0),
                                    dos::packStamp(1999, 12, 31, 23, 59, 58),
                                    dos::packStamp(2107, 12, 31, 23, 59, 58)};
    for (const dos::DosStamp& stamp : stamps) {
        ASSERT_EQ(dos::setFileStamp("DATA.BIN", stamp), 0);
        struct stat info;
        stat((top + "/c/DATA.BIN").c_str(), &info);
        EXPECT_EQ(info.st_mtime, dos::hostTimeFromStamp(stamp));
        dos::FindData data;
        ASSERT_EQ(dos::findFirst("DATA.BIN", 0, &data), 0);
        EXPECT_EQ(data.stamp.date, stamp.date);
        EXPECT_EQ(data.stamp.time, stamp.time);
        dos::Handle h;
        ASSERT_EQ(dos::openHandle("DATA.BIN", dos::OpenRead, &h), 0);
        dos::DosStamp read;
        ASSERT_EQ(dos::getHandleStamp(h, &read), 0);
        EXPECT_EQ(read.date, stamp.date);
        EXPECT_EQ(read.time, stamp.time);
        dos::closeHandle(h);
    }
    // Through a handle, after writing: the stamp set is the one that stays.
    dos::Handle h;
    ASSERT_EQ(dos::openHandle("DATA.BIN", dos::OpenReadWrite, &h), 0);
    dos::writeHandle(h, "new", 3);
    ASSERT_EQ(dos::setHandleStamp(h, stamps[1]), 0);
    dos::closeHandle(h);
    struct stat info;
    stat((top + "/c/DATA.BIN").c_str(), &info);
    EXPECT_EQ(info.st_mtime, dos::hostTimeFromStamp(stamps[1]));
}

}  // namespace
