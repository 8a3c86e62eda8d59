// operations.cpp - the menu's operations bound to the objects of the run.
#include "shell/operations.h"

#include "catalog/catalogfile.h"
#include "engine/backup.h"
#include "engine/erase.h"
#include "engine/logging.h"
#include "engine/maintenance.h"
#include "engine/queries.h"
#include "engine/restore.h"
#include "reports/reports.h"
#include "shell/application.h"
#include "shell/dirpick.h"
#include "shell/diskwindows.h"
#include "shell/setupform.h"
#include "shell/speceditor.h"

namespace shell {

// Builds a new Workspace by value on each call, with the field order of engine::Workspace. The
// transfer buffers 0 and 1 each count as TransferBufferSize.
engine::Workspace programWorkspace(Program& program) {
    return engine::Workspace{program.catalog,   program.blockIo,    transferBuffer(0),
                             transferBuffer(1), TransferBufferSize, program.screen,
                             program.startDrive, program.startDirectory};
}

// Each action captures references into program, through cat and screen, and ops is returned by
// value. The int16_t results of the engine calls are dropped.
MenuOperations programOperations(Program& program) {
    catalog::Catalog& cat = program.catalog;
    catalog::ScreenServices& screen = program.screen;
    MenuOperations ops;
    // The runs that work on the disks.
    auto run = [&program](std::function<int16_t(engine::Workspace&)> operation) {
        // Wraps an engine run that takes a Workspace into a no-argument action. Each press builds
        // a fresh workspace, so it sees the program's state at that moment, including the start
        // location.
        return [&program, operation] {
            engine::Workspace work = programWorkspace(program);
            operation(work);
        };
    };
    ops.startBackup = run([](engine::Workspace& work) { return engine::startBackup(work); });
    ops.restoreTagged = run([](engine::Workspace& work) { return engine::restoreRun(work); });
    ops.restoreQueries = run(engine::restoreQueries);
    ops.restoreAll = run(engine::restoreAll);
    ops.restoreDirectory = run(engine::restoreDirectory);
    ops.answerQueries = [&cat, &screen] { engine::answerQueries(cat, screen); };
    ops.createQueries = [&cat, &screen] { engine::createQueries(cat, screen); };
    // The log file name comes from the setup with a ".LOG" extension and lives in the start
    // directory; a summary is shown only when at least one item was left out.
    ops.relogDrives = [&program, &cat, &screen] {
        const std::string logName = catalog::catalogFileName(cat.setup, ".LOG");
        const int32_t leftOut =
            engine::relogAllDrives(cat, screen, dos::childPath(program.startDirectory, logName));
        if (leftOut > 0) screen.showMessage(engine::leftOutSummary(leftOut, logName).c_str(), "");
    };
    ops.diskUsage = [&cat] { showDiskUsage(cat); };
    ops.checkDisk = run(engine::checkBackupDisk);
    ops.refreshDisk = [&cat, &screen] { refreshDisk(cat, screen); };
    ops.compactBackup = [&cat, &screen] { engine::compactBackup(cat, screen); };
    ops.abandonBackup = [&cat, &screen] { engine::abandonBackupSet(cat, screen); };
    ops.printSpecReport = [&cat, &screen] { reports::printSpecReport(cat, screen); };
    ops.printDiskReport = [&cat, &screen] { reports::printDiskReport(cat, screen); };
    ops.inspectDisk = [&cat] { inspectDisk(cat); };
    ops.eraseDisk = [&cat, &screen] { engine::eraseDisk(cat, screen); };
    ops.globalFileSpecs = [&cat] {
        editSpecList(catalog::globalSpecs(cat.dirs), "Configure Master File Specifications");
    };
    ops.localFileSpecs = [&cat] { editLocalSpecs(cat); };
    // The block count over all flags and the directory count are computed anew each time the form
    // opens.
    ops.generalSetup = [&cat] {
        shell::generalSetupForm(cat.setup, catalog::countBlocks(cat.files, catalog::AllFlags),
                                catalog::directoryCount(cat.dirs));
    };
    ops.compFileSpecs = [&cat] {
        editSpecList(cat.setup.compressionSpecs, "Configure Compression File Specifications");
    };
    return ops;
}

}  // namespace shell
