// paths_test.cpp - resolved paths never leave their drive; device errors reach the
// critical-error handler.
#include <sys/stat.h>

#include "tests/platform/platform_fixture.h"

namespace {

// Builds drive C with C:\INSIDE as its working folder, and plants links beside the ordinary
// entries: a folder link leading outside the drive, one leading back inside it, a file link to an
// outside file, and a dangling link.
class PathTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("outside");
        file("outside/SECRET.TXT", "secret");
        folder("c/INSIDE");
        file("c/INSIDE/OWN.TXT", "own");
        fs::create_directory_symlink(top + "/outside", top + "/c/LINKDIR");
        fs::create_directory_symlink(top + "/c/INSIDE", top + "/c/INLINK");
        fs::create_symlink(top + "/outside/SECRET.TXT", top + "/c/SECRET.TXT");
        // The dangling link's target does not exist, so following it on create would make
        // outside/NEW.TXT, which the checks below look for.
        fs::create_symlink(top + "/outside/NEW.TXT", top + "/c/DANGLING.TXT");
        load("C=" + top + "/c", top + "/c/INSIDE");
    }
};

// Four .. steps from C:\INSIDE climb past the root; the extra steps are expected to stay at C:\,
// so the file lands in the drive folder and not in its host parent.
TEST_F(PathTest, DotDotStopsAtTheRoot) {
    dos::Handle h;
    ASSERT_EQ(dos::createHandle("..\\..\\..\\..\\ESCAPE.TXT", 0, &h), 0);
    dos::closeHandle(h);
    EXPECT_TRUE(fs::exists(top + "/c/ESCAPE.TXT"));
    EXPECT_FALSE(fs::exists(top + "/ESCAPE.TXT"));
    // Here .. at the root also stays at C:\, so the path means C:\OUTSIDE\X.TXT, a folder the
    // drive lacks, and the create fails instead of reaching the host's outside folder.
    ASSERT_EQ(dos::createHandle("C:\\..\\OUTSIDE\\X.TXT", 0, &h), -1);  // C:\OUTSIDE is not there
    EXPECT_FALSE(fs::exists(top + "/outside/X.TXT"));
}

TEST_F(PathTest, SymbolicLinksAreNeverFollowed) {
    struct Case {
        const char* path;
    };
    // Every way through or onto a link fails, for every operation.
    const char* throughLinks[] = {"C:\\LINKDIR\\SECRET.TXT", "C:\\LINKDIR\\NEW.TXT",
                                  "C:\\INLINK\\OWN.TXT", "C:\\SECRET.TXT", "C:\\DANGLING.TXT"};
    for (const char* path : throughLinks) {
        dos::Handle h = -1;
        EXPECT_EQ(dos::openHandle(path, dos::OpenRead, &h), -1) << path;
        EXPECT_EQ(dos::openHandle(path, dos::OpenReadWrite, &h), -1) << path;
        EXPECT_EQ(dos::createHandle(path, 0, &h), -1) << path;
        EXPECT_EQ(dos::removeFile(path), -1) << path;
        EXPECT_EQ(dos::setFileStamp(path, dos::packStamp(1990, 1, 1, 0, 0, 0)), -1) << path;
        EXPECT_EQ(dos::setAttributes(path, dos::AttrReadOnly), -1) << path;
        dos::Stream s;
        EXPECT_EQ(dos::streamOpen(&s, path, "ab"), -1) << path;
    }
    EXPECT_EQ(dos::changeDirectory("C:\\LINKDIR"), -1);
    EXPECT_EQ(dos::makeDirectory("C:\\LINKDIR\\NEWDIR"), -1);
    EXPECT_EQ(dos::renameFile("C:\\INSIDE\\OWN.TXT", "C:\\LINKDIR\\OWN.TXT"), -1);
    EXPECT_EQ(dos::renameFile("C:\\INSIDE\\OWN.TXT", "C:\\SECRET.TXT"), -1);
    dos::FindData data;
    // -2 marks a folder that cannot be searched, apart from the -1 a readable folder gives when
    // nothing matches.
    EXPECT_EQ(dos::findFirst("C:\\LINKDIR\\*.*", 0x37, &data), -2);
    // Every call above already returned -1; these checks confirm that nothing outside the drive
    // was read, created or changed.
    EXPECT_EQ(read("outside/SECRET.TXT"), "secret");
    EXPECT_FALSE(fs::exists(top + "/outside/NEW.TXT"));
    EXPECT_FALSE(fs::exists(top + "/outside/NEWDIR"));
    EXPECT_FALSE(fs::exists(top + "/outside/OWN.TXT"));
    EXPECT_EQ(read("c/INSIDE/OWN.TXT"), "own");
    EXPECT_TRUE(fs::is_symlink(top + "/c/SECRET.TXT"));
    // Links show as system entries.
    uint8_t attributes = 0;
    // Asking for a link's own attributes still succeeds. A folder link reports System without
    // Directory, so it cannot be entered as a folder.
    ASSERT_EQ(dos::getAttributes("C:\\LINKDIR", &attributes), 0);
    EXPECT_EQ(attributes & (dos::AttrSystem | dos::AttrDirectory), dos::AttrSystem);
}

