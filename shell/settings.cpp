// settings.cpp - the stand-in for the SetupRecord's sound, verify and catalog-name
// fields and for the catalog figures, until the catalog's own objects are wired in.
#include "shell/settings.h"

#include <cctype>
#include <cstring>
#include <string>

namespace shell {
namespace {

// Stand-in state with the SetupRecord's defaults. To be replaced by the catalog's
// SetupRecord (soundOn, dosVerify, catalogName, setCatalogName).
bool sound = true;
bool verify = false;
std::string name = "TARNWICK";
StatusFigures (*figureSource)() = nullptr;

}  // namespace

bool soundOn() { return sound; }
void setSoundOn(bool on) { sound = on; }

bool dosVerify() { return verify; }
void setDosVerifySetting(bool on) { verify = on; }

const char* catalogName() { return name.c_str(); }

void setCatalogName(const char* given) {
    std::string text(given);
    size_t dot = text.find('.');
    if (dot != std::string::npos) text.resize(dot);
    if (text.size() > 8) text.resize(8);
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    name = text;
}

StatusFigures statusFigures() {
    // Zero until the FileTable's cached counts (countFiles of BackedUp, ToRestore,
    // ToAdd, Query; totalK) and the DiskTable's diskCount are wired in as the source.
    return figureSource ? figureSource() : StatusFigures{};
}

void setStatusFigureSource(StatusFigures (*source)()) { figureSource = source; }

void resetSettings() {
    sound = true;
    verify = false;
    name = "TARNWICK";
    figureSource = nullptr;
}

}  // namespace shell
