// find_test.cpp - directory search: attribute masks, wildcards, order, entries.
#include <fcntl.h>
#include <sys/stat.h>

#include "tests/platform/platform_fixture.h"

namespace {

using Names = std::vector<std::string>;

// SUB holds one entry of each kind a search must tell apart: a directory, a 5-byte file, a hidden
// dot file, a name without an extension, a read-only file, a FIFO and a symlink. The drive root is
// the current directory.
class FindTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c/SUB/INNER");
        file("c/SUB/A.TXT", "12345");
        file("c/SUB/.hidden", "h");
        file("c/SUB/B", "b");
        file("c/SUB/RO.TXT", "r");
        chmod((top + "/c/SUB/RO.TXT").c_str(), 0444);
        ASSERT_EQ(mkfifo((top + "/c/SUB/PIPE").c_str(), 0644), 0);
        // The link target is relative, so it resolves to SUB/A.TXT.
        fs::create_symlink("A.TXT", top + "/c/SUB/LINK.TXT");
        load("C=" + top + "/c", top + "/c");
        // A hidden-only mask lists no dot entries, and ".hidden" sorts by host name before A.TXT.
        // So the first name listed is its DOS name.
        hiddenName = list("C:\\SUB\\*.*", dos::AttrHidden)[0];
    }
    std::string hiddenName;  // the mangled DOS name of ".hidden"
};

