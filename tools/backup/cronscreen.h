// cronscreen.h - the screen services of a backup with nobody at the keyboard: what a run
// says goes to standard output and standard error as lines, and the questions are
// answered here. A disk of the set is taken from the shelf of a virtual floppy drive by
// its marker file, a new blank disk is made on the shelf; on any other drive the disk in
// it is the one there is. A disk that cannot be found is noted and the question answered
// with Escape, which ends the run. Nothing here waits for input.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"

namespace backuptool {

class CronScreen : public catalog::ScreenServices {
public:
    // The catalog whose set is written to its destination drive; progress goes to
    // standard output as a line kept up to date when it is a terminal, else one line per
    // disk.
    CronScreen(const catalog::Catalog& catalog, bool terminal);

    // The disks (numbers from 1) the run asked for and could not find, in order.
    const std::vector<std::string>& missingDisks() const { return missing_; }
    // Whether an error box was shown (a failure the run told the user of).
    bool errorShown() const { return errorShown_; }
    // Ends the progress line on a terminal (so the next line starts on its own).
    void endProgressLine();

    void showMessage(const char* first, const char* second) override;
    void clearMessageLine() override;
    void refreshStatusPanel() override {}
    void clearWorkArea() override {}
    void showRunHeading(const char* text) override;
    void showWorkItem(const char*) override {}
    void showLoggingDirectory(const char* path) override;
    void showProgress(int32_t doneK, int32_t totalK, const char* verb) override;
    void errorBox(const char* message) override;
    void warningBox(const char* message) override;
    int16_t confirmBox(const char* message) override;
    int16_t hardwareErrorBox(const char* message) override;
    int16_t promptBox(const char* message, int16_t beepFirst) override;
    void noticeBox(const char*) override {}
    void closeBox() override {}
    int16_t askForDisk(int16_t disk) override;
    int16_t askForBlankDisk(int16_t disk) override;
    int16_t pickDirectory(catalog::DirectoryTable&) override { return -1; }
    int16_t askTargetDirectory(const std::string&, int, std::string*) override { return -1; }
    int16_t answerQuery(catalog::QueryKind, const std::string&) override { return -1; }
    void queriesDone() override {}
    bool escapePressed() override { return false; }
    void holdDriveMotor() override {}
    void releaseDriveMotor() override {}
    void allowDiskChange(bool) override {}
    int16_t hardwareAbort() override { return hardwareAbort_; }
    void setHardwareAbort(int16_t value) override { hardwareAbort_ = value; }

protected:
    // A condition the run cannot survive: the message (and the message line) on standard
    // error, exit code 1.
    void endWithException(const char* message) override;
    // Only a catalog file that cannot be used ends the program this way: exit code 2.
    void endProgram(int code) override;

private:
    // Writes "mvbackup: <text>", with the message line's words when it holds any, on
    // standard error.
    void complain(const std::string& text);
    // Puts the next shelf disk whose marker names the disk asked for in the drive: 0, or
    // -1 (noted as missing) when none is left.
    int16_t insertNextCandidate();

    // The destination drive of the catalog (as loaded).
    int drive() const { return catalog_.setup.destDrive; }

    const catalog::Catalog& catalog_;
    bool terminal_;
    std::string messageFirst_, messageSecond_;
    std::string heading_;
    std::chrono::steady_clock::time_point lastShown_{};
    bool progressShown_ = false;
    int16_t hardwareAbort_ = 0;
    bool errorShown_ = false;
    int16_t askedDisk_ = -1;              // the disk (index) asked for last
    std::vector<std::string> candidates_;  // shelf disks still to try for it
    std::vector<std::string> missing_;
};

}  // namespace backuptool
