// names_test.cpp - host names shown as 8.3 names: stable, unique, found again.
#include <fstream>
#include <map>
#include <set>

#include "tests/platform/platform_fixture.h"

namespace {

class NameTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c");
        load("C=" + top + "/c", top + "/c");
    }

    // DOS name -> content of every ordinary file in C:\ as listed.
    std::map<std::string, std::string> shown() {
        std::map<std::string, std::string> result;
        for (const std::string& name : list("C:\\*.*", 0)) {
            dos::Handle h;
            EXPECT_EQ(dos::openHandle(("C:\\" + name).c_str(), dos::OpenRead, &h), 0) << name;
            char buffer[256] = {};
            int32_t n = dos::readHandle(h, buffer, sizeof buffer - 1);
            dos::closeHandle(h);
            result[name] = std::string(buffer, n > 0 ? n : 0);
        }
        return result;
    }
};

bool isShortName(const std::string& name) {
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    for (char c : stem + ext)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos))
            return false;
    return true;
}

TEST_F(NameTest, ValidShortNamesShowUpperCaseAndAreFoundInAnyCase) {
    file("c/readme.txt", "lower");
    file("c/MiXeD.C", "mixed");
    file("c/NOEXT", "noext");
    auto names = shown();
    EXPECT_EQ(names["README.TXT"], "lower");
    EXPECT_EQ(names["MIXED.C"], "mixed");
    EXPECT_EQ(names["NOEXT"], "noext");
    dos::Handle h;
    ASSERT_EQ(dos::openHandle("Readme.Txt", dos::OpenReadWrite, &h), 0);
    dos::writeHandle(h, "LOWER", 5);
    dos::closeHandle(h);
    EXPECT_EQ(read("c/readme.txt"), "LOWER");
    EXPECT_FALSE(fs::exists(top + "/c/README.TXT"));
}

TEST_F(NameTest, LongNamesAreMangledStablyAndFoundAgain) {
    const std::vector<std::string> hosts = {
        "Quarterly Report.xlsx", "archive.tar.gz", ".bashrc", "a.b", "déjà vu.txt",
        "verylongname", "x.longext", "UPPER.LONG", "con", "PRN.TXT", "名前", "~~~.~~~", "a b"};
    for (size_t i = 0; i < hosts.size(); ++i) file("c/" + hosts[i], "content " + std::to_string(i));
    auto first = shown();
    auto hidden = list("C:\\*.*", dos::AttrHidden);
    // Every host file is shown once, under a valid 8.3 name.
    EXPECT_EQ(hidden.size(), hosts.size());
    for (const std::string& name : hidden) EXPECT_TRUE(isShortName(name)) << name;
    // A mangled name keeps its host name's stem start and last extension.
    std::map<std::string, std::string> byContent;
    for (auto& [dos, content] : first) byContent[content] = dos;
    EXPECT_EQ(byContent["content 0"].substr(0, 5), "QUAR~");
    EXPECT_EQ(byContent["content 0"].substr(8), ".XLS");
    EXPECT_EQ(byContent["content 1"].substr(8), ".GZ");
    EXPECT_EQ(byContent["content 8"].substr(0, 4), "CON~");  // device names never show
    EXPECT_EQ(byContent["content 9"].substr(0, 4), "PRN~");

    // The same names on another run, and after other files were added.
    std::string error;
    ASSERT_EQ(dos::loadDriveTable(("C=" + top + "/c").c_str(), top + "/c", &error), 0);
    EXPECT_EQ(shown(), first);
    for (int i = 0; i < 40; ++i) file("c/another long name " + std::to_string(i) + ".text", "more");
    auto later = shown();
    for (auto& [dos, content] : first) EXPECT_EQ(later[dos], content) << dos;

    // The mangled name is found again and opens the host file.
    dos::Handle h;
    ASSERT_EQ(dos::openHandle(byContent["content 5"].c_str(), dos::OpenReadWrite, &h), 0);
    dos::writeHandle(h, "CHANGED!!", 9);
    dos::closeHandle(h);
    EXPECT_EQ(read("c/verylongname"), "CHANGED!!");
}

TEST_F(NameTest, CollisionsGoToTheNameThatSortsFirst) {
    file("c/readme.txt", "lower");
    file("c/README.TXT", "upper");
    file("c/ReadMe.txt", "mixed");
    auto names = shown();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names["README.TXT"], "upper");  // "README.TXT" < "ReadMe.txt" < "readme.txt"
    for (auto& [dos, content] : names) {
        if (dos == "README.TXT") continue;
        EXPECT_EQ(dos.substr(0, 5), "READ~") << dos;
        EXPECT_EQ(dos.substr(8), ".TXT") << dos;
    }
    // Without the upper-case file the mixed one, sorting first, takes the name.
    fs::remove(top + "/c/README.TXT");
    names = shown();
    EXPECT_EQ(names["README.TXT"], "mixed");
}

TEST_F(NameTest, ValidNameWinsOverAMangledNameThatEqualsIt) {
    file("c/Quarterly Report.xlsx", "long");
    std::string mangled = shown().begin()->first;
    // A host file whose real name is that mangled name takes it over; the long one is
    // hashed again and still found.
    file("c/" + mangled, "real");
    auto names = shown();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[mangled], "real");
    for (auto& [dos, content] : names)
        if (dos != mangled) {
            EXPECT_EQ(content, "long");
            EXPECT_EQ(dos.substr(0, 5), "QUAR~");
        }
}

TEST_F(NameTest, ManyLongNamesWithOneStemAllGetDistinctNames) {
    for (int i = 0; i < 3000; ++i) file("c/same stem " + std::to_string(i) + ".dat", std::to_string(i));
    auto names = shown();
    ASSERT_EQ(names.size(), 3000u);
    std::set<std::string> contents;
    for (auto& [dos, content] : names) {
        EXPECT_TRUE(isShortName(dos)) << dos;
        contents.insert(content);
    }
    EXPECT_EQ(contents.size(), 3000u);
}

