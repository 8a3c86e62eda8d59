// links_test.cpp - symbolic links made and read as text, and never written through.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/shelf.h"
#include "tests/platform/platform_fixture.h"

namespace {

// Fixture: C: is mapped to top/c with a file and a subfolder holding a file, and a folder
// "outside" beyond the drive holds SECRET.TXT for links to point at.
class LinkTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("outside");
        file("outside/SECRET.TXT", "secret");
        folder("c/SUB");
        file("c/TARGET.TXT", "target");
        file("c/SUB/INNER.TXT", "inner");
        load("C=" + top + "/c", top + "/c");
    }

    // The DOS path of the entry of that host name in C:\.
    static std::string pathOf(const std::string& hostName) {
        // readHostEntry looks up the entry by its host name and gives back the DOS name it goes
        // by, which for names like "in folder" is not the host name. EXPECT rather than ASSERT,
        // since ASSERT cannot be used in a function that returns a value.
        dos::FindData data;
        EXPECT_EQ(dos::readHostEntry("C:\\", hostName, &data), 0) << hostName;
        return std::string("C:\\") + data.name;
    }
};

// Each link is made through makeLink, read back through its DOS name, and found by a search as a
// link with its host name, its system attribute set and its directory attribute clear, even for
// the link to SUB.
TEST_F(LinkTest, LinksAreMadeAndReadAsText) {
    // The 300-character target checks that readLinkTarget gives back the whole text and does not
    // cut it short.
    const std::string longTarget(300, 'x');
    // Targets are relative, absolute, dangling or to a folder, and one name and target hold bytes
    // outside ASCII: each must come back byte for byte.
    const std::pair<std::string, std::string> links[] = {
        {"in", "TARGET.TXT"},
        {"in folder", "SUB/INNER.TXT"},
        {"up and out", "../outside/SECRET.TXT"},
        {"absolute out", top + "/outside/SECRET.TXT"},
        {"dangling", top + "/outside/NEW.TXT"},
        {"to a folder", "SUB"},
        {"l\xC3\xA4nk", "t\xC3\xA4rget \xFF"},
        {"long", longTarget},
    };
    for (const auto& [name, target] : links) {
        ASSERT_EQ(dos::makeLink("C:\\", name, target), 0) << name;
        const std::string path = pathOf(name);
        std::string text;
        ASSERT_EQ(dos::readLinkTarget(path.c_str(), &text), 0) << name;
        EXPECT_EQ(text, target);
        dos::FindData data;
        // The search needs AttrSystem in its mask, since links are listed only as system entries.
        ASSERT_EQ(dos::findFirst(path.c_str(), dos::AttrSystem, &data), 0) << name;
        EXPECT_TRUE(data.isLink);
        EXPECT_EQ(data.hostName, name);
        EXPECT_EQ(data.attributes & (dos::AttrSystem | dos::AttrDirectory), dos::AttrSystem);
        EXPECT_TRUE(fs::is_symlink(top + "/c/" + name));
    }
    // A link below the root with a target that goes up is read back as its text, not resolved;
    // "back" is a valid short name, so it is reached as BACK.
    ASSERT_EQ(dos::makeLink("C:\\SUB", "back", "../TARGET.TXT"), 0);
    std::string text;
    ASSERT_EQ(dos::readLinkTarget("C:\\SUB\\BACK", &text), 0);
    EXPECT_EQ(text, "../TARGET.TXT");
    // Never followed: what they point to is as it was, nothing was made.
    EXPECT_EQ(read("outside/SECRET.TXT"), "secret");
    EXPECT_FALSE(fs::exists(top + "/outside/NEW.TXT"));
    EXPECT_EQ(read("c/TARGET.TXT"), "target");
}

