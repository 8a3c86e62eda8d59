// manual.h - the manual viewer: F1 during any key wait shows the user's manual
// (TARNWICK.DOC) in a window and lets the user page through it; Escape closes it and
// the wait goes on.
//
// Data model. The manual file is opened once at start and stays open until the
// program ends. A line index holds the byte position where each line starts, for at
// most ManualMaxLines lines; a line ends at LF (CR LF counts as one line end), and a
// line longer than ManualPieceLength characters counts as several lines of that
// length. The top line (the line in the window's first row) is kept from one opening
// of the viewer to the next.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos.h"

namespace shell {

constexpr int ManualMaxLines = 1000;    // lines indexed; the rest cannot be viewed
constexpr int ManualPieceLength = 511;  // the longest line; longer ones are cut in pieces
constexpr int ManualPageRows = 18;      // rows of the window's inside
constexpr int ManualColumns = 70;       // columns shown of each line

// The manual and what the viewer keeps between openings.
struct Manual {
    dos::Stream file;               // open while opened is true
    bool opened = false;
    std::vector<int32_t> lineStarts;  // byte position of each indexed line
    int16_t topLine = 0;            // 0 .. max(lineCount - ManualPageRows, 0)
    bool showing = false;           // the viewer is on the screen
};

// The number of lines indexed.
int16_t manualLineCount(const Manual& manual);

// Makes F1 (0x3B00) a hot key of every key wait that runs showManual on this manual,
// then opens the manual: fileName in the current directory first (a user may keep a
// manual of their own), else the copy that came with the program, and builds the line
// index. 0 when a manual was opened, -1 when none was found (F1 then says so). The
// manual must outlive the hot key.
int16_t openManual(Manual& manual, const char* fileName);

// The F1 action: shows the manual in a 20 x 72 window titled "View MORVANTA Plus
// Manual", 18 lines of at most 70 characters from the top line, and pages through it
// with Home, End, Up, Down, PgUp, PgDn until Escape; the window then closes and what
// it covered comes back. Does nothing while the viewer is already showing; without a
// manual, errorBox "Unable To Locate TARNWICK.DOC" instead.
void showManual(Manual& manual);

// The top line after a key of the viewer (Escape and keys the viewer does not use:
// unchanged), kept between 0 and lineCount - ManualPageRows (0 for a short manual).
int16_t manualTopAfterKey(int16_t top, int16_t lineCount, uint16_t key);

// Closes the manual file (at the program's end). The index is forgotten.
void closeManual(Manual& manual);

}  // namespace shell
