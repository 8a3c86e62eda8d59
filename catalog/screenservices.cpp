// screenservices.cpp - the words of a full table.
#include "catalog/screenservices.h"

namespace catalog {

namespace {

// Builds both message-line rows from the table's name, its capacity and the switch and setup field
// that enlarge it, then ends through exceptionBox, which does not return.
[[noreturn]] void tableFull(ScreenServices& screen, const char* message, int16_t capacity, const char* what,
                            const char* switchText, const char* setupField) {
    const std::string first =
        std::string("The ") + what + " Table Holds " + std::to_string(capacity) + " Entries, All In Use";
    const std::string second =
        std::string("Start With ") + switchText + " For More, Or Raise " + setupField + " In General Setup";
    // Shown before exceptionBox, since nothing after that call runs.
    screen.showMessage(first.c_str(), second.c_str());
    screen.exceptionBox(message);
}

}  // namespace

void fileTableFull(ScreenServices& screen, int16_t capacity) {
    tableFull(screen, "Out Of File Space", capacity, "File", "/F=x", "Maximum No Of Files");
}

void directoryTableFull(ScreenServices& screen, int16_t capacity) {
    tableFull(screen, "Out Of Directory Space", capacity, "Directory", "/D=x", "Maximum No Of Directories");
}

}  // namespace catalog
