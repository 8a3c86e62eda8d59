// recording_screen.cpp - the test double of the screen services.
#include "tests/support/recording_screen.h"

#include <cstdio>
#include <cstdlib>

namespace test_support {

std::vector<std::string> RecordingScreen::texts(Box box) const {
    std::vector<std::string> out;
    for (const Shown& shown : boxes)
        if (shown.box == box) out.push_back(shown.text);
    return out;
}

void RecordingScreen::showMessage(const char* first, const char* second) {
    messages.push_back(std::string(first) + "|" + second);
}

void RecordingScreen::clearMessageLine() { messages.push_back("<clear>"); }

void RecordingScreen::clearWorkArea() {
    for (int row = 6; row <= 19; ++row) rows[row].clear();
}

void RecordingScreen::showCentredLine(int row, uint8_t, const char* text) {
    if (row >= 0 && row < 25) rows[row] = text;
}

void RecordingScreen::errorBox(const char* message) { boxes.push_back({Box::Error, message}); }

void RecordingScreen::warningBox(const char* message) {
    boxes.push_back({Box::Warning, message});
}

int16_t RecordingScreen::confirmBox(const char* message) { return ask(Box::Confirm, message); }

int16_t RecordingScreen::hardwareErrorBox(const char* message) {
    return ask(Box::HardwareError, message);
}

int16_t RecordingScreen::promptBox(const char* message, int16_t) {
    return ask(Box::Prompt, message);
}

void RecordingScreen::noticeBox(const char* message) { boxes.push_back({Box::Notice, message}); }

uint16_t RecordingScreen::pollKey() {
    if (onPoll) onPoll();
    if (keys.empty()) return 0;
    uint16_t key = keys.front();
    keys.pop_front();
    return key;
}

void RecordingScreen::endWithException(const char* message) {
    std::fprintf(stderr, "EXCEPTION: %s\n", message);
    if (!messages.empty()) std::fprintf(stderr, "MESSAGE LINE: %s\n", messages.back().c_str());
    std::fflush(stderr);
    std::exit(1);
}

void RecordingScreen::endProgram(int code) {
    std::fprintf(stderr, "EXIT: %d\n", code);
    std::fflush(stderr);
    std::exit(code);
}

int16_t RecordingScreen::ask(Box box, const char* message) {
    boxes.push_back({box, message});
    return answer ? answer(box, message) : 0;
}

}  // namespace test_support
