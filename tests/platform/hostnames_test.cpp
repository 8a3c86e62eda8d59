// hostnames_test.cpp - giving entries made under DOS names their host names back, and
// finding an entry by its host name.
#include <algorithm>
#include <cctype>
#include <map>
#include <random>

#include "platform/internal.h"
#include "platform/shelf.h"
#include "tests/platform/platform_fixture.h"

namespace {

// Drive C is the host folder top/c, which is also the current directory. Each test builds its own
// subfolders.
class HostNameTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c");
        load("C=" + top + "/c", top + "/c");
    }

    // Host name -> DOS name of every entry of a DOS directory, as a search lists them.
    static std::map<std::string, std::string> shown(const std::string& directory) {
        std::map<std::string, std::string> names;
        dos::FindData data;
        const std::string pattern = dos::childPath(directory, "*.*");
        // Mask 0x37 lists every entry, and the dot entries are skipped, so the map holds only real
        // entries keyed by host name.
        for (int r = dos::findFirst(pattern.c_str(), 0x37, &data); r == 0; r = dos::findNext(&data))
            if (!dos::isDotEntry(data.name)) names[data.hostName] = data.name;
        return names;
    }

    // Host name -> DOS name of a folder of exactly these host names, mapped afresh.
    std::map<std::string, std::string> mapped(const std::vector<std::string>& hosts) {
        // Each call takes a new scratch folder, and the folder is removed afterwards. So the names
        // shown reflect only the given host names, never anything left from earlier calls.
        const std::string scratch = "SCR" + std::to_string(scratches++);
        folder("c/" + scratch);
        for (const std::string& name : hosts) file("c/" + scratch + "/" + name);
        std::map<std::string, std::string> names = shown("C:\\" + scratch);
        fs::remove_all(top + "/c/" + scratch);
        return names;
    }

    // The DOS name `host` shows in a folder of exactly these host names and itself.
    std::string shownAmong(std::vector<std::string> hosts, const std::string& host) {
        // hosts is taken by value, so the caller's list is not changed.
        hosts.push_back(host);
        return mapped(hosts)[host];
    }

    // Names that compete: case variants of one 8.3 name, pairs of long names whose first
    // mangled forms are the same, and 8.3 names (in both cases) that are mangled forms.
    static std::vector<std::string> competingNames() {
        // The pool starts with case variants of one 8.3 name, a longer name that starts with the
        // same text, and the first mangled forms of both.
        std::vector<std::string> pool = {"readme.txt", "README.TXT", "ReadMe.txt", "Readme.TXT", "readme.txt.bak",
                                         dos::mangledName("readme.txt", 0), dos::mangledName("readme.txt.bak", 0)};
        std::map<std::string, std::vector<std::string>> byMangled;
        // Numbered "notes" names are tried until four pairs share a salt-0 mangled form. For each
        // pair, both names are added, along with that form in upper and lower case and each name's
        // salt-1 form.
        for (int i = 0, pairs = 0; pairs < 4; ++i) {
            const std::string name = "notes " + std::to_string(i) + ".txt";
            std::vector<std::string>& group = byMangled[dos::mangledName(name, 0)];
            group.push_back(name);
            // Only the second member of a group completes a pair; a third name with the same form
            // is skipped.
            if (group.size() != 2) continue;
            ++pairs;
            std::string lower = dos::mangledName(name, 0);
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            pool.insert(pool.end(), {group[0], group[1], dos::mangledName(name, 0), lower,
                                     dos::mangledName(group[0], 1), dos::mangledName(group[1], 1)});
        }
        // Mangled forms can coincide, so sorting and unique remove repeats.
        std::sort(pool.begin(), pool.end());
        pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
        return pool;
    }

    // Makes a file through the platform under a DOS name, holding its name.
    static void make(const std::string& path) {
        dos::Handle h;
        ASSERT_EQ(dos::createHandle(path.c_str(), dos::AttrNormal, &h), 0) << path;
        // The file's contents are its DOS path, so a later host read shows which entry it is.
        dos::writeHandle(h, path.data(), static_cast<uint32_t>(path.size()));
        dos::closeHandle(h);
    }

    // Numbers the scratch folders made by mapped within one test.
    int scratches = 0;
};

