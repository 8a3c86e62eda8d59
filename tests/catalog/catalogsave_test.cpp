// A catalog that cannot be saved is never dropped in silence: the reason on the message
// line, the box offering to try again, and the old file left whole when the user gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalog/catalogcodec.h"
#include "catalog/catalogfile.h"
#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "platform/dos.h"
#include "tests/catalog/sample_catalog.h"
#include "tests/support/recording_screen.h"
#include "tests/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using test_support::Box;

constexpr int DriveC = 2;

class CatalogSaveTest : public ::testing::Test {
protected:
    // A catalog of `files` rows in one directory (tables of 10 directories).
    static void fill(catalog::Catalog& cat, int files) { test_support::fillCatalog(cat, files, 10); }
    int16_t saveOrAsk(const catalog::Catalog& cat) {
        return catalog::saveCatalogOrAsk(cat, DriveC, "C:\\", screen, buffer, sizeof buffer);
    }
    // A read-only catalog file in C:\ holding the catalog `old`.
    void readOnlyCatalog(const catalog::Catalog& old) {
        ASSERT_EQ(catalog::saveCatalog(old, DriveC, "C:\\", screen, buffer, sizeof buffer), 0);
        fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read);
    }
    fs::path file() const { return drives.root / "c" / "TARNWICK.DAT"; }

    test_support::TempDrives drives;
    test_support::RecordingScreen screen;
    uint8_t buffer[16384];
};

TEST_F(CatalogSaveTest, GivenUpTheOldFileStaysAndTheReasonWasShown) {
    catalog::Catalog old, now;
    fill(old, 3);
    fill(now, 8);
    readOnlyCatalog(old);
    screen.answer = [](Box, const std::string&) { return int16_t{-1}; };
    EXPECT_EQ(saveOrAsk(now), -1);
    EXPECT_EQ(screen.texts(Box::HardwareError), std::vector<std::string>{"Unable To Save Data File"});
    EXPECT_NE(std::find(screen.messages.begin(), screen.messages.end(),
                        "|C:\\TARNWICK.DAT Cannot Be Written: Access Denied"),
              screen.messages.end());
    EXPECT_EQ(test_support::TempDrives::read(file()), test_support::catalogBytes(old));
    EXPECT_FALSE(fs::exists(drives.root / "c" / "TARNWICK.$$$"));
}

TEST_F(CatalogSaveTest, TriedAgainAfterTheCauseIsMendedTheCatalogIsSaved) {
    catalog::Catalog old, now;
    fill(old, 3);
    fill(now, 8);
    readOnlyCatalog(old);
    screen.answer = [this](Box box, const std::string&) {
        if (box == Box::HardwareError) fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
        return int16_t{0};
    };
    EXPECT_EQ(saveOrAsk(now), 0);
    EXPECT_EQ(screen.texts(Box::HardwareError).size(), 1u);
    EXPECT_EQ(test_support::TempDrives::read(file()), test_support::catalogBytes(now));
}

}  // namespace
