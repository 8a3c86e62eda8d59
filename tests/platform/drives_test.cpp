// drives_test.cpp - the drive table, the start location and current directories.
#include "tests/platform/platform_fixture.h"

namespace {

using DriveTableTest = PlatformTest;

// Each bad table must return -1, give a one-line message that quotes the offending entry, and
// create no shelf folder.
TEST_F(DriveTableTest, BadEntriesAreNamedAndNothingIsCreated) {
    folder("c");
    struct Case {
        std::string text;
        std::string named;  // the entry the message must quote
    };
    // The cases cover a missing '=', a digit or two-letter drive, an empty letter or folder, a
    // folder that does not exist, a letter repeated in another case, floppy sizes that are
    // unknown, too large, empty or negative, and shelves that overlap each other.
    const std::vector<Case> cases = {
        {"C", "\"C\""},
        {"1=/tmp", "\"1=/tmp\""},
        {"CD=/tmp", "\"CD=/tmp\""},
        {"=/tmp", "\"=/tmp\""},
        {"C=", "\"C=\""},
        {"C=" + top + "/missing", "missing"},
        {"C=" + top + "/c;D=" + top + "/c;c=" + top + "/c", "\"c="},
        {"A=floppy:" + top + "/shelf:1000;C=" + top + "/c", ":1000\""},
        {"A=floppy:" + top + "/shelf:99999999999;C=" + top + "/c", "99999999999"},
        {"A=floppy:;C=" + top + "/c", "\"A=floppy:\""},
        {"A=floppy::1440;C=" + top + "/c", "\"A=floppy::1440\""},
        {"A=floppy:" + top + "/shelf:-720;C=" + top + "/c", "shelf:-720\": bad floppy format"},
        // One shelf for two drives, nested shelves, a drive's folder inside a shelf.
        {"A=floppy:" + top + "/shelf;B=floppy:" + top + "/shelf;C=" + top + "/c", "drive B: (" + top + "/shelf) overlap"},
        {"A=floppy:" + top + "/shelf;B=floppy:" + top + "/shelf/b;C=" + top + "/c", "shelf of drive B:"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(dos::loadDriveTable(c.text.c_str(), top, &error), -1) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // This is checked after every case: even when earlier entries are valid, a failing table
        // makes nothing on the host.
        EXPECT_FALSE(fs::exists(top + "/shelf")) << c.text;
    }
    // A drive's folder inside a shelf is refused; a shelf inside a drive's folder is not.
    folder("c/shelf/d");
    std::string error;
    // D's folder lies inside A's shelf, so the table is refused and the message names drive D and
    // its folder.
    std::string inside = "A=floppy:" + top + "/c/shelf;C=" + top + "/c;D=" + top + "/c/shelf/d";
    EXPECT_EQ(dos::loadDriveTable(inside.c_str(), top, &error), -1);
    EXPECT_NE(error.find("and the folder of drive D: (" + top + "/c/shelf/d) overlap"), std::string::npos) << error;
    // Without D, a shelf that sits inside C's folder is accepted.
    inside = "A=floppy:" + top + "/c/shelf;C=" + top + "/c";
    EXPECT_EQ(dos::loadDriveTable(inside.c_str(), top, &error), 0) << error;
    // A shelf that is a file is refused as well.
    file("plain");
    std::string text = "A=floppy:" + top + "/plain;C=" + top + "/c";
    EXPECT_EQ(dos::loadDriveTable(text.c_str(), top, &error), -1);
    EXPECT_NE(error.find("plain"), std::string::npos);
}

TEST_F(DriveTableTest, GoodTableMapsDrivesAndMakesTheShelf) {
    folder("c/sub");
    folder("d");
    // Spaces around entries, a lowercase letter, empty entries and a trailing ';' are all
    // accepted; the start folder c/sub lies inside C, so C becomes the current drive.
    load(" A=floppy:" + top + "/shelf:720 ; c=" + top + "/c;;D=" + top + "/d;", top + "/c/sub");
    EXPECT_TRUE(fs::is_directory(top + "/shelf"));
    // Drives are numbered from 0 for A, so 2 is C and 3 is D; B is not in the table and stays
    // unmapped.
    EXPECT_TRUE(dos::isFloppyDrive(0));
    EXPECT_FALSE(dos::driveMapped(1));
    EXPECT_TRUE(dos::driveMapped(2));
    EXPECT_TRUE(dos::driveMapped(3));
    EXPECT_EQ(dos::driveHostRoot(3), top + "/d");
    EXPECT_EQ(dos::currentDrive(), 2);
}

TEST_F(DriveTableTest, RelativeFolderIsTakenFromTheWorkingDirectory) {
    folder("w/d");
    // The relative folder "d" is resolved against the given working directory, top/w.
    load("D=d", top + "/w");
    EXPECT_EQ(dos::driveHostRoot(3), top + "/w/d");
}

TEST_F(DriveTableTest, DefaultsUseTheDataHomeAndTheWorkingDirectory) {
    folder("work");
    folder("data");
    setenv("XDG_DATA_HOME", (top + "/data").c_str(), 1);
    // A null, empty or blank-only table all fall back to the defaults: a floppy shelf under
    // XDG_DATA_HOME/morvanta/floppies, and C at the working directory, which counts as named by
    // the user.
    for (const char* unset : {static_cast<const char*>(nullptr), "", "  "}) {
        std::string error;
        ASSERT_EQ(dos::loadDriveTable(unset, top + "/work", &error), 0) << error;
        EXPECT_TRUE(dos::isFloppyDrive(0));
        EXPECT_TRUE(fs::is_directory(top + "/data/morvanta/floppies"));
        EXPECT_EQ(dos::driveHostRoot(2), top + "/work");
        EXPECT_TRUE(dos::driveNamedByUser(2));
        EXPECT_EQ(dos::currentDrive(), 2);
        std::string current;
        ASSERT_EQ(dos::getCurrentDirectory(2, &current), 0);
        EXPECT_EQ(current, "C:\\");
    }
    unsetenv("XDG_DATA_HOME");
}

TEST_F(DriveTableTest, StartInsideADriveMakesItsDirectoryCurrent) {
    folder("d/Long Folder Name/tools");
    folder("c");
    load("C=" + top + "/c;D=" + top + "/d", top + "/d/Long Folder Name/tools");
    EXPECT_EQ(dos::currentDrive(), 3);
    std::string current;
    ASSERT_EQ(dos::getCurrentDirectory(3, &current), 0);
    // "Long Folder Name" has no valid 8.3 name; the test fixes only the "LONG~" prefix and takes
    // the three characters after it from the result, so 3 + 5 + 3 + 6 ("\TOOLS") gives 17
    // characters.
    EXPECT_EQ(current, "D:\\LONG~" + current.substr(8, 3) + "\\TOOLS");
    EXPECT_EQ(current.size(), 17u);
    // The current directory resolves back to the start folder.
    dos::Handle h;
    // A file created relative to the current directory must land in the original host folder, so
    // the short name maps back to the long one.
    ASSERT_EQ(dos::createHandle("HERE.TXT", 0, &h), 0);
    dos::closeHandle(h);
    EXPECT_TRUE(fs::exists(top + "/d/Long Folder Name/tools/HERE.TXT"));
}

TEST_F(DriveTableTest, StartInTheDeepestDriveThatHoldsIt) {
    folder("c/inner/x");
    // The start lies inside both C and E; E holds it more deeply, so E (4) becomes current at
    // E:\X.
    load("C=" + top + "/c;E=" + top + "/c/inner", top + "/c/inner/x");
    EXPECT_EQ(dos::currentDrive(), 4);
    std::string current;
    dos::getCurrentDirectory(4, &current);
    EXPECT_EQ(current, "E:\\X");
}

TEST_F(DriveTableTest, StartOutsideEveryDriveMapsItAtTheFirstFreeLetter) {
    folder("c");
    folder("d");
    folder("elsewhere");
    // A, C and D are mapped and the start lies outside all of them; B is left free, and the start
    // is mapped at E (4), at its root.
    load("A=floppy:" + top + "/shelf;C=" + top + "/c;D=" + top + "/d", top + "/elsewhere");
    EXPECT_EQ(dos::currentDrive(), 4);
    EXPECT_EQ(dos::driveHostRoot(4), top + "/elsewhere");
    std::string current;
    dos::getCurrentDirectory(4, &current);
    EXPECT_EQ(current, "E:\\");
    // Only the drives the table names are the user's.
    EXPECT_TRUE(dos::driveNamedByUser(0));
    EXPECT_TRUE(dos::driveNamedByUser(2));
    EXPECT_FALSE(dos::driveNamedByUser(4));
    EXPECT_FALSE(dos::driveNamedByUser(5));
}

TEST_F(DriveTableTest, StartTooDeepForDosGetsADriveOfItsOwn) {
    std::string deep = "c";
    // Twelve nine-character "/DIRECTRY" segments add 108 characters below C's root, too deep for a
    // DOS path, so the start gets drive D (3) rooted at that folder.
    for (int i = 0; i < 12; ++i) deep += "/DIRECTRY";
    folder(deep);
    load("C=" + top + "/c", top + "/" + deep);
    EXPECT_EQ(dos::currentDrive(), 3);
    EXPECT_EQ(dos::driveHostRoot(3), top + "/" + deep);
}

TEST_F(DriveTableTest, CurrentDirectoriesAreKeptPerDrive) {
    folder("c/UTIL/SUB");
    folder("d/DATA");
    load("C=" + top + "/c;D=" + top + "/d", top + "/c");
    ASSERT_EQ(dos::changeDirectory("util\\sub"), 0);
    // "D:DATA" changes D's own current directory without changing the current drive.
    ASSERT_EQ(dos::changeDirectory("D:DATA"), 0);
    EXPECT_EQ(dos::currentDrive(), 2);  // CHDIR does not change the drive
    std::string c, d;
    dos::getCurrentDirectory(2, &c);
    dos::getCurrentDirectory(3, &d);
    EXPECT_EQ(c, "C:\\UTIL\\SUB");
    EXPECT_EQ(d, "D:\\DATA");
    // A directory that does not exist fails; two ".." steps from SUB lead back to C's root.
    EXPECT_EQ(dos::changeDirectory("\\NOWHERE"), -1);
    EXPECT_EQ(dos::changeDirectory("C:\\UTIL\\SUB\\..\\.."), 0);
    dos::getCurrentDirectory(2, &c);
    EXPECT_EQ(c, "C:\\");
    EXPECT_EQ(dos::setCurrentDrive(3), 0);
    std::string full;
    ASSERT_EQ(dos::fullPath("x.txt", &full), 0);
    EXPECT_EQ(full, "D:\\DATA\\X.TXT");
    // Drive 7 (H:) is unmapped: selecting it fails and leaves D current, and asking for its
    // directory fails too.
    EXPECT_EQ(dos::setCurrentDrive(7), -1);
    EXPECT_EQ(dos::currentDrive(), 3);
    EXPECT_EQ(dos::getCurrentDirectory(7, &full), -1);
}

TEST_F(DriveTableTest, FullPathNormalises) {
    folder("c/UTIL");
    load("C=" + top + "/c", top + "/c/UTIL");
    struct Case {
        const char* in;
        const char* out;  // nullptr: -1
    };
    // The cases show upper-casing, resolving from C:\UTIL, ".." stopping at the root, '/' as a
    // separator, doubled and trailing separators dropped, and long names cut to 8.3; they reject
    // an extra dot, bad characters, wildcards, an unmapped drive, an empty path, "..." and the
    // device PRN.
    const Case cases[] = {
        {"edit.com", "C:\\UTIL\\EDIT.COM"},
        {"\\", "C:\\"},
        {"C:", "C:\\UTIL"},
        {"C:\\..\\..\\x", "C:\\X"},
        {"..\\..\\..", "C:\\"},
        {"./a/./b/../c", "C:\\UTIL\\A\\C"},
        {"c:/one//two/", "C:\\ONE\\TWO"},
        {"longfilename.text", "C:\\UTIL\\LONGFILE.TEX"},
        {"a.b.c", nullptr},
        {"bad|name", nullptr},
        {"star*", nullptr},
        {"Q:\\X", nullptr},
        {"", nullptr},
        {"...", nullptr},
        {"\\PRN", nullptr},
    };
    for (const Case& c : cases) {
        std::string full;
        int result = dos::fullPath(c.in, &full);
        if (c.out == nullptr) {
            EXPECT_EQ(result, -1) << c.in << " -> " << full;
        } else {
            EXPECT_EQ(result, 0) << c.in;
            EXPECT_EQ(full, c.out) << c.in;
        }
    }
    // "C:" plus nine-character segments until the size reaches 95 gives 2 + 9 × 11 = 101
    // characters, which fullPath rejects.
    std::string longPath = "C:";
    while (longPath.size() < 95) longPath += "\\ABCDEFGH";
    std::string full;
    EXPECT_EQ(dos::fullPath(longPath.c_str(), &full), -1);
}

TEST_F(DriveTableTest, StoredPathsMustBeAbsoluteValidAndInside) {
    folder("c");
    load("C=" + top + "/c");
    // A stored path must begin with a drive and a backslash, use only backslashes between valid
    // 8.3 parts, never climb above the root, not end in a backslash or be a bare root, and not
    // name a device.
    const std::pair<const char*, int> cases[] = {
        {"C:\\UTIL\\EDIT.COM", 0},
        {"c:\\util\\edit.com", 0},
        {"C:\\A\\..\\B", 0},
        {"C:\\..\\ETC\\PASSWD", -1},
        {"C:\\A\\..\\..\\X", -1},
        {"\\UTIL\\EDIT.COM", -1},
        {"C:UTIL\\EDIT.COM", -1},
        {"Q:\\X", -1},
        {"C:\\TOOLONGNAME\\X", -1},
        {"C:\\X.LONG", -1},
        {"C:\\A*", -1},
        {"C:\\A/../../X", -1},
        {"C:\\CON", -1},
        {"C:\\UTIL/EDIT.COM", -1},
        {"C:\\UTIL\\", -1},
        {"C:\\", -1},
        {"C:", -1},
        {"", -1},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(dos::checkStoredPath(path), expected) << path;
}

TEST_F(DriveTableTest, DiskFreeOfAFixedDriveIsCappedKilobytes) {
    folder("c");
    load("C=" + top + "/c");
    dos::DiskFree info;
    ASSERT_EQ(dos::getDiskFree(2, &info), 0);
    // Two 512-byte sectors make a 1 KiB cluster, so the cluster counts read as kilobytes, each
    // capped at 32767.
    EXPECT_EQ(info.sectorsPerCluster, 2u);
    EXPECT_EQ(info.bytesPerSector, 512u);
    EXPECT_LE(info.availableClusters, 32767u);
    EXPECT_LE(info.totalClusters, 32767u);
    EXPECT_LE(info.availableClusters, info.totalClusters);
    // Drive 9 (J:) is unmapped, so the query fails.
    EXPECT_EQ(dos::getDiskFree(9, &info), -1);
}

}  // namespace

namespace {

TEST_F(DriveTableTest, StartPlatformPrintsOneLineNamingTheBadEntry) {
    setenv("MORVANTA_DRIVES", "C=/no/such/folder/anywhere", 1);
    testing::internal::CaptureStderr();
    // A bad MORVANTA_DRIVES makes startPlatform return -1 and print exactly one line, prefixed
    // with the program name and quoting the entry.
    EXPECT_EQ(dos::startPlatform("mvcat"), -1);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "mvcat: MORVANTA_DRIVES: bad entry \"C=/no/such/folder/anywhere\": folder does not "
              "exist\n");
    folder("c");
    setenv("MORVANTA_DRIVES", ("C=" + top + "/c").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos::startPlatform("mvcat"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Unsetting the variable keeps later tests from loading this table.
    unsetenv("MORVANTA_DRIVES");
}

}  // namespace
