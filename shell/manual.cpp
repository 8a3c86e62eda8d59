// manual.cpp - the manual file, its line index and the viewer window.
#include "shell/manual.h"

#include <algorithm>
#include <string>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "shell/boxes.h"

namespace shell {
namespace {

constexpr uint8_t ViewerAttr = 0x30;
constexpr int ViewerRows = 20;
constexpr int ViewerColumns = 72;

// Reads the next line of the manual from the file's position: at most
// ManualPieceLength characters, its line end (LF, or CR LF) dropped. A line end right
// after a full piece belongs to that piece, so a line of exactly that length does not
// leave an empty line behind it. False at the end of the file (nothing read).
bool readPiece(dos::Stream& file, std::string* text) {
    text->clear();
    int c = dos::streamGetc(&file);
    if (c < 0) return false;
    for (; c >= 0 && c != '\n'; c = dos::streamGetc(&file)) {
        text->push_back(static_cast<char>(c));
        if (static_cast<int>(text->size()) < ManualPieceLength) continue;
        int32_t at = dos::streamTell(&file);
        int next = dos::streamGetc(&file);
        if (next == '\r') next = dos::streamGetc(&file) == '\n' ? '\n' : -2;
        if (next == '\n') break;
        if (next != -1) dos::streamSeek(&file, at, dos::SeekSet);
        return true;
    }
    if (!text->empty() && text->back() == '\r') text->pop_back();
    return true;
}

void buildLineIndex(Manual& manual) {
    manual.lineStarts.clear();
    if (dos::streamSeek(&manual.file, 0, dos::SeekSet) != 0) return;
    std::string piece;
    while (static_cast<int>(manual.lineStarts.size()) < ManualMaxLines) {
        int32_t at = dos::streamTell(&manual.file);
        if (at < 0 || !readPiece(manual.file, &piece)) break;
        manual.lineStarts.push_back(at);
    }
}

// Draws the page that starts at the top line.
void drawPage(Manual& manual, const ui::Window& w) {
    ui::windowClear(w);
    int16_t count = manualLineCount(manual);
    if (manual.topLine >= count) return;
    if (dos::streamSeek(&manual.file, manual.lineStarts[manual.topLine], dos::SeekSet) != 0) return;
    std::string line;
    for (int row = 0; row < ManualPageRows && manual.topLine + row < count; ++row) {
        if (!readPiece(manual.file, &line)) break;
        int length = std::min(static_cast<int>(line.size()), ManualColumns);
        ui::putTextN(ui::screenRow(w, row), ui::screenColumn(w, 0), ViewerAttr, line.c_str(), length);
    }
}

}  // namespace

int16_t manualLineCount(const Manual& manual) {
    return static_cast<int16_t>(manual.lineStarts.size());
}

int16_t openManual(Manual& manual, const char* fileName) {
    ui::setHotKey(ui::KeyF1, [&manual] { showManual(manual); });
    closeManual(manual);
    if (dos::streamOpen(&manual.file, fileName, "rb") != 0 &&
        dos::streamOpenProgramFile(&manual.file, fileName) != 0)
        return -1;
    manual.opened = true;
    buildLineIndex(manual);
    manual.topLine = manualTopAfterKey(manual.topLine, manualLineCount(manual), 0);
    return 0;
}

void showManual(Manual& manual) {
    if (manual.showing) return;
    manual.showing = true;
    if (!manual.opened) {
        errorBox("Unable To Locate TARNWICK.DOC");
        manual.showing = false;
        return;
    }
    ui::CursorShape shape = ui::cursorShape();
    ui::setCursorShape(ui::CursorShape::Hidden);
    ui::Window w = ui::openCentredWindow(ViewerRows, ViewerColumns, ui::Border::Single, ViewerAttr,
                                         ViewerAttr);
    ui::addShadow(w);
    ui::windowTitle(w, "View MORVANTA Plus Manual", ViewerAttr);
    for (;;) {
        drawPage(manual, w);
        uint16_t key = ui::getKey();
        if (key == ui::KeyEscape) break;
        manual.topLine = manualTopAfterKey(manual.topLine, manualLineCount(manual), key);
    }
    closeBox();
    ui::setCursorShape(shape);
    manual.showing = false;
}

int16_t manualTopAfterKey(int16_t top, int16_t lineCount, uint16_t key) {
    int last = std::max(lineCount - ManualPageRows, 0);
    int next = top;
    switch (key) {
        case ui::KeyHome: next = 0; break;
        case ui::KeyEnd: next = last; break;
        case ui::KeyUp: next = top - 1; break;
        case ui::KeyDown: next = top + 1; break;
        case ui::KeyPgUp: next = top - ManualPageRows; break;
        case ui::KeyPgDn: next = top + ManualPageRows; break;
        default: break;
    }
    return static_cast<int16_t>(std::clamp(next, 0, last));
}

void closeManual(Manual& manual) {
    if (manual.opened) dos::streamClose(&manual.file);
    manual.opened = false;
    manual.lineStarts.clear();
}

}  // namespace shell