TEST_F(LinkTest, LinksAreMadeOnlyWhereNothingIs) {
    // A link planted on the host, to show that an existing link is not replaced either.
    fs::create_symlink("TARGET.TXT", top + "/c/old");
    struct Case {
        const char* what;
        const char* directory;
        std::string name;
        std::string target;
        int error;
    };
    // Anything already there gives ErrFileExists, a bad name or target ErrAccessDenied, a missing
    // folder or a file used as one ErrPathNotFound, an unmapped drive ErrNotReady. The NUL cases
    // are built with a length of 3, since a plain literal would end at the NUL.
    const Case cases[] = {
        {"a file there", "C:\\", "TARGET.TXT", "SUB", dos::ErrFileExists},
        {"a folder there", "C:\\", "SUB", "TARGET.TXT", dos::ErrFileExists},
        {"a link there", "C:\\", "old", "SUB", dos::ErrFileExists},
        {"empty name", "C:\\", "", "x", dos::ErrAccessDenied},
        {"dot", "C:\\", ".", "x", dos::ErrAccessDenied},
        {"dot dot", "C:\\", "..", "x", dos::ErrAccessDenied},
        {"slash", "C:\\", "SUB/x", "x", dos::ErrAccessDenied},
        {"NUL in the name", "C:\\", std::string("a\0b", 3), "x", dos::ErrAccessDenied},
        {"empty target", "C:\\", "new", "", dos::ErrAccessDenied},
        {"NUL in the target", "C:\\", "new", std::string("a\0b", 3), dos::ErrAccessDenied},
        {"no such folder", "C:\\NODIR", "new", "x", dos::ErrPathNotFound},
        {"a file for a folder", "C:\\TARGET.TXT", "new", "x", dos::ErrPathNotFound},
        {"missing drive", "Q:\\", "new", "x", dos::ErrNotReady},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::makeLink(c.directory, c.name, c.target), -1) << c.what;
        EXPECT_EQ(dos::lastError(), c.error) << c.what;
    }
    // After all these refusals nothing changed: symlink_status does not follow links, so SUB is
    // still a real folder, the old link keeps its text and no "new" entry exists.
    EXPECT_EQ(read("c/TARGET.TXT"), "target");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(top + "/c/SUB")));
    EXPECT_EQ(fs::read_symlink(top + "/c/old"), "TARGET.TXT");
    EXPECT_FALSE(fs::exists(fs::symlink_status(top + "/c/new")));

    // readLinkTarget refuses a plain file and a missing name with their own errors and leaves the
    // text untouched on failure.
    std::string text = "unchanged";
    EXPECT_EQ(dos::readLinkTarget("C:\\TARGET.TXT", &text), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrAccessDenied);
    EXPECT_EQ(dos::readLinkTarget("C:\\NONE", &text), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
    EXPECT_EQ(text, "unchanged");
}

// While only readme.txt exists it is reached as C:\README.TXT; once a link is made with that exact
// name, the link takes README.TXT and the lower-case file is given another DOS name.
TEST_F(LinkTest, ALinkTakesItsDosNameAndOthersFollow) {
    file("c/readme.txt", "lower");
    ASSERT_EQ(list("C:\\README.TXT", 0), std::vector<std::string>{"README.TXT"});
    ASSERT_EQ(dos::makeLink("C:\\", "README.TXT", "TARGET.TXT"), 0);
    std::string text;
    ASSERT_EQ(dos::readLinkTarget("C:\\README.TXT", &text), 0);  // the upper-case name wins
    EXPECT_EQ(text, "TARGET.TXT");
    dos::FindData data;
    ASSERT_EQ(dos::readHostEntry("C:\\", "readme.txt", &data), 0);
    EXPECT_NE(std::string(data.name), "README.TXT");
}

