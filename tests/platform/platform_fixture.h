// platform_fixture.h - temp folders and a drive table for the platform's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace fs = std::filesystem;

// A fresh temp folder per test, removed afterwards; the critical-error handler is
// reset to the default (Fail) around every test.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mvplat.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = fs::canonical(pattern).string();
        dos::setCriticalErrorHandler(nullptr);
        dos::setVerify(false);
    }
    void TearDown() override {
        dos::setCriticalErrorHandler(nullptr);
        std::error_code ignored;
        // Make read-only leftovers removable.
        for (auto& entry : fs::recursive_directory_iterator(top, ignored))
            if (!entry.is_symlink()) chmod(entry.path().c_str(), 0755);
        fs::remove_all(top, ignored);
    }

    // Makes a folder (and its parents) below the temp folder; its host path.
    std::string folder(const std::string& relative) {
        fs::create_directories(top + "/" + relative);
        return top + "/" + relative;
    }

    // Writes a host file below the temp folder.
    void file(const std::string& relative, const std::string& content = "x") {
        std::ofstream(top + "/" + relative, std::ios::binary) << content;
    }

    std::string read(const std::string& relative) {
        std::ifstream in(top + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Loads the drive table; the test fails when it does not load.
    void load(const std::string& drives, const std::string& workingDir = "") {
        std::string error;
        ASSERT_EQ(dos::loadDriveTable(drives.c_str(), workingDir.empty() ? top : workingDir,
                                      &error),
                  0)
            << error;
    }

    // The DOS names findFirst/findNext list for a pattern and mask, in order.
    static std::vector<std::string> list(const std::string& pattern, uint8_t mask) {
        std::vector<std::string> names;
        dos::FindData data;
        for (int r = dos::findFirst(pattern.c_str(), mask, &data); r == 0;
             r = dos::findNext(&data))
            names.push_back(data.name);
        return names;
    }

    std::string top;
};
