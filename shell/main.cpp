// main.cpp - tarnwick: the main routine.
#include <cstdio>

#include "platform/dos.h"
#include "shell/application.h"
#include "shell/menubar.h"
#include "shell/pending.h"
#include "shell/screen.h"
#include "shell/settings.h"

int main(int argc, char** argv) {
    // The command line is read before anything is shown, so an unrecognised switch
    // leaves the terminal exactly as it was.
    shell::CommandLine line;
    if (shell::parseCommandLine(argc, argv, &line) != 0) {
        shell::printUsage();
        return shell::UsageExitCode;
    }
    if (!line.catalogName.empty()) shell::setCatalogName(line.catalogName.c_str());
    // The drive table: a malformed MORVANTA_DRIVES ends the program before anything is
    // drawn or written (one line on standard error).
    if (dos::startPlatform("tarnwick") != 0) return 1;
    if (shell::startApplication() != 0) {
        std::fprintf(stderr, "tarnwick: standard input and output must be a terminal\n");
        return 1;
    }
    if (line.alarmDays != 0) shell::pending::runAlarmCheck(line.alarmDays);
    shell::pending::setCompressionCutoff();
    shell::drawMainScreen();
    shell::pending::openManual("TARNWICK.DOC");
    shell::recordStartLocation();
    shell::pending::backupCatalogFile();
    shell::pending::loadCatalog(line.fileCapacity, line.dirCapacity);
    shell::pending::relogAllDrives();
    shell::showMessage("", "Press <F1> At Any Time To View On-Disk Manual");
    while (shell::runMenuBar() != 0) {
    }
    shell::pending::saveCatalog();
    shell::pending::copyCatalogToMaster();
    shell::exitProgram(0);
}
