// screenservices.cpp - the tables' way to the screen through an installed pointer.
#include "catalog/screenservices.h"

#include <cstdio>
#include <cstdlib>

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

}  // namespace catalog