// Drive Q is not in the table. Drive numbers reach the handler counted from zero (A is 0), so Q
// arrives as 16.
TEST_F(PathTest, UnmappedDriveIsNotReady) {
    std::vector<std::pair<int, int>> calls;
    dos::setCriticalErrorHandler([&calls](int code, int drive) {
        calls.emplace_back(code, drive);
        return dos::CriticalAnswer::Retry;  // retrying cannot map it: asked once
    });
    dos::Handle h;
    EXPECT_EQ(dos::openHandle("Q:\\X.TXT", dos::OpenRead, &h), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrNotReady);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(dos::CritNotReady, 16));
}

// D's host folder is renamed away after loading, so D stays mapped but cannot be reached. The
// handler puts the folder back, and Retry repeats the open, which then succeeds after one
// question.
TEST_F(PathTest, MissingDriveFolderIsRetriedUntilItIsBack) {
    folder("d");
    file("d/DATA.TXT", "data");
    load("C=" + top + "/c;D=" + top + "/d", top + "/c");
    fs::rename(top + "/d", top + "/d.away");
    int asked = 0;
    dos::setCriticalErrorHandler([&](int code, int drive) {
        EXPECT_EQ(code, dos::CritNotReady);
        EXPECT_EQ(drive, 3);
        ++asked;
        fs::rename(top + "/d.away", top + "/d");  // the user mounts it again
        return dos::CriticalAnswer::Retry;
    });
    dos::Handle h;
    ASSERT_EQ(dos::openHandle("D:\\DATA.TXT", dos::OpenRead, &h), 0);
    EXPECT_EQ(asked, 1);
    char buffer[8] = {};
    EXPECT_EQ(dos::readHandle(h, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer), "data");
    dos::closeHandle(h);

    // Answered Fail, the call fails as a drive not ready.
    fs::rename(top + "/d", top + "/d.away");
    dos::setCriticalErrorHandler([](int, int) { return dos::CriticalAnswer::Fail; });
    EXPECT_EQ(dos::openHandle("D:\\DATA.TXT", dos::OpenRead, &h), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrNotReady);
    dos::FindData data;
    // Searching and asking for free space fail the same way, each with its own failure code, -2
    // and -1.
    EXPECT_EQ(dos::findFirst("D:\\*.*", 0, &data), -2);
    dos::DiskFree info;
    EXPECT_EQ(dos::getDiskFree(3, &info), -1);
}

// Floppy drive A points at a shelf folder with no disk inserted. The handler answers Retry twice
// and then Fail, so it is asked three times before findFirst gives up.
TEST_F(PathTest, FloppyDriveWithoutDiskIsNotReady) {
    load("A=floppy:" + top + "/shelf;C=" + top + "/c", top + "/c");
    int asked = 0;
    dos::setCriticalErrorHandler([&](int code, int drive) {
        EXPECT_EQ(code, dos::CritNotReady);
        EXPECT_EQ(drive, 0);
        return ++asked < 3 ? dos::CriticalAnswer::Retry : dos::CriticalAnswer::Fail;
    });
    dos::FindData data;
    EXPECT_EQ(dos::findFirst("A:\\*.*", 0, &data), -2);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(dos::lastError(), dos::ErrNotReady);
}

// A missing file or folder on a reachable drive is an ordinary error: the handler is never asked,
// and the two cases report distinct codes.
TEST_F(PathTest, MissingFileIsNoCriticalError) {
    int asked = 0;
    dos::setCriticalErrorHandler([&](int, int) {
        ++asked;
        return dos::CriticalAnswer::Fail;
    });
    dos::Handle h;
    EXPECT_EQ(dos::openHandle("NOSUCH.TXT", dos::OpenRead, &h), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
    EXPECT_EQ(dos::openHandle("\\NODIR\\X.TXT", dos::OpenRead, &h), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrPathNotFound);
    EXPECT_EQ(asked, 0);
}

}  // namespace
