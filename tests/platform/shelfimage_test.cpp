// Floppy images of shelf disks (mvdisk export and import, through mtools). For each
// format a disk with a label, hidden, system, read-only and archived files, stamps, odd
// names and a backup disk's tree becomes an image of exactly its size that fsck.fat
// passes, that mtools lists as the disk, whose free space is the shelf's, and that comes
// back as the same disk; so does a full disk. Refused images, names and targets leave
// the shelf and the target file as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/internal.h"
#include "platform/shelf.h"
#include "tests/temp_drives.h"

namespace fs = std::filesystem;

namespace {

constexpr int DriveA = 0;
constexpr int Formats[] = {360, 720, 1200, 1440, 2880};

// Runs mtools or fsck.fat as the user would, without any configuration: the exit code
// (-1: not installed), its output in *output.
int tool(const std::vector<std::string>& argv, std::string* output = nullptr) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
                                            "MTOOLSRC=/dev/null", "HOME=/nonexistent", "LC_ALL=C"};
    if (const char* tz = std::getenv("TZ")) environment.push_back(std::string("TZ=") + tz);
    std::string out, errors;
    const int status = dos::runProgram(argv, environment, &out, &errors);
    if (output != nullptr) *output = out + errors;
    return status;
}

class ShelfImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The set-up scripts install both: a missing one is a failure, not a skip.
        ASSERT_NE(tool({"mformat", "--version"}), -1) << "mtools is not installed (scripts/deps.sh installs it)";
        ASSERT_NE(tool({"fsck.fat", "--help"}), -1) << "fsck.fat is not installed (dosfstools; scripts/deps.sh)";
    }

    // Makes a new disk of the format, inserted; its name.
    std::string newDisk(int formatK) {
        std::string name;
        EXPECT_EQ(dos::shelfNew(DriveA, formatK, &name), 0);
        return name;
    }

    // Writes a file on the inserted disk: the bytes written (short when the disk is full).
    static uint32_t write(const std::string& path, uint32_t bytes, unsigned seed) {
        dos::Handle handle;
        if (dos::createHandle(path.c_str(), dos::AttrNormal, &handle) != 0) return 0;
        std::vector<char> data(bytes);
        std::mt19937 random(seed);
        for (char& c : data) c = static_cast<char>(random());
        const int32_t written = bytes == 0 ? 0 : dos::writeHandle(handle, data.data(), bytes);
        dos::closeHandle(handle);
        return written < 0 ? 0 : static_cast<uint32_t>(written);
    }

    // The DOS view of a disk, one line per entry below the root, sorted: path, attributes,
    // stamp, size and a hash of its bytes; and the label. Inserts the disk.
    std::vector<std::string> view(const std::string& disk) {
        EXPECT_EQ(dos::shelfInsert(DriveA, disk), 0);
        std::vector<std::string> lines;
        walk("A:\\", &lines);
        lines.push_back("label " + dos::floppyLabel(DriveA));
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    static void walk(const std::string& folder, std::vector<std::string>* lines) {
        dos::FindData found;
        const uint8_t all = dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory;
        for (int r = dos::findFirst((folder + "*.*").c_str(), all, &found); r == 0; r = dos::findNext(&found)) {
            const std::string name = found.name, path = folder + name;
            if (name == "." || name == "..") continue;
            char line[160];
            std::snprintf(line, sizeof line, "%s %02x %04x %04x %u %016llx", path.c_str(), found.attributes,
                          found.stamp.date, found.stamp.time, found.size, bytesHash(path, found.attributes));
            lines->push_back(line);
            if (found.attributes & dos::AttrDirectory) walk(path + "\\", lines);
        }
    }

    // FNV-1a of a file's bytes (0 for a directory).
    static unsigned long long bytesHash(const std::string& path, uint8_t attributes) {
        unsigned long long hash = 14695981039346656037ull;
        dos::Handle handle;
        if ((attributes & dos::AttrDirectory) || dos::openHandle(path.c_str(), dos::OpenRead, &handle) != 0) return 0;
        char buffer[4096];
        for (int32_t n; (n = dos::readHandle(handle, buffer, sizeof buffer)) > 0;)
            for (int32_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        dos::closeHandle(handle);
        return hash;
    }

    // mattrib's recursive listing of an image as the view gives it: "ATTRS PATH" lines.
    static std::vector<std::string> expectedListing(const std::vector<std::string>& view) {
        std::vector<std::string> lines;
        for (const std::string& line : view) {
            if (line.rfind("A:\\", 0) != 0) continue;
            std::string path = line.substr(2, line.find(' ') - 2);
            for (char& c : path) c = c == '\\' ? '/' : c;
            const unsigned attributes = std::stoul(line.substr(line.find(' ') + 1, 2), nullptr, 16);
            std::string flags = "  ";
            flags += (attributes & dos::AttrArchive) ? 'A' : ' ';
            flags += "  ";
            flags += (attributes & dos::AttrSystem) ? 'S' : ' ';
            flags += (attributes & dos::AttrHidden) ? 'H' : ' ';
            flags += (attributes & dos::AttrReadOnly) ? 'R' : ' ';
            lines.push_back(flags + "     ::" + path);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Checks an exported image: its size, fsck.fat, mtools' listing and free space.
    void checkImage(const std::string& image, int formatK, const std::vector<std::string>& view) {
        EXPECT_EQ(fs::file_size(image), static_cast<uintmax_t>(formatK) * 1024) << formatK;
        std::string report;
        EXPECT_EQ(tool({"fsck.fat", "-n", image}, &report), 0) << formatK << ": " << report;
        std::string listing;
        std::vector<std::string> listed;
        if (view.size() > 1) {
            ASSERT_EQ(tool({"mattrib", "-/", "-i", image, "::/"}, &listing), 0) << listing;
            std::istringstream lines(listing);
            for (std::string line; std::getline(lines, line);)
                if (line.size() > 16) listed.push_back(line);
            std::sort(listed.begin(), listed.end());
        }
        EXPECT_EQ(listed, expectedListing(view)) << formatK;
        ASSERT_EQ(tool({"minfo", "-i", image, "::"}), 0);
        ASSERT_EQ(tool({"mdir", "-a", "-i", image, "::"}, &listing), 0);
        dos::DiskFree free;
        ASSERT_EQ(dos::getDiskFree(DriveA, &free), 0);
        std::string digits;
        const size_t at = listing.rfind(" bytes free");
        for (size_t i = listing.rfind('\n', at) + 1; i < at; ++i)
            if (listing[i] != ' ') digits += listing[i];
        EXPECT_EQ(std::stoull(digits), 1ull * free.availableClusters * free.sectorsPerCluster * free.bytesPerSector)
            << formatK << ": " << listing;
    }

    // The shelf as mvdisk lists it, and every name in its folder.
    std::vector<std::string> shelfState() {
        std::vector<dos::ShelfDisk> disks;
        EXPECT_EQ(dos::shelfList(DriveA, &disks), 0);
        std::vector<std::string> state;
        for (const dos::ShelfDisk& disk : disks)
            state.push_back(disk.name + " " + std::to_string(disk.formatK) + " " + disk.label + " " +
                            std::to_string(disk.freeK) + (disk.inserted ? " *" : ""));
        for (const auto& entry : fs::directory_iterator(drives.shelf())) state.push_back(entry.path().filename());
        std::sort(state.begin(), state.end());
        return state;
    }

    // A disk as a backup leaves one (marker, numbered folders of numbered files) with all
    // that DOS can say of an entry besides.
    void fillDisk(const std::string& disk, int formatK) {
        ASSERT_EQ(dos::shelfLabel(DriveA, disk, "Backup " + std::to_string(formatK)), 0);
        ASSERT_EQ(write("A:\\TARNWICK.1", 300, 1), 300u);
        for (int folder = 0; folder < 40; ++folder) {
            const std::string path = "A:\\" + std::to_string(folder);
            ASSERT_EQ(dos::makeDirectory(path.c_str()), 0);
            for (int file = 0; file < folder % 4; ++file)
                ASSERT_EQ(write(path + "\\" + std::to_string(folder * 10 + file), 700u * file, folder + file),
                          700u * file);
        }
        ASSERT_EQ(dos::makeDirectory("A:\\3\\SUB"), 0);
        ASSERT_EQ(dos::makeDirectory("A:\\3\\SUB\\DEEP"), 0);
        ASSERT_EQ(write("A:\\3\\SUB\\DEEP\\LAST.DAT", 2000, 9), 2000u);
        for (const char* name : {"A:\\A!#$%&.()", "A:\\B-@^_.`{}", "A:\\C~1.~", "A:\\RO.TXT", "A:\\DONE.TXT", "A:\\SYS.BIN"})
            ASSERT_EQ(write(name, 100, 3), 100u) << name;
        ASSERT_EQ(dos::setAttributes("A:\\RO.TXT", dos::AttrReadOnly | dos::AttrArchive), 0);
        ASSERT_EQ(dos::setAttributes("A:\\DONE.TXT", dos::AttrNormal), 0);
        const std::string root = dos::driveHostRoot(DriveA);
        std::ofstream(root + "/.hidden") << "hidden by its name";
        struct stat info;
        ASSERT_EQ(lstat((root + "/SYS.BIN").c_str(), &info), 0);
        ASSERT_EQ(dos::setHostAttributes(root + "/SYS.BIN", info, dos::AttrHidden | dos::AttrSystem | dos::AttrReadOnly, 0xFF), 0);
        ASSERT_EQ(lstat((root + "/3").c_str(), &info), 0);
        ASSERT_EQ(dos::setHostAttributes(root + "/3", info, dos::AttrHidden, 0xFF), 0);
        dos::floppyInvalidate(DriveA);
        // Stamps of files and folders, one with odd seconds.
        int minute = 0;
        for (const char* name : {"A:\\TARNWICK.1", "A:\\0", "A:\\3\\SUB", "A:\\3\\SUB\\DEEP\\LAST.DAT", "A:\\DONE.TXT"})
            ASSERT_EQ(dos::setFileStamp(name, dos::packStamp(1995, 6, 15, 12, minute++, 44)), 0) << name;
        ASSERT_EQ(lstat((root + "/C~1.~").c_str(), &info), 0);
        struct timespec times[2] = {{0, UTIME_OMIT}, {info.st_mtim.tv_sec | 1, 500}};
        ASSERT_EQ(utimensat(AT_FDCWD, (root + "/C~1.~").c_str(), times, 0), 0);
    }

    test_support::TempDrives drives;
    std::string image = (drives.root / "disk.img").string();
};

TEST_F(ShelfImageTest, EveryFormatGoesToAnImageAndComesBackTheSame) {
    for (int formatK : Formats) {
        SCOPED_TRACE(formatK);
        const std::string disk = newDisk(formatK);
        fillDisk(disk, formatK);
        const std::vector<std::string> before = view(disk);
        std::string detail, copy;
        ASSERT_EQ(dos::shelfExport(DriveA, disk, image, &detail), 0) << detail;
        checkImage(image, formatK, before);
        ASSERT_EQ(dos::shelfImport(DriveA, image, "", &copy, &detail), 0) << detail;
        EXPECT_EQ(view(copy), before);
        std::vector<dos::ShelfDisk> disks;
        ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
        ASSERT_EQ(disks.size(), 2u);
        EXPECT_EQ(disks[1].name, copy);
        EXPECT_EQ(disks[1].formatK, formatK);
        EXPECT_EQ(disks[1].label, "BACKUP " + std::to_string(formatK));
        EXPECT_EQ(disks[1].freeK, disks[0].freeK);
        EXPECT_EQ(disks[1].marker, disks[0].marker);
        EXPECT_FALSE(disks[1].writeProtected);
        // The next format's disks on an empty shelf.
        fs::remove_all(drives.shelf());
        dos::floppyInvalidate(DriveA);
    }
}

TEST_F(ShelfImageTest, FullAndBlankDisksGoAndComeBack) {
    for (int formatK : Formats) {
        SCOPED_TRACE(formatK);
        const std::string disk = newDisk(formatK);
        ASSERT_EQ(dos::makeDirectory("A:\\0"), 0);
        // Files of every size until the disk takes no more.
        uint32_t written = 1;
        for (unsigned n = 0; written > 0; ++n) {
            const uint32_t size = 1 + (n * 7919) % 40000;
            written = write((n % 2 ? "A:\\0\\F" : "A:\\F") + std::to_string(n), size, n);
            if (written < size) break;
        }
        dos::DiskFree free;
        ASSERT_EQ(dos::getDiskFree(DriveA, &free), 0);
        ASSERT_EQ(free.availableClusters, 0u);
        const std::vector<std::string> before = view(disk);
        std::string detail, copy;
        ASSERT_EQ(dos::shelfExport(DriveA, disk, image, &detail), 0) << detail;
        checkImage(image, formatK, before);
        ASSERT_EQ(dos::shelfImport(DriveA, image, "FULL" + std::to_string(formatK), &copy, &detail), 0) << detail;
        EXPECT_EQ(copy, "FULL" + std::to_string(formatK));
        EXPECT_EQ(view(copy), before);
        // A blank disk.
        const std::string blank = newDisk(formatK);
        ASSERT_EQ(dos::shelfExport(DriveA, blank, image, &detail), 0) << detail;
        checkImage(image, formatK, view(blank));
        ASSERT_EQ(dos::shelfImport(DriveA, image, "", &copy, &detail), 0) << detail;
        EXPECT_EQ(view(copy), view(blank));
    }
}

TEST_F(ShelfImageTest, RefusedImagesLeaveTheShelfAsItWas) {
    const std::string disk = newDisk(720);
    ASSERT_EQ(write("A:\\TARNWICK.1", 5000, 1), 5000u);
    std::string detail, name;
    ASSERT_EQ(dos::shelfExport(DriveA, disk, image, &detail), 0) << detail;
    std::vector<char> bytes(fs::file_size(image));
    std::ifstream(image, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto save = [](const std::string& path, const char* data, size_t size) {
        std::ofstream(path, std::ios::binary).write(data, static_cast<std::streamsize>(size));
    };
    std::vector<char> noise(5000);
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    const std::string noisy = (drives.root / "noise.img").string(), cut = (drives.root / "cut.img").string();
    save(noisy, noise.data(), noise.size());
    save(cut, bytes.data(), 300000);
    // The boot sector of a 1440K floppy on 720K of bytes.
    ASSERT_EQ(dos::shelfExport(DriveA, newDisk(1440), (drives.root / "big.img").string(), &detail), 0);
    std::vector<char> mixed = bytes;
    std::ifstream((drives.root / "big.img").string(), std::ios::binary).read(mixed.data(), 512);
    const std::string wrong = (drives.root / "wrong.img").string();
    save(wrong, mixed.data(), mixed.size());

    const std::vector<std::string> shelf = shelfState();
    struct Case {
        std::string file, wanted;
        int result;
    };
    const Case cases[] = {
        {noisy, "", dos::ImageNotFloppy},
        {cut, "", dos::ImageDamaged},
        {wrong, "", dos::ImageDamaged},
        {(drives.root / "none.img").string(), "", dos::ImageFailed},
        {drives.root.string(), "", dos::ImageNotFloppy},
        {image, disk, dos::ImageNameTaken},
        {image, ".HIDDEN", dos::ImageNameTaken},
        {image, "A/B", dos::ImageNameTaken},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::shelfImport(DriveA, c.file, c.wanted, &name, &detail), c.result) << c.file << " " << c.wanted;
        EXPECT_FALSE(detail.empty()) << c.file;
        EXPECT_EQ(detail.find('\n'), std::string::npos) << detail;
        EXPECT_EQ(shelfState(), shelf) << c.file << " " << c.wanted;
    }
}

TEST_F(ShelfImageTest, AFailedExportLeavesTheTargetFileAsItWas) {
    const std::string disk = newDisk(720);
    ASSERT_EQ(write("A:\\GOOD.TXT", 10, 1), 10u);
    std::ofstream(image) << "an older image";
    std::string detail;
    // A name mcopy does not store as it is: nothing is written.
    std::ofstream(dos::driveHostRoot(DriveA) + "/it's.txt") << "x";
    EXPECT_EQ(dos::shelfExport(DriveA, disk, image, &detail), dos::ImageUnwritable);
    EXPECT_EQ(detail, "the name IT'S.TXT");
    // A label DOS does not take.
    fs::remove(dos::driveHostRoot(DriveA) + "/it's.txt");
    ASSERT_EQ(dos::shelfLabel(DriveA, disk, "A.B"), 0);
    EXPECT_EQ(dos::shelfExport(DriveA, disk, image, &detail), dos::ImageUnwritable);
    EXPECT_EQ(dos::shelfExport(DriveA, "NOSUCH", image, &detail), dos::ImageNoDisk);
    // More than the format holds (a folder filled on the host).
    ASSERT_EQ(dos::shelfLabel(DriveA, disk, ""), 0);
    std::ofstream(dos::driveHostRoot(DriveA) + "/HUGE.DAT") << std::string(800 * 1024, 'h');
    EXPECT_EQ(dos::shelfExport(DriveA, disk, image, &detail), dos::ImageFailed);
    EXPECT_NE(detail.find("mcopy"), std::string::npos) << detail;
    std::ifstream in(image);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older image");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(drives.root)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"c", "disk.img", "shelf"}));
}

TEST_F(ShelfImageTest, WithoutMtoolsNothingIsWrittenAndTheShelfStaysAsItWas) {
    const std::string disk = newDisk(720);
    std::string detail, name;
    ASSERT_EQ(dos::shelfExport(DriveA, disk, image, &detail), 0) << detail;
    const std::vector<std::string> shelf = shelfState();
    const std::string path = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    const int exported = dos::shelfExport(DriveA, disk, (drives.root / "new.img").string(), &detail);
    const int imported = dos::shelfImport(DriveA, image, "", &name, &detail);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(exported, dos::ImageNoMtools);
    EXPECT_EQ(imported, dos::ImageNoMtools);
    EXPECT_EQ(detail, "minfo");
    EXPECT_FALSE(fs::exists(drives.root / "new.img"));
    EXPECT_EQ(shelfState(), shelf);
}

}  // namespace