TEST_F(FindTest, AttributeMasksListExactlyTheAskedEntries) {
    const Names normal = {"A.TXT", "B", "RO.TXT"};
    struct Case {
        uint8_t mask;
        Names expected;  // sorted by host name, "." and ".." first
    };
    const std::string h = hiddenName;
    // The cases show the rules. Mask 0 already lists ordinary, read-only and archived files, so
    // ReadOnly|Archive adds nothing. Hidden adds the dot file, and System adds the link and the
    // FIFO. Directory adds ".", ".." and INNER. Volume alone finds nothing here, and alongside
    // Directory it changes nothing. 0x37 and 0x3F both list every entry.
    const std::vector<Case> cases = {
        {0x00, {"A.TXT", "B", "RO.TXT"}},
        {dos::AttrReadOnly | dos::AttrArchive, {"A.TXT", "B", "RO.TXT"}},
        {dos::AttrHidden, {h, "A.TXT", "B", "RO.TXT"}},
        {dos::AttrSystem, {"A.TXT", "B", "LINK.TXT", "PIPE", "RO.TXT"}},
        {dos::AttrDirectory, {".", "..", "A.TXT", "B", "INNER", "RO.TXT"}},
        {dos::AttrVolume, {}},
        {dos::AttrVolume | dos::AttrDirectory, {".", "..", "A.TXT", "B", "INNER", "RO.TXT"}},
        {0x37, {".", "..", h, "A.TXT", "B", "INNER", "LINK.TXT", "PIPE", "RO.TXT"}},
        {0x3F, {".", "..", h, "A.TXT", "B", "INNER", "LINK.TXT", "PIPE", "RO.TXT"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list("C:\\SUB\\*.*", c.mask), c.expected) << "mask " << int(c.mask);
    // The root has no "." and ".."; a fixed drive has no volume label.
    EXPECT_EQ(list("C:\\*.*", dos::AttrDirectory), (Names{"SUB"}));
    // Asking only for a volume label on a fixed drive gives an empty list, not an error.
    EXPECT_EQ(list("C:\\*.*", dos::AttrVolume), Names{});
}

TEST_F(FindTest, EntriesCarryAttributesSizesAndStamps) {
    // The first timespec leaves the access time alone, and the second sets the modification time
    // from a DOS stamp. DOS times have two-second steps, and 44 is even, so the stamp survives the
    // round trip.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    times[1].tv_sec = dos::hostTimeFromStamp(dos::packStamp(1995, 6, 15, 12, 30, 44));
    utimensat(AT_FDCWD, (top + "/c/SUB/A.TXT").c_str(), times, 0);
    dos::FindData data;
    ASSERT_EQ(dos::findFirst("C:\\SUB\\A.TXT", 0, &data), 0);
    EXPECT_STREQ(data.name, "A.TXT");
    EXPECT_EQ(data.size, 5u);
    // A writable ordinary file shows only the archive bit.
    EXPECT_EQ(data.attributes, dos::AttrArchive);
    EXPECT_EQ(data.stamp.date, dos::packStamp(1995, 6, 15, 0, 0, 0).date);
    EXPECT_EQ(data.stamp.time, dos::packStamp(1995, 6, 15, 12, 30, 44).time);
    // The exact name matches once, so the next call ends the search with ErrNoMoreFiles.
    EXPECT_EQ(dos::findNext(&data), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrNoMoreFiles);

    const std::pair<std::string, uint8_t> expected[] = {
        {".", dos::AttrDirectory},
        {"..", dos::AttrDirectory},
        {hiddenName, dos::AttrHidden | dos::AttrArchive},
        {"INNER", dos::AttrDirectory},
        {"LINK.TXT", dos::AttrSystem},
        {"PIPE", dos::AttrSystem},
        {"RO.TXT", dos::AttrReadOnly | dos::AttrArchive},
    };
    for (const auto& [name, attributes] : expected) {
        // "." and ".." cannot be named on their own. "*." lists every name without an extension,
        // and the loop below walks to the wanted one.
        std::string pattern = name == "." || name == ".." ? "C:\\SUB\\*." : "C:\\SUB\\" + name;
        ASSERT_EQ(dos::findFirst(pattern.c_str(), 0x37, &data), 0) << name;
        // The loop stops on the wanted name or at the end of the search; at the end, the name
        // check that follows fails.
        while (data.name != name && dos::findNext(&data) == 0) {
        }
        EXPECT_STREQ(data.name, name.c_str());
        EXPECT_EQ(data.attributes, attributes) << name;
        if (data.attributes & dos::AttrDirectory) {
            // Directories report a size of 0.
            EXPECT_EQ(data.size, 0u) << name;
        }
    }
}

TEST_F(FindTest, WildcardsMatchAsFileControlBlocks) {
    folder("c/W");
    for (const char* name : {"A", "AB", "ABC.D", "ABCDEFGH.TXT", "X.TXT", "X.T", "XY.TXX", "Z.TX"})
        file(std::string("c/W/") + name);
    struct Case {
        const char* pattern;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"*.*", {"A", "AB", "ABC.D", "ABCDEFGH.TXT", "X.T", "X.TXT", "XY.TXX", "Z.TX"}},
        {"*", {"A", "AB"}},
        {"*.", {"A", "AB"}},
        {"A*", {"A", "AB"}},
        {"A*.*", {"A", "AB", "ABC.D", "ABCDEFGH.TXT"}},
        {"?", {"A"}},
        {"??", {"A", "AB"}},
        {"*.TXT", {"ABCDEFGH.TXT", "X.TXT"}},
        {"*.T?", {"X.T", "Z.TX"}},
        {"?.T*", {"X.T", "X.TXT", "Z.TX"}},
        {"X*.TX?", {"X.TXT", "XY.TXX"}},
        {"*A.*", {"A", "AB", "ABC.D", "ABCDEFGH.TXT", "X.T", "X.TXT", "XY.TXX", "Z.TX"}},  // "*A" is "*"
        {"ABCDEFGH.TXT", {"ABCDEFGH.TXT"}},
        {"abcdefghij.txtx", {"ABCDEFGH.TXT"}},
        {"NONE.*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list(std::string("C:\\W\\") + c.pattern, 0), c.expected) << c.pattern;
    dos::FindData data;
    // No match in an existing directory returns -1 with ErrFileNotFound. A missing directory
    // returns -2 with ErrPathNotFound.
    EXPECT_EQ(dos::findFirst("C:\\W\\NONE.*", 0, &data), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound);
    EXPECT_EQ(dos::findFirst("C:\\NOWHERE\\*.*", 0, &data), -2);
    EXPECT_EQ(dos::lastError(), dos::ErrPathNotFound);
}

TEST_F(FindTest, SearchesAreIndependent) {
    dos::FindData outer, inner;
    // The first result is A.TXT; a second search started in between must not move it.
    ASSERT_EQ(dos::findFirst("C:\\SUB\\*.*", 0, &outer), 0);
    ASSERT_EQ(dos::findFirst("C:\\*.*", dos::AttrDirectory, &inner), 0);
    EXPECT_STREQ(inner.name, "SUB");
    ASSERT_EQ(dos::findNext(&outer), 0);
    EXPECT_STREQ(outer.name, "B");
    // The search state lives in the FindData itself, so a copy taken after B goes on to RO.TXT.
    dos::FindData copy = outer;  // a copy goes on from the same place
    ASSERT_EQ(dos::findNext(&copy), 0);
    EXPECT_STREQ(copy.name, "RO.TXT");
}

TEST_F(FindTest, ACopiedSearchAndItsOriginalGoOnIndependently) {
    std::vector<std::string> all = list("C:\\SUB\\*.*", 0);
    ASSERT_GE(all.size(), 3u);
    dos::FindData original;
    ASSERT_EQ(dos::findFirst("C:\\SUB\\*.*", 0, &original), 0);
    dos::FindData copy = original;  // a saved place, as a copied DOS transfer area
    std::vector<std::string> fromCopy, fromOriginal;
    while (dos::findNext(&copy) == 0) fromCopy.push_back(copy.name);
    while (dos::findNext(&original) == 0) fromOriginal.push_back(original.name);
    // Both the copy and the original start after the first entry, and each must yield all the
    // remaining names by itself.
    std::vector<std::string> rest(all.begin() + 1, all.end());
    EXPECT_EQ(fromCopy, rest);
    EXPECT_EQ(fromOriginal, rest);
}

}  // namespace
