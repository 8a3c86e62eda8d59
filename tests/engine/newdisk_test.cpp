// Asking for a blank disk: Escape, a blank disk prepared, a disk that is not blank asked
// for again until a blank one is in, a write-protected disk failing quietly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/newdisk.h"
#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"
#include "tests/support/recording_screen.h"
#include "tests/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using test_support::Box;
using Texts = std::vector<std::string>;

constexpr int DriveA = 0;

class NewDiskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dos::shelfNew(DriveA, 1440, &first), 0); }
    int16_t request(int16_t disk = 0) { return engine::requestNewDisk(table, disk, DriveA, "TARNWICK", screen); }
    // Answers the boxes in turn (0 Enter, -1 Escape); every box after them gets Enter.
    void answers(std::vector<int16_t> script) {
        screen.answer = [script, next = size_t{0}](Box, const std::string&) mutable {
            return next < script.size() ? script[next++] : int16_t{0};
        };
    }
    // Whether a message shown holds part.
    bool messageShown(const std::string& part) const {
        for (const std::string& message : screen.messages)
            if (message.find(part) != std::string::npos) return true;
        return false;
    }

    test_support::TempDrives drives;
    fs::path root = drives.root;
    test_support::RecordingScreen screen;
    std::string first;
    media::DiskTable table;
};

TEST_F(NewDiskTest, EscapeAtThePromptPreparesNothing) {
    answers({-1});
    EXPECT_EQ(request(), -1);
    EXPECT_EQ(table.diskCount, 0);
    EXPECT_EQ(media::isDiskBlank(DriveA), 0);
    EXPECT_EQ(screen.texts(Box::Prompt), (Texts{"Please Insert Blank Disk (No 1) And Press <ENTER>"}));
    EXPECT_EQ(screen.texts(Box::Notice), Texts{});
}

TEST_F(NewDiskTest, ABlankDiskIsPreparedAsTheAskedNumber) {
    EXPECT_EQ(request(), 0);
    EXPECT_EQ(screen.texts(Box::Prompt), (Texts{"Please Insert Blank Disk (No 1) And Press <ENTER>"}));
    EXPECT_EQ(screen.texts(Box::Notice), (Texts{"Please Wait: Initialising Disk"}));
    EXPECT_EQ(table.diskCount, 1);
    EXPECT_EQ(media::identifyDisk(table, 0, DriveA, "TARNWICK"), 0);
    EXPECT_TRUE(messageShown("A New Disk Is Required"));
}

TEST_F(NewDiskTest, ADiskThatIsNotBlankIsAskedForAgain) {
    std::ofstream(root / "shelf" / first / "OLD.TXT") << "not blank";
    // Enter at the prompt; in the "not blank" box a blank disk goes in, then Enter.
    std::string blank;
    screen.answer = [&](Box box, const std::string&) {
        if (box == Box::HardwareError) dos::shelfNew(DriveA, 720, &blank);
        return int16_t{0};
    };
    EXPECT_EQ(request(), 0);
    EXPECT_EQ(screen.texts(Box::HardwareError), (Texts{"Disk Is Not Blank: Please Insert Blank Disk"}));
    EXPECT_EQ(table.diskCount, 1);
    EXPECT_EQ(table.subdirSlots[0][19], 9999);  // a 720K disk: 20 sub-directories
    // Escape in the "not blank" box gives up.
    ASSERT_EQ(dos::shelfInsert(DriveA, first), 0);
    screen.boxes.clear();
    answers({0, -1});
    EXPECT_EQ(request(1), -1);
    EXPECT_EQ(table.diskCount, 1);
    EXPECT_EQ(screen.texts(Box::HardwareError), (Texts{"Disk Is Not Blank: Please Insert Blank Disk"}));
}

TEST_F(NewDiskTest, AWriteProtectedDiskFailsWithoutAskingAgain) {
    ASSERT_EQ(dos::shelfProtect(DriveA, first, true), 0);
    // The critical error of the marker file is answered as Escape answers it.
    int criticalErrors = 0;
    dos::setCriticalErrorHandler([&](int, int) {
        ++criticalErrors;
        return dos::CriticalAnswer::Fail;
    });
    EXPECT_EQ(request(), -1);
    EXPECT_GE(criticalErrors, 1);
    EXPECT_EQ(table.diskCount, 0);
    EXPECT_TRUE(messageShown("Blank Disk No 1 Could Not Be Prepared"));
    EXPECT_EQ(screen.texts(Box::HardwareError), Texts{});  // not asked again
    EXPECT_EQ(screen.texts(Box::Error), (Texts{"Unable To Initialise Disk"}));
}

}  // namespace
