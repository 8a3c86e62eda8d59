// terminal.h - the terminal the screen grid is shown on and keys come from.
//
// Two terminals stand behind one interface: the console (ncursesw on the controlling
// terminal, see startConsole) and the headless terminal of tests (headless.h). The kit
// draws only into its grid (screen.h) and reads keys only through keys.h; this is the
// single place where they meet a device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/screen.h"

namespace ui {

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the grid (ScreenRows * ScreenColumns cells), the cursor position and shape.
    // `all` asks for every cell to be drawn, not only the changed ones.
    virtual void present(const Cell* cells, int cursorRow, int cursorColumn,
                         CursorShape shape, bool all) = 0;
    // The next key as a BIOS code: waits for it when wait is true; otherwise 0 when
    // none is typed yet.
    virtual uint16_t readKey(bool wait) = 0;
    // Discards keys typed and not read yet.
    virtual void flushInput() = 0;
    // Sounds the bell once.
    virtual void bell() = 0;
    // Waits the given milliseconds.
    virtual void pause(int milliseconds) = 0;
};

// Makes t the terminal of the kit (not owned; nullptr: a built-in headless terminal
// with no keys). The whole grid is drawn on the next present.
void setTerminal(Terminal* t);
Terminal& terminal();

// Sounds the terminal bell once, without waiting (presents the screen first).
void bell();

// Presents the screen, then waits the given milliseconds.
void pause(int milliseconds);

// ---- The console -----------------------------------------------------------------------

// Starts the console terminal: sets the locale from the environment, starts ncursesw
// on standard input and output (the terminal's alternate screen: the screen that was
// there before is saved), raw keyboard, no echo, a short escape delay (30 ms) so a lone
// Escape arrives promptly while Alt+letter (Escape then the letter) is still seen,
// SIGINT ignored, and handlers that give the terminal back before the process ends
// (normal exit, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT:
// restore, then the signal is raised again). Makes the console the kit's terminal.
// 0, or (nothing changed, *problem, when given, set to one line for the user) -1 when
// standard input or output is not a terminal, or the results of checkTerminalType.
int startConsole(std::string* problem = nullptr);

// Whether the terminal type (TERM) can show the screen: 0; -2 TERM is unset or empty;
// -3 the terminal database does not know the type; -4 the type cannot place the
// cursor (TERM=dumb, a printing terminal). *problem, when given, is set to one line
// naming the fault. Draws and changes nothing.
int checkTerminalType(std::string* problem);

// Gives the terminal back: the screen from before the start, the cursor visible, the
// keyboard as it was. Safe to call more than once and when the console never started.
void stopConsole();

// True between startConsole and stopConsole.
bool consoleActive();

}  // namespace ui
