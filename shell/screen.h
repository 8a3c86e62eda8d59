// screen.h - the main screen of tarnwick: title row, status panel, work area, product
// banner and the two-line message line. Rows and columns count from 0 on the 80 x 25
// screen; colours are PC text attributes.
#pragma once

#include <cstdint>

#include "catalog/catalog.h"

namespace shell {

// Clears the screen to blanks in 0x17, hides the cursor and draws the title, the menu
// bar background, the catalog name, the three boxes and the six status labels.
void drawMainScreen();

// Fills the work area (rows 6-19, columns 1-78) with blanks in 0x17.
void clearWorkArea();

// Fills the message line (rows 22-23, columns 1-78) with blanks in 0x17.
void clearMessageLine();

// Writes text on row from column 40 - length / 2 in the attribute; nothing else on
// the row is touched. A text longer than 78 characters is cut to its first 78 (from
// column 1), so it stays inside the boxes.
void showCentredLine(int row, uint8_t attribute, const char* text);

// Clears the message line and centres the first text on row 22 and the second on
// row 23, both in 0x1E; an empty text leaves its row blank.
void showMessage(const char* first, const char* second);

// The six figures of the status panel.
struct StatusFigures {
    int16_t backedUp = 0, toRestore = 0, disks = 0, toAdd = 0, queries = 0;
    int32_t totalK = 0;
};

// The figures of a catalog: the file table's cached counts and the disk count.
StatusFigures statusFigures(catalog::Catalog& catalog);

// Writes the six figures, each followed by the blanks that wipe out the tail of a
// longer earlier one.
void showStatusFigures(const StatusFigures& figures);

// showStatusFigures of the catalog's figures.
void refreshStatusPanel(catalog::Catalog& catalog);

// Clears the work area and draws the product banner and "Version 1.01".
void showProductBanner();

}  // namespace shell