TEST_F(HostNameTest, HostNamesAreGivenOnlyWhereEveryDosNameStays) {
    struct Case {
        const char* what;
        std::vector<std::string> present;  // host entries of the folder beforehand
        // When made is empty, the file is made under the DOS name the host name would show among
        // the present entries. Giving it that host name then leaves every DOS name in the folder
        // as it was.
        std::string made;                  // DOS name of the file made; empty: the one host will show
        std::string host;                  // the host name given
        int error;                         // 0: renamed; else the refusal's lastError
    };
    // Names that would show another DOS name, or that take one already shown, are refused with
    // ErrFileExists. Names no host entry can have are refused with ErrAccessDenied.
    const Case cases[] = {
        {"long, blanks", {}, "", "Quarterly Report.xlsx", 0},
        {"mixed case 8.3", {}, "", "MiXeD.Txt", 0},
        {"blank", {}, "", "a b", 0},
        {"several dots", {}, "", "archive.tar.gz", 0},
        {"leading dot", {}, "", ".bashrc", 0},
        {"UTF-8", {}, "", "d\xC3\xA9j\xC3\xA0 vu.txt", 0},
        {"invalid UTF-8", {}, "", "bad\xFF\xFE\xC3.txt", 0},
        {"8.3 in lower case", {}, "", "readme.txt", 0},
        {"lower beside upper", {"README.TXT"}, "", "readme.txt", 0},
        {"among many", {"Quarterly Report.xls", "quarterly.xlsx", "QUAR.XLS"}, "", "Quarterly Report.xlsx", 0},
        {"already so named", {}, "SAME.TXT", "SAME.TXT", 0},
        {"would show another name", {}, "OTHER.TXT", "y.txt", dos::ErrFileExists},
        {"takes another's name", {"readme.txt"}, "X.TXT", "README.TXT", dos::ErrFileExists},
        {"host name there", {"taken name"}, "TAKEN.TXT", "taken name", dos::ErrFileExists},
        {"empty", {}, "A.TXT", "", dos::ErrAccessDenied},
        {"dot", {}, "A.TXT", ".", dos::ErrAccessDenied},
        {"dot dot", {}, "A.TXT", "..", dos::ErrAccessDenied},
        {"slash", {}, "A.TXT", "a/b", dos::ErrAccessDenied},
        {"NUL", {}, "A.TXT", std::string("a\0b", 3), dos::ErrAccessDenied},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string directory = "C:\\T" + std::to_string(number++);
        ASSERT_EQ(dos::makeDirectory(directory.c_str()), 0);
        const std::string hostDir = "c/T" + std::to_string(number - 1);
        for (const std::string& name : c.present) file(hostDir + "/" + name, name);
        const std::string made = c.made.empty() ? shownAmong(c.present, c.host) : c.made;
        const std::string path = dos::childPath(directory, made);
        make(path);
        // The listing taken before the change. On success, only the made entry's host key moves
        // from its DOS name to c.host.
        std::map<std::string, std::string> expected = shown(directory);

        const int result = dos::giveHostName(path.c_str(), c.host);
        if (c.error == 0) {
            ASSERT_EQ(result, 0);
            expected.erase(made);
            expected[c.host] = made;
            // The host file under the new name holds the DOS path it was made under, so it is the
            // same file.
            EXPECT_EQ(read(hostDir + "/" + c.host), path);
        } else {
            ASSERT_EQ(result, -1);
            EXPECT_EQ(dos::lastError(), c.error);
        }
        EXPECT_EQ(shown(directory), expected);
        // Reloading drops the kept listings, so the same mapping must come out of a fresh listing
        // as well.
        load("C=" + top + "/c", top + "/c");  // listed afresh, without the kept listings
        EXPECT_EQ(shown(directory), expected);
    }
}

