// choice.h - the small horizontal choice menu: a few items on one row of a window
// (for instance "Restore", "Delete", "Skip"), a highlight bar on one of them.
// Left/Right move (wrapping), Enter chooses the highlighted one, a selection letter
// (case ignored) chooses its item at once, Escape leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace ui {

struct ChoiceItem {
    std::string text;
    int column = 0;   // inner column in the window
    char letter = 0;  // selection letter (its first occurrence in text is drawn in
                      // letterAttr)
};

struct ChoiceLook {
    uint8_t attr = 0x30, letterAttr = 0x34, barAttr = 0x03;
};

// Runs the menu on inner row `row` of w, highlight first on `initial` (clamped).
// The index chosen, or -1 for Escape. The items stay drawn (unhighlighted) afterwards.
int choiceMenu(const Window& w, int row, const std::vector<ChoiceItem>& items, int initial,
               const ChoiceLook& look);

}  // namespace ui
