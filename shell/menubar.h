// menubar.h - the menu bar of tarnwick and its five pull-downs: the program's main
// loop. The operations the items run belong to other components; the main routine
// binds them into MenuOperations (operations.h), and an item whose operation is empty
// shows errorBox("Not Available Yet").
#pragma once

#include <cstdint>
#include <functional>

#include "catalog/screenservices.h"

namespace shell {

// The operations behind the menu items. The menu adds the frame around each (work
// area cleared, drive motor held, banner redrawn, notice boxes, reopening).
struct MenuOperations {
    // Backup
    std::function<void()> startBackup, answerQueries, restoreTagged, restoreQueries,
        restoreAll, restoreDirectory;
    // Setup
    std::function<void()> globalFileSpecs, localFileSpecs, compFileSpecs, generalSetup;
    // Utilities
    std::function<void()> relogDrives, diskUsage, checkDisk, refreshDisk, compactBackup,
        createQueries, abandonBackup;
    // Reports
    std::function<void()> printSpecReport, printDiskReport;
    // DOS
    std::function<void()> inspectDisk, eraseDisk;
};

// Shows the product banner, builds the menu tree on the operations and runs it: 0 when
// the user chose Exit, nonzero after Escape on the bar. Each call starts with fresh
// highlights. The screen services hold the drive motor around the runs that need it.
int16_t runMenuBar(const MenuOperations& operations, catalog::ScreenServices& screen);

}  // namespace shell
