// choice.cpp - the horizontal choice menu.
#include "platform/ui/choice.h"

#include <cctype>

#include "platform/ui/keys.h"

namespace ui {

int choiceMenu(const Window& w, int row, const std::vector<ChoiceItem>& items, int initial,
               const ChoiceLook& look) {
    int count = static_cast<int>(items.size());
    if (count == 0) return -1;
    // Clamps the start: with three items, an initial of 5 starts on item 2 and an initial of -1 on
    // item 0.
    int current = initial < 0 ? 0 : (initial >= count ? count - 1 : initial);
    auto draw = [&](int lit) {
        for (int i = 0; i < count; ++i) {
            const ChoiceItem& item = items[i];
            windowText(w, row, item.column, i == lit ? look.barAttr : look.attr,
                       item.text.c_str());
            // Only the first occurrence of the letter, matched with its exact case, is repainted,
            // and only on items without the bar.
            size_t at = item.letter ? item.text.find(item.letter) : std::string::npos;
            if (i != lit && at != std::string::npos)
                putAttr(screenRow(w, row), screenColumn(w, item.column + static_cast<int>(at)),
                        look.letterAttr);
        }
    };
    for (;;) {
        draw(current);
        uint16_t key = getKey();
        if (key == KeyEscape) {
            draw(-1);
            return -1;
        }
        if (key == KeyEnter) break;
        // Adding count keeps the left operand non-negative: with three items, Left from 0 gives (0
        // + 3 - 1) % 3 = 2.
        if (key == KeyLeft) current = (current + count - 1) % count;
        else if (key == KeyRight) current = (current + 1) % count;
        else if (uint8_t ch = keyChar(key); ch > 0x20 && ch < 0x7F) {
            for (int i = 0; i < count; ++i)
                if (items[i].letter &&
                    std::toupper(static_cast<unsigned char>(items[i].letter)) == std::toupper(ch)) {
                    current = i;
                    draw(-1);
                    return current;
                }
        }
    }
    draw(-1);
    return current;
}

}  // namespace ui
