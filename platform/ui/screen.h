// screen.h - the program's own 80 x 25 text screen: a grid of cells, each a code page
// 437 character byte and a PC text attribute byte (high nibble background, low nibble
// foreground), as the video memory of a PC colour text screen held them.
//
// Everything the program shows is drawn into this grid; nothing draws on the terminal
// directly. The grid reaches the terminal (see terminal.h) at every key wait, key poll,
// pause and bell, and whenever present() is called; only changed cells are sent.
// Rows and columns count from 0; drawing outside the grid is clipped, never an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;

// The attribute of shadows (dark grey on black).
constexpr uint8_t ShadowAttr = 0x08;

// One screen cell.
struct Cell {
    uint8_t ch = ' ';     // code page 437 character
    uint8_t attr = 0x07;  // PC text attribute
    bool operator==(const Cell&) const = default;
};

// The cell at (row, column); a blank in 0x07 outside the screen.
Cell cellAt(int row, int column);

// The whole grid, ScreenRows * ScreenColumns cells row by row (for the renderer).
const Cell* screenCells();

// Writes one cell; ignored outside the screen.
void putCell(int row, int column, uint8_t ch, uint8_t attr);

// Changes only the attribute of a cell; ignored outside the screen.
void putAttr(int row, int column, uint8_t attr);

// Writes the bytes of text (code page 437, zero-terminated) from (row, column) on,
// clipped at the right edge; the text does not wrap.
void putText(int row, int column, uint8_t attr, const char* text);

// Writes exactly count characters: text padded with blanks (or cut) to count.
void putTextN(int row, int column, uint8_t attr, const char* text, int count);

// Fills the rectangle (inclusive corners) with ch in attr.
void fillRect(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr);

// Changes the attribute of every cell of the rectangle, keeping the characters.
void fillAttr(int top, int left, int bottom, int right, uint8_t attr);

// Clears the whole screen to blanks in attr.
void clearScreen(uint8_t attr);

// Border styles of windows and boxes.
enum class Border { None, Single, Double };

// Draws a border on the edge cells of the rectangle (inclusive corners) in attr:
// single or double box-drawing lines of code page 437; None draws nothing.
void drawBorder(int top, int left, int bottom, int right, Border border, uint8_t attr);

// The shadow of a rectangle as the DOS window kits drew it: the attribute of the two
// columns right of it (rows top+1 to bottom+1) and of the row below it (columns left+2
// to right+2) becomes ShadowAttr; the characters stay.
void drawShadow(int top, int left, int bottom, int right);

// The code page 437 bytes of count cells of a row from column on (clipped).
std::string textAt(int row, int column, int count);

// The 80 bytes of a row.
std::string rowText(int row);

// A copy of a rectangle of the grid (clipped to the screen), to be put back later.
struct SavedRect {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<Cell> cells;
};
SavedRect saveRect(int top, int left, int bottom, int right);
void restoreRect(const SavedRect& saved);

// ---- Cursor --------------------------------------------------------------------------

// Cursor shapes: the usual underline, a full block, or none (hidden).
enum class CursorShape { Normal, Block, Hidden };

void setCursorShape(CursorShape shape);
CursorShape cursorShape();

// Places the cursor (it shows only when its shape is not Hidden).
void setCursorPosition(int row, int column);
int cursorRow();
int cursorColumn();

// ---- Output ----------------------------------------------------------------------------

// Sends what changed since the last present to the current terminal.
void present();

// The least time between two presents of a long run's progress (about 25 a second).
constexpr std::chrono::milliseconds PresentInterval{40};

// present() when at least PresentInterval has passed since the last one; otherwise
// nothing (the changes go with a later present). Long runs draw freely and call this.
void presentWhenDue();

// Forgets what the terminal shows, so the next present draws every cell (after a
// resize or a terminal change).
void invalidateScreen();

}  // namespace ui
