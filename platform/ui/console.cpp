// console.cpp - the console terminal: the screen grid drawn with ncursesw on the
// controlling terminal, keys read and turned into BIOS codes.
//
// The terminal's alternate screen stands for the DOS screen saved at start and put
// back at the end: entering it saves what the shell showed, leaving it (stopConsole,
// or the signal handlers below) brings that back. Colours: 16 PC colours on 8
// backgrounds where the terminal has 16 colours, bright foregrounds as bold where it
// has 8, reverse/bold monochrome where it has none. The blink/bright-background bit is
// ignored. A terminal smaller than 80 x 25 shows one line asking for a larger window
// until it is large enough, and keys typed meanwhile are dropped; a resize redraws
// everything. A terminal type that is unset, unknown or cannot place the cursor is
// refused before anything is sent (termtype.cpp).
#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "platform/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/terminal.h"

namespace ui {
namespace {

enum class ColourMode { Colour16, Colour8, Mono };

// What the signal handlers need; written before they are installed.
volatile sig_atomic_t active = 0;
struct termios savedTermios;
bool haveSavedTermios = false;
char restoreSequence[256];
size_t restoreLength = 0;

constexpr int FatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                SIGBUS,  SIGFPE, SIGILL,  SIGABRT};

constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int EscapeWaitMs = 30;

void appendCapability(const char* name) {
    char* cap = tigetstr(name);
    if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
    size_t length = std::strlen(cap);
    if (restoreLength + length >= sizeof restoreSequence) return;
    std::memcpy(restoreSequence + restoreLength, cap, length);
    restoreLength += length;
}

// Async-signal-safe: gives the terminal back with precomputed bytes and the saved
// terminal modes, then lets the signal do what it would have done.
void onFatalSignal(int sig) {
    if (active) {
        active = 0;
        if (restoreLength > 0) {
            ssize_t ignored = write(STDOUT_FILENO, restoreSequence, restoreLength);
            (void)ignored;
        }
        if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void stopAtExit() { stopConsole(); }

class Console : public Terminal {
public:
    void start() {
        if (has_colors() && start_color() == OK) {
            if (COLORS >= 16 && COLOR_PAIRS >= 128)
                mode_ = ColourMode::Colour16;
            else if (COLORS >= 8 && COLOR_PAIRS >= 64)
                mode_ = ColourMode::Colour8;
        }
        if (mode_ != ColourMode::Mono) {
            assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0: black on black
            int foregrounds = mode_ == ColourMode::Colour16 ? 16 : 8;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < foregrounds; ++fg) {
                    int pair = bg * foregrounds + fg;
                    if (pair == 0) continue;
                    short colour = static_cast<short>(PcToCurses[fg & 7] + (fg & 8 ? 8 : 0));
                    init_pair(static_cast<short>(pair), colour, PcToCurses[bg]);
                }
        }
        shown_.assign(ScreenRows * ScreenColumns, Cell{0, 0});
    }

    void present(const Cell* cells, int row, int column, CursorShape shape,
                 bool all) override {
        if (LINES < ScreenRows || COLS < ScreenColumns) {
            tooSmall_ = true;
            curs_set(0);
            erase();
            attrset(A_NORMAL);
            mvaddnstr(0, 0, "Please make this window at least 80 x 25", COLS);
            refresh();
            return;
        }
        if (tooSmall_ || all) {
            tooSmall_ = false;
            clearok(curscr, TRUE);
            std::fill(shown_.begin(), shown_.end(), Cell{0, 0xFF});
            // 0xFF attribute is never drawn, so every cell differs.
        }
        for (int r = 0; r < ScreenRows; ++r)
            for (int c = 0; c < ScreenColumns; ++c) {
                const Cell& cell = cells[r * ScreenColumns + c];
                Cell& old = shown_[r * ScreenColumns + c];
                if (cell == old && !(all && old.attr == 0xFF)) continue;
                drawCell(r, c, cell);
                old = cell;
            }
        if (shape == CursorShape::Hidden) {
            curs_set(0);
        } else {
            curs_set(shape == CursorShape::Block ? 2 : 1);
            move(row, column);
        }
        refresh();
    }

    uint16_t readKey(bool wait) override {
        for (;;) {
            timeout(wait ? -1 : 0);
            wint_t ch = 0;
            int kind = get_wch(&ch);
            if (kind == ERR) {
                if (!wait) return 0;
                continue;
            }
            uint16_t key = 0;
            if (kind == KEY_CODE_YES) {
                if (ch == KEY_RESIZE) {
                    invalidateScreen();
                    ui::present();
                    continue;
                }
                key = functionKey(static_cast<int>(ch));
            } else if (ch == 0x1B) {
                key = afterEscape();
            } else if (ch < 0x80) {
                key = charKey(static_cast<uint8_t>(ch));
            } else {
                int byte = dos::unicodeToCp437(static_cast<char32_t>(ch));
                if (byte >= 0) key = static_cast<uint16_t>(byte);
            }
            // A key typed while the window is too small is dropped: the user cannot see
            // what it would answer.
            if (LINES < ScreenRows || COLS < ScreenColumns) key = 0;
            if (key != 0) return key;
            if (!wait) return 0;
        }
    }

    void flushInput() override { flushinp(); }

    void bell() override { beep(); }

    void pause(int milliseconds) override {
        refresh();
        struct timespec ts = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }

private:
    void drawCell(int r, int c, const Cell& cell) {
        wchar_t text[2] = {static_cast<wchar_t>(dos::cp437ToUnicode(cell.ch)), 0};
        int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
        attr_t attrs = A_NORMAL;
        short pair = 0;
        switch (mode_) {
            case ColourMode::Colour16:
                pair = static_cast<short>(bg * 16 + fg);
                break;
            case ColourMode::Colour8:
                pair = static_cast<short>(bg * 8 + (fg & 7));
                if (fg & 8) attrs |= A_BOLD;
                break;
            case ColourMode::Mono:
                // Light backgrounds (cyan, brown, grey) show reversed; bright is bold.
                if (bg == 3 || bg == 6 || bg == 7) attrs |= A_REVERSE;
                if (fg & 8) attrs |= A_BOLD;
                break;
        }
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(r, c, &cc);
    }

    // Escape alone, or Escape then a character: Alt with that character.
    uint16_t afterEscape() {
        timeout(EscapeWaitMs);
        wint_t next = 0;
        int kind = get_wch(&next);
        if (kind == ERR) return KeyEscape;
        if (kind == KEY_CODE_YES) return functionKey(static_cast<int>(next));
        if (next < 0x80) {
            uint16_t alt = altKey(static_cast<uint8_t>(next));
            if (alt != 0) return alt;
        }
        unget_wch(static_cast<wchar_t>(next));
        return KeyEscape;
    }

    static uint16_t functionKey(int code) {
        switch (code) {
            case KEY_UP: return KeyUp;
            case KEY_DOWN: return KeyDown;
            case KEY_LEFT: return KeyLeft;
            case KEY_RIGHT: return KeyRight;
            case KEY_HOME:
            case KEY_FIND:
            case KEY_A1: return KeyHome;
            case KEY_END:
            case KEY_SELECT:
            case KEY_C1: return KeyEnd;
            case KEY_PPAGE:
            case KEY_A3: return KeyPgUp;
            case KEY_NPAGE:
            case KEY_C3: return KeyPgDn;
            case KEY_IC: return KeyInsert;
            case KEY_DC: return KeyDelete;
            case KEY_BACKSPACE: return KeyBackspace;
            case KEY_ENTER: return KeyEnter;
            case KEY_BTAB: return KeyShiftTab;
            case KEY_F(11): return KeyF11;
            case KEY_F(12): return KeyF12;
            default: break;
        }
        if (code >= KEY_F(1) && code <= KEY_F(10))
            return static_cast<uint16_t>((0x3B + code - KEY_F(1)) << 8);
        if (code >= KEY_F(13) && code <= KEY_F(22))  // Shift-F1 .. Shift-F10
            return static_cast<uint16_t>((0x54 + code - KEY_F(13)) << 8);
        return 0;
    }

    ColourMode mode_ = ColourMode::Mono;
    std::vector<Cell> shown_;
    bool tooSmall_ = false;
};

Console* console = nullptr;
SCREEN* screen = nullptr;

bool utf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

int startConsole(std::string* problem) {
    if (active) return 0;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        if (problem) *problem = "standard input and output must be a terminal";
        return -1;
    }
    // A screen that cannot be drawn is refused before anything is sent to the terminal.
    if (int type = checkTerminalType(problem); type != 0) return type;
    // Only the character type: numbers and messages stay in the C locale. A terminal
    // started without a locale still gets UTF-8 box drawing.
    std::setlocale(LC_CTYPE, "");
    if (!utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
    haveSavedTermios = tcgetattr(STDIN_FILENO, &savedTermios) == 0;
    // Which signals had a handler of their own before ncurses starts: ncurses puts its
    // own on SIGTERM, and that one must not count as someone else's.
    bool wasDefault[std::size(FatalSignals)];
    for (size_t i = 0; i < std::size(FatalSignals); ++i) {
        struct sigaction old {};
        wasDefault[i] = sigaction(FatalSignals[i], nullptr, &old) == 0 &&
                        (old.sa_handler == SIG_DFL || old.sa_handler == onFatalSignal);
    }
    set_escdelay(EscapeWaitMs);
    screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        if (problem) *problem = "the terminal could not be started";
        return -1;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    restoreLength = 0;
    appendCapability("sgr0");
    appendCapability("cnorm");
    appendCapability("rmkx");
    appendCapability("rmcup");
    if (console == nullptr) console = new Console;
    console->start();
    signal(SIGINT, SIG_IGN);
    for (size_t i = 0; i < std::size(FatalSignals); ++i) {
        // A signal someone else handled or ignored before the start keeps its handler.
        if (wasDefault[i]) signal(FatalSignals[i], onFatalSignal);
    }
    static bool atExitInstalled = false;
    if (!atExitInstalled) {
        std::atexit(stopAtExit);
        atExitInstalled = true;
    }
    active = 1;
    setTerminal(console);
    return 0;
}

void stopConsole() {
    if (!active) return;
    active = 0;
    curs_set(1);
    endwin();
    setTerminal(nullptr);
}

bool consoleActive() { return active != 0; }

}  // namespace ui
