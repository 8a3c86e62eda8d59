// keptfolders_test.cpp - the folders the platform keeps open once resolved: changed
// behind its back, they are never written into nor read at their old place; and the
// count of host calls.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "tests/platform/platform_fixture.h"

namespace {

class KeptFolderTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c/A/B");
        folder("outside");
        file("c/A/B/OLD.TXT", "old");
        load("C=" + top + "/c", top + "/c");
    }

    // Uses C:\A\B, so that the platform keeps it.
    static void use() {
        dos::FindData data;
        ASSERT_EQ(dos::findFirst("C:\\A\\B\\OLD.TXT", 0, &data), 0);
    }

    // The entries of a host folder below the temp folder.
    std::set<std::string> entries(const std::string& relative) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(top + "/" + relative)) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(KeptFolderTest, AFolderRenamedOrReplacedBehindItsBackIsNeverWrittenInto) {
    // Each change moves C:\A\B (or a folder above it) to where `moved` says, leaving at
    // the old place nothing, a new folder, or a link to where it went.
    struct Change {
        const char* what;
        std::function<void()> apply;
        std::string moved;       // where the kept folder is afterwards
        bool newFolder = false;  // C:\A\B is a new, empty folder afterwards
    };
    const std::string c = top + "/c";
    const std::vector<Change> changes = {
        {"the folder renamed", [&] { fs::rename(c + "/A/B", c + "/A/B2"); }, "c/A/B2"},
        {"the folder above renamed, the names made again",
         [&] {
             fs::rename(c + "/A", c + "/A2");
             fs::create_directories(c + "/A/B");
         },
         "c/A2/B", true},
        {"the folder replaced by a link to it",
         [&] {
             fs::rename(c + "/A/B", c + "/A/B2");
             fs::create_directory_symlink("B2", c + "/A/B");
         },
         "c/A/B2"},
        {"the folder above replaced by a link to it",
         [&] {
             fs::rename(c + "/A", c + "/A2");
             fs::create_directory_symlink("A2", c + "/A");
         },
         "c/A2/B"},
        {"the folder above moved out of the drive, a link left",
         [&] {
             fs::rename(c + "/A", top + "/outside/A");
             fs::create_directory_symlink(top + "/outside/A", c + "/A");
         },
         "outside/A/B"},
    };
    for (const Change& change : changes) {
        fs::remove_all(c);
        fs::remove_all(top + "/outside");
        folder("c/A/B");
        folder("outside");
        file("c/A/B/OLD.TXT", "old");
        use();
        change.apply();
        dos::Handle handle;
        const int created = dos::createHandle("C:\\A\\B\\NEW.TXT", 0, &handle);
        if (created == 0) dos::closeHandle(handle);
        dos::setAttributes("C:\\A\\B\\OLD.TXT", dos::AttrReadOnly);
        dos::makeDirectory("C:\\A\\B\\DIR");
        EXPECT_EQ(entries(change.moved), (std::set<std::string>{"OLD.TXT"})) << change.what;
        EXPECT_NE(fs::status(top + "/" + change.moved + "/OLD.TXT").permissions() & fs::perms::owner_write,
                  fs::perms::none)
            << change.what;
        if (change.newFolder) {
            EXPECT_EQ(created, 0) << change.what;
            EXPECT_EQ(entries("c/A/B"), (std::set<std::string>{"NEW.TXT", "DIR"})) << change.what;
        } else {
            EXPECT_EQ(created, -1) << change.what;
            EXPECT_EQ(dos::lastError(), dos::ErrPathNotFound) << change.what;
        }
    }
}

