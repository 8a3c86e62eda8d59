// keys.h - the keyboard as the PC BIOS reported it: every key is a 16-bit code, scan
// code in the high byte and character in the low byte (Enter 0x1C0D, "b" 0x3062,
// Alt-B 0x3000, F1 0x3B00). Keys come from the current terminal (terminal.h) or from
// the kit's own key queue, which is read first.
//
// Hot keys: a table of key -> action. Every key wait of the kit (getKey, and through it
// boxes, menus, forms and lists) runs the action when its key arrives and then goes on
// waiting for a key of its own; the hot key is used up. Ctrl-C and Ctrl-Break are
// ordinary keys here: they never end the program.
#pragma once

#include <cstdint>
#include <functional>

namespace ui {

// ---- BIOS key codes --------------------------------------------------------------------

constexpr uint16_t KeyEnter = 0x1C0D;
constexpr uint16_t KeyCtrlEnter = 0x1C0A;
constexpr uint16_t KeyEscape = 0x011B;
constexpr uint16_t KeyTab = 0x0F09;
constexpr uint16_t KeyShiftTab = 0x0F00;
constexpr uint16_t KeyBackspace = 0x0E08;
constexpr uint16_t KeySpace = 0x3920;
constexpr uint16_t KeyCtrlC = 0x2E03;
constexpr uint16_t KeyUp = 0x4800;
constexpr uint16_t KeyDown = 0x5000;
constexpr uint16_t KeyLeft = 0x4B00;
constexpr uint16_t KeyRight = 0x4D00;
constexpr uint16_t KeyHome = 0x4700;
constexpr uint16_t KeyEnd = 0x4F00;
constexpr uint16_t KeyPgUp = 0x4900;
constexpr uint16_t KeyPgDn = 0x5100;
constexpr uint16_t KeyInsert = 0x5200;
constexpr uint16_t KeyDelete = 0x5300;
constexpr uint16_t KeyF1 = 0x3B00;
constexpr uint16_t KeyF2 = 0x3C00;
constexpr uint16_t KeyF3 = 0x3D00;
constexpr uint16_t KeyF4 = 0x3E00;
constexpr uint16_t KeyF5 = 0x3F00;
constexpr uint16_t KeyF6 = 0x4000;
constexpr uint16_t KeyF7 = 0x4100;
constexpr uint16_t KeyF8 = 0x4200;
constexpr uint16_t KeyF9 = 0x4300;
constexpr uint16_t KeyF10 = 0x4400;
constexpr uint16_t KeyF11 = 0x8500;
constexpr uint16_t KeyF12 = 0x8600;

// The BIOS code of typing the ASCII character ch on a US keyboard (its scan code and
// the character: 'B' 0x3042, 'b' 0x3062, '1' 0x0231, ' ' 0x3920, Ctrl-A (1) 0x1E01,
// CR 0x1C0D, LF (Ctrl-Enter) 0x1C0A, BS and DEL 0x0E08, ESC 0x011B, TAB 0x0F09); other
// bytes (code page 437 characters above 0x7F) have scan code 0: the byte itself.
uint16_t charKey(uint8_t ch);

// The BIOS code of Alt with a letter or digit (either case): Alt-B 0x3000, Alt-Q 0x1000,
// Alt-X 0x2D00, Alt-1 0x7800; 0 for other characters.
uint16_t altKey(uint8_t ch);

// The character byte of a key (0 for function, cursor and Alt keys).
inline uint8_t keyChar(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// ---- Reading keys ----------------------------------------------------------------------

// Puts a key at the end of the kit's key queue; queued keys are read before the
// terminal's.
void queueKey(uint16_t key);

// Waits for the next key (queue first, then terminal) and returns its BIOS code. The
// screen is presented before waiting. Hot keys run their action and are not returned.
uint16_t getKey();

// Discards the key queue and the terminal's type-ahead.
void flushKeys();

// Discards every key already typed, then waits for the next one (getKey): the wait of
// boxes, which never take a key typed before they were shown.
uint16_t waitFreshKey();

// True when a key is waiting in the queue or the terminal's type-ahead (does not wait,
// takes nothing; presents the screen when due, so progress shows while a run polls).
bool keyWaiting();

// Takes a waiting key without ever waiting: its BIOS code, or 0 when none is waiting.
// A waiting hot key runs its action (which may wait for keys of its own) and is not
// returned. For runs that poll the keyboard between items (Escape ends them).
uint16_t pollKey();

// Installs the action of a hot key (an empty action removes it). The action runs inside
// whatever key wait met the key; while it runs, that hot key is not run again (a second
// press inside it reaches the action's own key wait as an ordinary key).
void setHotKey(uint16_t key, std::function<void()> action);

// The action installed for a hot key, empty when there is none: a caller that changes
// a hot key for a while keeps it and puts it back afterwards.
std::function<void()> hotKeyAction(uint16_t key);

// Removes every hot key and empties the key queue (for tests and start-up).
void resetKeys();

}  // namespace ui
