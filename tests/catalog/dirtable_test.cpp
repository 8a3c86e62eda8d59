// Tests of the directory table.
#include "catalog/dirtable.h"

#include <gtest/gtest.h>

#include "tests/support/recording_screen.h"

namespace catalog {
namespace {

// A table not yet created has zero capacity but already holds the default global specs,
// include-all then exclude *.BAK, and globalSpecs(t) returns that very member.
TEST(DirectoryTable, DefaultsBeforeCreation) {
    DirectoryTable t;
    EXPECT_EQ(t.capacity, 0);
    ASSERT_EQ(t.globalSpecs.count, 2);
    EXPECT_EQ(t.globalSpecs.specs[0], "*.*");
    EXPECT_EQ(t.globalSpecs.kinds[0], Include);
    EXPECT_EQ(t.globalSpecs.specs[1], "*.BAK");
    EXPECT_EQ(t.globalSpecs.kinds[1], Exclude);
    EXPECT_EQ(&globalSpecs(t), &t.globalSpecs);
}

TEST(DirectoryTable, AddFindAndCaseSensitivity) {
    DirectoryTable t;
    createDirectoryTable(t, 10);
    EXPECT_EQ(addDirectory(t, "C:\\UTIL"), 0);
    EXPECT_EQ(addDirectory(t, "C:\\UTIL"), 0);
    EXPECT_EQ(directoryCount(t), 1);
    EXPECT_EQ(addDirectory(t, "C:\\util"), 1);
    EXPECT_EQ(findDirectory(t, "C:\\util"), 1);
    EXPECT_EQ(findDirectory(t, "C:\\UTI"), -1);
    EXPECT_EQ(directoryPath(t, 1), "C:\\util");
    EXPECT_EQ(directoryPath(t, 2), "");
    EXPECT_EQ(directoryPath(t, -1), "");
}

// Local lists alternate Exclude and Include by index, so after removing 2 the kinds show each list
// moved down with its path: D3 with Include to 2, D4 with Exclude to 3.
TEST(DirectoryTable, RemoveMovesPathsAndLocalLists) {
    DirectoryTable t;
    createDirectoryTable(t, 5);
    for (int i = 0; i < 5; ++i) {
        addDirectory(t, "C:\\D" + std::to_string(i));
        appendSpec(localSpecsOf(t, static_cast<int16_t>(i)), "*.X" + std::to_string(i),
                   i % 2 ? Include : Exclude);
    }
    removeDirectory(t, 2);
    removeDirectory(t, 9);  // outside: nothing
    ASSERT_EQ(directoryCount(t), 4);
    EXPECT_EQ(findDirectory(t, "C:\\D3"), 2);
    EXPECT_EQ(findDirectory(t, "C:\\D4"), 3);
    EXPECT_EQ(localSpecsOf(t, 2).specs[0], "*.X3");
    EXPECT_EQ(localSpecsOf(t, 2).kinds[0], Include);
    EXPECT_EQ(localSpecsOf(t, 3).specs[0], "*.X4");
    EXPECT_EQ(localSpecsOf(t, 3).kinds[0], Exclude);
    // A path added after the shift takes the freed last index with an empty local list.
    EXPECT_EQ(addDirectory(t, "C:\\NEW"), 4);
    EXPECT_EQ(localSpecsOf(t, 4).count, 0);
}

TEST(DirectoryTable, AFullTableTakesNoNewPath) {
    DirectoryTable t;
    createDirectoryTable(t, 2);
    addDirectory(t, "C:\\A");
    addDirectory(t, "C:\\B");
    EXPECT_EQ(addDirectory(t, "C:\\A"), 0);  // known paths are still found
    EXPECT_EQ(addDirectory(t, "C:\\C"), -1);
    EXPECT_EQ(t.count, 2);
}

// A full table ends the program through the exception box with exit code 1, the
// message line saying how many entries the table holds and how to make room.
TEST(DirectoryTable, AFullTableEndsTheProgramSayingHowToMakeRoom) {
    test_support::RecordingScreen screen;
    // The pattern is a regex matched against standard error, so the pipe joining the two message
    // parts is escaped; the entry count passed in must appear in the text.
    EXPECT_EXIT(directoryTableFull(screen, 2), ::testing::ExitedWithCode(1),
                "Out Of Directory Space\nMESSAGE LINE: The Directory Table Holds 2 Entries, All In Use\\|Start With "
                "/D=x For More, Or Raise Maximum No Of Directories In General Setup");
    EXPECT_EXIT(fileTableFull(screen, 4000), ::testing::ExitedWithCode(1),
                "Out Of File Space\nMESSAGE LINE: The File Table Holds 4000 Entries, All In Use\\|Start With "
                "/F=x For More, Or Raise Maximum No Of Files In General Setup");
}

// The view sorts by byte value, where backslash comes after capitals but before lowercase, so
// "C:\AB" precedes "C:\A\B" and "C:\a" comes last.
TEST(DirectoryTable, SortedViewByteOrder) {
    DirectoryTable t;
    createDirectoryTable(t, 10);
    for (const char* p : {"C:\\UTIL", "C:\\A\\B", "C:\\", "C:\\DOS", "C:\\AB", "C:\\a"}) {
        addDirectory(t, p);
    }
    EXPECT_TRUE(t.needsSort);
    const std::vector<std::string> view = sortedPaths(t);
    EXPECT_FALSE(t.needsSort);
    EXPECT_EQ(view, (std::vector<std::string>{"C:\\", "C:\\AB", "C:\\A\\B", "C:\\DOS", "C:\\UTIL", "C:\\a"}));
    // sortedView holds directory indexes, ended by -1.
    EXPECT_EQ(t.sortedView[0], 2);
    EXPECT_EQ(t.sortedView[6], -1);
    addDirectory(t, "C:\\B");
    EXPECT_TRUE(t.needsSort);
    // With "C:\UTIL" gone and "C:\B" added, "C:\B" sorts ahead of "C:\DOS", which lands at index
    // 4.
    removeDirectory(t, 0);
    EXPECT_EQ(sortedPaths(t)[4], "C:\\DOS");
}

// Directories without local specs print nothing; local sections follow the global one in sorted
// path order, so C:\DOS (index 1) precedes C:\UTIL, and excluded specs end in "-".
TEST(DirectoryTable, PrintSpecs) {
    DirectoryTable t;
    createDirectoryTable(t, 10);
    addDirectory(t, "C:\\UTIL");
    addDirectory(t, "C:\\DOS");
    std::string out;
    printSpecs(t, &out);
    EXPECT_EQ(out, "Global File Specifications:\n\n*.*            *.BAK-       \n");
    appendSpec(localSpecsOf(t, 0), "*.TMP", Exclude);
    appendSpec(localSpecsOf(t, 1), "*.SYS", Include);
    out.clear();
    printSpecs(t, &out);
    EXPECT_EQ(out,
              "Global File Specifications:\n\n*.*            *.BAK-       \n"
              "\n\nFile Specifications For: C:\\DOS\n\n*.SYS        \n"
              "\n\nFile Specifications For: C:\\UTIL\n\n*.TMP-       \n");
}

}  // namespace
}  // namespace catalog
