// programfiles_test.cpp - the files that come with the programs: a run from the build
// folder finds the source tree's copy, read through an ordinary stream; names that
// are not plain file names are refused.
#include <fstream>
#include <iterator>
#include <string>

#include "tests/platform/platform_fixture.h"

namespace {

// The source tree's copy of the manual, found from this file's place.
std::string sourceManual() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/docs/TARNWICK.DOC";
}

TEST(ProgramFiles, ARunFromTheBuildFolderReadsTheSourceTreesCopy) {
    std::ifstream in(sourceManual(), std::ios::binary);
    ASSERT_TRUE(in) << sourceManual();
    std::string expected((std::istreambuf_iterator<char>(in)), {});
    dos::Stream stream;
    ASSERT_EQ(dos::streamOpenProgramFile(&stream, "TARNWICK.DOC"), 0);
    std::string read;
    char piece[700];
    while (size_t n = dos::streamRead(&stream, piece, sizeof piece)) read.append(piece, n);
    EXPECT_EQ(read, expected);
    // Seeking back works as on any file.
    EXPECT_EQ(dos::streamSeek(&stream, 3, dos::SeekSet), 0);
    EXPECT_EQ(dos::streamTell(&stream), 3);
    EXPECT_EQ(dos::streamGetc(&stream), static_cast<uint8_t>(expected[3]));
    char byte = 0;
    EXPECT_EQ(dos::streamWrite(&stream, &byte, 1), 0u);  // read-only
    EXPECT_EQ(dos::streamClose(&stream), 0);
}

TEST(ProgramFiles, OnlyPlainNamesOfFilesThatExist) {
    for (const char* name : {"NOSUCH.DOC", "", ".", "..", "../docs/TARNWICK.DOC", "docs/TARNWICK.DOC",
                             "C:TARNWICK.DOC", "\\TARNWICK.DOC", "man"}) {
        dos::Stream stream;
        EXPECT_EQ(dos::streamOpenProgramFile(&stream, name), -1) << name;
        EXPECT_EQ(dos::lastError(), dos::ErrFileNotFound) << name;
    }
    dos::Stream stream;
    EXPECT_EQ(dos::streamOpenProgramFile(&stream, nullptr), -1);
}

}  // namespace
