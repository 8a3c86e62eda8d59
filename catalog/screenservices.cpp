// screenservices.cpp - the tables' way to the screen through an installed pointer.
#include "catalog/screenservices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace catalog {

void showProgress(ScreenServices* screen, const char* text) {
    if (screen != nullptr) screen->showMessage("", text);
}

void progressDone(ScreenServices* screen) {
    if (screen != nullptr) screen->clearMessageLine();
}

void fatalError(ScreenServices* screen, const char* message) {
    if (screen != nullptr) screen->exceptionBox(message);
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

void tableFull(ScreenServices* screen, const char* message, int16_t capacity, const char* what,
               const char* switchText, const char* setupField) {
    if (screen != nullptr) {
        const std::string first = std::string("The ") + what + " Table Holds " + std::to_string(capacity) +
                                  " Entries, All In Use";
        const std::string second = std::string("Start With ") + switchText + " For More, Or Raise " + setupField +
                                   " In General Setup";
        screen->showMessage(first.c_str(), second.c_str());
    }
    fatalError(screen, message);
}

}  // namespace catalog
