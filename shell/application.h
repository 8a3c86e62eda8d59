// application.h - the frame of tarnwick: the command line, the start of the text UI
// and the handlers, the usage text and the common way out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalog/screenservices.h"

namespace shell {

// The exit code after an unrecognised switch.
constexpr int UsageExitCode = 255;

// The run values the command line sets (all 0 unless given) and the catalog name.
struct CommandLine {
    int16_t alarmDays = 0;     // /A=x: 0 no alarm
    int16_t fileCapacity = 0;  // /F=x: 0 the SetupRecord's maxFiles
    int16_t dirCapacity = 0;   // /D=x: 0 the SetupRecord's maxDirectories
    std::string catalogName;   // the last argument not starting with "/" or "-" that
                               // leaves a name (not empty, not starting with "."), as
                               // given (empty: none); setCatalogName shapes it
};

// Reads the arguments (argv[1] to argv[argc - 1]) in order. A switch is "/" or "-",
// a letter A, D or F (either case) and "=" then a decimal number (leading blanks and
// one sign allowed, conversion stops at the first non-digit, no digits give 0; the
// low 16 bits are kept); a switch letter without "=" in third place is ignored.
// 0, or -1 at the first unrecognised switch (any other letter, or none), the later
// arguments unread.
int parseCommandLine(int argc, const char* const* argv, CommandLine* line);

// Writes the usage text to standard error.
void printUsage();

// Starts the text UI on the terminal (the screen before it is saved), hides the
// cursor, switches break checking off (Ctrl-C never ends the program), installs the
// critical-error handler, the out-of-memory handler and the program's beep for forms,
// and allocates the transfer buffers. 0, or a negative result of ui::startConsole when
// there is no usable terminal (*problem, when given, then says why in one line). The
// screen services, which must outlive the run, take the critical errors' abort flag.
int startApplication(catalog::ScreenServices& screen, std::string* problem = nullptr);

// The part of startApplication that needs no terminal: break checking off, the
// critical-error callback (the critical-error box, setting the screen's abort flag),
// the out-of-memory handler (exceptionBox "Out Of Memory") and the program's beep for
// forms.
void installHandlers(catalog::ScreenServices& screen);

// One of the two 16,384-byte transfer buffers (which: 0 or 1), owned by the
// application for the whole run; nullptr before startApplication.
constexpr int TransferBufferSize = 16384;
uint8_t* transferBuffer(int which);

// Adds a step that exitProgram runs before the process ends (the manual viewer
// closes its file here). Steps run in the order they were added.
void atProgramExit(std::function<void()> step);

// The common way out: puts back the screen and cursor from before the start, runs
// the exit steps and ends the process with the code. Does not return.
[[noreturn]] void exitProgram(int code);

}  // namespace shell
