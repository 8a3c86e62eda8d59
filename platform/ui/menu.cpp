// menu.cpp - the bar menu engine: the bar loop, the pull-down loop, letter and hot-key
// search.
#include "platform/ui/menu.h"

#include <cctype>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

// How a pull-down loop ended.
enum class PullEnd { Escape, Left, Right, Closed, End, OpenOther, ChooseOther };

// entry -1 means nothing was found.
struct Target {
    int entry = -1, item = -1;  // item -1: the entry itself
};

// An exact match is preferred, then a case-blind one: for "eXit" the letter 'x' gives 1 through
// the case-blind pass. Letter 0 means the text has no selection letter.
int letterIndex(const std::string& text, char letter) {
    if (letter == 0) return -1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == letter) return static_cast<int>(i);
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) ==
            std::toupper(static_cast<unsigned char>(letter)))
            return static_cast<int>(i);
    return -1;
}

bool sameLetter(char letter, uint16_t key) {
    uint8_t ch = keyChar(key);
    // Only printable, non-blank keys can select, compared without case.
    if (letter == 0 || ch <= 0x20 || ch >= 0x7F) return false;
    return std::toupper(static_cast<unsigned char>(letter)) == std::toupper(ch);
}

// Draws text with its selection letter, or the whole text in the bar attribute.
void drawLabel(const BarMenu& m, int row, int column, const std::string& text, char letter,
               bool highlighted) {
    putText(row, column, highlighted ? m.barAttr : m.attr, text.c_str());
    // A highlighted label shows no letter mark, because the whole text is already in barAttr.
    int at = highlighted ? -1 : letterIndex(text, letter);
    if (at >= 0) putAttr(row, column + at, m.letterAttr);
}

void drawEntry(const BarMenu& m, int i) {
    const BarEntry& e = m.entries[i];
    drawLabel(m, m.row, e.column, e.text, e.letter, i == m.current);
}

void drawBar(const BarMenu& m) {
    for (int i = 0; i < static_cast<int>(m.entries.size()); ++i) drawEntry(m, i);
}

void drawItem(const BarMenu& m, const PullDown& pd, int i) {
    bool lit = i == pd.current;
    // Item i sits on row top+1+i, inside the top border.
    int row = pd.top + 1 + i;
    // The inner width between the borders is filled so the highlight bar spans the whole box, with
    // the text one column further in.
    fillRect(row, pd.left + 1, row, pd.right - 1, ' ', lit ? m.barAttr : m.attr);
    const MenuItem& item = pd.items[i];
    drawLabel(m, row, pd.left + 2, item.text, item.letter, lit);
}

void drawItems(const BarMenu& m, const PullDown& pd) {
    for (int i = 0; i < static_cast<int>(pd.items.size()); ++i) drawItem(m, pd, i);
}

// Both the old and the new rows are redrawn, and then the new item's highlight callback runs. to
// must be a valid item index.
void highlightMoved(const BarMenu& m, PullDown& pd, int to) {
    int from = pd.current;
    pd.current = to;
    drawItem(m, pd, from);
    drawItem(m, pd, to);
    if (pd.items[to].highlight) pd.items[to].highlight();
}

// The hot key in the whole tree, the current entry's pull-down searched first when
// `inPullDown`, then the bar, then every pull-down.
Target findHotKey(const BarMenu& m, uint16_t key, bool inPullDown) {
    // Key 0 never matches, so items without a hot key are never found. The first match in the
    // search order wins.
    if (key == 0) return {};
    if (inPullDown) {
        const PullDown& pd = m.entries[m.current].pullDown;
        for (int i = 0; i < static_cast<int>(pd.items.size()); ++i)
            if (pd.items[i].hotKey == key) return {m.current, i};
    }
    for (int e = 0; e < static_cast<int>(m.entries.size()); ++e)
        if (m.entries[e].hotKey == key) return {e, -1};
    for (int e = 0; e < static_cast<int>(m.entries.size()); ++e) {
        const PullDown& pd = m.entries[e].pullDown;
        for (int i = 0; i < static_cast<int>(pd.items.size()); ++i)
            if (pd.items[i].hotKey == key) return {e, i};
    }
    return {};
}