TEST_F(HostNameTest, CompetingNamesComeOutTheSameInEitherOrder) {
    // Two host names wanting one DOS name: the first in byte order keeps it, the other is
    // mangled. Both made under their DOS names first, then named in either order.
    const std::pair<std::string, std::string> pairs[] = {{"README.TXT", "readme.txt"}, {"ReadMe.txt", "readme.txt"}};
    for (const auto& [first, second] : pairs) {
        // Each DOS name is the one its host name shows while the other name is present.
        const std::string firstDos = shownAmong({second}, first), secondDos = shownAmong({first}, second);
        // Upper-case bytes sort before lower-case ones, so the first name of each pair keeps the
        // plain 8.3 name.
        EXPECT_EQ(firstDos, "README.TXT");
        for (bool inOrder : {true, false}) {
            SCOPED_TRACE(first + (inOrder ? " first" : " second"));
            // Clears the folder left by the previous round.
            fs::remove_all(top + "/c/PAIR");
            ASSERT_EQ(dos::makeDirectory("C:\\PAIR"), 0);
            make("C:\\PAIR\\" + firstDos);
            make("C:\\PAIR\\" + secondDos);
            std::vector<std::pair<std::string, std::string>> steps = {{firstDos, first}, {secondDos, second}};
            if (!inOrder) std::swap(steps[0], steps[1]);
            for (const auto& [dosName, host] : steps)
                EXPECT_EQ(dos::giveHostName(("C:\\PAIR\\" + dosName).c_str(), host), 0) << host;
            EXPECT_EQ(shown("C:\\PAIR"), (std::map<std::string, std::string>{{first, firstDos}, {second, secondDos}}));
        }
    }
    // Made under its mangled name alone, readme.txt would show README.TXT: refused.
    fs::remove_all(top + "/c/PAIR");
    ASSERT_EQ(dos::makeDirectory("C:\\PAIR"), 0);
    // The mangled name readme.txt shows beside README.TXT. Alone in the folder, readme.txt would
    // show README.TXT instead, which is a different DOS name.
    const std::string mangled = "C:\\PAIR\\" + shownAmong({"README.TXT"}, "readme.txt");
    make(mangled);
    EXPECT_EQ(dos::giveHostName(mangled.c_str(), "readme.txt"), -1);
    EXPECT_EQ(dos::lastError(), dos::ErrFileExists);
}

TEST_F(HostNameTest, ARenameIsAllowedExactlyWhenEveryNameStays) {
    const std::vector<std::string> pool = competingNames();
    // A fixed seed keeps every trial reproducible.
    std::mt19937 random(20);
    auto pick = [&random](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    int allowed = 0, refused = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const std::string directory = "C:\\R" + std::to_string(trial);
        ASSERT_EQ(dos::makeDirectory(directory.c_str()), 0);
        std::vector<std::string> hosts;
        // Each folder gets eight distinct names from the pool.
        while (hosts.size() < 8) {
            const std::string host = pick(pool);
            if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
        }
        for (const std::string& host : hosts) file("c/R" + std::to_string(trial) + "/" + host);
        std::map<std::string, std::string> current = shown(directory);
        // A few renames in a row, each checked against the folder mapped afresh elsewhere.
        for (int step = 0; step < 6; ++step) {
            const std::string from = pick(hosts);
            // Mostly a name that may well show from's DOS name: the same name in another
            // case, or one whose first mangled forms are it.
            const std::string& dosName = current[from];
            std::vector<std::string> likely, others;
            for (const std::string& name : pool) {
                // Names already in the folder are left out, so each rename has a new target.
                if (std::find(hosts.begin(), hosts.end(), name) != hosts.end()) continue;
                bool near = dos::upperText(name) == dosName;
                // A name counts as near if it upper-cases to from's DOS name or if one of its
                // first three mangled forms equals it.
                for (unsigned salt = 0; salt < 3; ++salt) near = near || dos::mangledName(name, salt) == dosName;
                (near ? likely : others).push_back(name);
            }
            // Every third step, or whenever no near name exists, the target comes from the others,
            // so that allowed renames occur as well as refused ones.
            const std::string to = pick(likely.empty() || step % 3 == 2 ? others : likely);
            std::vector<std::string> renamed = hosts;
            std::replace(renamed.begin(), renamed.end(), from, to);
            std::map<std::string, std::string> wanted = current;
            wanted[to] = wanted[from];
            wanted.erase(from);
            // The rename is correct exactly when a fresh folder of the renamed host names maps to
            // the current mapping with only the moved key changed.
            const bool keeps = mapped(renamed) == wanted;
            ASSERT_EQ(dos::giveHostName(dos::childPath(directory, current[from]).c_str(), to), keeps ? 0 : -1)
                << from << " -> " << to;
            if (keeps) {
                hosts = renamed;
                current = wanted;
                ++allowed;
            } else {
                EXPECT_EQ(dos::lastError(), dos::ErrFileExists);
                ++refused;
            }
            ASSERT_EQ(shown(directory), current);
        }
    }
    // The 60 trials of 6 steps give 360 renames, and both outcomes must come up more than 50
    // times.
    EXPECT_GT(allowed, 50);
    EXPECT_GT(refused, 50);
}

