// application.cpp - command line, usage text, start of the text UI and handlers, and
// the common way out.
#include "shell/application.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/dos.h"
#include "platform/ui/form.h"
#include "platform/ui/screen.h"
#include "platform/ui/terminal.h"
#include "shell/boxes.h"
#include "platform/version.h"

namespace shell {
namespace {

std::unique_ptr<uint8_t[]> buffers[2];
std::vector<std::function<void()>>& exitSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

// Decimal conversion as the C library's atoi does it, keeping the low 16 bits.
int16_t switchValue(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text)))
        value = value * 10 + static_cast<uint32_t>(*text++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

void outOfMemory() {
    // Room for the box: give back the transfer buffers first.
    buffers[0].reset();
    buffers[1].reset();
    std::set_new_handler(nullptr);
    exceptionBox("Out Of Memory");
}

}  // namespace

int parseCommandLine(int argc, const char* const* argv, CommandLine* line) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '/' && arg[0] != '-') {
            // An argument that leaves no name (empty, or only an extension) keeps the
            // name given before it, as setCatalogName keeps the current one.
            if (arg[0] != '\0' && arg[0] != '.') line->catalogName = arg;
            continue;
        }
        int16_t* target = nullptr;
        switch (arg[1]) {
            case 'A': case 'a': target = &line->alarmDays; break;
            case 'D': case 'd': target = &line->dirCapacity; break;
            case 'F': case 'f': target = &line->fileCapacity; break;
            default: return -1;
        }
        if (arg[2] == '=') *target = switchValue(arg + 3);
    }
    return 0;
}

void printUsage() {
    std::fprintf(stderr,
                 "\nMORVANTA Plus(TM) Version %s\n\n\nUsage:\n\nTARNWICK /[ADF]=x datafile\n\n"
                 "\t/A=x - Backup Alarm After x Days\n"
                 "\t/D=x - Allocate Space For x Directories\n"
                 "\t/F=x - Allocate Space For x Files\n\n",
                 dos::ProductVersion);
    std::fflush(stderr);
}

int startApplication(catalog::ScreenServices& screen, std::string* problem) {
    if (int result = ui::startConsole(problem); result != 0) return result;
    ui::setCursorShape(ui::CursorShape::Hidden);
    installHandlers(screen);
    buffers[0].reset(new uint8_t[TransferBufferSize]);
    buffers[1].reset(new uint8_t[TransferBufferSize]);
    return 0;
}

void installHandlers(catalog::ScreenServices& screen) {
    ui::setFormBeep(beep);
    dos::setBreakCheck(false);  // and the console ignores SIGINT: Ctrl-C is a key
    dos::setCriticalErrorHandler([&screen](int code, int) {
        return criticalErrorBox(code, screen) == 0 ? dos::CriticalAnswer::Retry : dos::CriticalAnswer::Fail;
    });
    std::set_new_handler(outOfMemory);
}

uint8_t* transferBuffer(int which) {
    return which == 0 || which == 1 ? buffers[which].get() : nullptr;
}

void atProgramExit(std::function<void()> step) { exitSteps().push_back(std::move(step)); }

void exitProgram(int code) {
    ui::stopConsole();
    for (auto& step : exitSteps()) step();
    exitSteps().clear();
    std::exit(code);
}

}  // namespace shell
