// terminal.cpp - the kit's current terminal, the bell and pauses.
#include "platform/ui/terminal.h"

#include "platform/ui/headless.h"

namespace ui {
namespace {

HeadlessTerminal& fallback() {
    static HeadlessTerminal t;
    return t;
}

Terminal* current = nullptr;

}  // namespace

void setTerminal(Terminal* t) {
    current = t;
    invalidateScreen();
}

Terminal& terminal() { return current ? *current : fallback(); }

void bell() {
    present();
    terminal().bell();
}

void pause(int milliseconds) {
    present();
    terminal().pause(milliseconds);
}

}  // namespace ui
