// operations.cpp - the menu's operations bound to the objects of the run.
#include "shell/operations.h"

#include "catalog/dirpick.h"
#include "catalog/specedit.h"

namespace shell {

MenuOperations programOperations(Program& program) {
    catalog::Catalog& cat = program.catalog;
    catalog::ScreenServices& screen = program.screen;
    MenuOperations ops;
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