// A: is a floppy: makeLink is refused with ErrAccessDenied, and the empty listing shows no entry
// was made.
TEST_F(LinkTest, NoLinksOnAFloppy) {
    load("A=floppy:" + top + "/shelf;C=" + top + "/c", top + "/c");
    std::string disk;
    ASSERT_EQ(dos::shelfNew(0, 1440, &disk), 0);
    EXPECT_EQ(dos::makeLink("A:\\", "link", "x"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrAccessDenied);
    EXPECT_TRUE(list("A:\\*.*", 0x37).empty());
}

// Everything a link points at, and the link itself, as the host has it.
struct LinkWorld {
    // Empty for the watched files, which are read through stat; content is empty for the planted
    // links, which are read through lstat.
    std::string linkText;
    std::string content;
    struct timespec modified = {};
    mode_t mode = 0;
};

TEST_F(LinkTest, WritesNeverGoThroughALink) {
    const std::string outside = top + "/outside/SECRET.TXT", inside = top + "/c/TARGET.TXT";
    // Links planted where a file or folder is to be, pointing inside and outside the drive,
    // and links in the path (out of the drive, and inside it).
    const std::pair<std::string, std::string> planted[] = {
        {"IN.TXT", "TARGET.TXT"}, {"out.txt", outside}, {"GONE.TXT", top + "/outside/NEW.TXT"},
        {"INSUB.TXT", "SUB/INNER.TXT"}, {"INDIR", "SUB"}, {"OUTDIR", top + "/outside"},
    };
    // The links are made on the host directly; "out.txt" is lower case and is reached as
    // C:\OUT.TXT.
    for (const auto& [name, target] : planted) fs::create_symlink(target, top + "/c/" + name);
    // The files the planted links point at, whose content, mode and time must not change.
    const std::string watched[] = {outside, inside, top + "/c/SUB/INNER.TXT"};
    // A snapshot in a fixed order, the watched files first and then the links, so that before and
    // after compare index by index.
    auto world = [&]() {
        std::vector<LinkWorld> state;
        for (const std::string& path : watched) {
            struct stat info = {};
            stat(path.c_str(), &info);
            // read takes a path below the temp folder, hence the prefix and its slash cut off.
            state.push_back({"", read(path.substr(top.size() + 1)), info.st_mtim, info.st_mode});
        }
        for (const auto& [name, target] : planted) {
            struct stat info = {};
            lstat((top + "/c/" + name).c_str(), &info);
            state.push_back({fs::read_symlink(top + "/c/" + name), "", info.st_mtim, info.st_mode});
        }
        return state;
    };
    const std::vector<LinkWorld> before = world();

    using Write = std::function<int(const char* path)>;
    // Every call that could write, given the DOS path; each must fail whatever the path.
    const std::pair<const char*, Write> writes[] = {
        {"createHandle", [](const char* p) { dos::Handle h; return dos::createHandle(p, dos::AttrNormal, &h); }},
        {"openHandle write", [](const char* p) { dos::Handle h; return dos::openHandle(p, dos::OpenWrite, &h); }},
        {"openHandle read/write", [](const char* p) { dos::Handle h; return dos::openHandle(p, dos::OpenReadWrite, &h); }},
        {"stream wb", [](const char* p) { dos::Stream s; return dos::streamOpen(&s, p, "wb"); }},
        {"stream ab", [](const char* p) { dos::Stream s; return dos::streamOpen(&s, p, "ab"); }},
        {"stream r+b", [](const char* p) { dos::Stream s; return dos::streamOpen(&s, p, "r+b"); }},
        {"stream w+b", [](const char* p) { dos::Stream s; return dos::streamOpen(&s, p, "w+b"); }},
        {"setFileStamp", [](const char* p) { return dos::setFileStamp(p, dos::packStamp(1999, 9, 9, 9, 9, 8)); }},
        {"setAttributes", [](const char* p) { return dos::setAttributes(p, dos::AttrReadOnly); }},
        {"removeFile", [](const char* p) { return dos::removeFile(p); }},
        {"renameFile onto", [](const char* p) { return dos::renameFile("C:\\SUB\\INNER.TXT", p); }},
        {"renameFile from", [](const char* p) { return dos::renameFile(p, "C:\\MOVED.TXT"); }},
        {"renameFileNoReplace onto", [](const char* p) { return dos::renameFileNoReplace("C:\\SUB\\INNER.TXT", p); }},
        {"makeDirectory", [](const char* p) { return dos::makeDirectory(p); }},
        {"removeDirectory", [](const char* p) { return dos::removeDirectory(p); }},
        {"setHostMode", [](const char* p) { return dos::setHostMode(p, 0777); }},
        {"giveHostName", [](const char* p) { return dos::giveHostName(p, "renamed"); }},
        {"makeLink in", [](const char* p) { return dos::makeLink(p, "made", "x"); }},
    };
    // The links themselves, and names reached through the folder links INDIR and OUTDIR, one of
    // them not there yet.
    const char* paths[] = {"C:\\IN.TXT", "C:\\OUT.TXT", "C:\\GONE.TXT", "C:\\INSUB.TXT", "C:\\INDIR", "C:\\OUTDIR",
                           "C:\\OUTDIR\\SECRET.TXT", "C:\\OUTDIR\\NEW.TXT", "C:\\INDIR\\INNER.TXT"};
    // 18 writes on 9 paths: each must return -1 and leave an error set.
    for (const auto& [what, write] : writes) {
        for (const char* path : paths) {
            // "renameFile onto" moves C:\SUB\INNER.TXT, so a rename that went through would show
            // as a change to a watched file.
            EXPECT_EQ(write(path), -1) << what << " " << path;
            EXPECT_NE(dos::lastError(), 0) << what << " " << path;
        }
    }
    const std::vector<LinkWorld> after = world();
    // Times are compared down to the nanosecond, so even a write of unchanged bytes would be
    // caught.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].linkText, before[i].linkText) << i;
        EXPECT_EQ(after[i].content, before[i].content) << i;
        EXPECT_EQ(after[i].mode, before[i].mode) << i;
        EXPECT_EQ(after[i].modified.tv_sec, before[i].modified.tv_sec) << i;
        EXPECT_EQ(after[i].modified.tv_nsec, before[i].modified.tv_nsec) << i;
    }
    // Nothing was made at any place a write, rename or new link could have landed.
    for (const char* made : {"outside/NEW.TXT", "outside/made", "c/SUB/made", "c/MOVED.TXT", "c/renamed"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(top + "/" + made))) << made;
    // The outside folder still holds exactly one entry, SECRET.TXT.
    EXPECT_EQ(std::distance(fs::directory_iterator(top + "/outside"), fs::directory_iterator()), 1);
}

}  // namespace
