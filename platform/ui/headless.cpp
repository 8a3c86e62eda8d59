// headless.cpp - the scripted terminal of tests.
#include "platform/ui/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ui/keys.h"

namespace ui {

// Only the number of presents is counted; the grid handed over is ignored.
void HeadlessTerminal::present(const Cell*, int, int, CursorShape, bool) { ++presents_; }

uint16_t HeadlessTerminal::readKey(bool wait) {
    // Type-ahead is taken before the script, even by non-blocking reads.
    if (!typeAhead_.empty()) {
        uint16_t key = typeAhead_.front();
        typeAhead_.pop_front();
        return key;
    }
    // A non-blocking read never takes a script key, and 0 means nothing is waiting.
    if (!wait) return 0;
    if (!script_.empty()) {
        uint16_t key = script_.front();
        script_.pop_front();
        return key;
    }
    // The counter stays after the script is refilled, so the 101st exhausted read aborts.
    if (++exhausted_ > 100) {
        std::fprintf(stderr, "headless terminal: the key script ran out 100 times\n");
        std::abort();
    }
    return KeyEscape;
}

// Only type-ahead is dropped; the script is kept.
void HeadlessTerminal::flushInput() { typeAhead_.clear(); }

void HeadlessTerminal::script(std::initializer_list<uint16_t> keys) {
    script_.insert(script_.end(), keys.begin(), keys.end());
}

void HeadlessTerminal::typeAhead(std::initializer_list<uint16_t> keys) {
    typeAhead_.insert(typeAhead_.end(), keys.begin(), keys.end());
}

void HeadlessTerminal::scriptText(const std::string& text) {
    // Each byte goes through charKey, so "b" becomes 0x3062.
    for (char ch : text) script_.push_back(charKey(static_cast<uint8_t>(ch)));
}

void HeadlessTerminal::reset() {
    script_.clear();
    typeAhead_.clear();
    bells_ = pausedMs_ = presents_ = exhausted_ = 0;
}

}  // namespace ui
