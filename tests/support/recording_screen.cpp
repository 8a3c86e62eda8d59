// recording_screen.cpp - the test double of the screen services.
#include "tests/support/recording_screen.h"

#include <cstdio>
#include <cstdlib>

#include "catalog/dirtable.h"

namespace test_support {

// Filters the recorded boxes by kind into a new vector, keeping the order they were shown in.
std::vector<std::string> RecordingScreen::texts(Box box) const {
    std::vector<std::string> out;
    for (const Shown& shown : boxes)
        if (shown.box == box) out.push_back(shown.text);
    return out;
}

// Records the two texts joined as "first|second", so a test can match both halves in one string.
void RecordingScreen::showMessage(const char* first, const char* second) {
    messages.push_back(std::string(first) + "|" + second);
}

void RecordingScreen::clearMessageLine() { messages.push_back("<clear>"); }

// Resets only the run's work-area fields; messages and boxes stay recorded.
void RecordingScreen::clearWorkArea() {
    heading.clear();
    workItem.clear();
    loggingDirectory.clear();
    progress = Progress();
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

// The disk number is zero-based, and the text shows it plus one: disk 0 gives "Please Insert Disk
// No 1 And Press <ENTER>". It is recorded and answered as a Prompt box through ask.
int16_t RecordingScreen::askForDisk(int16_t disk) {
    return ask(Box::Prompt, ("Please Insert Disk No " + std::to_string(disk + 1) + " And Press <ENTER>").c_str());
}

int16_t RecordingScreen::askForBlankDisk(int16_t disk) {
    return ask(Box::Prompt,
               ("Please Insert Blank Disk (No " + std::to_string(disk + 1) + ") And Press <ENTER>").c_str());
}

// Records the question before calling the pick hook; with no hook it returns -1.
int16_t RecordingScreen::pickDirectory(catalog::DirectoryTable& table) {
    boxes.push_back({Box::Prompt, "Select Directory"});
    return pick ? pick(table) : -1;
}

// The initial directory appears in the recorded text, and the backup drive argument is not used.
int16_t RecordingScreen::askTargetDirectory(const std::string& initial, int, std::string* directory) {
    boxes.push_back({Box::Prompt, "Restore Into " + initial});
    return target ? target(initial, directory) : -1;
}

int16_t RecordingScreen::answerQuery(catalog::QueryKind kind, const std::string& path) {
    boxes.push_back({Box::Prompt, (kind == catalog::QueryKind::Directory ? "Query Directory: " : "Query: ") + path});
    return query ? query(kind, path) : catalog::AnswerSkip;
}

// onPoll runs before the queue is read, so keys it pushes are seen by this same poll. Each call
// takes at most one key, and any key other than EscapeKey is used up but returns false.
bool RecordingScreen::escapePressed() {
    if (onPoll) onPoll();
    if (keys.empty()) return false;
    const uint16_t key = keys.front();
    keys.pop_front();
    return key == EscapeKey;
}

// Prints the message and the last message line to standard error, then exits with 1, so death
// tests can match the output.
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

// Every answerable box is recorded before it is answered; with no answer hook it returns 0, as
// Enter.
int16_t RecordingScreen::ask(Box box, const char* message) {
    boxes.push_back({box, message});
    return answer ? answer(box, message) : 0;
}

}  // namespace test_support
