// program.h - the objects of one run of tarnwick, created by the main routine and lent
// to every operation: the Catalog (SetupRecord, DiskTable, DirectoryTable, FileTable),
// the block-file object and the screen services.
#pragma once

#include "catalog/catalog.h"
#include "media/blockfile.h"
#include "shell/manual.h"
#include "shell/programscreen.h"

namespace shell {

struct Program {
    // Binds the shell's settings to the catalog's setup record and lets the record take
    // over the DOS verify flag.
    Program();
    // Puts the DOS verify flag back and unbinds the settings. (The main routine ends
    // through exitProgram, which does not come here: it puts the flag back itself.)
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    catalog::Catalog catalog;
    media::BlockFileIo blockIo;
    ProgramScreen screen{catalog};
    Manual manual;                    // the manual viewer's file and place
};

}  // namespace shell
