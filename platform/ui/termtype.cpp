// termtype.cpp - whether the terminal type can show the program's screen: set, known
// to the terminal database, and able to place the cursor. Kept apart from the console
// because the terminal database header defines a macro for every capability name.
// The terminal database header comes last: its macros (bell, lines, columns, ...)
// must not reach the declarations of the other headers.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ui/terminal.h"

#include <curses.h>
#include <term.h>

namespace ui {

int checkTerminalType(std::string* problem) {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        if (problem)
            *problem = "the terminal type is not set (TERM): set it to your terminal's "
                       "type, e.g. TERM=xterm";
        return -2;
    }
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) {
        if (problem)
            *problem = "the terminal type \"" + std::string(type) +
                       "\" is not in the terminal database: set TERM to your terminal's type";
        return -3;
    }
    char* cup = tigetstr("cup");
    bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    TERMINAL* checked = cur_term;
    del_curterm(checked);
    if (!addressable) {
        if (problem)
            *problem = "the terminal \"" + std::string(type) +
                       "\" cannot place the cursor: a full-screen terminal of at least "
                       "80 x 25 is needed";
        return -4;
    }
    return 0;
}

}  // namespace ui
