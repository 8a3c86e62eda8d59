// screen.cpp - the main screen: title row, status panel, work area with the product
// banner, message line.
#include "shell/screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/screen.h"
#include "shell/settings.h"
#include "platform/version.h"

namespace shell {
namespace {

constexpr uint8_t ScreenAttr = 0x17;
constexpr uint8_t TitleAttr = 0x47;
constexpr uint8_t BarAttr = 0x30;
constexpr uint8_t StatusAttr = 0x1E;
constexpr uint8_t BannerAttr = 0x1F;

// The status labels and where their figures go.
struct Label {
    const char* text;
    int row, column, figureColumn;
};
constexpr Label Labels[6] = {{"Backed Up:", 2, 3, 14},  {"To Restore:", 2, 26, 38},
                             {"No Disks:", 2, 60, 70},  {"To Add:", 3, 6, 14},
                             {"Queries:", 3, 29, 38},   {"Total K:", 3, 61, 70}};

// "MORVANTA Plus" in letters of small squares ('#'), five rows of 63 columns.
constexpr const char* Banner[5] = {
    "#   #  ##  ###  #   #  ##  #   # #####  ##     ###  #          ",
    "## ## #  # #  # #   # #  # ##  #   #   #  #    #  # # #  #  ###",
    "# # # #  # ###  #   # #### # # #   #   ####    ###  # #  # ##  ",
    "#   # #  # # #   # #  #  # #  ##   #   #  #    #    # #  #   ##",
    "#   #  ##  #  #   #   #  # #   #   #   #  #    #    #  ### ### "};

// Writes a figure and the blanks that wipe out the tail of a longer earlier one, never
// past column 78: a figure too wide for the panel must not break its box.
void putFigure(const Label& label, int32_t value, bool wideTail) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    std::string cell(text);
    cell.append(wideTail ? 5 : 3, ' ');
    int room = 79 - label.figureColumn;
    if (static_cast<int>(cell.size()) > room) cell.resize(static_cast<size_t>(room));
    ui::putText(label.row, label.figureColumn, StatusAttr, cell.c_str());
}

}  // namespace

void drawMainScreen() {
    ui::clearScreen(ScreenAttr);
    ui::setCursorShape(ui::CursorShape::Hidden);
    char title[32];
    std::snprintf(title, sizeof title, " MORVANTA Plus V %s ", dos::ProductVersion);
    ui::putText(0, 0, TitleAttr, title);
    ui::fillRect(0, 22, 0, 79, ' ', BarAttr);
    const char* name = catalogName();
    ui::putText(0, 80 - static_cast<int>(std::strlen(name)), TitleAttr, name);
    ui::drawBorder(1, 0, 4, 79, ui::Border::Single, ScreenAttr);
    ui::drawBorder(5, 0, 20, 79, ui::Border::Double, ScreenAttr);
    ui::drawBorder(21, 0, 24, 79, ui::Border::Single, ScreenAttr);
    for (const Label& label : Labels) ui::putText(label.row, label.column, StatusAttr, label.text);
}

void clearWorkArea() { ui::fillRect(6, 1, 19, 78, ' ', ScreenAttr); }

void clearMessageLine() { ui::fillRect(22, 1, 23, 78, ' ', ScreenAttr); }

void showCentredLine(int row, uint8_t attribute, const char* text) {
    // A text longer than the 78 inner columns is cut there, so it never breaks the
    // boxes' borders.
    int length = static_cast<int>(std::strlen(text));
    if (length > 78) length = 78;
    ui::putTextN(row, 40 - length / 2, attribute, text, length);
}

void showMessage(const char* first, const char* second) {
    clearMessageLine();
    if (first && *first) showCentredLine(22, StatusAttr, first);
    if (second && *second) showCentredLine(23, StatusAttr, second);
}

StatusFigures statusFigures(catalog::Catalog& c) {
    StatusFigures f;
    f.backedUp = catalog::countFiles(c.files, catalog::BackedUp);
    f.toRestore = catalog::countFiles(c.files, catalog::ToRestore);
    f.toAdd = catalog::countFiles(c.files, catalog::ToAdd);
    f.queries = catalog::countFiles(c.files, catalog::Query);
    f.totalK = catalog::totalK(c.files);
    f.disks = c.disks.diskCount;
    return f;
}

void refreshStatusPanel(catalog::Catalog& catalog) { showStatusFigures(statusFigures(catalog)); }

void showStatusFigures(const StatusFigures& f) {
    putFigure(Labels[0], f.backedUp, false);
    putFigure(Labels[1], f.toRestore, false);
    putFigure(Labels[2], f.disks, false);
    putFigure(Labels[3], f.toAdd, false);
    putFigure(Labels[4], f.queries, false);
    char text[24];
    int length = std::snprintf(text, sizeof text, "%ld", static_cast<long>(f.totalK));
    putFigure(Labels[5], f.totalK, length <= 3);
}

void showProductBanner() {
    clearWorkArea();
    for (int i = 0; i < 5; ++i) {
        char line[80];
        int n = 0;
        for (const char* p = Banner[i]; *p && n < 79; ++p, ++n)
            line[n] = *p == '#' ? static_cast<char>(0xFE) : ' ';
        line[n] = '\0';
        showCentredLine(8 + i, BannerAttr, line);
    }
    char version[32];
    std::snprintf(version, sizeof version, "Version %s", dos::ProductVersion);
    showCentredLine(15, BannerAttr, version);
}

}  // namespace shell
