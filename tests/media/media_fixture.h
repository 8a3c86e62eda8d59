// media_fixture.h - a temporary drive C: (a host folder) and a virtual floppy drive A:
// for the media tests, with small helpers to make and read host files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/shelf.h"

namespace media_test {

namespace fs = std::filesystem;

constexpr int DriveA = 0;
constexpr int DriveC = 2;

class MediaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("media_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "c");
        std::string drives = "A=floppy:" + (root / "shelf").string() + ";C=" + (root / "c").string();
        std::string error;
        ASSERT_EQ(dos::loadDriveTable(drives.c_str(), (root / "c").string(), &error), 0) << error;
        dos::setCriticalErrorHandler(nullptr);
    }
    void TearDown() override { fs::remove_all(root); }

    // Puts a new blank disk of the format in drive A:.
    void insertBlankDisk(int formatK) {
        std::string name;
        ASSERT_EQ(dos::shelfNew(DriveA, formatK, &name), 0);
    }

    // Writes a host file below drive C:'s folder.
    void writeHostFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
        fs::create_directories((root / "c" / relative).parent_path());
        std::ofstream out(root / "c" / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Reads a host file below the given folder of the fixture.
    std::vector<uint8_t> readHostFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
};

// n bytes of text-like data that compresses well.
inline std::vector<uint8_t> textBytes(size_t n) {
    static const char words[] = "the quick brown fox jumps over the lazy dog; backup disks hold blocks\n";
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(words[(i * 7 + i / 61) % (sizeof words - 1)]);
    return bytes;
}

// n bytes that do not compress.
inline std::vector<uint8_t> randomBytes(size_t n, unsigned seed = 1) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

}  // namespace media_test