TEST_F(KeptFolderTest, AFolderRemovedOrRenamedAndMadeAgainIsSeen) {
    const std::string c = top + "/c";
    for (const bool removed : {true, false}) {
        use();
        EXPECT_EQ(list("C:\\A\\B\\*.*", 0), (std::vector<std::string>{"OLD.TXT"}));
        if (removed)
            fs::remove_all(c + "/A/B");
        else
            fs::rename(c + "/A/B", c + "/A/GONE");
        folder("c/A/B");
        file("c/A/B/NEW.TXT", "new");
        EXPECT_EQ(list("C:\\A\\B\\*.*", 0), (std::vector<std::string>{"NEW.TXT"})) << removed;
        dos::FindData data;
        EXPECT_EQ(dos::findFirst("C:\\A\\B\\OLD.TXT", 0, &data), -1) << removed;
        uint8_t attributes = 0;
        EXPECT_EQ(dos::getAttributes("C:\\A\\B\\NEW.TXT", &attributes), 0) << removed;
        fs::remove_all(c + "/A");
        folder("c/A/B");
        file("c/A/B/OLD.TXT", "old");
    }
}

TEST_F(KeptFolderTest, TwoDrivesOnNestedFoldersStayApart) {
    // C: holds D:'s folder as C:\SUB: C:\SUB and D:\SUB are two folders.
    folder("x/sub");
    load("C=" + top + "/x;D=" + top + "/x/sub", top + "/x");
    dos::Handle handle;
    ASSERT_EQ(dos::createHandle("C:\\SUB\\A.TXT", 0, &handle), 0);
    dos::closeHandle(handle);
    EXPECT_EQ(list("D:\\*.*", dos::AttrDirectory), (std::vector<std::string>{"A.TXT"}));
    ASSERT_EQ(dos::makeDirectory("D:\\SUB"), 0);
    ASSERT_EQ(dos::createHandle("D:\\SUB\\B.TXT", 0, &handle), 0);
    dos::closeHandle(handle);
    EXPECT_TRUE(fs::exists(top + "/x/sub/SUB/B.TXT"));
    EXPECT_EQ(list("C:\\SUB\\*.*", dos::AttrDirectory), (std::vector<std::string>{".", "..", "A.TXT", "SUB"}));
    EXPECT_EQ(list("C:\\SUB\\SUB\\*.*", dos::AttrDirectory), (std::vector<std::string>{".", "..", "B.TXT"}));
    EXPECT_EQ(list("D:\\..\\*.*", dos::AttrDirectory), (std::vector<std::string>{"A.TXT", "SUB"}));
}

TEST_F(KeptFolderTest, TheHostCallsAreCounted) {
    file("c/DATA.BIN", std::string(100, 'd'));
    dos::Handle handle;
    ASSERT_EQ(dos::openHandle("C:\\DATA.BIN", dos::OpenRead, &handle), 0);
    char buffer[200];
    // Each step and the calls it makes: all of them, and the data reads among them.
    const auto costs = [](const std::function<void()>& step) {
        const dos::HostCalls before = dos::hostCalls();
        step();
        const dos::HostCalls after = dos::hostCalls();
        return std::make_pair(after.all - before.all, after.data - before.data);
    };
    using Cost = std::pair<uint64_t, uint64_t>;
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::readHandle(handle, buffer, 60), 60); }), Cost(1, 1));
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::seekHandle(handle, 10, dos::SeekSet), 10); }), Cost(0, 0));
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::readHandle(handle, buffer, 200), 90); }), Cost(1, 1));
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::readHandle(handle, buffer, 200), 0); }), Cost(1, 0));
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::seekHandle(handle, -1, dos::SeekEnd), 99); }), Cost(1, 0));
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::closeHandle(handle), 0); }), Cost(1, 0));
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc: kept folders are walked again";
    // A name looked up again in a folder in use: its folder checked, its lstat.
    dos::FindData data;
    ASSERT_EQ(dos::findFirst("C:\\DATA.BIN", 0, &data), 0);
    EXPECT_EQ(costs([&] { EXPECT_EQ(dos::findFirst("C:\\DATA.BIN", 0, &data), 0); }), Cost(2, 0));
}

}  // namespace
