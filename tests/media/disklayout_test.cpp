// The backup disk layout on virtual floppies: preparing blank disks of every format,
// what counts as blank, recognising a disk by its marker file, block file paths.
#include <gtest/gtest.h>

#include <cstdio>

#include "media/disklayout.h"
#include "media_fixture.h"

namespace media_test {
namespace {

class DiskLayoutTest : public MediaFixture {
protected:
    media::DiskTable table;
};

TEST_F(DiskLayoutTest, BlankDisksGetSubdirectoriesByTheirFreeSpace) {
    struct Case {
        int formatK;
        int16_t subdirs, slots;
    };
    for (Case c : {Case{1440, 40, 14}, Case{2880, 40, 14}, Case{1200, 40, 14}, Case{720, 20, 30}, Case{360, 12, 30}}) {
        insertBlankDisk(c.formatK);
        int16_t disk = table.diskCount;
        ASSERT_EQ(media::prepareNewDisk(table, disk, DriveA, "TARNWICK"), 0) << c.formatK;
        EXPECT_EQ(table.diskCount, disk + 1);
        for (int s = 0; s < c.subdirs - 1; ++s) EXPECT_EQ(table.subdirSlots[disk][s], c.slots) << c.formatK << " " << s;
        EXPECT_EQ(table.subdirSlots[disk][c.subdirs - 1], 9999);
        dos::FindData found;
        std::string last = "A:\\" + std::to_string(c.subdirs - 1);
        EXPECT_EQ(dos::findFirst(last.c_str(), dos::AttrDirectory, &found), 0) << c.formatK;
        std::string beyond = "A:\\" + std::to_string(c.subdirs);
        EXPECT_NE(dos::findFirst(beyond.c_str(), dos::AttrDirectory, &found), 0) << c.formatK;
        EXPECT_EQ(media::identifyDisk(table, disk, DriveA, "TARNWICK"), 0);
        // The free space recorded is what the blank disk showed.
        EXPECT_GT(table.diskFreeK[disk], 300);
    }
}

TEST_F(DiskLayoutTest, ADiskBelow322KIsRefusedAndOneAtExactly322KAccepted) {
    for (auto [fillK, expectedSubdirs] : {std::pair{354 - 321, 0}, {354 - 322, 12}}) {
        insertBlankDisk(360);  // 354K free, 1K clusters
        // Fill with a hidden file: the disk still counts as blank.
        std::vector<uint8_t> filler(static_cast<size_t>(fillK) * 1024, 0);
        std::vector<dos::ShelfDisk> disks;
        ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
        std::ofstream(root / "shelf" / disks.back().name / ".FILL", std::ios::binary)
            .write(reinterpret_cast<const char*>(filler.data()), static_cast<std::streamsize>(filler.size()));
        int16_t before = table.diskCount;
        ASSERT_EQ(media::prepareNewDisk(table, before, DriveA, "TARNWICK"), 0);
        EXPECT_EQ(table.diskCount, before + (expectedSubdirs ? 1 : 0)) << fillK;
        dos::FindData found;
        EXPECT_EQ(dos::findFirst("A:\\11", dos::AttrDirectory, &found) == 0, expectedSubdirs == 12) << fillK;
        // The marker file is written either way; only a disk of the set gets an identity.
        EXPECT_EQ(media::identifyDisk(table, before, DriveA, "TARNWICK"), expectedSubdirs ? 0 : media::DiskKnownByNameOnly);
    }
}

TEST_F(DiskLayoutTest, OnlyOrdinaryFilesAndDirectoriesMakeADiskNotBlank) {
    insertBlankDisk(1440);
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    fs::path disk = root / "shelf" / disks[0].name;
    EXPECT_EQ(media::isDiskBlank(DriveA), 0);
    ASSERT_EQ(dos::shelfLabel(DriveA, disks[0].name, "LABEL"), 0);
    std::ofstream(disk / ".HIDDEN") << "x";
    EXPECT_EQ(media::isDiskBlank(DriveA), 0);
    std::ofstream(disk / "FILE.TXT") << "x";
    EXPECT_EQ(media::isDiskBlank(DriveA), -1);
    EXPECT_EQ(media::prepareNewDisk(table, 0, DriveA, "TARNWICK"), -1);
    fs::remove(disk / "FILE.TXT");
    fs::create_directory(disk / "SUB");
    EXPECT_EQ(media::isDiskBlank(DriveA), -1);
    ASSERT_EQ(dos::shelfEject(DriveA), 0);
    EXPECT_EQ(media::isDiskBlank(DriveA), -2);
    EXPECT_EQ(media::identifyDisk(table, 0, DriveA, "TARNWICK"), -2);
}

TEST_F(DiskLayoutTest, ADiskIsKnownOnlyByItsMarkerFile) {
    insertBlankDisk(1440);
    ASSERT_EQ(media::prepareNewDisk(table, 0, DriveA, "TARNWICK"), 0);
    insertBlankDisk(720);
    ASSERT_EQ(media::prepareNewDisk(table, 1, DriveA, "TARNWICK"), 0);
    insertBlankDisk(720);
    ASSERT_EQ(media::prepareNewDisk(table, 2, DriveA, "TARNWICK"), 0);  // TARNWICK.3
    EXPECT_EQ(media::identifyDisk(table, 2, DriveA, "TARNWICK"), 0);
    EXPECT_EQ(media::identifyDisk(table, 1, DriveA, "TARNWICK"), -1);
    EXPECT_EQ(media::identifyDisk(table, 2, DriveA, "OTHER"), -1);
    EXPECT_EQ(table.diskCount, 3);
}

// Two sets kept under one catalog name, and this set's own disks from before it was
// abandoned: only the disk whose marker holds the identity the table keeps is disk N.
TEST_F(DiskLayoutTest, ADiskIsDiskNOnlyWhenItsMarkerHoldsTheIdentityTheTableKeeps) {
    media::DiskTable other;
    insertBlankDisk(720);
    ASSERT_EQ(media::prepareNewDisk(other, 0, DriveA, "TARNWICK"), 0);
    const std::string otherDisk = insertedDisk();
    insertBlankDisk(720);
    ASSERT_EQ(media::prepareNewDisk(table, 0, DriveA, "TARNWICK"), 0);
    const std::string ownDisk = insertedDisk();
    ASSERT_NE(table.identity[0], media::NoIdentity);
    ASSERT_NE(table.identity[0], other.identity[0]);

    // The marker holds its number and identity on one line.
    char expected[40];
    std::snprintf(expected, sizeof expected, "DISK 1 ID %016llX\r\n", static_cast<unsigned long long>(table.identity[0]));
    EXPECT_EQ(readText(root / "shelf" / ownDisk / "TARNWICK.1"), expected);
    EXPECT_EQ(media::readMarkerIdentity("A:\\TARNWICK.1"), table.identity[0]);

    EXPECT_EQ(media::identifyDisk(table, 0, DriveA, "TARNWICK"), 0);
    EXPECT_EQ(media::identifyDisk(other, 0, DriveA, "TARNWICK"), -1);
    ASSERT_EQ(dos::shelfInsert(DriveA, otherDisk), 0);
    EXPECT_EQ(media::identifyDisk(table, 0, DriveA, "TARNWICK"), -1);
    EXPECT_EQ(media::identifyDisk(other, 0, DriveA, "TARNWICK"), 0);

    // A catalog that keeps no identity takes a disk by its marker's name alone; a
    // marker without one (a disk prepared before disks had one) is never this set's
    // disk N when the table keeps an identity for N.
    media::DiskTable noRecord = table;
    noRecord.identity.fill(media::NoIdentity);
    EXPECT_EQ(media::identifyDisk(noRecord, 0, DriveA, "TARNWICK"), media::DiskKnownByNameOnly);
    for (const char* text : {"", "written by another program\r\n", "DISK 1 ID 12345\r\n"}) {
        std::ofstream(root / "shelf" / otherDisk / "TARNWICK.1", std::ios::trunc) << text;
        EXPECT_EQ(media::readMarkerIdentity("A:\\TARNWICK.1"), media::NoIdentity) << text;
        EXPECT_EQ(media::identifyDisk(noRecord, 0, DriveA, "TARNWICK"), media::DiskKnownByNameOnly) << text;
        EXPECT_EQ(media::identifyDisk(other, 0, DriveA, "TARNWICK"), -1) << text;
    }

    // Abandoning the set, or dropping its last disk, forgets the identities: the old
    // disks are then known by name only.
    media::DiskTable dropped = table;
    media::dropLastDisk(dropped);
    EXPECT_EQ(dropped.identity[0], media::NoIdentity);
    media::DiskTable cleared = table;
    media::clearDisks(cleared);
    EXPECT_EQ(cleared.identity[0], media::NoIdentity);
}

TEST_F(DiskLayoutTest, APreparedDiskThatCannotBeWrittenFailsWithMinusTwo) {
    insertBlankDisk(1440);
    std::vector<dos::ShelfDisk> disks;
    ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
    ASSERT_EQ(dos::shelfProtect(DriveA, disks[0].name, true), 0);
    EXPECT_EQ(media::prepareNewDisk(table, 0, DriveA, "TARNWICK"), -2);
    EXPECT_EQ(table.diskCount, 0);
}

TEST(BlockFilePath, NamesTheDriveSubdirectoryAndSerial) {
    EXPECT_EQ(media::blockFilePath(0, 3, 417), "A:\\3\\417");
    EXPECT_EQ(media::blockFilePath(1, 39, 0), "B:\\39\\0");
    EXPECT_EQ(media::markerFilePath(0, "TARNWICK", 2), "A:\\TARNWICK.3");
}

// Only a name that is exactly a serial in decimal stands for a block.
TEST(BlockFileName, IsExactlyTheSerialInDecimal) {
    const std::pair<const char*, int32_t> cases[] = {
        {"0", 0},       {"17", 17},     {"2147483647", INT32_MAX}, {"2147483648", -1}, {"017", -1},
        {"17.OLD", -1}, {"0017", -1},   {"", -1},                  {"A", -1},          {"1A", -1}};
    for (auto [name, serial] : cases) EXPECT_EQ(media::serialOfBlockName(name), serial) << name;
}

}  // namespace
}  // namespace media_test
