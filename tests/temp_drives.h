// temp_drives.h - drives for tests above the platform: a fresh host folder per test with
// c/ as drive C: (and the start location) and shelf/ as the shelf of the virtual floppy
// drive A:. Removed again when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace test_support {

class TempDrives {
public:
    // Makes the folders and loads the drive table "A=floppy:<shelf>[:format];C=<c>"; the
    // test fails when it does not load. formatK 0: the drive's default (1440).
    explicit TempDrives(int formatK = 0) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random part keeps runs of the same test at the same time apart.
        root = std::filesystem::temp_directory_path() /
               (std::string("morvanta_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(std::random_device{}()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(c());
        std::string drives = "A=floppy:" + shelf().string() +
                             (formatK != 0 ? ":" + std::to_string(formatK) : "") + ";C=" + c().string();
        std::string error;
        EXPECT_EQ(dos::loadDriveTable(drives.c_str(), c().string(), &error), 0) << error;
        dos::setCriticalErrorHandler(nullptr);
    }
    ~TempDrives() {
        dos::setCriticalErrorHandler(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    std::filesystem::path c() const { return root / "c"; }
    std::filesystem::path shelf() const { return root / "shelf"; }

    // The bytes of a host file.
    static std::vector<uint8_t> read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root;
};

}  // namespace test_support
