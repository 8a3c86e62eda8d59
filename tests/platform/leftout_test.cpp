// leftout_test.cpp - the entries a directory walk leaves out, and why.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/internal.h"
#include "tests/platform/platform_fixture.h"

namespace {

constexpr uint8_t D = dos::AttrDirectory, H = dos::AttrHidden, S = dos::AttrSystem;

class LeftOutTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // "C:" and nine "\DnCDEFGH" are 83 characters, "\ABCDEF" makes 90: an 8-character
        // name still fits in 99, an 11-character one does not.
        std::string host = "c", dos = "C:";
        for (int i = 0; i < 9; ++i) {
            const std::string name = "D" + std::to_string(i) + "CDEFGH";
            host += "/" + name;
            dos += "\\" + name;
        }
        here = host + "/ABCDEF";
        dir = dos + "\\ABCDEF";
        ASSERT_EQ(dir.size(), 90u);
        folder(here + "/SUBDIR");
        folder(here + "/NORDIR");
        for (const char* name : {"A.TXT", "NOREAD", "TOOLONG.TXT", ".hidden", ".longhidden.txt"})
            file(here + "/" + name);
        fs::create_symlink("A.TXT", top + "/" + here + "/FLINK");
        fs::create_symlink("SUBDIR", top + "/" + here + "/DLINK");
        ASSERT_EQ(mkfifo((top + "/" + here + "/PIPE").c_str(), 0644), 0);
        chmod((top + "/" + here + "/NOREAD").c_str(), 0);
        chmod((top + "/" + here + "/NORDIR").c_str(), 0);
        load("C=" + top + "/c", top + "/c");
    }
    std::string here;  // the folder below the temp folder
    std::string dir;   // its DOS path
};

TEST_F(LeftOutTest, EveryEntryASearchWouldNotListOrCannotReadIsReportedWithWhy) {
    // Root reads mode-000 files and folders (access() grants it), so as root they are
    // read like any other and not reported.
    const int U = geteuid() == 0 ? 0 : dos::LeftOutUnreadable;
    const int T = dos::LeftOutTooLong, L = dos::LeftOutLink, P = dos::LeftOutSpecial;
    const uint8_t masks[] = {0, D, D | H, D | H | S};
    const struct {
        const char* host;
        int reason[4];  // for each of the masks; 0: not reported
    } cases[] = {
        // In host-name byte order, the order of the report.
        {".hidden", {0, 0, 0, 0}},          // listed when asked for, else left out by choice
        {".longhidden.txt", {0, 0, T, T}},  // too long, but only reported when asked for
        {"A.TXT", {0, 0, 0, 0}},
        {"DLINK", {L, L, L, L}},  // links and FIFOs whatever the mask: never read as files
        {"FLINK", {L, L, L, L}},
        {"NORDIR", {0, U, U, U}},  // a folder only when folders are asked for
        {"NOREAD", {U, U, U, U}},
        {"PIPE", {P, P, P, P}},
        {"SUBDIR", {0, 0, 0, 0}},
        {"TOOLONG.TXT", {T, T, T, T}},
    };
    for (size_t m = 0; m < std::size(masks); ++m) {
        std::vector<dos::LeftOutEntry> expected;
        for (const auto& c : cases) {
            const std::string dosName =
                dos::validShortName(c.host) ? dos::upperText(c.host) : dos::mangledName(c.host, 0);
            if (c.reason[m] != 0) expected.push_back({c.host, dosName, c.reason[m]});
        }
        std::vector<dos::LeftOutEntry> got = {{"stale", "STALE", 9}};
        ASSERT_EQ(dos::listLeftOut(dir.c_str(), masks[m], &got), 0) << int{masks[m]};
        EXPECT_EQ(dos::lastError(), 0);
        ASSERT_EQ(got.size(), expected.size()) << "mask " << int{masks[m]};
        const std::vector<std::string> listed = list(dir + "\\*.*", masks[m]);
        for (size_t i = 0; i < got.size(); ++i) {
            const dos::LeftOutEntry& entry = got[i];
            EXPECT_EQ(entry.hostName, expected[i].hostName) << "mask " << int{masks[m]};
            EXPECT_EQ(entry.dosName, expected[i].dosName) << entry.hostName;
            EXPECT_EQ(entry.reason, expected[i].reason) << entry.hostName << int{masks[m]};
            // Agrees with the search: too long is never listed, unreadable always is, links and
            // FIFOs only as system entries.
            const bool isListed = std::count(listed.begin(), listed.end(), entry.dosName) != 0;
            const bool shouldBe = entry.reason == dos::LeftOutUnreadable ||
                                  (entry.reason != dos::LeftOutTooLong && (masks[m] & S) != 0);
            EXPECT_EQ(isListed, shouldBe) << entry.hostName << " mask " << int{masks[m]};
        }
    }
}

TEST_F(LeftOutTest, ADirectoryThatCannotBeListedFails) {
    std::vector<dos::LeftOutEntry> got;
    const struct {
        std::string path;
        int result, error;
    } cases[] = {
        {"C:\\NOWHERE", -2, dos::ErrPathNotFound},
        {dir + "\\A.TXT", -2, dos::ErrPathNotFound},  // a file
        {dir + "\\DLINK", -2, dos::ErrPathNotFound},  // a link to a folder is not walked through
        {"Q:\\", -2, dos::ErrNotReady},
        // Root may list a mode-000 folder.
        {dir + "\\NORDIR", geteuid() == 0 ? 0 : -2, geteuid() == 0 ? 0 : dos::ErrAccessDenied},
        {"C:\\", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::listLeftOut(c.path.c_str(), D, &got), c.result) << c.path;
        EXPECT_EQ(dos::lastError(), c.error) << c.path;
        EXPECT_TRUE(got.empty()) << c.path;
    }
}

// A directory whose DOS path leaves no room for "\*.*" cannot be searched; its entries
// would fit on their own, but the walk never reaches them.
TEST_F(LeftOutTest, EveryEntryOfADirectoryTooDeepToSearchIsTooLong) {
    file(here + "/SUBDIR/X");
    file(here + "/SUBDIR/.y");
    const std::string deep = dir + "\\SUBDIR";  // 97 characters: "\X" fits, "\*.*" does not
    dos::FindData data;
    EXPECT_EQ(dos::findFirst((deep + "\\*.*").c_str(), 0, &data), -2);
    std::vector<dos::LeftOutEntry> got;
    ASSERT_EQ(dos::listLeftOut(deep.c_str(), 0, &got), 0);
    ASSERT_EQ(got.size(), 1u);  // the hidden ".y" is left out by choice
    EXPECT_EQ(got[0].hostName, "X");
    EXPECT_EQ(got[0].dosName, "X");
    EXPECT_EQ(got[0].reason, dos::LeftOutTooLong);
}

TEST(LeftOutText, EachReasonHasItsWords) {
    const std::pair<int, std::string> cases[] = {
        {dos::LeftOutTooLong, "Path Too Long For DOS"}, {dos::LeftOutLink, "Symbolic Link"},
        {dos::LeftOutSpecial, "Not A File Or Folder"},  {dos::LeftOutUnreadable, "Cannot Be Read"},
        {0, "Left Out"},
    };
    for (const auto& [reason, text] : cases) EXPECT_EQ(dos::leftOutText(reason), text) << reason;
}

}  // namespace
