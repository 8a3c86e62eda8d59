// recording_screen.h - the test double of the screen services, for every test,
// benchmark and fuzzer: it records what it is asked to show, answers boxes and prompts
// through a script (Enter unless told otherwise), hands out scripted keys to polls, and
// ends the process on the exception box and exitProgram as the program would (the
// message on standard error, exit code 0), so death tests can match it.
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
    // The last text written on each row by showCentredLine (cleared by clearWorkArea).
    std::string rows[25];
    int statusRefreshes = 0;
    bool motorHeld = false;
    bool diskChangeAllowed = true;
    int16_t hardwareAbortFlag = 0;
    // Keys that polls find waiting, first first.
    std::deque<uint16_t> keys;
    // Answers a confirm, hardware-error or prompt box: 0 (Enter) or -1 (Escape). Unset:
    // every box is answered with Enter. Error and warning boxes wait for no answer.
    std::function<int16_t(Box box, const std::string& text)> answer;
    // Runs at every poll before the keys are looked at (a test's way to act in the
    // middle of a run); may push keys.
    std::function<void()> onPoll;

    // The texts of the boxes of one kind, in order.
    std::vector<std::string> texts(Box box) const;

    void showMessage(const char* first, const char* second) override;
    void clearMessageLine() override;
    void clearWorkArea() override;
    void showCentredLine(int row, uint8_t attribute, const char* text) override;
    void refreshStatusPanel() override { ++statusRefreshes; }
    void errorBox(const char* message) override;
    void warningBox(const char* message) override;
    int16_t confirmBox(const char* message) override;
    int16_t hardwareErrorBox(const char* message) override;
    int16_t promptBox(const char* message, int16_t beepFirst) override;
    void noticeBox(const char* message) override;
    void closeBox() override {}
    uint16_t pollKey() override;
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
