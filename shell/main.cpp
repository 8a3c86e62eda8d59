// main.cpp - tarnwick: the main routine.
#include <cstdio>

#include "catalog/catalogfile.h"
#include "platform/dos.h"
#include "shell/application.h"
#include "shell/menubar.h"
#include "shell/pending.h"
#include "shell/program.h"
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
    // Compression is governed by the caller's flag alone from here on.
    shell::programBlockIo().compressionCutoff = 0;
    shell::drawMainScreen();
    shell::pending::openManual("TARNWICK.DOC");
    shell::recordStartLocation();
    catalog::Catalog& catalog = shell::programCatalog();
    catalog::backupCatalogFile(catalog, shell::transferBuffer(0), shell::TransferBufferSize);
    catalog::loadCatalog(catalog, line.fileCapacity, line.dirCapacity, shell::transferBuffer(0),
                         shell::TransferBufferSize);
    shell::pending::relogAllDrives();
    shell::showMessage("", "Press <F1> At Any Time To View On-Disk Manual");
    while (shell::runMenuBar() != 0) {
    }
    catalog::saveCatalog(catalog, shell::startDrive(), shell::startDirectory(), shell::transferBuffer(1),
                         shell::TransferBufferSize);
    catalog::copyCatalogToMaster(catalog, shell::transferBuffer(0), shell::TransferBufferSize);
    shell::exitProgram(0);
}