// More names of one stem and extension than the hashed forms can tell apart (46,656):
// every one is still listed, under a name of its own, and finding them stays linear.
TEST_F(NameTest, AGroupBeyondItsHashedNamesIsListedWhole) {
    constexpr int Count = 47000;
    for (int i = 0; i < Count; ++i) std::ofstream(top + "/c/same stem " + std::to_string(i) + ".dat");
    const std::vector<std::string> names = list("C:\\*.*", 0);
    EXPECT_EQ(names.size(), static_cast<size_t>(Count));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    int numbered = 0;
    for (const std::string& name : names) {
        EXPECT_TRUE(isShortName(name)) << name;
        numbered += name.rfind("S~", 0) == 0;
    }
    EXPECT_GT(numbered, 0);
    dos::Handle h;
    ASSERT_EQ(dos::openHandle(("C:\\" + names.back()).c_str(), dos::OpenRead, &h), 0);
    dos::closeHandle(h);
}

TEST_F(NameTest, NewFilesAreCreatedUnderTheDosName) {
    dos::Handle h;
    ASSERT_EQ(dos::createHandle("c:\\new.txt", 0, &h), 0);
    dos::closeHandle(h);
    EXPECT_TRUE(fs::exists(top + "/c/NEW.TXT"));
    ASSERT_EQ(dos::makeDirectory("sub"), 0);
    EXPECT_TRUE(fs::is_directory(top + "/c/SUB"));
    ASSERT_EQ(dos::createHandle("sub\\longfilename.text", 0, &h), 0);  // cut as DOS does
    dos::closeHandle(h);
    EXPECT_TRUE(fs::exists(top + "/c/SUB/LONGFILE.TEX"));
}

// A path read from a backup disk is judged by its text even when its drive is not
// mapped here.
TEST_F(NameTest, PathTextIsJudgedWithoutTheDriveTable) {
    std::string deep = "Q:";
    while (deep.size() + 9 <= static_cast<size_t>(dos::MaxPath)) deep += "\\ABCDEFGH";
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {"C:\\README", 0},          {"Q:\\UTIL\\EDIT.COM", 0}, {"c:\\util\\edit.com", 0},
        {"C:\\A\\B\\C\\D.E", 0},   {deep + "\\ABCDEF", 0},     {deep + "\\ABCDEFG", -1},
        {"C:\\", -1},               {"C:", -1},                  {"C:README", -1},
        {"\\UTIL\\X.COM", -1},     {"1:\\X", -1},              {"C:\\UTIL\\", -1},
        {"C:\\UTIL\\\\X", -1},     {"C:\\..\\X", -1},          {"C:\\.\\X", -1},
        {"C:\\UTIL/X.COM", -1},     {"C:\\LONGNAMEX.TXT", -1},   {"C:\\A.TEXT", -1},
        {"C:\\A.B.C", -1},          {"C:\\A*.COM", -1},          {"C:\\CON", -1},
        {"C:\\A B", -1},            {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::checkPathText(c.path.c_str()), c.expected) << c.path;
}

TEST_F(NameTest, PathsLongerThanDosAllowsAreNotListed) {
    std::string dir = "c";
    std::string dosDir = "C:";
    for (int i = 0; i < 9; ++i) {
        dir += "/D" + std::to_string(i) + "CDEFGH";
        dosDir += "\\D" + std::to_string(i) + "CDEFGH";
    }
    folder(dir);  // C: plus 9 x 9 characters = 83
    file(dir + "/SHORT.TXT");       // 83 + 10 = 93: listed
    file(dir + "/LONGNAME.TXT");    // 83 + 13 = 96: listed
    folder(dir + "/ABCDEFGH");      // 92
    file(dir + "/ABCDEFGH/ABCD.TXT");     // 92 + 9 = 101: not listed
    file(dir + "/ABCDEFGH/A.TXT");        // 98: listed
    EXPECT_EQ(list(dosDir + "\\*.*", 0), (std::vector<std::string>{"LONGNAME.TXT", "SHORT.TXT"}));
    EXPECT_EQ(list(dosDir + "\\ABCDEFGH\\*.*", 0), (std::vector<std::string>{"A.TXT"}));
}

}  // namespace

namespace {

TEST_F(NameTest, ListingKeptUpToDateByCreatesMatchesAFreshScan) {
    for (int i = 0; i < 20; ++i) file("c/long name number " + std::to_string(i) + ".text", "old");
    file("c/readme.txt", "old");
    list("C:\\*.*", 0);  // cache the folder
    for (int i = 0; i < 30; ++i) {
        dos::Handle h;
        std::string name = "NEW" + std::to_string(i) + ".DAT";
        ASSERT_EQ(dos::createHandle(name.c_str(), 0, &h), 0);
        dos::closeHandle(h);
        ASSERT_EQ(dos::makeDirectory(("DIR" + std::to_string(i)).c_str()), 0);
        ASSERT_EQ(dos::createHandle("README.TXT", 0, &h), 0);  // the existing file
        dos::closeHandle(h);
    }
    auto kept = list("C:\\*.*", dos::AttrDirectory);
    EXPECT_EQ(kept.size(), 20u + 1 + 30 + 30);
    std::string error;
    ASSERT_EQ(dos::loadDriveTable(("C=" + top + "/c").c_str(), top + "/c", &error), 0);
    EXPECT_EQ(list("C:\\*.*", dos::AttrDirectory), kept);
    EXPECT_FALSE(fs::exists(top + "/c/README.TXT"));
}

}  // namespace
