// window.cpp - the window stack: each entry keeps the cells its window and shadow
// covered when it opened.
#include "platform/ui/window.h"

#include <cstring>
#include <vector>

namespace ui {
namespace {

// One saved rectangle per open window, the newest last; its size is the depth of the top window.
std::vector<SavedRect> stack;

// A border takes one cell on each side; a borderless window's inner area is its whole rectangle.
int inset(const Window& w) { return w.border == Border::None ? 0 : 1; }

}  // namespace

// The covered cells are saved before anything is drawn; depth is the stack size after the push, so
// the first window gets 1.
Window openWindow(int top, int left, int bottom, int right, Border border,
                  uint8_t borderAttr, uint8_t attr) {
    // The shadow area (two columns right, one row below) is saved with the window.
    stack.push_back(saveRect(top, left, bottom + 1, right + 2));
    Window w{top, left, bottom, right, border, borderAttr, attr,
             static_cast<int>(stack.size())};
    fillRect(top, left, bottom, right, ' ', attr);
    drawBorder(top, left, bottom, right, border, borderAttr);
    return w;
}

Window openCentredWindow(int rows, int columns, Border border, uint8_t borderAttr,
                         uint8_t attr) {
    // Integer halves: 7 rows and 40 columns give top 9 and left 20.
    int top = (ScreenRows - rows) / 2, left = (ScreenColumns - columns) / 2;
    return openWindow(top, left, top + rows - 1, left + columns - 1, border, borderAttr, attr);
}

void closeWindow() {
    if (stack.empty()) return;
    restoreRect(stack.back());
    stack.pop_back();
}

// Pops while the stack holds at least w's depth: with three windows open and w.depth 2, the third
// and second close and one remains.
void closeWindowsTo(const Window& w) {
    while (static_cast<int>(stack.size()) >= w.depth && !stack.empty()) closeWindow();
}

int windowCount() { return static_cast<int>(stack.size()); }

void addShadow(const Window& w) { drawShadow(w.top, w.left, w.bottom, w.right); }

void windowTitle(const Window& w, const char* title, uint8_t attr) {
    int width = w.right - w.left + 1;
    int length = static_cast<int>(std::strlen(title));
    // width - 2 is the room between the two corners: a 25-character title in a 20-wide window is
    // cut to 18 from left + 1, while "Files" starts at left + 7.
    if (length > width - 2) {  // too long: cut, so it never leaves the window
        putTextN(w.top, w.left + 1, attr, title, width - 2);
        return;
    }
    putText(w.top, w.left + (width - length) / 2, attr, title);
}

void windowBottomText(const Window& w, int offset, const char* text, uint8_t attr) {
    putText(w.bottom, w.left + offset, attr, text);
}

int innerRows(const Window& w) { return w.bottom - w.top + 1 - 2 * inset(w); }
int innerColumns(const Window& w) { return w.right - w.left + 1 - 2 * inset(w); }
int screenRow(const Window& w, int row) { return w.top + inset(w) + row; }
int screenColumn(const Window& w, int column) { return w.left + inset(w) + column; }

void windowText(const Window& w, int row, int column, uint8_t attr, const char* text) {
    // Rows outside the inner area and negative columns write nothing; the text is cut to the room
    // left on the row.
    if (row < 0 || row >= innerRows(w) || column < 0) return;
    int room = innerColumns(w) - column;
    int length = static_cast<int>(std::strlen(text));
    if (room <= 0) return;
    putTextN(screenRow(w, row), screenColumn(w, column), attr, text,
             length < room ? length : room);
}

void windowCentre(const Window& w, int row, uint8_t attr, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    // A text wider than the inside gives a negative column, which is clamped to 0, and windowText
    // then cuts it: 14 characters in an inner width of 10 show the first 10.
    int column = (innerColumns(w) - length) / 2;
    windowText(w, row, column < 0 ? 0 : column, attr, text);
}

void windowClear(const Window& w) {
    fillRect(screenRow(w, 0), screenColumn(w, 0), screenRow(w, innerRows(w) - 1),
             screenColumn(w, innerColumns(w) - 1), ' ', w.attr);
}

void windowClearRow(const Window& w, int row) {
    if (row < 0 || row >= innerRows(w)) return;
    fillRect(screenRow(w, row), screenColumn(w, 0), screenRow(w, row),
             screenColumn(w, innerColumns(w) - 1), ' ', w.attr);
}

// Only drops the saved rectangles; the grid keeps whatever the windows drew.
void resetWindows() { stack.clear(); }

}  // namespace ui
