// cronscreen.cpp - the screen services of mvbackup.
#include "tools/backup/cronscreen.h"

#include <cstdio>
#include <cstdlib>

#include "media/disklayout.h"
#include "platform/dos.h"
#include "platform/shelf.h"

namespace backuptool {
namespace {

// The least time between two updates of the progress line.
constexpr auto ProgressEvery = std::chrono::milliseconds(250);

}  // namespace

// Only a reference to the catalog is kept, so the catalog must outlive the screen; terminal
// chooses between a progress line that is rewritten in place and one heading line per disk.
CronScreen::CronScreen(const catalog::Catalog& catalog, bool terminal) : catalog_(catalog), terminal_(terminal) {}

// Progress lines end in \r, not a newline, so this newline is what keeps the next output from
// overwriting the progress line; it does nothing when no progress line is showing.
void CronScreen::endProgressLine() {
    if (!progressShown_) return;
    std::printf("\n");
    std::fflush(stdout);
    progressShown_ = false;
}

// The words are only stored; complain adds them to the next message on standard error.
void CronScreen::showMessage(const char* first, const char* second) {
    messageFirst_ = first;
    messageSecond_ = second;
}

void CronScreen::clearMessageLine() {
    messageFirst_.clear();
    messageSecond_.clear();
}

// The heading is always kept because it starts the progress line on a terminal; only without a
// terminal is it printed as a line of its own.
void CronScreen::showRunHeading(const char* text) {
    heading_ = text;
    if (terminal_) return;
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void CronScreen::showLoggingDirectory(const char* path) {
    // A total of 0 makes showProgress draw "Logging <path>" instead of a count.
    if (terminal_) showProgress(0, 0, path);
}

void CronScreen::showProgress(int32_t doneK, int32_t totalK, const char* verb) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // A redraw is skipped within 250 ms of the last one, unless doneK equals totalK, so the final
    // count is always drawn; the first call always draws because progressShown_ is still false.
    if (progressShown_ && now - lastShown_ < ProgressEvery && doneK != totalK) return;
    lastShown_ = now;
    std::string line = totalK > 0 ? heading_ + ": " + std::to_string(doneK) + "K Of " + std::to_string(totalK) +
                                        "K " + verb
                                  : std::string("Logging ") + verb;
    // Truncating to 76 characters and adding "..." gives 79; %-79s pads shorter lines with blanks
    // so they cover the longer text underneath.
    if (line.size() > 79) line = line.substr(0, 76) + "...";
    std::printf("\r%-79s", line.c_str());
    std::fflush(stdout);
    progressShown_ = true;
}

void CronScreen::complain(const std::string& text) {
    // Ending the progress line first makes the message start at the beginning of a line.
    endProgressLine();
    std::string said = messageFirst_;
    // With first "Disk 3" and second "Full", the message reads "mvbackup: <text> (Disk 3 Full)"; a
    // second part with no first part is added without a leading blank.
    if (!messageSecond_.empty()) said += (said.empty() ? "" : " ") + messageSecond_;
    const std::string line = "mvbackup: " + text + (said.empty() ? std::string() : " (" + said + ")");
    std::fprintf(stderr, "%s\n", line.c_str());
}

void CronScreen::errorBox(const char* message) {
    errorShown_ = true;
    complain(message);
}

void CronScreen::warningBox(const char* message) { complain(message); }

int16_t CronScreen::confirmBox(const char* message) {
    // The one question a backup run confirms: unanswered queries. A backup goes on.
    complain(std::string(message) + ": Going On");
    return 0;
}

int16_t CronScreen::hardwareErrorBox(const char* message) {
    // While a disk is being looked for, a wrong disk leads to the next shelf candidate instead of
    // an error; the search only ends with an error box when no candidate is left.
    if (std::string(message) == "Incorrect Disk" && askedDisk_ >= 0) return insertNextCandidate();
    errorShown_ = true;
    complain(message);
    return -1;
}

int16_t CronScreen::promptBox(const char* message, int16_t) {
    complain(std::string(message) + ": Nobody To Answer");
    return -1;
}

int16_t CronScreen::askForDisk(int16_t disk) {
    askedDisk_ = disk;
    candidates_.clear();
    // askedDisk_ is already set here, so a later "Incorrect Disk" on such a drive goes to
    // insertNextCandidate, which finds no candidates and notes the disk as missing.
    if (!dos::isFloppyDrive(drive())) return 0;  // the disk in the drive is the one there is
    std::vector<dos::ShelfDisk> shelf;
    // Disks are indexes from 0 and markers count from 1: disk 0 of catalog NAME is looked for as
    // "NAME.1".
    const std::string marker = catalog_.setup.catalogName + "." + std::to_string(disk + 1);
    // If the shelf cannot be listed, no candidates are found, and the disk is noted as missing.
    if (dos::shelfList(drive(), &shelf) == 0)
        for (const dos::ShelfDisk& on : shelf)
            if (on.marker == marker) candidates_.push_back(on.name);
    return insertNextCandidate();
}

// Candidates are tried in shelf order and each one is removed before it is tried, so an "Incorrect
// Disk" afterwards moves on to the next. Once none is left, askedDisk_ is reset, so any further
// wrong disk is reported as a plain error.
int16_t CronScreen::insertNextCandidate() {
    while (!candidates_.empty()) {
        const std::string name = candidates_.front();
        candidates_.erase(candidates_.begin());
        if (dos::shelfInsert(drive(), name) == 0) return 0;
    }
    const char letter = static_cast<char>('A' + drive());
    missing_.push_back("Disk No " + std::to_string(askedDisk_ + 1) + " Of " + catalog_.setup.catalogName +
                       (dos::isFloppyDrive(drive()) ? std::string(" Is Not On The Shelf Of Drive ") + letter + ":"
                                                   : std::string(" Is Not In Drive ") + letter + ":"));
    askedDisk_ = -1;
    return -1;
}

int16_t CronScreen::askForBlankDisk(int16_t disk) {
    // A blank disk is not a numbered disk of the set, so a wrong-disk error after this is not
    // retried from the shelf.
    askedDisk_ = -1;
    if (!dos::isFloppyDrive(drive())) return 0;
    std::string name;
    if (dos::shelfNew(drive(), 0, &name) == 0) return 0;
    missing_.push_back("Blank Disk No " + std::to_string(disk + 1) + " Could Not Be Made On The Shelf Of Drive " +
                       std::string(1, static_cast<char>('A' + drive())) + ":");
    return -1;
}

void CronScreen::endWithException(const char* message) {
    complain(message);
    std::exit(1);
}

void CronScreen::endProgram(int) {
    // The code passed in is ignored: this path always exits with 2.
    std::exit(2);
}

}  // namespace backuptool