// Runs the pull-down of the current entry until it closes. With chooseNow its
// remembered item is chosen at once (a hot key from elsewhere).
PullEnd runPullDown(BarMenu& m, bool chooseNow, Target* other) {
    PullDown& pd = m.entries[m.current].pullDown;
    int count = static_cast<int>(pd.items.size());
    // An empty pull-down opens no window and counts as Escape, so a pending chooseNow is dropped.
    if (count == 0) return PullEnd::Escape;
    if (pd.current < 0 || pd.current >= count) pd.current = 0;
    Window w = openWindow(pd.top, pd.left, pd.bottom, pd.right, Border::Single, m.attr, m.attr);
    addShadow(w);
    // openEntry marks which pull-down is on screen while it is open; setItemText redraws only that
    // one.
    m.openEntry = m.current;
    drawItems(m, pd);
    if (pd.items[pd.current].highlight) pd.items[pd.current].highlight();
    auto close = [&] {
        closeWindowsTo(w);
        m.openEntry = -1;
    };
    for (;;) {
        int choose = -1;
        // A hot key met elsewhere chooses the remembered item without reading a key.
        if (chooseNow) {
            chooseNow = false;
            choose = pd.current;
        } else {
            uint16_t key = getKey();
            if (key == KeyUp) {
                highlightMoved(m, pd, (pd.current + count - 1) % count);
            } else if (key == KeyDown) {
                highlightMoved(m, pd, (pd.current + 1) % count);
            } else if (key == KeyLeft || key == KeyRight) {
                close();
                return key == KeyLeft ? PullEnd::Left : PullEnd::Right;
            } else if (key == KeyEnter) {
                choose = pd.current;
            } else if (key == KeyEscape) {
                close();
                return PullEnd::Escape;
            } else if (Target t = findHotKey(m, key, true); t.entry >= 0) {
                // A hot key of an item in this pull-down chooses that item here. Anything else
                // found closes this pull-down and reports the target: an entry's own hot key (even
                // this entry's) reopens, and an item's reopens and chooses.
                if (t.entry == m.current && t.item >= 0) {
                    if (t.item != pd.current) highlightMoved(m, pd, t.item);
                    choose = t.item;
                } else {
                    close();
                    *other = t;
                    return t.item < 0 ? PullEnd::OpenOther : PullEnd::ChooseOther;
                }
            } else {
                // The letter search starts after the current item and wraps, checking the current
                // item last, so repeated presses cycle through items sharing a letter. Unmatched
                // keys are ignored without a beep.
                for (int step = 1; step <= count; ++step) {
                    int i = (pd.current + step) % count;
                    if (sameLetter(pd.items[i].letter, key)) {
                        if (i != pd.current) highlightMoved(m, pd, i);
                        choose = i;
                        break;
                    }
                }
            }
        }
        if (choose < 0) continue;
        MenuItem& item = pd.items[choose];
        switch (item.kind) {
            // The pull-down closes before the action runs. The action is copied first so it can
            // run to its end even if it changes the menu's items.
            case ItemKind::Close: {
                close();
                std::function<void()> run = item.run;
                if (run) run();
                return PullEnd::Closed;
            }
            // The action runs with the pull-down open, and then every item is redrawn, since it
            // may have changed texts.
            case ItemKind::Stay:
                if (item.run) item.run();
                drawItems(m, pd);
                break;
            // The action runs before the pull-down closes, and the whole menu then ends.
            case ItemKind::End:
                if (item.run) item.run();
                close();
                return PullEnd::End;
        }
    }
}

}  // namespace

int runBarMenu(BarMenu& m) {
    // Items with width -1 take the length of their text, fixed once here for setItemText's
    // padding.
    for (BarEntry& e : m.entries)
        for (MenuItem& item : e.pullDown.items)
            if (item.width < 0) item.width = static_cast<int>(item.text.size());
    int count = static_cast<int>(m.entries.size());
    // An empty bar returns -1 without calling onOpen or opening a window.
    if (count == 0) return -1;
    if (m.current < 0 || m.current >= count) m.current = 0;
    if (m.onOpen) m.onOpen();
    Window bar = openWindow(m.row, m.left, m.row, m.right, Border::None, m.attr, m.attr);
    bool open = false, chooseNow = false;
    for (;;) {
        // The bar is redrawn on each pass, so the highlight follows m.current.
        drawBar(m);
        if (open) {
            Target other;
            PullEnd end = runPullDown(m, chooseNow, &other);
            chooseNow = false;
            open = false;
            switch (end) {
                // Escape from a pull-down goes back to the bar, not out of the menu.
                case PullEnd::Escape:
                case PullEnd::Closed: break;
                // Left and Right in a pull-down move to the neighbouring entry with wrap and open
                // its pull-down at once.
                case PullEnd::Left:
                    m.current = (m.current + count - 1) % count;
                    open = true;
                    break;
                case PullEnd::Right:
                    m.current = (m.current + 1) % count;
                    open = true;
                    break;
                // Only an End item makes the menu return 0.
                case PullEnd::End:
                    closeWindowsTo(bar);
                    return 0;
                case PullEnd::OpenOther:
                case PullEnd::ChooseOther:
                    m.current = other.entry;
                    // Setting the remembered item lets the next runPullDown choose it when
                    // chooseNow is set.
                    if (other.item >= 0) m.entries[other.entry].pullDown.current = other.item;
                    open = true;
                    chooseNow = end == PullEnd::ChooseOther;
                    break;
            }
            continue;
        }
        uint16_t key = getKey();
        if (key == KeyLeft) {
            m.current = (m.current + count - 1) % count;
        } else if (key == KeyRight) {
            m.current = (m.current + 1) % count;
        } else if (key == KeyEnter || key == KeyDown) {
            open = true;
        } else if (key == KeyEscape) {
            closeWindowsTo(bar);
            return -1;
        } else if (Target t = findHotKey(m, key, false); t.entry >= 0) {
            m.current = t.entry;
            if (t.item >= 0) m.entries[t.entry].pullDown.current = t.item;
            open = true;
            chooseNow = t.item >= 0;
        } else {
            // A letter opens the matching entry's pull-down at once, searching from the entry
            // after the current one with wrap.
            for (int step = 1; step <= count; ++step) {
                int i = (m.current + step) % count;
                if (sameLetter(m.entries[i].letter, key)) {
                    m.current = i;
                    open = true;
                    break;
                }
            }
        }
    }
}

void setItemText(BarMenu& m, int entry, int item, const char* text) {
    // Indices outside the menu are ignored.
    if (entry < 0 || entry >= static_cast<int>(m.entries.size())) return;
    PullDown& pd = m.entries[entry].pullDown;
    if (item < 0 || item >= static_cast<int>(pd.items.size())) return;
    MenuItem& it = pd.items[item];
    if (it.width < 0) it.width = static_cast<int>(it.text.size());
    std::string fitted(text);
    // The text is padded or cut to the item's width: with width 8, "Save" becomes "Save    " and
    // "Save as file" becomes "Save as ".
    fitted.resize(static_cast<size_t>(it.width), ' ');
    it.text = fitted;
    if (m.openEntry == entry) drawItem(m, pd, item);
}

}  // namespace ui