TEST_F(HostNameTest, EntriesMadeUnderTheirDosNamesTakeTheirHostNamesInAnyOrder) {
    const std::vector<std::string> pool = competingNames();
    std::mt19937 random(21);
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<std::string> hosts = pool;
        std::shuffle(hosts.begin(), hosts.end(), random);
        hosts.resize(10);
        // The DOS names a folder of these ten host names would show.
        const std::map<std::string, std::string> wanted = mapped(hosts);
        const std::string directory = "C:\\O" + std::to_string(trial);
        ASSERT_EQ(dos::makeDirectory(directory.c_str()), 0);
        for (const auto& [host, dosName] : wanted) make(dos::childPath(directory, dosName));
        // The names are given in a fresh random order, and the outcome must not depend on that
        // order.
        std::shuffle(hosts.begin(), hosts.end(), random);
        for (const std::string& host : hosts)
            ASSERT_EQ(dos::giveHostName(dos::childPath(directory, wanted.at(host)).c_str(), host), 0) << host;
        EXPECT_EQ(shown(directory), wanted);
    }
}

TEST_F(HostNameTest, NumberedNamesAreJudgedOverTheWholeFolder) {
    // A name whose hashed forms are all taken shows a numbered name.
    const std::string host = "numbered name.txt", numbered = dos::numberedName(host, 0);
    folder("c/NUM");
    std::vector<std::string> hosts = {host, "plain.txt"};
    // The 64 mangled forms go in as host files, so every hashed form is taken. host and plain.txt
    // at the front are made later through the platform.
    for (unsigned salt = 0; salt < 64; ++salt) hosts.push_back(dos::mangledName(host, salt));
    for (size_t i = 2; i < hosts.size(); ++i) file("c/NUM/" + hosts[i]);
    make("C:\\NUM\\" + numbered);
    make("C:\\NUM\\PLAIN.TXT");
    // A different long name would show some other DOS name, so the refusal leaves the numbered
    // entry unchanged.
    EXPECT_EQ(dos::giveHostName(("C:\\NUM\\" + numbered).c_str(), "numbered name.text"), -1);
    ASSERT_EQ(dos::giveHostName(("C:\\NUM\\" + numbered).c_str(), host), 0);
    // The folder now shows a numbered name.
    EXPECT_EQ(dos::giveHostName("C:\\NUM\\PLAIN.TXT", "plain.text"), -1);
    // After the plain.text refusal above, the name the entry was made under is accepted.
    ASSERT_EQ(dos::giveHostName("C:\\NUM\\PLAIN.TXT", "plain.txt"), 0);
    const std::map<std::string, std::string> names = shown("C:\\NUM");
    EXPECT_EQ(names.at(host), numbered);
    // The final names must match a fresh mapping of all the host names.
    EXPECT_EQ(names, mapped(hosts));
}

