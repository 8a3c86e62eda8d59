// operations.cpp - the menu's operations bound to the objects of the run.
#include "shell/operations.h"

#include "catalog/dirpick.h"
#include "catalog/specedit.h"
#include "engine/backup.h"
#include "engine/logging.h"
#include "shell/application.h"

namespace shell {

engine::Workspace programWorkspace(Program& program) {
    return engine::Workspace{program.catalog,   program.blockIo,  transferBuffer(0),
                             transferBuffer(1), TransferBufferSize, program.screen,
                             startDrive(),      startDirectory()};
}

MenuOperations programOperations(Program& program) {
    catalog::Catalog& cat = program.catalog;
    catalog::ScreenServices& screen = program.screen;
    MenuOperations ops;
    ops.startBackup = [&program] {
        engine::Workspace work = programWorkspace(program);
        engine::startBackup(work);
    };
    ops.relogDrives = [&cat, &screen] { engine::relogAllDrives(cat, screen); };
    ops.globalFileSpecs = [&cat] {
        catalog::editSpecList(catalog::globalSpecs(cat.dirs), "Configure Master File Specifications");
    };
    ops.localFileSpecs = [&cat, &screen] { catalog::editLocalSpecs(cat, screen); };
    ops.compFileSpecs = [&cat] {
        catalog::editSpecList(cat.setup.compressionSpecs, "Configure Compression File Specifications");
    };
    return ops;
}

}  // namespace shell
