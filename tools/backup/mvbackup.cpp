// mvbackup - a backup with nobody at the keyboard, for cron. In the folder of the
// catalog file, with standard input closed if need be: takes the catalog's run lock,
// loads the catalog, logs the source drives, runs the backup onto the setup's
// destination drive, saves the catalog and prints the run's summary. On a virtual floppy
// drive the set's disks are taken from the shelf by their markers and new blank disks
// made there; on any other drive the disk in it is used. It never waits for input.
//
// Exit codes: 0 when every selected file is on the disks; 1 when some could not be backed
// up, a disk was missing, an entry was left out, or the catalog could not be saved (each
// said on standard error); 2 for a bad command line, no catalog file here (nothing is
// written then, not even a lock), a catalog in use by another program, or one that
// cannot be used (damaged, too old).
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalogfile.h"
#include "catalog/setup.h"
#include "engine/backup.h"
#include "engine/logging.h"
#include "engine/runlog.h"
#include "media/blockfile.h"
#include "platform/dos.h"
#include "tools/backup/cronscreen.h"
#include "tools/common/toolsupport.h"

namespace {

constexpr const char* Program = "mvbackup";
constexpr int Done = 0, Failed = 1, Refused = 2;

uint8_t firstBuffer[media::TransferBufferSize];
uint8_t secondBuffer[media::TransferBufferSize];

int usage() {
    tools::printUsage("MVBACKUP - Runs A MORVANTA Plus Backup Without Asking", "MVBACKUP [Catalog Name]",
                      "MVBACKUP   (in the folder of TARNWICK.DAT, e.g. from cron)");
    return Refused;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (argv[1][0] == '-' || argv[1][0] == '/'))) return usage();
    if (dos::startPlatform(Program) != 0) return Refused;
    catalog::Catalog cat;
    if (argc == 2 && (catalog::setCatalogName(cat.setup, argv[1]) != 0 ||
                      dos::checkPathText(("C:\\" + cat.setup.catalogName + ".DAT").c_str()) != 0)) {
        tools::complain(Program, std::string("Not A Catalog Name: ") + argv[1]);
        return Refused;
    }
    const std::string dataName = catalog::catalogFileName(cat.setup, ".DAT");
    dos::FindData found;
    if (dos::findFirst(dataName.c_str(), dos::AttrHidden | dos::AttrSystem, &found) != 0) {
        tools::complain(Program, "No Data File " + dataName + " In This Folder: Nothing Done");
        return Refused;
    }
    // One program at a time on a catalog: the lock lasts as long as this process.
    dos::RunLock lock;
    std::string holder;
    const int locked = dos::takeRunLock(catalog::catalogFileName(cat.setup, ".LCK").c_str(),
                                        dos::runLockHolderText(Program), &lock, &holder);
    if (locked == -2) {
        tools::complain(Program, dataName + " Is In Use By " + holder);
        return Refused;
    }
    if (locked != 0) {
        tools::complain(Program, dataName + " Cannot Be Locked: " + dos::errorText(dos::lastError()));
        return Failed;
    }

    const int startDrive = dos::currentDrive();
    std::string startDirectory;
    dos::getCurrentDirectory(startDrive, &startDirectory);
    backuptool::CronScreen screen(cat, dos::outputIsTerminal());
    catalog::loadCatalog(cat, 0, 0, screen, firstBuffer, sizeof firstBuffer);  // refused: exit 2
    catalog::backupCatalogFile(cat, screen, firstBuffer, sizeof firstBuffer);
    // A device error fails the call at once and ends the run: nobody can answer it.
    dos::setCriticalErrorHandler([&screen](int code, int drive) {
        screen.setHardwareAbort(1);
        std::fprintf(stderr, "%s: Drive %c: %s\n", Program, 'A' + drive, dos::errorText(code));
        return dos::CriticalAnswer::Fail;
    });

    media::BlockFileIo io;
    io.compressionCutoff = 0;
    engine::Workspace work{cat, io, firstBuffer, secondBuffer, sizeof firstBuffer, screen, startDrive, startDirectory};
    const std::string logName = catalog::catalogFileName(cat.setup, ".LOG");
    const int32_t leftOut = engine::relogAllDrives(cat, screen, engine::runLogPath(work));
    screen.endProgressLine();
    if (leftOut > 0) tools::complain(Program, engine::leftOutSummary(leftOut, logName));

    engine::RunReport report("Backup");
    if (catalog::countBlocks(cat.files, catalog::ToAdd) == 0)
        engine::finishRun(work, report);  // nothing to write: the run says so all the same
    else
        engine::startBackup(work, &report);
    screen.endProgressLine();

    int result = leftOut > 0 || !report.problems.empty() || report.stopped ? Failed : Done;
    for (const std::string& problem : report.problems) tools::complain(Program, problem);
    for (const std::string& disk : screen.missingDisks()) tools::complain(Program, disk);
    int why = 0;
    if (catalog::saveCatalog(cat, startDrive, startDirectory, screen, secondBuffer, sizeof secondBuffer, &why) != 0) {
        tools::complain(Program, dataName + " Cannot Be Written: " + dos::errorText(why));
        result = Failed;
    }
    std::printf("%s\n", engine::runSummary(report).c_str());
    return result;
}
