// engine_fixture.h - the fixture of the engine's tests: a source drive C: (a host
// folder the test fills), a virtual floppy drive A: of a chosen format whose disks are
// handed over by a scripted operator, a work drive D: where the catalog file lives, a
// catalog reporting to the recording screen, and checks of the backup disks against the
// catalog and the files.
//
// The operator answers "Please Insert Blank Disk (No N)" with a new blank disk of the
// drive's format, "Please Insert Disk No N" with the disk it handed over as N last,
// "Disk Is Not Blank" with another new disk, and every other box with Enter. Tests
// change that through the hooks below.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "engine/workspace.h"
#include "media/blockfile.h"
#include "tests/support/recording_screen.h"

namespace engine_test {

namespace fs = std::filesystem;

constexpr int DriveA = 0;
constexpr int DriveC = 2;
constexpr int DriveD = 3;

using Bytes = std::vector<uint8_t>;

// n bytes of text that compresses well; seed varies the text.
Bytes textBytes(size_t n, unsigned seed = 0);
// n bytes that do not compress.
Bytes randomBytes(size_t n, unsigned seed = 1);

class EngineTest : public ::testing::Test {
protected:
    // The format of the floppy drive's new disks (set before SetUp runs).
    explicit EngineTest(int formatK = 720) : formatK_(formatK) {}
    void SetUp() override;
    void TearDown() override;

    // ---- The source drive ---------------------------------------------------------

    // Writes a file below drive C: (relative host path with "/"), giving it a stamp
    // two seconds after every earlier one, so each write is a new version. Remembers
    // the version's bytes for checkDisks.
    void put(const std::string& relative, const Bytes& bytes);
    // Deletes a file or folder below drive C:.
    void remove(const std::string& relative);
    // The DOS path of a file below drive C: ("docs/a.txt" -> "C:\DOCS\A.TXT").
    static std::string dosPath(const std::string& relative);

    // ---- Runs -----------------------------------------------------------------------

    void log();
    int16_t backup();

    // ---- The catalog ------------------------------------------------------------------

    // The first row of the file at the DOS path (its first block), or -1.
    int16_t firstRow(const std::string& path) const;
    // The states of the file's live rows, in order.
    std::vector<uint16_t> statesOf(const std::string& path) const;

    // ---- The operator and the disks ---------------------------------------------------

    // The shelf name of disk N of the set, as last handed over; empty when none.
    std::string diskName(int number) const;
    // Puts disk N of the set in the drive.
    void insertDisk(int number);
    // The disk numbers the run asked for ("Please Insert Disk No N"), in order.
    std::vector<int> askedDisks() const;
    // The disk numbers handed over as blank disks, in order.
    std::vector<int> blankDisksAsked() const;

    // Six files A.BIN to F.BIN of 290K, two to a 720K disk (A and B on disk 1, C and D
    // on 2, E and F on 3), backed up; the boxes and messages of the run forgotten.
    void backUpSixFiles();

    // Checks, disk by disk, that every live backed-up row's block file is at its path
    // with a header naming the file and the block's offset, that a block not to be
    // replaced holds exactly the bytes of the version its header names, that every block
    // file on the disk belongs to a backed-up row, that each sub-directory's room plus
    // its files is what the disk was set up with, and that the cached counts equal a
    // fresh count. Leaves the drive as it found it.
    void checkDisks();

    // The folder of the built command-line tools.
    static std::string toolsDir();

    // Restores every disk of the set, in disk order, with the restore tool into a fresh
    // folder mapped as C:, and returns the files found there by relative host path.
    std::map<std::string, Bytes> restoreWithTool();

    // Checks that every file of drive C: whose stamp is that of a version written by put()
    // holds exactly that version's bytes: a restore never leaves a half file with a
    // backup's stamp. *checked, when given, receives the DOS paths of those files.
    void expectFilesMatchTheirVersions(std::vector<std::string>* checked = nullptr);

    // The files of drive C: that a backup selects (no hidden file, no *.BAK, no link),
    // by relative host path in upper case, with their bytes.
    std::map<std::string, Bytes> selectedSourceFiles() const;

    int formatK_;
    fs::path root, c, shelf, work;
    catalog::Catalog cat;
    test_support::RecordingScreen screen;
    media::BlockFileIo io{.codec = {}, .compressionCutoff = 0};
    std::vector<uint8_t> bufferA = std::vector<uint8_t>(media::TransferBufferSize);
    std::vector<uint8_t> bufferB = std::vector<uint8_t>(media::TransferBufferSize);
    std::string startDirectory = "D:\\";
    engine::Workspace work_{cat,    io, bufferA.data(), bufferB.data(), media::TransferBufferSize,
                            screen, DriveD, startDirectory};
    // Disk number -> shelf name, as the operator handed them over.
    std::map<int, std::string> setDisks;
    // Runs before the operator answers a box; a result other than 1 is the answer.
    std::function<int16_t(test_support::Box, const std::string&)> beforeAnswer;

private:
    int16_t operate(test_support::Box box, const std::string& text);
    // The versions written, by DOS path and packed stamp.
    std::map<std::pair<std::string, uint32_t>, Bytes> versions_;
    int writes_ = 0;
    int pendingBlank_ = 0;
};

}  // namespace engine_test
