// picklist.cpp - the pick-list loop.
#include "platform/ui/picklist.h"

#include <cctype>

#include "platform/ui/keys.h"
#include "platform/ui/window.h"

namespace ui {

// Clamps initial into 0..count-1, and closes every window it opened before returning, whether an
// item was picked or Escape was pressed.
int pickList(const std::vector<std::string>& items, const PickListLook& look, int initial) {
    int count = static_cast<int>(items.size());
    // An empty list returns before any window opens, so nothing is drawn or saved.
    if (count == 0) return -2;
    Window w = openWindow(look.top, look.left, look.bottom, look.right, look.border, look.attr,
                          look.attr);
    if (look.shadow) addShadow(w);
    if (look.title) windowTitle(w, look.title, look.attr);
    int rows = innerRows(w), width = innerColumns(w);
    // At least one row is used even when the window has no inner rows, so the visible range always
    // holds the highlighted item.
    if (rows < 1) rows = 1;
    int current = initial < 0 ? 0 : (initial >= count ? count - 1 : initial);
    // Places the highlight on the bottom row when it cannot fit on the first page: with 5 rows and
    // initial 8, first is 4 and items 4 to 8 show.
    int first = current - rows + 1 < 0 ? 0 : current - rows + 1;
    int result = -1;
    for (;;) {
        // Scrolls just enough to keep current visible: PgDn from 8 with 5 rows and 12 items gives
        // current 11 and first 7.
        if (current < first) first = current;
        if (current >= first + rows) first = current - rows + 1;
        for (int r = 0; r < rows; ++r) {
            int i = first + r;
            bool lit = i == current;
            uint8_t attr = lit ? look.barAttr : look.attr;
            // Every inner row is rewritten on each pass and padded to the full inner width, so the
            // bar spans the row; rows past the last item are blanked in the plain attribute.
            putTextN(screenRow(w, r), screenColumn(w, 0), attr,
                     i < count ? items[i].c_str() : "", width);
        }
        uint16_t key = getKey();
        if (key == KeyEnter) {
            result = current;
            break;
        }
        if (key == KeyEscape) break;
        if (key == KeyUp && current > 0) --current;
        else if (key == KeyDown && current < count - 1) ++current;
        else if (key == KeyPgUp) current = current - rows < 0 ? 0 : current - rows;
        else if (key == KeyPgDn) current = current + rows >= count ? count - 1 : current + rows;
        else if (key == KeyHome) current = 0;
        else if (key == KeyEnd) current = count - 1;
        else if (uint8_t ch = keyChar(key); ch > 0x20 && ch < 0x7F) {
            // The search starts after the highlight and wraps round; the last step reaches the
            // highlighted item itself, so when only it matches the highlight stays.
            for (int step = 1; step <= count; ++step) {
                int i = (current + step) % count;
                if (!items[i].empty() &&
                    std::toupper(static_cast<unsigned char>(items[i][0])) == std::toupper(ch)) {
                    current = i;
                    break;
                }
            }
        }
    }
    closeWindowsTo(w);
    return result;
}

}  // namespace ui
