// screen.cpp - the cell grid, its drawing primitives, the cursor and present().
#include "platform/ui/screen.h"

#include <chrono>
#include <cstring>

#include "platform/cp437.h"
#include "platform/ui/terminal.h"

namespace ui {
namespace {

// Each cell starts as a blank in 0x07 from Cell's defaults; dirty and drawAll start true, so the
// first present sends the whole grid.
Cell grid[ScreenRows * ScreenColumns];
bool dirty = true;
bool drawAll = true;
CursorShape shape = CursorShape::Normal;
int curRow = 0, curColumn = 0;
// Time of the last present, whichever function made it; presentWhenDue measures from it.
std::chrono::steady_clock::time_point lastPresent;

bool inside(int row, int column) {
    return row >= 0 && row < ScreenRows && column >= 0 && column < ScreenColumns;
}

// Does no range check; callers reach it only after inside() or with corners already clamped to the
// screen.
Cell& at(int row, int column) { return grid[row * ScreenColumns + column]; }

}  // namespace

Cell cellAt(int row, int column) { return inside(row, column) ? at(row, column) : Cell{}; }

const Cell* screenCells() { return grid; }

// Any write sets dirty, even one that leaves the cell unchanged, so the next present goes to the
// terminal.
void putCell(int row, int column, uint8_t ch, uint8_t attr) {
    if (!inside(row, column)) return;
    at(row, column) = Cell{ch, attr};
    dirty = true;
}

void putAttr(int row, int column, uint8_t attr) {
    if (!inside(row, column)) return;
    at(row, column).attr = attr;
    dirty = true;
}

// Stops at the zero byte or at the right edge; cells left of column 0 are dropped by putCell.
void putText(int row, int column, uint8_t attr, const char* text) {
    if (text == nullptr) return;
    for (int i = 0; text[i] != '\0' && column + i < ScreenColumns; ++i)
        putCell(row, column + i, static_cast<uint8_t>(text[i]), attr);
}

// The length is measured once and positions past it get blanks: text "ab" with count 4 writes a, b
// and two blanks, and a null text writes count blanks.
void putTextN(int row, int column, uint8_t attr, const char* text, int count) {
    size_t length = text ? std::strlen(text) : 0;
    for (int i = 0; i < count; ++i)
        putCell(row, column + i,
                static_cast<size_t>(i) < length ? static_cast<uint8_t>(text[i]) : ' ', attr);
}

void fillRect(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) putCell(r, c, ch, attr);
}

void fillAttr(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) putAttr(r, c, attr);
}

void clearScreen(uint8_t attr) { fillRect(0, 0, ScreenRows - 1, ScreenColumns - 1, ' ', attr); }

// The edge runs stop one cell short of each corner, and the four corners are written last.
void drawBorder(int top, int left, int bottom, int right, Border border, uint8_t attr) {
    if (border == Border::None || bottom < top || right < left) return;
    bool d = border == Border::Double;
    uint8_t h = d ? dos::Box2H : dos::BoxH, v = d ? dos::Box2V : dos::BoxV;
    for (int c = left + 1; c < right; ++c) {
        putCell(top, c, h, attr);
        putCell(bottom, c, h, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        putCell(r, left, v, attr);
        putCell(r, right, v, attr);
    }
    putCell(top, left, d ? dos::Box2TL : dos::BoxTL, attr);
    putCell(top, right, d ? dos::Box2TR : dos::BoxTR, attr);
    putCell(bottom, left, d ? dos::Box2BL : dos::BoxBL, attr);
    putCell(bottom, right, d ? dos::Box2BR : dos::BoxBR, attr);
}

void drawShadow(int top, int left, int bottom, int right) {
    fillAttr(top + 1, right + 1, bottom + 1, right + 2, ShadowAttr);
    fillAttr(bottom + 1, left + 2, bottom + 1, right + 2, ShadowAttr);
}

// Columns off the screen on either side are skipped, not padded: textAt(0, -2, 5) returns the
// bytes of columns 0 to 2.
std::string textAt(int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count && c < ScreenColumns; ++c)
        if (inside(row, c)) text.push_back(static_cast<char>(at(row, c).ch));
    return text;
}

std::string rowText(int row) { return textAt(row, 0, ScreenColumns); }

// The corners are clamped to the screen and the cells copied row by row, left to right;
// restoreRect walks them in the same order.
SavedRect saveRect(int top, int left, int bottom, int right) {
    SavedRect saved;
    saved.top = top < 0 ? 0 : top;
    saved.left = left < 0 ? 0 : left;
    saved.bottom = bottom >= ScreenRows ? ScreenRows - 1 : bottom;
    saved.right = right >= ScreenColumns ? ScreenColumns - 1 : right;
    for (int r = saved.top; r <= saved.bottom; ++r)
        for (int c = saved.left; c <= saved.right; ++c) saved.cells.push_back(at(r, c));
    return saved;
}

// Stops early when cells holds fewer entries than the rectangle, and writes through putCell, so
// the restored area is marked dirty.
void restoreRect(const SavedRect& saved) {
    size_t i = 0;
    for (int r = saved.top; r <= saved.bottom; ++r)
        for (int c = saved.left; c <= saved.right && i < saved.cells.size(); ++c, ++i)
            putCell(r, c, saved.cells[i].ch, saved.cells[i].attr);
}

// The cursor's shape and position are part of what present sends, so changing either marks the
// screen dirty.
void setCursorShape(CursorShape s) {
    shape = s;
    dirty = true;
}

CursorShape cursorShape() { return shape; }

void setCursorPosition(int row, int column) {
    curRow = row;
    curColumn = column;
    dirty = true;
}

int cursorRow() { return curRow; }
int cursorColumn() { return curColumn; }

// Skipped when nothing changed and no full redraw is pending; afterwards both flags clear and the
// time is kept for presentWhenDue.
void present() {
    if (!dirty && !drawAll) return;
    terminal().present(grid, curRow, curColumn, shape, drawAll);
    dirty = false;
    drawAll = false;
    lastPresent = std::chrono::steady_clock::now();
}

// Because any present resets lastPresent, an explicit present() also puts off the next due one.
void presentWhenDue() {
    if (std::chrono::steady_clock::now() - lastPresent >= PresentInterval) present();
}

// Only sets the flag; the terminal is touched at the next present, which then passes all as true.
void invalidateScreen() { drawAll = true; }

}  // namespace ui
