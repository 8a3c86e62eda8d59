// picklist.h - pick lists: a window of strings, one per row, with a highlight bar;
// the user picks one with Enter or leaves with Escape.
//
// Keys: Up/Down (no wrap), PgUp/PgDn, Home/End, Enter picks, Escape leaves, a
// character jumps to the next item (after the highlighted one, wrapping) whose first
// character equals it (case ignored). The list scrolls when it has more items than
// the window has rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/screen.h"

namespace ui {

struct PickListLook {
    int top = 0, left = 0, bottom = 0, right = 0;  // window corners, border included
    Border border = Border::Single;
    uint8_t attr = 0x30;     // border and inside
    uint8_t barAttr = 0x03;  // highlight bar (spans the inner width)
    const char* title = nullptr;  // written centred in the top border when it opens
    bool shadow = false;
};

// Shows the items (items are written from inner column 0) with the highlight on
// `initial` (clamped into the list), and returns the position picked, or -1 for
// Escape. An empty list shows nothing and returns -2. The window is closed before
// returning.
int pickList(const std::vector<std::string>& items, const PickListLook& look, int initial);

}  // namespace ui
