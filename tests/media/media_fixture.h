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
#include "tests/temp_drives.h"

namespace media_test {

namespace fs = std::filesystem;

constexpr int DriveA = 0;
constexpr int DriveC = 2;

class MediaFixture : public ::testing::Test {
protected:
    // Puts a new blank disk of the format in drive A:.
    void insertBlankDisk(int formatK) {
        std::string name;
        ASSERT_EQ(dos::shelfNew(DriveA, formatK, &name), 0);
    }

    // The shelf name of the disk in drive A:.
    std::string insertedDisk() {
        std::vector<dos::ShelfDisk> disks;
        EXPECT_EQ(dos::shelfList(DriveA, &disks), 0);
        for (const dos::ShelfDisk& disk : disks)
            if (disk.inserted) return disk.name;
        return {};
    }

    // A host file's bytes as text.
    static std::string readText(const fs::path& path) {
        const std::vector<uint8_t> bytes = test_support::TempDrives::read(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // Writes a host file below drive C:'s folder.
    void writeHostFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
        fs::create_directories((root / "c" / relative).parent_path());
        std::ofstream out(root / "c" / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Reads a host file.
    std::vector<uint8_t> readHostFile(const fs::path& path) { return test_support::TempDrives::read(path); }

    test_support::TempDrives drives;
    fs::path root = drives.root;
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