TEST_F(HostNameTest, FoldersAreNamedAndKeepWhatTheyHold) {
    const std::string dosName = shownAmong({}, "My Documents");
    const std::string path = "C:\\" + dosName;
    ASSERT_EQ(dos::makeDirectory(path.c_str()), 0);
    make(path + "\\INNER.TXT");
    // The folder being renamed is made the current directory first.
    ASSERT_EQ(dos::changeDirectory(path.c_str()), 0);
    ASSERT_EQ(dos::giveHostName(path.c_str(), "My Documents"), 0);
    EXPECT_TRUE(fs::is_directory(top + "/c/My Documents"));
    EXPECT_EQ(read("c/My Documents/INNER.TXT"), path + "\\INNER.TXT");
    // A relative name still resolves, so the current directory follows the renamed folder.
    EXPECT_EQ(list("INNER.TXT", 0), std::vector<std::string>{"INNER.TXT"});  // the current directory
    make(path + "\\MORE.TXT");
    EXPECT_TRUE(fs::exists(top + "/c/My Documents/MORE.TXT"));
}

TEST_F(HostNameTest, WhatCannotBeRenamedIsRefused) {
    folder("c/OUTER/DDRIVE");
    folder("c/EMPTY");
    fs::create_symlink("EMPTY", top + "/c/LINK");
    // Drive D is mapped to a folder inside C's tree, so C:\OUTER holds D's root.
    load("C=" + top + "/c;D=" + top + "/c/OUTER/DDRIVE", top + "/c");
    // The root, a symlink, a folder holding another drive and that drive's root are refused with
    // access denied. A missing entry or path gives its own error.
    const std::pair<const char*, int> cases[] = {
        {"C:\\", dos::ErrAccessDenied},
        {"C:\\LINK", dos::ErrAccessDenied},
        {"C:\\OUTER", dos::ErrAccessDenied},  // holds drive D:
        {"C:\\OUTER\\DDRIVE", dos::ErrAccessDenied},
        {"C:\\MISSING.TXT", dos::ErrFileNotFound},
        {"C:\\NODIR\\X.TXT", dos::ErrPathNotFound},
    };
    for (auto [path, error] : cases) {
        EXPECT_EQ(dos::giveHostName(path, "new name"), -1) << path;
        EXPECT_EQ(dos::lastError(), error) << path;
    }
    // None of the refusals created a host entry under the new name.
    EXPECT_FALSE(fs::exists(top + "/c/new name"));
    EXPECT_TRUE(fs::is_directory(top + "/c/OUTER/DDRIVE"));
    // The link's target folder is not refused: only the link itself is.
    EXPECT_EQ(dos::giveHostName("C:\\EMPTY", "Empty"), 0);  // a folder beside them
}

TEST_F(HostNameTest, FloppyEntriesTakeHostNamesToo) {
    // Drive A is a floppy kept on a host shelf folder. Drive 0 in the calls below is A.
    load("A=floppy:" + top + "/shelf;C=" + top + "/c", top + "/c");
    std::string disk;
    ASSERT_EQ(dos::shelfNew(0, 1440, &disk), 0);
    make("A:\\README.TXT");
    dos::DiskFree before, after;
    ASSERT_EQ(dos::getDiskFree(0, &before), 0);
    ASSERT_EQ(dos::giveHostName("A:\\README.TXT", "readme.txt"), 0);
    ASSERT_EQ(dos::getDiskFree(0, &after), 0);
    // Giving the host name must leave the floppy's free cluster count unchanged.
    EXPECT_EQ(after.availableClusters, before.availableClusters);
    EXPECT_EQ(shown("A:\\"), (std::map<std::string, std::string>{{"readme.txt", "README.TXT"}}));
}

}  // namespace
