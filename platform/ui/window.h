// window.h - windows on the screen grid: a rectangle with an optional border, a title
// centred in the top border, text in the bottom border, an optional shadow, and a
// stack that puts back what each window covered when it closes (last opened, first
// closed). Window-relative drawing counts rows and columns inside the border (inner
// row 0 is the first row under the top border); a window without a border has no
// inset.
#pragma once

#include <cstdint>

#include "platform/ui/screen.h"

namespace ui {

// An open window: its outer rectangle (border included) and looks. A plain record the
// caller keeps while the window is open; closing goes through the stack.
struct Window {
    int top = 0, left = 0, bottom = 0, right = 0;  // outer corners, inclusive
    Border border = Border::Single;
    uint8_t borderAttr = 0x30;
    uint8_t attr = 0x30;  // inside
    int depth = 0;        // its place on the stack (1 = first window)
};

// Opens a window: saves the cells it and its shadow area cover, clears the inside to
// blanks in attr and draws the border in borderAttr. The window is on top of the stack.
Window openWindow(int top, int left, int bottom, int right, Border border,
                  uint8_t borderAttr, uint8_t attr);

// Opens a window of rows x columns (border included) centred on the screen: top
// (25 - rows) / 2, left (80 - columns) / 2.
Window openCentredWindow(int rows, int columns, Border border, uint8_t borderAttr,
                         uint8_t attr);

// Closes the top window and puts back what it covered. Nothing when none is open.
void closeWindow();

// Closes windows until `depth - 1` remain (closes w and everything opened after it).
void closeWindowsTo(const Window& w);

// Number of open windows.
int windowCount();

// Draws the shadow of the window (ShadowAttr on the cells right of and below it).
void addShadow(const Window& w);

// Writes title centred in the top border: from column left + (width - length) / 2;
// a title longer than width - 2 is cut to that and starts at left + 1.
void windowTitle(const Window& w, const char* title, uint8_t attr);

// Writes text into the bottom border from `offset` columns right of the left border.
void windowBottomText(const Window& w, int offset, const char* text, uint8_t attr);

// Inner size (inside the border).
int innerRows(const Window& w);
int innerColumns(const Window& w);

// Screen position of an inner row / column.
int screenRow(const Window& w, int row);
int screenColumn(const Window& w, int column);

// Writes text at an inner position, clipped at the inner right edge.
void windowText(const Window& w, int row, int column, uint8_t attr, const char* text);

// Writes text centred on an inner row: from inner column (inner width - length) / 2.
void windowCentre(const Window& w, int row, uint8_t attr, const char* text);

// Clears the inside to blanks in the window's attribute.
void windowClear(const Window& w);

// Clears one inner row to blanks in the window's attribute.
void windowClearRow(const Window& w, int row);

// Closes every window without restoring anything (tests, start-up).
void resetWindows();

}  // namespace ui
