// program.h - the objects of one run of tarnwick, created by the main routine and lent
// to every operation: the Catalog (SetupRecord, DiskTable, DirectoryTable, FileTable),
// the block-file object, the screen services and the start location.
#pragma once

#include <string>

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
    int startDrive = 0;               // the drive current at start (0 = A:) and its
    std::string startDirectory;       // directory then: where the catalog file is saved
};

// Records the drive current now and its current directory ("C:\\...") as the
// program's start location; an unreadable directory is left empty.
void recordStartLocation(Program& program);

}  // namespace shell
