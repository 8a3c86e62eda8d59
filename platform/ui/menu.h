// menu.h - the bar menu with pull-downs.
//
// A bar menu is one row of entries; each entry opens a pull-down of items. An item has
// a text, a selection letter (the first character of the text equal to it is drawn in
// the letter attribute; when choosing, case is ignored), an optional hot key, an
// optional highlight action (runs each time the highlight moves onto the item, the
// first item of an opening pull-down included), an optional run action and a kind:
//   Close - the pull-down closes, then the action runs; control is back on the bar;
//   Stay  - the action runs with the pull-down displayed; the highlight stays;
//   End   - every menu closes and runBarMenu returns 0 (the action, if any, runs first).
// Keys on the bar: Left/Right move (wrapping), Enter or Down open the pull-down,
// Escape returns -1. In a pull-down: Up/Down move (wrapping), Left/Right open the
// neighbouring pull-down (wrapping), Enter chooses, Escape goes back to the bar.
// A letter chooses the first item (or entry) whose selection letter equals it,
// searching from the one after the highlight and wrapping round. A hot key is searched
// in the current menu, then in the whole tree: an entry's hot key opens its pull-down,
// an item's chooses it. Each pull-down remembers its highlighted item while the menu
// exists, so an Enter queued by a Close action (queueKey) reopens the pull-down on the
// item just run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class ItemKind { Close, Stay, End };

struct MenuItem {
    std::string text;              // its width is kept by setItemText
    char letter = 0;               // selection letter (0: none)
    uint16_t hotKey = 0;           // 0: none
    ItemKind kind = ItemKind::Close;
    std::function<void()> highlight;  // may be empty
    std::function<void()> run;        // may be empty
    int width = -1;  // the width setItemText keeps; -1: the length of the built text
};

struct PullDown {
    int top = 0, left = 0, bottom = 0, right = 0;  // window corners, border included
    std::vector<MenuItem> items;
    int current = 0;  // remembered highlight (first opening: set by the builder)
};

struct BarEntry {
    std::string text;
    int column = 0;   // screen column of its first character
    char letter = 0;  // selection letter
    uint16_t hotKey = 0;
    PullDown pullDown;
};

struct BarMenu {
    int row = 0, left = 0, right = 79;  // the bar window (no border)
    uint8_t attr = 0x30;                // bar, pull-down border, inside and item text
    uint8_t letterAttr = 0x34;          // selection letters
    uint8_t barAttr = 0x03;             // highlight bar
    std::vector<BarEntry> entries;
    int current = 0;                    // highlighted entry
    std::function<void()> onOpen;       // runs when the bar opens (may be empty)

    // Run-time state of runBarMenu (not for callers).
    int openEntry = -1;                 // the entry whose pull-down is displayed
};

// Runs the menu until an End item is chosen (0) or Escape is pressed on the bar (-1).
// Opens the bar window first (running onOpen), and closes every menu window before it
// returns.
int runBarMenu(BarMenu& menu);

// Replaces an item's text in place, keeping the width it had: a shorter text is padded
// with blanks, a longer one cut. The item is redrawn at once when its pull-down is
// displayed. Ignored for positions that do not exist.
void setItemText(BarMenu& menu, int entry, int item, const char* text);

}  // namespace ui
