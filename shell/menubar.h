// menubar.h - the menu bar of tarnwick and its five pull-downs: the program's main
// loop. The operations the items run belong to other components; they reach the menu
// through the hooks of MenuOperations, and an item whose hook is empty shows
// errorBox("Not Available Yet"). The three file-spec items of Setup start
// out on the editors of the program's catalog.
#pragma once

#include <cstdint>
#include <functional>

namespace shell {

// The file-spec editors on programCatalog(): the global list ("Configure
// Master File Specifications"), the local lists (pick a directory, then edit its list,
// until Escape) and the compression list ("Configure Compression File
// Specifications"). Each returns when the user leaves with Escape.
void editGlobalFileSpecs();
void editLocalFileSpecs();
void editCompFileSpecs();

// The operations behind the menu items. The menu adds the frame around each (work
// area cleared, drive motor held, banner redrawn, notice boxes, reopening).
struct MenuOperations {
    // Backup
    std::function<void()> startBackup, answerQueries, restoreTagged, restoreQueries,
        restoreAll, restoreDirectory;
    // Setup
    std::function<void()> globalFileSpecs = editGlobalFileSpecs,
                          localFileSpecs = editLocalFileSpecs,
                          compFileSpecs = editCompFileSpecs, generalSetup;
    // Utilities
    std::function<void()> relogDrives, diskUsage, checkDisk, refreshDisk, compactBackup,
        createQueries, abandonBackup;
    // Reports
    std::function<void()> printSpecReport, printDiskReport;
    // DOS
    std::function<void()> inspectDisk, eraseDisk;
};

// The hooks, filled in by the program at start (and by tests).
MenuOperations& menuOperations();

// Shows the product banner, builds the menu tree and runs it: 0 when the user chose
// Exit, nonzero after Escape on the bar. Each call starts with fresh highlights.
int16_t runMenuBar();

}  // namespace shell
