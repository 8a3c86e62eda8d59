// keys.cpp - BIOS key codes of characters, the key queue, key waits and hot keys.
#include "platform/ui/keys.h"

#include <deque>
#include <map>

#include "platform/ui/screen.h"
#include "platform/ui/terminal.h"

namespace ui {
namespace {

std::deque<uint16_t> queue;
std::map<uint16_t, std::function<void()>> hotKeys;
std::map<uint16_t, bool> hotKeyRunning;

// Scan codes of the US keyboard for the ASCII characters 0x20-0x7E.
constexpr uint8_t ScanOf[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};       // xyz{|}~

// Reads one key (queue first), without hot keys.
uint16_t readRaw() {
    if (!queue.empty()) {
        uint16_t key = queue.front();
        queue.pop_front();
        return key;
    }
    present();
    return terminal().readKey(true);
}

// Runs the action when key is a hot key (and not already running): true, else false.
bool runHotKey(uint16_t key) {
    auto hot = hotKeys.find(key);
    if (hot == hotKeys.end() || !hot->second || hotKeyRunning[key]) return false;
    // Copy: the action may change the hot-key table.
    std::function<void()> action = hot->second;
    hotKeyRunning[key] = true;
    action();
    hotKeyRunning[key] = false;
    return true;
}

}  // namespace

uint16_t charKey(uint8_t ch) {
    switch (ch) {
        case 0x0D: return 0x1C0D;
        case 0x0A: return 0x1C0A;
        case 0x08:
        case 0x7F: return 0x0E08;
        case 0x1B: return 0x011B;
        case 0x09: return 0x0F09;
        default: break;
    }
    if (ch >= 1 && ch <= 26) return static_cast<uint16_t>(ScanOf['a' + ch - 1 - 0x20] << 8 | ch);
    if (ch >= 0x20 && ch < 0x7F) return static_cast<uint16_t>(ScanOf[ch - 0x20] << 8 | ch);
    return ch;
}

uint16_t altKey(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(ScanOf[ch - 0x20] << 8);
    if (ch >= '1' && ch <= '9') return static_cast<uint16_t>((0x78 + ch - '1') << 8);
    if (ch == '0') return 0x8100;
    return 0;
}

void queueKey(uint16_t key) { queue.push_back(key); }

uint16_t getKey() {
    for (;;) {
        uint16_t key = readRaw();
        if (!runHotKey(key)) return key;
    }
}

void flushKeys() {
    queue.clear();
    terminal().flushInput();
}

uint16_t waitFreshKey() {
    flushKeys();
    return getKey();
}

bool keyWaiting() {
    if (!queue.empty()) return true;
    presentWhenDue();
    uint16_t key = terminal().readKey(false);
    if (key == 0) return false;
    queue.push_front(key);
    return true;
}

uint16_t pollKey() {
    while (keyWaiting()) {
        uint16_t key = readRaw();  // a key is waiting: this does not block
        if (!runHotKey(key)) return key;
    }
    return 0;
}

void setHotKey(uint16_t key, std::function<void()> action) {
    if (action)
        hotKeys[key] = std::move(action);
    else
        hotKeys.erase(key);
}

std::function<void()> hotKeyAction(uint16_t key) {
    auto hot = hotKeys.find(key);
    return hot == hotKeys.end() ? std::function<void()>() : hot->second;
}

void resetKeys() {
    queue.clear();
    hotKeys.clear();
    hotKeyRunning.clear();
}

}  // namespace ui
