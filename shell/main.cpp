// main.cpp - tarnwick: the main routine.
#include <cstdio>
#include <string>

#include "catalog/catalogfile.h"
#include "engine/logging.h"
#include "platform/dos.h"
#include "shell/alarm.h"
#include "shell/application.h"
#include "shell/boxes.h"
#include "shell/menubar.h"
#include "shell/operations.h"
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
    // The drive table: a malformed MORVANTA_DRIVES ends the program before anything is
    // drawn or written (one line on standard error).
    if (dos::startPlatform("tarnwick") != 0) return 1;
    // The objects of the run. The main routine ends through exitProgram, which does not
    // destroy them: the DOS verify flag is put back as one of its steps.
    shell::Program program;
    shell::atProgramExit([&program] { catalog::putBackDosVerify(program.catalog.setup); });
    catalog::Catalog& catalog = program.catalog;
    catalog::ScreenServices& screen = program.screen;
    if (!line.catalogName.empty()) shell::setCatalogName(line.catalogName.c_str());
    // The backup alarm is checked before the terminal is taken over: when it is not due,
    // or there is no catalog file, the run ends here without touching the screen.
    int32_t alarmAge = 0;
    if (line.alarmDays != 0 &&
        shell::alarmDue(line.alarmDays, catalog::catalogFileName(catalog.setup, ".DAT").c_str(),
                        dos::nowStamp().date, &alarmAge) != 1)
        shell::exitProgram(0);
    // One program at a time on a catalog (a backup from cron, another session): the lock
    // lasts as long as this process, however it ends.
    dos::RunLock lock;
    std::string holder;
    const bool inUse = dos::takeRunLock(catalog::catalogFileName(catalog.setup, ".LCK").c_str(),
                                        dos::runLockHolderText("tarnwick"), &lock, &holder) == -2;
    if (std::string problem; shell::startApplication(screen, &problem) != 0) {
        std::fprintf(stderr, "tarnwick: %s\n", problem.c_str());
        return 1;
    }
    if (inUse) {
        const std::string who = "In Use By " + holder;
        shell::showMessage(catalog::catalogFileName(catalog.setup, ".DAT").c_str(), who.c_str());
        shell::errorBox("Data File Is In Use By Another Program");
        shell::exitProgram(1);
    }
    screen.allowDiskChange(true);

    if (line.alarmDays != 0 && shell::backupAlarm(alarmAge) != 0) shell::exitProgram(0);
    // Compression is governed by the caller's flag alone from here on.
    program.blockIo.compressionCutoff = 0;
    shell::drawMainScreen();
    shell::openManual(program.manual, "TARNWICK.DOC");
    shell::atProgramExit([&program] { shell::closeManual(program.manual); });
    shell::recordStartLocation(program);
    uint8_t* first = shell::transferBuffer(0);
    uint8_t* second = shell::transferBuffer(1);
    // The safety copy is made of a catalog that loaded: a damaged file never replaces it.
    catalog::loadCatalog(catalog, line.fileCapacity, line.dirCapacity, screen, first,
                         shell::TransferBufferSize);
    catalog::backupCatalogFile(catalog, screen, first, shell::TransferBufferSize);
    const std::string logName = catalog::catalogFileName(catalog.setup, ".LOG");
    const int32_t leftOut =
        engine::relogAllDrives(catalog, screen, dos::childPath(program.startDirectory, logName));
    shell::showMessage(engine::leftOutSummary(leftOut, logName).c_str(), "Press <F1> At Any Time To View On-Disk Manual");
    const shell::MenuOperations operations = shell::programOperations(program);
    while (shell::runMenuBar(operations, screen) != 0) {
    }
    // A catalog that could not be saved is never dropped in silence: given up, the
    // program ends with 1 and copies nothing to the master disk.
    if (catalog::saveCatalogOrAsk(catalog, program.startDrive, program.startDirectory, screen, second,
                                  shell::TransferBufferSize) != 0)
        shell::exitProgram(1);
    catalog::copyCatalogToMaster(catalog, screen, first, shell::TransferBufferSize);
    shell::exitProgram(0);
}
