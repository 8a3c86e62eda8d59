// Tests of the mask matcher and the file-spec lists.
#include "catalog/filespecs.h"

#include <gtest/gtest.h>

#include "catalog/dirtable.h"
#include "media/matchspec.h"

namespace catalog {
namespace {

TEST(MatchSpec, TableOfCases) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"README", "*.*", true},      {"README", "*.BAK", false},  {"ABC.DEF", "A*", false},
        {"ABC.DEF", "A*.*", true},    {"X.C", "*.?", true},        {"X", "*.?", false},
        {"X.BAK", "X.BAK", true},     {"X.BAK", "x.bak", false},   {"X.BAK", "*.BAK", true},
        {"X.bak", "*.BAK", false},    {"AB.TXT", "???.TXT", true}, {"ABCD.TXT", "???.TXT", false},
        {"ABC", "*", true},           {"ABC.D", "*", false},       {"A", "A*", true},
        {"ABC", "A?C", true},         {"ABC", "A??", true},        {"AB", "A??", true},
        {"A.B", "A?.B", true},        {"ABC", "ABC.*", true},      {"ABC", "AB?.", true},
        {"ABC", "A*.", true},         {"ABC.D", "*.D*", true},     {"", "*.*", true},
        {"A.B", "*.*", true},         {"ABC", "ABD", false},       {"ABC", "AB", false},
        {"AB", "ABC?", false},        {"X.TMP", "*.TMP", true},    {"REPORT.DOC", "*.DOC", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media::matchSpec(c.name, c.mask), c.match) << c.name << " vs " << c.mask;
    }
}

// Builds a list from (text, kind) pairs, expecting each append to succeed.
FileSpecList listOf(std::initializer_list<std::pair<const char*, int16_t>> entries) {
    FileSpecList list;
    for (const auto& [text, kind] : entries) EXPECT_EQ(appendSpec(list, text, kind), 0);
    return list;
}

// The list holds twelve entries; removeSpec shifts later entries down with their kinds and ignores
// indexes outside 0..count-1, and copySpecs replaces the target's contents, so the one-entry list
// ends with eleven.
TEST(FileSpecList, AppendRemoveCopyAndFull) {
    FileSpecList list;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(appendSpec(list, "M" + std::to_string(i), i % 2 ? Include : Exclude), 0);
    }
    EXPECT_EQ(appendSpec(list, "THIRTEEN", Include), -1);  // a thirteenth entry is refused
    EXPECT_EQ(list.count, 12);
    removeSpec(list, 3);
    EXPECT_EQ(list.count, 11);
    EXPECT_EQ(list.specs[3], "M4");
    EXPECT_EQ(list.kinds[3], Exclude);
    EXPECT_EQ(list.specs[10], "M11");
    removeSpec(list, 11);  // outside: nothing
    removeSpec(list, -1);
    EXPECT_EQ(list.count, 11);
    FileSpecList copy = listOf({{"*.X", Include}});
    copySpecs(copy, list);
    EXPECT_EQ(copy.count, 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(copy.specs[i], list.specs[i]);
        EXPECT_EQ(copy.kinds[i], list.kinds[i]);
    }
    clearSpecs(list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(specVerdict(list, "M4"), 0);
}

// specVerdict gives 1 for include, -1 for exclude and 0 when nothing matches; the last matching
// entry decides, so swapping the order turns A.DOC to excluded.
TEST(FileSpecList, VerdictLastMatchWins) {
    const FileSpecList list = listOf({{"*.*", Exclude}, {"*.DOC", Include}});
    EXPECT_EQ(specVerdict(list, "A.DOC"), 1);
    EXPECT_EQ(specVerdict(list, "A.TXT"), -1);
    EXPECT_EQ(specVerdict(FileSpecList(), "A.TXT"), 0);
    EXPECT_EQ(specVerdict(listOf({{"*.DOC", Include}, {"*.*", Exclude}}), "A.DOC"), -1);
}

// The global verdict counts only when the local list is silent: a local include of *.BAK selects
// REPORT.BAK in directory 1 alone, a local exclude beats the global include-all, and a name no
// list matches is not selected. An index outside the table behaves like directory 0, which has no
// local specs.
TEST(FileSpecList, FileSelectedCombinesGlobalAndLocal) {
    DirectoryTable dirs;
    createDirectoryTable(dirs, 4);
    addDirectory(dirs, "C:\\");
    addDirectory(dirs, "C:\\UTIL");
    struct Case {
        FileSpecList global;
        FileSpecList local;  // of directory 1
        const char* name;
        bool inDir0;
        bool inDir1;
    };
    const FileSpecList defaults = defaultGlobalSpecs();
    const Case cases[] = {
        {defaults, {}, "REPORT.DOC", true, true},
        {defaults, {}, "REPORT.BAK", false, false},
        {defaults, listOf({{"*.BAK", Include}}), "REPORT.BAK", false, true},
        {defaults, listOf({{"*.TMP", Exclude}}), "X.TMP", true, false},
        {{}, {}, "REPORT.DOC", false, false},
        {{}, listOf({{"*.DOC", Include}}), "REPORT.DOC", false, true},
        {listOf({{"*.DOC", Exclude}}), listOf({{"*.TXT", Exclude}}), "A.DOC", false, false},
    };
    for (const Case& c : cases) {
        copySpecs(dirs.globalSpecs, c.global);
        copySpecs(localSpecsOf(dirs, 1), c.local);
        EXPECT_EQ(fileSelected(dirs, c.name, 0), c.inDir0) << c.name;
        EXPECT_EQ(fileSelected(dirs, c.name, 1), c.inDir1) << c.name;
        EXPECT_EQ(fileSelected(dirs, c.name, 7), c.inDir0) << "outside the table";
    }
}

// The compression list uses the same last-match-wins verdict; an empty list reports false.
TEST(FileSpecList, FileCompressed) {
    EXPECT_FALSE(fileCompressed(FileSpecList(), "A.EXE"));
    const FileSpecList comp = listOf({{"*.*", Include}, {"*.ZIP", Exclude}});
    EXPECT_TRUE(fileCompressed(comp, "A.EXE"));
    EXPECT_FALSE(fileCompressed(comp, "A.ZIP"));
}

// Entries print five to a line in 15-column fields, an excluded one marked by a trailing "-"; the
// last field of each line keeps only 13 columns before the newline, and an empty list prints
// nothing.
TEST(FileSpecList, PrintLayout) {
    std::string out;
    printSpecList(FileSpecList(), &out);
    EXPECT_EQ(out, "");
    const FileSpecList seven = listOf({{"*.*", Include},
                                       {"*.BAK", Exclude},
                                       {"A", Include},
                                       {"B", Include},
                                       {"C", Include},
                                       {"ABCDEFGH.XYZ", Exclude},
                                       {"E", Include}});
    printSpecList(seven, &out);
    EXPECT_EQ(out,
              "*.*            *.BAK-         A              B              C            \n"
              "ABCDEFGH.XYZ-  E            \n");
    out.clear();
    printSpecList(listOf({{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}}), &out);
    EXPECT_EQ(out, "1              2              3              4              5            \n");
}

}  // namespace
}  // namespace catalog
