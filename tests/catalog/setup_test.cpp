// Tests of the setup record.
#include "catalog/setup.h"

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace catalog {
namespace {

// A default record backs up source drive 2 alone to drive 0, holds up to 4000 files in 300
// directories and has sound on and DOS verify off.
TEST(SetupRecord, Defaults) {
    const SetupRecord s;
    EXPECT_EQ(s.sourceDriveCount, 1);
    EXPECT_EQ(s.sourceDrives[0], 2);
    EXPECT_EQ(s.destDrive, 0);
    EXPECT_EQ(s.updateArchiveFlag, 1);
    EXPECT_EQ(s.backupHiddenFiles, 0);
    EXPECT_EQ(s.maxFiles, 4000);
    EXPECT_EQ(s.maxDirectories, 300);
    EXPECT_EQ(s.dosVerify, 0);
    EXPECT_EQ(s.soundOn, 1);
    EXPECT_EQ(s.saveAfterEachDisk, 0);
    EXPECT_EQ(s.compressionSpecs.count, 0);
    EXPECT_EQ(s.catalogName, "TARNWICK");
}

// The name is uppercased and cut at its first dot and to eight characters, with a drive and path
// prefix left in front. A name that is empty or starts with a dot gives -1 and leaves the default.
TEST(SetupRecord, CatalogNameFromArgument) {
    const std::pair<const char*, const char*> cases[] = {
        {"mydata.old", "MYDATA"}, {"verylongname", "VERYLONG"}, {"a.b.c", "A"},
        {"C:\\x.dat", "C:\\X"},   {"Short", "SHORT"},           {"12345678.9", "12345678"},
    };
    for (const auto& [argument, expected] : cases) {
        SetupRecord s;
        EXPECT_EQ(setCatalogName(s, argument), 0);
        EXPECT_EQ(s.catalogName, expected) << argument;
    }
    SetupRecord s;
    EXPECT_EQ(setCatalogName(s, ".hidden"), -1);
    EXPECT_EQ(setCatalogName(s, ""), -1);
    EXPECT_EQ(s.catalogName, "TARNWICK");
}

// takeOverDosVerify records the flag DOS had and sets DOS to the record's own dosVerify;
// setDosVerify changes DOS at once, and putBackDosVerify restores the flag DOS had at the start.
TEST(SetupRecord, VerifyFlagTakenOverAndPutBack) {
    for (bool atStart : {false, true}) {
        dos::setVerify(atStart);
        SetupRecord s;
        takeOverDosVerify(s);
        EXPECT_EQ(s.dosVerifyAtStart, atStart ? 1 : 0);
        EXPECT_FALSE(dos::getVerify());  // runs with dosVerify, off by default
        setDosVerify(s, 1);
        EXPECT_TRUE(dos::getVerify());  // at once
        EXPECT_EQ(s.dosVerify, 1);
        putBackDosVerify(s);
        EXPECT_EQ(dos::getVerify(), atStart);
    }
}

}  // namespace
}  // namespace catalog
