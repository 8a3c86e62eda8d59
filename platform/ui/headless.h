// headless.h - the terminal of tests: no device at all. Keys come from a script, the
// grid is read back with cellAt/rowText (screen.h), bells are counted, pauses take no
// time.
//
// Two kinds of scripted keys model a real keyboard:
// - typeAhead: keys already typed and waiting; keyWaiting sees them and flushKeys
//   (every box) throws them away;
// - script: keys the user types later, one each time the program blocks for a key;
//   they are never seen as waiting and never flushed.
// When a blocking read finds both empty the script has run out: the read returns
// Escape and counts an exhausted read (tests check exhaustedReads() == 0); after 100
// such reads the process aborts with a message, so a test stuck in a loop fails loudly
// instead of hanging.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>

#include "platform/ui/terminal.h"

namespace ui {

class HeadlessTerminal : public Terminal {
public:
    void present(const Cell* cells, int cursorRow, int cursorColumn, CursorShape shape,
                 bool all) override;
    uint16_t readKey(bool wait) override;
    void flushInput() override;
    void bell() override { ++bells_; }
    void pause(int milliseconds) override { pausedMs_ += milliseconds; }

    // Adds keys the user types later (one per blocking read).
    void script(std::initializer_list<uint16_t> keys);
    // Adds keys typed already (type-ahead, flushable).
    void typeAhead(std::initializer_list<uint16_t> keys);
    // Adds the BIOS codes of the characters of text to the script.
    void scriptText(const std::string& text);

    int bells() const { return bells_; }
    int pausedMs() const { return pausedMs_; }
    int presents() const { return presents_; }
    int exhaustedReads() const { return exhausted_; }
    // Keys of the script and type-ahead not read yet.
    int keysLeft() const { return static_cast<int>(script_.size() + typeAhead_.size()); }
    // Forgets every key and counter.
    void reset();

private:
    std::deque<uint16_t> script_, typeAhead_;
    int bells_ = 0, pausedMs_ = 0, presents_ = 0, exhausted_ = 0;
};

}  // namespace ui
