// recording_screen.h - the test double of the screen services, for every test,
// benchmark and fuzzer: it records what it is told (the message line, a run's heading,
// work item, logged directory and progress, the boxes), answers boxes and questions
// through a script (Enter unless told otherwise; the disk questions as prompt boxes with
// the program's texts), hands out scripted keys to the Escape poll, and ends the process
// on the exception box (exit code 1) and exitProgram as the program would (the message
// on standard error), so death tests can match it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "catalog/screenservices.h"

namespace test_support {

// The kinds of box the double is asked to show.
enum class Box { Error, Warning, Confirm, HardwareError, Prompt, Notice };

class RecordingScreen : public catalog::ScreenServices {
public:
    // Every showMessage as "first|second" and every clearMessageLine as "<clear>".
    std::vector<std::string> messages;
    // Every box, in order, as its kind and text.
    struct Shown {
        Box box;
        std::string text;
    };
    std::vector<Shown> boxes;
    // What a run showed last of its steps (cleared by clearWorkArea).
    std::string heading, workItem, loggingDirectory;
    struct Progress {
        int32_t doneK = 0, totalK = 0;
        std::string verb;
    } progress;
    int statusRefreshes = 0;
    bool motorHeld = false;
    bool diskChangeAllowed = true;
    int16_t hardwareAbortFlag = 0;
    // Keys that polls find waiting, first first (BIOS codes: EscapeKey stops a run).
    static constexpr uint16_t EscapeKey = 0x011B;
    std::deque<uint16_t> keys;
    // Answers a confirm, hardware-error or prompt box: 0 (Enter) or -1 (Escape). Unset:
    // every box is answered with Enter. Error and warning boxes wait for no answer.
    std::function<int16_t(Box box, const std::string& text)> answer;
    // Runs at every poll before the keys are looked at (a test's way to act in the
    // middle of a run); may push keys.
    std::function<void()> onPoll;
    // Answers pickDirectory (unset: -1, as Escape), askTargetDirectory (unset: -1; the
    // directory given is taken as the program's window would accept it) and answerQuery
    // (unset: Skip). Every question is also recorded as a Prompt box: "Select Directory", "Restore
    // Into <initial>", "Query: <path>" ("Query Directory: <path>").
    std::function<int16_t(catalog::DirectoryTable& table)> pick;
    std::function<int16_t(const std::string& initial, std::string* directory)> target;
    std::function<int16_t(catalog::QueryKind kind, const std::string& path)> query;
    int queriesDoneCount = 0;

    // The texts of the boxes of one kind, in order.
    std::vector<std::string> texts(Box box) const;

    void showMessage(const char* first, const char* second) override;
    void clearMessageLine() override;
    void refreshStatusPanel() override { ++statusRefreshes; }
    void clearWorkArea() override;
    void showRunHeading(const char* text) override { heading = text; }
    void showWorkItem(const char* text) override { workItem = text; }
    void showLoggingDirectory(const char* path) override { loggingDirectory = path; }
    void showProgress(int32_t doneK, int32_t totalK, const char* verb) override { progress = {doneK, totalK, verb}; }
    void errorBox(const char* message) override;
    void warningBox(const char* message) override;
    int16_t confirmBox(const char* message) override;
    int16_t hardwareErrorBox(const char* message) override;
    int16_t promptBox(const char* message, int16_t beepFirst) override;
    void noticeBox(const char* message) override;
    void closeBox() override {}
    int16_t askForDisk(int16_t disk) override;
    int16_t askForBlankDisk(int16_t disk) override;
    int16_t pickDirectory(catalog::DirectoryTable& table) override;
    int16_t askTargetDirectory(const std::string& initial, int backupDrive, std::string* directory) override;
    int16_t answerQuery(catalog::QueryKind kind, const std::string& path) override;
    void queriesDone() override { ++queriesDoneCount; }
    bool escapePressed() override;
    void holdDriveMotor() override { motorHeld = true; }
    void releaseDriveMotor() override { motorHeld = false; }
    void allowDiskChange(bool allowed) override { diskChangeAllowed = allowed; }
    int16_t hardwareAbort() override { return hardwareAbortFlag; }
    void setHardwareAbort(int16_t value) override { hardwareAbortFlag = value; }

protected:
    void endWithException(const char* message) override;
    void endProgram(int code) override;

private:
    int16_t ask(Box box, const char* message);
};

}  // namespace test_support
